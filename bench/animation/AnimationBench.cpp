// Posing a 16-joint skeleton (one motion, a blend of two), DrawText of 2,000 characters and one
// screen grab (two field read-backs and the file).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "Animation/Motion.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/ScreenGrab.h"
#include "System/FontManager.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "mdb/MdbWriter.h"
#include "sce/kernel.h"
#include "../BenchRenderer.h"

namespace {

// Builds two motions of 30 frames and 16 bones, writes them as one database and copies that into a
// freshly initialised game heap. The header returned is the heap block itself, or null when the
// check does not accept it.
s_ASMotionDatabaseHeader* MakeDatabase() {
    std::vector<mdb::Motion> motions;
    for (int n = 0; n < 2; ++n) {
        mdb::Motion m;
        m.frames = 30;
        m.bones = 16;
        for (uint32_t f = 0; f < m.frames; ++f) {
            m.distances.push_back(float(f));
            for (uint32_t b = 0; b < m.bones; ++b) {
                // Each key turns by an angle that grows with frame and bone, twice as fast in the
                // second motion: frame 10, bone 5, n = 1 gives 0.05 * 15 * 2 = 1.5. The sine and
                // cosine of half of it keep the four values at unit length.
                float a = 0.05f * float(f + b) * float(n + 1);
                m.keys.push_back({{float(b), float(f), 0.0f}, {std::sin(a / 2), 0.0f, 0.0f, std::cos(a / 2)}});
            }
        }
        motions.push_back(m);
    }
    auto bytes = mdb::WriteMdb(motions);
    HeapInit();
    void* block = HeapAllocate(unsigned(bytes.size()), 16);
    std::memcpy(block, bytes.data(), bytes.size());
    return asCheckMotionDatabase(block, unsigned(bytes.size())) == AS_MOTION_OK ? static_cast<s_ASMotionDatabaseHeader*>(block)
                                                                                  : nullptr;
}

void BM_ApplyMotion16Joints(benchmark::State& state) {
    auto* db = MakeDatabase();
    s_ASMotion* m = asGetMotion(db, 0);
    static s_ASSkeleton s;
    float t = 0.0f;
    for (auto _ : state) {
        asApplyMotion(m, t, &s);
        // Steps through the motion so that successive poses differ: 77 steps reach about 1.001,
        // which is still posed, and then t returns to 0.
        t = t > 1.0f ? 0.0f : t + 0.013f;
        benchmark::DoNotOptimize(s.joints[15].current_transform);
    }
}
BENCHMARK(BM_ApplyMotion16Joints);

void BM_BlendMotion16Joints(benchmark::State& state) {
    auto* db = MakeDatabase();
    s_ASMotion *a = asGetMotion(db, 0), *b = asGetMotion(db, 1);
    static s_ASSkeleton s;
    float t = 0.0f;
    for (auto _ : state) {
        // Both motions are sampled at the same t, with the 0.4 held fixed, so only the time varies
        // between iterations.
        asBlendMotion(a, b, t, 0.4f, &s);
        t = t > 1.0f ? 0.0f : t + 0.013f;
        benchmark::DoNotOptimize(s.joints[15].current_transform);
    }
}
BENCHMARK(BM_BlendMotion16Joints);

void BM_DrawText2000(benchmark::State& state) {
    HeapInit();
    g_FontManager.Initialize();
    std::string text;
    while (text.size() < 2000) text += "The quick brown fox jumps over the lazy dog 0123456789\n";
    // The line is 55 characters with its newline, so 37 copies make 2035; the cut leaves 36 whole
    // lines and 20 characters.
    text.resize(2000);
    for (auto _ : state) {
        DrawText(CPoint(0, 0), text.c_str());
        benchmark::DoNotOptimize(CFontManager::m_FontTexture.GetSprite());
    }
    // Makes the reported rate characters per second rather than calls.
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_DrawText2000);

void BM_ScreenGrab(benchmark::State& state) {
    kvbench::ResetConsole();
    auto out = std::filesystem::temp_directory_path() / "kv_bench_grab";
    hw::disc::SetOutputRoot(out.string());
    initialise_renderer(1);
    for (auto _ : state) {
        // One timed iteration covers two GrabScreen calls, with the frame counter set to 1 for the
        // first and 0 for the second.
        frameCount_renderer_g = 1;
        GrabScreen();
        frameCount_renderer_g = 0;
        benchmark::DoNotOptimize(GrabScreen());
    }
    // Outside the loop, so deleting the written files is not timed.
    std::filesystem::remove_all(out);
}
BENCHMARK(BM_ScreenGrab)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
