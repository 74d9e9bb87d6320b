// Movie pictures on the host: 640 x 448 pictures decoded per second by the image processing
// unit stand-in (the game's decoder through channels 3 and 4, colour conversion included; real
// time needs 25), and the movie display's cost per picture (1,120 macroblock uploads through
// DMA channel 2 and the letterboxed bilinear sprite into a 640 x 512 PAL buffer).
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "ipu/PicCode.h"
#include "mpic/PicEncoder.h"
#include "sce/kernel.h"
#include "xavstr/ee/GSDisp.h"
#include "xavstr/ee/IPUDecoder.h"
#include "../BenchRenderer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// A display that takes the macroblocks and drops them: the decoder's cost alone.
class NullDisplay : public GSDisp {
public:
    NullDisplay() : GSDisp(MODE_PAL) {}
    void send_mb(sceIpuRGB32*, int, int, int) override {}
};

void PowerOn() { kvbench::ResetConsole(); }

// A 640 x 448 picture with detail everywhere: ramps, and a moving edge of interlaced lines.
std::vector<uint8_t> MoviePicture() {
    std::vector<uint8_t> rgba(640 * 448 * 4);
    for (int y = 0; y < 448; ++y)
        for (int x = 0; x < 640; ++x) {
            uint8_t* p = &rgba[(size_t(y) * 640 + size_t(x)) * 4];
            p[0] = uint8_t(x * 255 / 639);
            p[1] = uint8_t(y * 255 / 447);
            p[2] = uint8_t((x ^ y) & 0xFF);
            if (x > 400 && x < 440) p[0] = p[1] = p[2] = (y & 1) ? 220 : 30;
            p[3] = 255;
        }
    return mpic::EncodePicture(rgba.data(), rgba.size(), 640, 448, mpic::PicDesc{pic::kFlagIntraVlc | pic::kFlagDctType, 4});
}

} // namespace

namespace {

void BM_DecodePicture640x448(benchmark::State& state) {
    PowerOn();
    const std::vector<uint8_t> picture = MoviePicture();
    char* chunk = static_cast<char*>(HeapAllocate(unsigned(picture.size()), 16));
    std::memcpy(chunk, picture.data(), picture.size());
    auto* display = new NullDisplay;
    auto* dec = new IPUDecoder(640, 448);
    auto* mb = static_cast<sceIpuRGB32*>(HeapAllocate(1024, 64));
    for (auto _ : state) {
        dec->input(chunk, int(picture.size()), 1);
        if (!dec->decode(display, mb)) state.SkipWithError("the picture did not decode");
    }
    state.counters["pictures/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes/picture"] = double(picture.size());
    delete dec;
    delete display;
}
BENCHMARK(BM_DecodePicture640x448)->Unit(benchmark::kMillisecond);

// Decoded and shown: the decoder feeding the real display, then the picture drawn and flipped
// (no vertical-blank wait, which is virtual time).
void BM_DecodeAndDisplay640x448(benchmark::State& state) {
    PowerOn();
    const std::vector<uint8_t> picture = MoviePicture();
    char* chunk = static_cast<char*>(HeapAllocate(unsigned(picture.size()), 16));
    std::memcpy(chunk, picture.data(), picture.size());
    auto* display = new GSDisp(GSDisp::MODE_PAL);
    display->init("MOVIES\\BENCH.XAV", nullptr, 640, 448);
    auto* dec = new IPUDecoder(640, 448);
    auto* mb = static_cast<sceIpuRGB32*>(HeapAllocate(1024, 64));
    for (auto _ : state) {
        dec->input(chunk, int(picture.size()), 1);
        if (!dec->decode(display, mb)) state.SkipWithError("the picture did not decode");
        display->display(false, 1);
        hw::gs::ReadPixel(0, 0, 10, 0, 0); // waits for the drawing queued
    }
    state.counters["pictures/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    delete dec;
    delete display;
}
BENCHMARK(BM_DecodeAndDisplay640x448)->Unit(benchmark::kMillisecond);

// The display's own cost per picture: 1,120 macroblock uploads and the letterboxed sprite.
void BM_DisplayPicture640x448(benchmark::State& state) {
    PowerOn();
    auto* display = new GSDisp(GSDisp::MODE_PAL);
    display->init("MOVIES\\BENCH.XAV", nullptr, 640, 448);
    auto* mb = static_cast<sceIpuRGB32*>(HeapAllocate(1024, 64));
    for (int i = 0; i < 1024; ++i) mb->c[i] = uint8_t(i * 13);
    for (auto _ : state) {
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 40; ++x) display->send_mb(mb, x, y, x == 39 && y == 27);
        display->display(false, 1);
        hw::gs::ReadPixel(0, 0, 10, 0, 0); // waits for the drawing queued
    }
    state.counters["pictures/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    delete display;
}
BENCHMARK(BM_DisplayPicture640x448)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
