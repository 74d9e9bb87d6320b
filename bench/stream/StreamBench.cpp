// A 10-second 640 x 448 movie played end to end on the host: the streamer's updates over the
// stream player, the frame queue, the picture decoder and the movie display on the GS, and the
// mixer. Reports pictures shown per wall second (25 is real time) and the mixer's underruns: gaps
// of 10 ms or more without the movie's sound while it plays.
#include <benchmark/benchmark.h>

#include <vector>

#include "../BenchDisc.h"
#include "hw/clock.h"
#include "hw/sound.h"
#include "iop/xavstrm/XavFormat.h"
#include "sce/sif.h"
#include "xav/XavPictures.h"
#include "xav/XavWriter.h"
#include "xavstr/ee/XAVStr.h"

namespace {

std::vector<uint8_t> TenSecondMovie() {
    kvxav::XavDesc d;
    d.width = 640;
    d.height = 448;
    // 25 different drawn pictures, over and over (encoding 250 would take longer than the run).
    const auto pictures = kvxav::DrawnPictures(640, 448, 25);
    for (uint32_t i = 0; i < 250; ++i) d.pictures.push_back(pictures[i % 25]);
    d.sound.push_back(kvxav::Tone(440.0, 10 * hw::xav::kSampleRate, 8000));
    return kvxav::WriteXav(d);
}

void BM_TenSecondMovieEndToEnd(benchmark::State& state) {
    kvbench::BenchDisc disc("stream", {{"MOVIES/TEN.XAV", TenSecondMovie()}});
    if (!disc.Ok()) {
        state.SkipWithError(disc.Error().c_str());
        return;
    }
    int64_t pictures = 0, underruns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        hw::ResetClock();
        hw::SetPalMode(true);
        hw::sif::Reset();
        std::vector<int16_t> mix;
        mix.reserve(2 * 11 * 48000);
        hw::sound::SetSink([&](const int16_t* f, size_t n) { mix.insert(mix.end(), f, f + 2 * n); });
        auto* streamer = new XAVStr(DRV_MODE_DVD, DISP_MODE_PAL);
        state.ResumeTiming();
        streamer->set_file("cdrom0:\\MOVIES\\TEN.XAV;1", false, 12288);
        streamer->play();
        while (XAVStr::playing(nullptr)) {
            streamer->update();
            ++pictures;
        }
        hw::sound::MixUntilNow();
        state.PauseTiming();
        delete streamer;
        hw::sound::SetSink(nullptr);
        // Gaps inside the movie's sound: 480 or more frames in a row of silence.
        size_t first = 0, last = mix.size() / 2;
        while (first < last && mix[2 * first] == 0) ++first;
        while (last > first && mix[2 * (last - 1)] == 0) --last;
        size_t run = 0;
        for (size_t i = first; i < last; ++i) {
            run = mix[2 * i] == 0 ? run + 1 : 0;
            if (run == 480) ++underruns;
        }
        state.ResumeTiming();
    }
    state.counters["pictures_per_wall_s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
    state.counters["underruns"] = static_cast<double>(underruns);
}
BENCHMARK(BM_TenSecondMovieEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
BENCHMARK_MAIN();
