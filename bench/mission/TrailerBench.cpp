// The trailer clip store's costs: saving a full store (19 clips of 20 KB) as the autosave does,
// and capturing a clip's start (the counting pass and the writing pass) for 50 objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "Mission/Mission.h"
#include "Mission/Trailer.h"
#include "System/Heap/Heap.h"
#include "hw/trace.h"
#include "mps/MpsWriter.h"
#include "snap/SnapWriter.h"

namespace {

// Times two parts of the trailer clip path on data generated in memory. The first benchmark loads
// a synthetic stream into a store, asks that store how long its saved form is, then saves
// repeatedly into one buffer of that size. The second loads a generated mission, initialises and
// begins it, and repeatedly opens a snapshot on its clip. Setup and teardown stay outside the
// timed loops.
void BM_SaveNineteenClips(benchmark::State& state) {
    HeapInit();
    std::vector<kvsnap::Bytes> snaps;
    // Clip ids start at 1 and fill bytes at 0, so clip 1 holds zeros and clip 19 holds 18s.
    for (int i = 0; i < CTrailer::MAX_SNAPSHOTS; ++i) snaps.push_back(kvsnap::Snapshot(i + 1, kvsnap::Bytes(20 * 1024, static_cast<uint8_t>(i))));
    kvsnap::Bytes stream = kvsnap::Trailer(snaps);
    CTrailer* pStore = new CTrailer;
    CTrailer* pNone = new CTrailer;
    CMemoryStream in;
    in.Open(stream.data(), static_cast<unsigned>(stream.size()));
    if (!pStore->Load(&in)) state.SkipWithError("refused");
    const unsigned uLength = pStore->GetTrailerLength(*pNone);
    std::vector<uint8_t> out(uLength);
    for (auto _ : state) {
        // A new stream over the same buffer makes each save start at the first byte instead of
        // following the last one.
        CMemoryStream mem;
        mem.Open(out.data(), uLength);
        if (!pStore->Save(&mem, *pNone)) state.SkipWithError("not saved");
    }
    state.counters["KB"] = uLength / 1024.0;
    delete pStore;
    delete pNone;
}
BENCHMARK(BM_SaveNineteenClips)->Unit(benchmark::kMicrosecond);

// 40 task actors and 10 trigger nodes, all in clip 1.
const mps::Bytes& ClipMission() {
    // Built once and kept for the program's life: the benchmark can be entered several times, and
    // the mission is loaded straight from these bytes.
    static const mps::Bytes bytes = [] {
        mps::Mission m = mps::EmptyCareer();
        mps::Clip clip{1, {}, {}};
        for (int i = 0; i < 40; ++i) {
            mps::Instance in;
            in.classId = 13;
            in.key = {1, static_cast<uint32_t>(i + 1)};
            m.instances.push_back(in);
            clip.actors.push_back(i);
        }
        for (int i = 0; i < 10; ++i) {
            mps::Node n;
            n.classId = 1;
            n.key = {2, static_cast<uint32_t>(i + 1)};
            m.nodes.push_back(n);
            clip.nodes.push_back(i);
        }
        m.clips = {clip};
        hw::trace::SetGameLogQuiet(true);
        return mps::Write(m);
    }();
    return bytes;
}

void BM_BeginClipOfFiftyObjects(benchmark::State& state) {
    HeapInit();
    CMission* pMission = CMission::GetInstance();
    const mps::Bytes& b = ClipMission();
    if (!pMission->LoadImage(b.data(), static_cast<unsigned>(b.size()))) state.SkipWithError("refused");
    pMission->Initialize(1);
    pMission->Begin();
    const _tagTRAILER_CLIP* pClip = pMission->GetTrailerClip(1);
    CTrailerSnapshot* pSnapshot = new CTrailerSnapshot;
    for (auto _ : state) {
        if (!pSnapshot->Begin(pClip)) state.SkipWithError("not begun");
        // Begin alone is timed, yet each snapshot is ended and closed before the next Begin, with
        // its length read in between.
        state.PauseTiming();
        pSnapshot->End();
        state.counters["bytes"] = pSnapshot->GetWriteLength();
        pSnapshot->Close();
        state.ResumeTiming();
    }
    delete pSnapshot;
    pMission->Unload();
}
BENCHMARK(BM_BeginClipOfFiftyObjects)->Unit(benchmark::kMicrosecond);

} // namespace
