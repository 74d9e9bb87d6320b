// The debug font: DrawText of 2,000 characters (25 lines of 80) with the overlay group loaded,
// the game side (glyph look-ups and sprites into the list) and the frame's end (the host's DMA,
// VIF1 DIRECT packets and GS sprites).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/MaterialGroup.h"
#include "System/FontManager.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "tsc/OverlaySet.h"
#include "../BenchRenderer.h"

namespace {

struct Screen {
    std::string text;
    Screen() {
        kvbench::StartRenderer(2);
        tsc::Image font, picture;
        std::string error;
        tsc::ReadPng(std::string(KV_SOURCE_DIR) + "/data/textures/debugfont.png", font, error);
        picture.width = picture.height = 16;
        picture.pixels.assign(256, 0x80808080u);
        std::vector<uint8_t> bytes;
        tsc::WriteTsc(tsc::OverlaySet(font, picture), bytes, error);
        void* block = HeapAllocate(static_cast<unsigned>(bytes.size()), 128);
        std::memcpy(block, bytes.data(), bytes.size());
        CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(
            resolvePointers(static_cast<SCompiledTsdHeader*>(block), static_cast<unsigned>(bytes.size())));
        g_FontManager.Initialize();
        for (int line = 0; line < 25; ++line) {
            for (int i = 0; i < 79; ++i) text += char('0' + (line * 7 + i) % 75);
            text += '\n';
        }
    }
    ~Screen() { CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(nullptr); }
};

void BM_DrawText2000GameSide(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        startFrame_renderer();
        DrawText(CPoint(0, 0), s.text.c_str());
        state.PauseTiming();
        startFrame_renderer();
        state.ResumeTiming();
    }
    state.counters["chars_per_s"] = benchmark::Counter(2000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawText2000GameSide)->Unit(benchmark::kMicrosecond);

void BM_DrawText2000FrameEnd(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        state.PauseTiming();
        startFrame_renderer();
        DrawText(CPoint(0, 0), s.text.c_str());
        state.ResumeTiming();
        startFrame_renderer();
    }
    state.counters["chars_per_s"] = benchmark::Counter(2000.0, benchmark::Counter::kIsIterationInvariantRate);
}
// A fixed count: the untimed part of each iteration is far longer than the timed one.
BENCHMARK(BM_DrawText2000FrameEnd)->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
