// Models: relocation of a 2 MB compiled texture set, and a field of 1,000 textured boxes drawn
// through the render-state object, split into the game side (placement, sphere culling, list
// building) and the frame's end (closing the list and the host's DMA, VIF1 and GS work).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "Renderer/Geometry.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "gps/GpsWriter.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "tsc/TscWriter.h"

#include "../BenchRenderer.h"

namespace {

// Generates texture sets and geometry in memory, copies them into heap blocks and resolves their
// pointers there, so no game files are needed. One benchmark times that resolving alone. The other
// two share a field of boxes and time opposite halves of the same frame: each runs both halves in
// every iteration, because a started frame has to be ended before the next, and pauses the clock
// for the half it does not measure.
tsc::Image Picture(uint32_t w, uint32_t h) {
    tsc::Image img{w, h, {}};
    // Both ramps wrap at 256 and the top byte stays 0x80. For example x = 100, y = 60 gives 300 %
    // 256 = 44 in each of the two low bytes, so the pixel is 0x80002C2C.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) img.pixels.push_back(0x80000000u | (x * 3) % 256 | ((y * 5) % 256) << 8);
    return img;
}

// Eight 256x256 32-bit textures (2 MB of texels), 256 substances and materials.
std::vector<uint8_t> BigSet() {
    tsc::SetDesc s;
    s.texturesPerPartition = 2;
    for (int i = 0; i < 8; ++i) s.textures.push_back({Picture(256, 256), tsc::Format::CT32});
    // Material i names substance i, and the substances take the eight textures in turn: substance
    // 9 uses texture 1, and each texture serves 32 substances.
    for (uint32_t i = 0; i < 256; ++i) {
        s.substances.push_back({});
        s.substances.back().texture = static_cast<int>(i % 8);
        s.materials.push_back({0, 0, {i}});
    }
    std::vector<uint8_t> out;
    std::string error;
    tsc::WriteTsc(s, out, error);
    return out;
}

void BM_RelocateTextureSet2MB(benchmark::State& state) {
    kvbench::ResetConsole();
    std::vector<uint8_t> bytes = BigSet();
    void* block = HeapAllocate(static_cast<unsigned>(bytes.size()), 128);
    for (auto _ : state) {
        state.PauseTiming();
        // Resolving works in place, so each iteration needs the unresolved bytes back; without
        // this copy the second pass would run over a block already resolved. The clock is paused
        // to leave the copy out of the figure.
        std::memcpy(block, bytes.data(), bytes.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(resolvePointers(static_cast<SCompiledTsdHeader*>(block), static_cast<unsigned>(bytes.size())));
    }
    state.counters["set_bytes"] = static_cast<double>(bytes.size());
    HeapFree(block);
}
BENCHMARK(BM_RelocateTextureSet2MB)->Unit(benchmark::kMicrosecond);

// A 40 x 25 grid of boxes in front of the camera, half of them behind it or off to the side.
struct Field {
    CRenderer* renderer = nullptr;
    // Points into the geometry block that the constructor resolves, so it is not deleted here; the
    // renderer is owned and the destructor deletes it.
    RendererModel* box = nullptr;
    std::vector<MAm4> places;

    Field() {
        kvbench::StartRenderer(2);
        tsc::SetDesc s;
        s.textures.push_back({Picture(64, 64), tsc::Format::CT32});
        s.substances.push_back({});
        s.substances[0].texture = 0;
        s.materials.push_back({0, 0, {0}});
        std::vector<uint8_t> set;
        std::string error;
        tsc::WriteTsc(s, set, error);
        void* tscBlock = HeapAllocate(static_cast<unsigned>(set.size()), 128);
        std::memcpy(tscBlock, set.data(), set.size());
        // The texture set has to be resolved before the geometry, whose own resolving takes this
        // header.
        auto* h = resolvePointers(static_cast<SCompiledTsdHeader*>(tscBlock), static_cast<unsigned>(set.size()));
        gps::ModelDesc m;
        m.buffers.push_back({0, gps::Box(1, 1, 1)});
        std::vector<uint8_t> g = gps::WriteGeometry({m});
        void* gBlock = HeapAllocate(static_cast<unsigned>(g.size()), 128);
        std::memcpy(gBlock, g.data(), g.size());
        auto* cg = static_cast<ConvertedGeometry*>(gBlock);
        resolvePointers(cg, h, static_cast<unsigned>(g.size()));
        box = cg->model[0].get();
        renderer = new CRenderer;
        renderer->EnableLighting(1);
        for (int i = 0; i < 1000; ++i) {
            // The integer division picks the row: box 0 stands at x = -60, z = -15 and box 999, in
            // column 39 of row 24, at x = 57, z = 57.
            float x = float(i % 40 - 20) * 3.0f, z = float(i / 40 - 5) * 3.0f;
            places.push_back(MAm4::CreateTranslation(x, 0.0f, z));
        }
    }
    ~Field() { delete renderer; }

    int GameSide() {
        renderer->StartOfFrame();
        int drawn = 0;
        for (const MAm4& m : places) {
            // The placement comes before the visibility test because the sphere is given around
            // the model's own origin, not in world coordinates.
            renderer->SetTransform(CBasicRenderer::TRANSFORM_OBJECTTOWORLD, m);
            int v = renderer->IsSphereVisible(MAv3(0, 0, 0), 0.9f);
            if (v == FRUSTRUM_OUTSIDE) continue;
            // The flag is true just for a box that crosses the edge of the view; one wholly inside
            // is sent with false.
            renderer->SendModel(box, v == FRUSTRUM_CROSSING);
            ++drawn;
        }
        return drawn;
    }
};

void BM_BoxFieldGameSide(benchmark::State& state) {
    Field f;
    int drawn = 0;
    for (auto _ : state) {
        drawn = f.GameSide();
        state.PauseTiming();
        f.renderer->EndOfFrame();
        state.ResumeTiming();
    }
    // Boxes considered per second of this side (divide by 1,000 for per millisecond).
    state.counters["boxes_per_s"] = benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["drawn"] = drawn;
}
BENCHMARK(BM_BoxFieldGameSide)->Unit(benchmark::kMillisecond);

void BM_BoxFieldFrameEnd(benchmark::State& state) {
    Field f;
    for (auto _ : state) {
        state.PauseTiming();
        f.GameSide();
        state.ResumeTiming();
        f.renderer->EndOfFrame();
    }
    // The counter is multiplied by the iterations and divided by the time, so a frame end of 2 ms
    // reads as 500,000. Culled boxes are counted too.
    state.counters["boxes_per_s"] = benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BoxFieldFrameEnd)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
