// The displayed picture composed for the window, as the game's front end and play show it: a
// 640 x 512 picture woven from two fields of a 32-bit buffer, the even one circuit 2 alone, the
// odd one both circuits merged at the fixed alpha 0x80 (PMODE 0x66 and 0x8067). Composed in rows
// of several pixels (SSE2 and AVX2) and pixel by pixel (the formats looked up for each pixel, as
// the picture was composed before), in the byte order of the window's surface on most displays
// (B, G, R, A) and in the screenshots' (R, G, B, A); ns/pixel per present. The picture moved by
// the screen position is timed too.
#include "gs/GsDisplayRows.h"
#include "gs/GsSimd.h"
#include "hw/gs.h"
#include "hw/gslayout.h"
#include "hw/registers.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

namespace gs = hw::gs;

constexpr uint64_t kDispfb = 0x1480;                   // block 0x1000, 640 wide, 32-bit
constexpr uint64_t kDisplay = 748 | uint64_t(50) << 12 | uint64_t(3) << 23 | uint64_t(2559) << 32 | uint64_t(510) << 44;

// The game's two fields, scanned once each, over a buffer of noise.
void SetUpFields() {
    static bool done = false;
    if (done) return;
    done = true;
    gs::Reset();
    uint32_t x = 0x9E3779B9u;
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t px = 0; px < 640; ++px) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            gs::WritePixel(gslayout::PSMCT32, 0x1000, 10, px, y, x);
        }
    hw::Write64(hw::GS_SMODE2, 3);
    hw::Write64(hw::GS_DISPFB1, kDispfb);
    hw::Write64(hw::GS_DISPLAY1, kDisplay);
    hw::Write64(hw::GS_DISPLAY2, kDisplay);
    hw::Write64(hw::GS_PMODE, 0x66);
    hw::Write64(hw::GS_DISPFB2, kDispfb);
    gs::FieldScanned(false);
    hw::Write64(hw::GS_PMODE, 0x8067);
    hw::Write64(hw::GS_DISPFB2, kDispfb | uint64_t(1) << 43);
    gs::FieldScanned(true);
}

enum Way { kRows, kPixelByPixel };

void BM_Compose(benchmark::State& state) {
    SetUpFields();
    const auto way = Way(state.range(0));
    const auto simd = gs::detail::Simd(state.range(1));
    const auto order = gs::PixelOrder(state.range(2));
    const int offset = int(state.range(3));
    if (simd == gs::detail::Simd::Avx2 && !gs::detail::HaveAvx2()) {
        state.SkipWithError("no AVX2 here");
        return;
    }
    gs::detail::SetSimd(simd);
    gs::detail::gComposePixelByPixel = way == kPixelByPixel;
    gs::SetPictureOffset(-offset, -offset);
    std::vector<uint32_t> picture(size_t(gs::kPictureWidth) * gs::kPictureHeight);
    gs::ComposeDisplayedPicture(picture.data(), gs::kPictureWidth, order); // the address tables
    for (auto _ : state) {
        gs::ComposeDisplayedPicture(picture.data(), gs::kPictureWidth, order);
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    gs::detail::gComposePixelByPixel = false;
    gs::SetPictureOffset(0, 0);
    const double pixels = double(gs::kPictureWidth) * gs::kPictureHeight;
    state.counters["ns/pixel"] =
        benchmark::Counter(pixels * double(state.iterations()) / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// way (rows, pixel by pixel), instruction set (SSE2, AVX2), byte order (R G B A, B G R A), offset
BENCHMARK(BM_Compose)
    ->ArgNames({"pixel_by_pixel", "avx2", "bgra", "moved"})
    ->Args({kPixelByPixel, 0, 1, 0})
    ->Args({kRows, 0, 1, 0})
    ->Args({kRows, 1, 1, 0})
    ->Args({kRows, 1, 0, 0})
    ->Args({kRows, 1, 1, 24})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
