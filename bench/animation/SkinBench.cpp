// Skinned figures: 100 figures of 16 joints drawn per frame, split into the game side (posing
// handed over by pointer, visibility, the character instances and their matrix palettes into the
// list) and the frame's end (closing the list and the host's DMA, VIF1, multi-matrix routine and
// GS work).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Animation/Skin.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "skin/SkinWriter.h"
#include "../BenchRenderer.h"

namespace {

// Scene shared by both benchmarks: one skin and one skeleton drawn at a hundred places, so the
// figures differ only in their world matrix. Building it happens before the timed loops, so its
// cost stays out of the results.
struct Crowd {
    CRenderer* renderer = nullptr;
    a_ASSkinBank bank{};
    s_ASSkin* skin = nullptr;
    s_ASSkeleton skeleton{};
    std::vector<MAm4> places;

    Crowd() {
        kvbench::StartRenderer(2);
        // One box per joint, 16 joints, each box in its joint's space.
        gps::ModelDesc figure;
        gps::BufferDesc body;
        for (uint8_t j = 0; j < 16; ++j)
            for (gps::Triangle t : gps::Box(20.0f, 10.0f, 10.0f)) {
                // Every vertex of a box carries the same joint index, so each box moves rigidly
                // with its joint.
                for (gps::Vertex& v : t.v) v.joint = j;
                body.triangles.push_back(t);
            }
        figure.buffers.push_back(body);
        skin::BankDesc desc;
        desc.skins = {figure};
        desc.textures = skin::FlatMaterials({0x80406080u}, 1);
        desc.entries = {{0, 0, 0}};
        std::vector<uint8_t> bytes;
        std::string error;
        skin::WriteSkinBank(desc, bytes, error);
        void* file = HeapAllocate(static_cast<unsigned>(bytes.size()), 128);
        std::memcpy(file, bytes.data(), bytes.size());
        asResolveSkinPointers(&bank, file, static_cast<unsigned>(bytes.size()));
        skin = asGetSkin(&bank, 0);
        skeleton.nJoints = 16;
        // The joints stack straight up, 12 units apart: joint 0 sits at y 0 and joint 15 at y 180.
        for (unsigned j = 0; j < 16; ++j)
            skeleton.joints[j].current_transform = MAm4::CreateTranslation(0.0f, 12.0f * float(j), 0.0f);
        renderer = new CRenderer;
        renderer->EnableLighting(1);
        renderer->SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
        // Ten rows of ten, 1.5 apart: i = 37 gives x = (7 - 5) * 1.5 = 3.0 and z = 6 + 3 * 1.5 =
        // 10.5. With the identity view set above, these are camera-space positions too.
        for (int i = 0; i < 100; ++i)
            places.push_back(MAm4::CreateTranslation(float(i % 10 - 5) * 1.5f, -2.0f, 6.0f + float(i / 10) * 1.5f));
    }
    ~Crowd() { delete renderer; }

    // Opens a frame and leaves it open; the caller must follow with EndOfFrame before calling this
    // again.
    void GameSide() {
        renderer->StartOfFrame();
        for (const MAm4& m : places) asRenderSkin(skin, &skeleton, m);
    }
};

void BM_SkinnedFiguresGameSide(benchmark::State& state) {
    Crowd c;
    for (auto _ : state) {
        c.GameSide();
        state.PauseTiming();
        // The frame still has to be closed before the next StartOfFrame, but its cost belongs to
        // the other benchmark, so the clock is stopped around it.
        c.renderer->EndOfFrame();
        state.ResumeTiming();
    }
    // The library multiplies the 100 by the iteration count and divides by the timed seconds: 50
    // iterations in 0.25 s report 20000 figures per second.
    state.counters["figures_per_s"] = benchmark::Counter(100.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SkinnedFiguresGameSide)->Unit(benchmark::kMillisecond);

void BM_SkinnedFiguresFrameEnd(benchmark::State& state) {
    Crowd c;
    for (auto _ : state) {
        state.PauseTiming();
        // Refills the list untimed on each iteration, so that EndOfFrame has a hundred figures to
        // process every time.
        c.GameSide();
        state.ResumeTiming();
        c.renderer->EndOfFrame();
    }
    state.counters["figures_per_s"] = benchmark::Counter(100.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SkinnedFiguresFrameEnd)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
