// Pad recordings: ten minutes of driving input at 50 frames a second recorded into a cassette and
// played back (time per frame, bytes per minute of recording), and the worst case for the coder
// (every recorded byte changes every frame: bytes per frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "System/Heap/Heap.h"
#include "System/JoypadCassette.h"

namespace {

constexpr int kFramesPerSecond = 50;
constexpr int kMinutes = 10;
constexpr int kFrames = kMinutes * 60 * kFramesPerSecond;
// Blocks per stream for ten minutes of the input below; the game's cassette has 32.
constexpr int kBlocksPerStream = 1024;

void EnsureHeap() {
    static bool ready = [] {
        HeapInit();
        return true;
    }();
    (void)ready;
}

// Driving-like input: steering that sweeps slowly, the accelerator held for seconds at a time
// with its pressure drifting, occasional braking and handbrake.
std::vector<_tagJOYPADSCAN> Driving() {
    std::vector<_tagJOYPADSCAN> scans(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        _tagJOYPADSCAN& s = scans[f];
        s = {};
        float t = static_cast<float>(f) / kFramesPerSecond;
        s.fAnalogueLeftX = 0.8f * std::sin(t * 0.7f) * (std::fmod(t, 9.0f) < 6.0f ? 1.0f : 0.0f);
        bool accelerating = std::fmod(t, 13.0f) < 10.0f;
        s.iCross = accelerating ? static_cast<u8>(200 + static_cast<int>(t) % 56) : 0;
        s.iSquare = !accelerating && std::fmod(t, 13.0f) < 12.0f ? 255 : 0;
        s.iR1 = std::fmod(t, 31.0f) < 1.0f ? 255 : 0;
        s.fAnalogueRightY = std::fmod(t, 17.0f) < 2.0f ? -0.5f : 0.0f;
    }
    return scans;
}

std::vector<_tagJOYPADSCAN> WorstCase(int n) {
    std::vector<_tagJOYPADSCAN> scans(n);
    for (int f = 0; f < n; ++f) {
        _tagJOYPADSCAN& s = scans[f];
        s = {};
        bool odd = f & 1;
        s.fAnalogueLeftX = odd ? 0.5f : -0.5f;
        s.fAnalogueRightY = odd ? -0.5f : 0.5f;
        s.iLeft = odd ? 10 : 20;
        s.iRight = odd ? 30 : 40;
        s.iCross = odd ? 50 : 60;
        s.iSquare = odd ? 70 : 80;
        s.iTriangle = odd ? 255 : 0;
    }
    return scans;
}

double UsedBytes(const CJoypadCassette& k) {
    const CCassetteLibrary* L = k.m_pCassetteLibrary;
    // What a "CRDP" file of it takes: header, library and streams.
    return 100.0 + 4 + 16 + L->nextBlock * (4.0 + L->actualBlockSize) + 7 * 16;
}

void BM_RecordTenMinutes(benchmark::State& state) {
    EnsureHeap();
    const std::vector<_tagJOYPADSCAN> input = Driving();
    double bytes = 0;
    for (auto _ : state) {
        CJoypadCassette k;
        k.Initialize(kBlocksPerStream, 128);
        for (const _tagJOYPADSCAN& in : input) {
            _tagJOYPADSCAN s = in;
            k.Record(&s);
        }
        benchmark::DoNotOptimize(k.m_bAtEnd);
        bytes = UsedBytes(k);
        if (k.m_bAtEnd) state.SkipWithError("the cassette ran full");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    state.counters["bytes_per_minute"] = bytes / kMinutes;
    state.counters["minutes_in_game_cassette"] = 32.0 * 7 * 124 / (bytes / kMinutes);
}
BENCHMARK(BM_RecordTenMinutes)->Unit(benchmark::kMillisecond);

void BM_ReplayTenMinutes(benchmark::State& state) {
    EnsureHeap();
    const std::vector<_tagJOYPADSCAN> input = Driving();
    CJoypadCassette k;
    k.Initialize(kBlocksPerStream, 128);
    for (const _tagJOYPADSCAN& in : input) {
        _tagJOYPADSCAN s = in;
        k.Record(&s);
    }
    for (auto _ : state) {
        k.Rewind();
        _tagJOYPADSCAN s;
        int n = 0;
        while (!k.m_bAtEnd) {
            k.Replay(&s);
            ++n;
        }
        benchmark::DoNotOptimize(s);
        if (n != kFrames) state.SkipWithError("replay length differs");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReplayTenMinutes)->Unit(benchmark::kMillisecond);

void BM_RecordWorstCase(benchmark::State& state) {
    EnsureHeap();
    const std::vector<_tagJOYPADSCAN> input = WorstCase(3000);
    double bytes = 0;
    for (auto _ : state) {
        CJoypadCassette k;
        k.Initialize(32, 128);
        int n = 0;
        for (const _tagJOYPADSCAN& in : input) {
            _tagJOYPADSCAN s = in;
            k.Record(&s);
            ++n;
        }
        bytes = UsedBytes(k) / n;
    }
    state.SetItemsProcessed(state.iterations() * 3000);
    state.counters["bytes_per_frame"] = bytes;
}
BENCHMARK(BM_RecordWorstCase)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
