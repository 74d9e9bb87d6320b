// The products and the interpolation run per bone of every figure every frame, and per vertex
// and per contact in physics.
#include <benchmark/benchmark.h>

#include <vector>

#include "system/Maths.h"

namespace {

// Elements handled per timed pass. The benchmarks report iterations times this count, so their
// item rate is per product or per blend, not per pass.
constexpr int kBatch = 1024;

// A rotation plus a translation that both vary with a. The axis already has unit length (0.2304 +
// 0.36 + 0.4096 = 1), so it needs no normalising here.
MAm4 SomeTransform(float a) {
    MAm4 m(MAq(MAv3(0.48f, 0.6f, 0.64f), a), MAv3(a, 2.0f * a, -a));
    return m;
}

void BM_MatrixTimesPoint(benchmark::State& state) {
    const MAm4 m = SomeTransform(0.8f);
    std::vector<MAv3> in(kBatch), out(kBatch);
    for (int i = 0; i < kBatch; ++i) in[i] = MAv3(float(i), 0.5f * i, -0.25f * i);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) out[i] = m * in[i];
        // Handing over the pointer and then clobbering memory makes the compiler treat the results
        // as read; without the pair it could drop the loop.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MatrixTimesPoint);

void BM_MatrixTimesVector4(benchmark::State& state) {
    const MAm4 m = SomeTransform(0.8f);
    std::vector<MAv4> in(kBatch), out(kBatch);
    for (int i = 0; i < kBatch; ++i) in[i] = MAv4(float(i), 0.5f * i, -0.25f * i, 1.0f);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) out[i] = m * in[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MatrixTimesVector4);

// A skeleton's world transforms: each bone's local transform times its parent's.
void BM_MatrixTimesMatrix(benchmark::State& state) {
    std::vector<MAm4> local(kBatch), world(kBatch);
    for (int i = 0; i < kBatch; ++i) local[i] = SomeTransform(0.001f * i);
    for (auto _ : state) {
        world[0] = local[0];
        // Bone i hangs from bone i / 2, which is always lower and so already done in this pass:
        // 1023 goes through 511, 255 and so on to 0 in ten steps.
        for (int i = 1; i < kBatch; ++i) world[i] = world[i / 2] * local[i];
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    // The root is copied, not multiplied, so a pass makes 1023 products.
    state.SetItemsProcessed(state.iterations() * (kBatch - 1));
}
BENCHMARK(BM_MatrixTimesMatrix);

// Key-frame blending: arg 0 pairs far apart (spherical path), arg 1 close pairs (normalised lerp).
void BM_Slerp(benchmark::State& state) {
    // Both keys of a pair share one axis, so this is the whole angle between them in radians.
    const float spread = state.range(0) == 0 ? 1.5f : 0.2f;
    std::vector<MAq> from(kBatch), to(kBatch), out(kBatch);
    for (int i = 0; i < kBatch; ++i) {
        // The constant 1 keeps the axis from being zero when both remainders are, as at i = 0 or
        // 21, so it can be normalised.
        const MAv3 axis = MAv3(1.0f, float(i % 7), float(i % 3)).getNormal();
        from[i] = MAq(axis, 0.001f * i);
        to[i] = MAq(axis, 0.001f * i + spread);
    }
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) out[i] = from[i].slerp(to[i], 0.375f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Slerp)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
