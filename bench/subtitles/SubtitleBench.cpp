// A subtitle frame on the host: two lines of 40 characters in the sample disc's font, measured,
// boxed and drawn through the movie display's drawing interface (register-list packets into one
// buffer's packet space), with the font's page upload, as the movie display does each picture;
// and the movie display's whole picture with those subtitles, sent to the GS and drawn there.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "../BenchDisc.h"
#include "Subtitles/SubFont.h"
#include "Subtitles/Subtitles.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "sbn/SbnWriter.h"
#include "sce/kernel.h"
#include "sce/sif.h"
#include "subfont/SubFontWriter.h"
#include "System/FileName.h"
#include "xavstr/ee/GSDisp.h"

namespace {

// The sample font and two lines of 40 characters on a bench disc; false (the bench skipped)
// when they cannot be written.
bool SubtitleDisc(benchmark::State& state, std::unique_ptr<kvbench::BenchDisc>& disc) {
    kvbench::ResetFiles(); // the last run's archive directory goes before the memory it is in
    hw::ResetClock();
    hw::kernel::Reset();
    hw::ResetMainMemory();
    hw::dmac::Reset();
    hw::gs::Reset();
    hw::sif::Reset();
    kvfont::FontDesc font;
    std::string error;
    const std::string dir = std::string(KV_SOURCE_DIR) + "/data/subtitles/";
    if (!subfont::ReadSheetFont(dir + "subfont.png", dir + "subfont.txt", font, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    sbn::SbnDesc desc;
    sbn::Record top, bottom;
    top.end = bottom.end = 10;
    top.style = bottom.style = sbn::CENTRE | sbn::ALWAYS;
    top.line = 4;
    bottom.line = 5;
    top.text = u"Right, listen up. This is the jump scene";
    bottom.text = u"Hit the ramp flat out and clear the gap!";
    desc.groups = {{4, {top}}, {5, {bottom}}};
    std::vector<uint8_t> sbnBytes;
    sbn::Write(desc, sbnBytes, error);
    disc = std::make_unique<kvbench::BenchDisc>(
        "subtitles", std::vector<kvarchive::Entry>{{"MEDIA\\SUBS.BNK", subfont::Write(font)}, {"MOVIES\\BENCH.SBN", sbnBytes}});
    if (!disc->Ok()) {
        state.SkipWithError(disc->Error().c_str());
        return false;
    }
    return true;
}

void BM_SubtitleFrame(benchmark::State& state) {
    std::unique_ptr<kvbench::BenchDisc> disc;
    if (!SubtitleDisc(state, disc)) return;
    {
        // The display's packet space is read by DMA: it lives in main memory, as in the game.
        GSDisp& display = *new GSDisp(GSDisp::MODE_PAL);
        CSubtitles subs(true, 25);
        if (!subs.LoadSubtitles("MOVIES\\BENCH.SBN") || !subs.LoadFont("MEDIA\\SUBS.BNK")) {
            state.SkipWithError("the subtitles or their font do not load");
            return;
        }
        unsigned frame = 0;
        for (auto _ : state) {
            display.setBuffer(frame & 1);
            subs.SetRenderer(&display);
            subs.UploadFont(display.fontbp);
            subs.Update(frame++ % 200);
            subs.SetRenderer(nullptr);
            display.terminateBuffer();
            benchmark::DoNotOptimize(display.pBuffer);
        }
        state.counters["packet_bytes"] = double((display.pBuffer - display.pBufferBase) * 16);
        state.counters["dropped"] = display.droppedPackets();
        delete &display;
    }
    CRemoteHeap::release();
}
BENCHMARK(BM_SubtitleFrame)->Unit(benchmark::kMicrosecond);

// A 640 x 448 movie's picture shown by the movie display with the two lines over it: the font's
// page and the glyphs go to the GS with the picture's sprite and are drawn there.
void BM_MoviePictureWithSubtitles(benchmark::State& state) {
    std::unique_ptr<kvbench::BenchDisc> disc;
    if (!SubtitleDisc(state, disc)) return;
    SetFilePrefix("cdrom0:\\");
    auto* display = new GSDisp(GSDisp::MODE_PAL);
    display->loadSubtitles("cdrom0:\\MOVIES\\BENCH.XAV;1");
    if (!display->hasSubtitles() || !display->init("cdrom0:\\MOVIES\\BENCH.XAV;1", nullptr, 640, 448)) {
        state.SkipWithError("the movie's subtitles do not load");
        delete display;
        return;
    }
    for (auto _ : state) {
        display->display(false, 0);
        hw::gs::ReadPixel(0, 0, 10, 0, 0); // waits for the drawing queued
    }
    state.counters["pictures/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["dropped"] = display->droppedPackets();
    delete display;
    CRemoteHeap::release();
}
BENCHMARK(BM_MoviePictureWithSubtitles)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
