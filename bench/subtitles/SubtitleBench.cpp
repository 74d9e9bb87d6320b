// A subtitle frame on the host: two lines of 40 characters in the sample disc's font, measured,
// boxed and drawn through the movie display's drawing interface (register-list packets into one
// buffer's packet space), with the font's page upload, as the movie display does each picture.
#include <benchmark/benchmark.h>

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
#include "xavstr/ee/GSDisp.h"

namespace {

void BM_SubtitleFrame(benchmark::State& state) {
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
        return;
    }
    sbn::SbnDesc desc;
    sbn::Record top, bottom;
    top.end = bottom.end = 10;
    top.style = bottom.style = sbn::CENTRE;
    top.line = 4;
    bottom.line = 5;
    top.text = u"Right, listen up. This is the jump scene";
    bottom.text = u"Hit the ramp flat out and clear the gap!";
    desc.groups = {{4, {top}}, {5, {bottom}}};
    std::vector<uint8_t> sbnBytes;
    sbn::Write(desc, sbnBytes, error);
    kvbench::BenchDisc disc("subtitles", {{"MEDIA\\SUBS.BNK", subfont::Write(font)}, {"MOVIES\\BENCH.SBN", sbnBytes}});
    if (!disc.Ok()) {
        state.SkipWithError(disc.Error().c_str());
        return;
    }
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

} // namespace
BENCHMARK_MAIN();
