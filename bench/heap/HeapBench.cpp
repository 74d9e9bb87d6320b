// Game heap throughput: allocation/free pairs for three size mixes with a window of live blocks,
// and a first-fit search past 10,000 live blocks; the system allocator runs the same mixes as the
// reference: malloc for HeapAllocate, which leaves the bytes as they were, and calloc for
// HeapAllocateZeroed (what new and the game's malloc use). Each pair run reports the span of
// addresses its blocks covered: the window frees its oldest block, and first fit from the lowest
// free block carves the next one below the live blocks rather than where the freed one was, so
// the game heap's pairs sweep the whole heap and write memory the cache no longer holds, where
// the C library hands the block just freed straight back. The heap fetches that memory ahead of
// its carves (System/Heap/Fill.h); the pairs measure how much of the wait that hides.
#include "System/Heap/Heap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWindow = 256;  // live allocations kept while pairs run
constexpr int kSizes = 1024;  // precomputed sizes, cycled

struct Mix { unsigned lo, hi; };
// 8: block heap (default alignment keeps 1-8 bytes out of the pools); 48: pool 64; 4096: block heap.
const Mix kMixes[] = {{1, 8}, {33, 48}, {3072, 4096}};

std::vector<unsigned> Sizes(int64_t mix) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<unsigned> d(kMixes[mix].lo, kMixes[mix].hi);
    std::vector<unsigned> sizes(kSizes);
    for (unsigned& s : sizes) s = d(rng);
    return sizes;
}

const char* MixName(int64_t mix) { return mix == 0 ? "8" : mix == 1 ? "48" : "4096"; }

template <class Alloc, class Free>
void RunPairs(benchmark::State& state, Alloc alloc, Free release) {
    const std::vector<unsigned> sizes = Sizes(state.range(0));
    std::vector<void*> window(kWindow);
    for (int i = 0; i < kWindow; ++i) window[i] = alloc(sizes[i]);
    size_t n = 0;
    uintptr_t lowest = UINTPTR_MAX, highest = 0;
    for (auto _ : state) {
        const size_t slot = n % kWindow;
        release(window[slot]);
        window[slot] = alloc(sizes[n % kSizes]);
        benchmark::DoNotOptimize(window[slot]);
        const auto at = reinterpret_cast<uintptr_t>(window[slot]);
        lowest = std::min(lowest, at);
        highest = std::max(highest, at);
        ++n;
    }
    for (void* p : window) release(p);
    state.SetItemsProcessed(int64_t(n));
    state.counters["span_MB"] = highest > lowest ? double(highest - lowest) / 1e6 : 0.0;
    state.SetLabel(std::string(MixName(state.range(0))) + "-byte mix");
}

// The host maps the 32 MiB of main memory untouched, and the first write to each page costs a
// page fault of the host's (some 20 us each on a loaded virtual machine). A program pays that
// once, on its first pass over the heap; the pair runs sweep the whole heap, so without this the
// first of them to run would count 6,600 faults that the others never see. The area is then
// handed out whole, written and given back, as a heap that has run a while leaves it: no run
// sees memory the heap still knows to read zero, whichever of them runs first.
void HeapWithPagesTouched() {
    HeapInit();
    void* all = HeapAllocate(heap->actualSize);
    std::memset(all, 0xA5, heap->actualSize);
    HeapFree(all);
    HeapInit();
}

void BM_GameHeapPairs(benchmark::State& state) {
    HeapWithPagesTouched();
    RunPairs(state, [](unsigned s) { return HeapAllocate(s); }, [](void* p) { HeapFree(p); });
}
BENCHMARK(BM_GameHeapPairs)->DenseRange(0, 2);

void BM_SystemMallocPairs(benchmark::State& state) {
    RunPairs(state, [](unsigned s) { return std::malloc(s); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_SystemMallocPairs)->DenseRange(0, 2);

void BM_GameHeapZeroedPairs(benchmark::State& state) {
    HeapWithPagesTouched();
    RunPairs(state, [](unsigned s) { return HeapAllocateZeroed(s); }, [](void* p) { HeapFree(p); });
}
BENCHMARK(BM_GameHeapZeroedPairs)->DenseRange(0, 2);

void BM_SystemCallocPairs(benchmark::State& state) {
    RunPairs(state, [](unsigned s) { return std::calloc(1, s); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_SystemCallocPairs)->DenseRange(0, 2);

// The pairs again with every block written all over by its caller once handed out, as the game's
// callers do: under first fit the memory of a new block is cold whichever allocator zeroes it, and
// a fill at allocation brings into the cache the lines the caller then writes. The plain and the
// zeroed game heap and both C library calls, each with the same writes.
template <class Alloc, class Free>
void RunWrittenPairs(benchmark::State& state, Alloc alloc, Free release) {
    RunPairs(
        state,
        [&](unsigned s) {
            void* p = alloc(s);
            std::memset(p, 0x5A, s);
            return p;
        },
        release);
}

void BM_GameHeapWrittenPairs(benchmark::State& state) {
    HeapWithPagesTouched();
    RunWrittenPairs(state, [](unsigned s) { return HeapAllocate(s); }, [](void* p) { HeapFree(p); });
}
BENCHMARK(BM_GameHeapWrittenPairs)->Arg(2);

void BM_GameHeapZeroedWrittenPairs(benchmark::State& state) {
    HeapWithPagesTouched();
    RunWrittenPairs(state, [](unsigned s) { return HeapAllocateZeroed(s); }, [](void* p) { HeapFree(p); });
}
BENCHMARK(BM_GameHeapZeroedWrittenPairs)->Arg(2);

void BM_SystemMallocWrittenPairs(benchmark::State& state) {
    RunWrittenPairs(state, [](unsigned s) { return std::malloc(s); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_SystemMallocWrittenPairs)->Arg(2);

void BM_SystemCallocWrittenPairs(benchmark::State& state) {
    RunWrittenPairs(state, [](unsigned s) { return std::calloc(1, s); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_SystemCallocWrittenPairs)->Arg(2);

// The first pass of a heap started on a cleared arena, as the game's is: zeroed blocks of the
// 4,096-byte mix are carved until the heap is full, none of them freed. The heap knows that
// memory it has not handed out yet reads zero, so these need no fill; the arena is cleared again
// (untimed) whenever the heap fills up.
void BM_GameHeapZeroedFirstPass(benchmark::State& state) {
    const std::vector<unsigned> sizes = Sizes(2);
    size_t n = 0;
    bool full = true;
    for (auto _ : state) {
        if (full) {
            state.PauseTiming();
            hw::ResetMainMemory();
            HeapInit();
            state.ResumeTiming();
        }
        void* p = HeapAllocateZeroed(sizes[n++ % kSizes]);
        benchmark::DoNotOptimize(p);
        full = p == nullptr;
    }
    state.SetItemsProcessed(int64_t(n));
    state.SetLabel("4096-byte mix");
}
BENCHMARK(BM_GameHeapZeroedFirstPass);

// The opposite case to the pairs: one zeroed block taken, written all over and given back again
// and again, so that its memory is always in the cache (first fit carves it at the same place
// each time). A fill that fetched ahead for nothing, or streamed past the cache, would pay here
// what it saves in the pairs.
template <class Alloc, class Free>
void RunReuse(benchmark::State& state, Alloc alloc, Free release) {
    const unsigned size = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        void* p = alloc(size);
        std::memset(p, 1, size);
        benchmark::ClobberMemory();
        release(p);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GameHeapZeroedReuse(benchmark::State& state) {
    HeapWithPagesTouched();
    RunReuse(state, [](unsigned s) { return HeapAllocateZeroed(s); }, [](void* p) { HeapFree(p); });
}
BENCHMARK(BM_GameHeapZeroedReuse)->Arg(1024)->Arg(4096)->Arg(65536);

void BM_SystemCallocReuse(benchmark::State& state) {
    RunReuse(state, [](unsigned s) { return std::calloc(1, s); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_SystemCallocReuse)->Arg(1024)->Arg(4096)->Arg(65536);

// The floor under the zeroed pairs: only the zero fills, at the addresses and of the sizes the
// game heap hands out for the same sequence (taken from an untimed run of it, more than twice
// round the heap), with no allocator work and nothing fetched ahead: what the zeroed pairs would
// cost if each block's memory were waited for in its own fill. The zeroed pairs cost less than
// this by as much as the heap's fetching ahead hides.
void BM_GameHeapSequenceFillsAlone(benchmark::State& state) {
    HeapWithPagesTouched();
    const std::vector<unsigned> sizes = Sizes(state.range(0));
    std::vector<void*> window(kWindow);
    for (int i = 0; i < kWindow; ++i) window[i] = HeapAllocate(sizes[i]);
    struct Fill { void* p; unsigned size; };
    std::vector<Fill> fills(size_t(2.5 * (hw::kHeapTop - hw::kHeapBase) / (kMixes[state.range(0)].lo + 32)));
    for (size_t n = 0; n < fills.size(); ++n) {
        HeapFree(window[n % kWindow]);
        window[n % kWindow] = HeapAllocate(sizes[n % kSizes]);
        fills[n] = {window[n % kWindow], sizes[n % kSizes]};
    }
    for (void* p : window) HeapFree(p);
    size_t n = 0;
    for (auto _ : state) {
        const Fill& f = fills[n++ % fills.size()];
        std::memset(f.p, 0, f.size);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(n));
    state.SetLabel(std::string(MixName(state.range(0))) + "-byte mix");
}
BENCHMARK(BM_GameHeapSequenceFillsAlone)->Arg(2);

// 20,000 blocks of 96 bytes with every other one freed: 10,000 live blocks and 10,000 holes too
// small for the 200-byte request, which has to walk past all of them to the free block at the top.
void BM_GameHeapFirstFit(benchmark::State& state) {
    HeapWithPagesTouched();
    void* top = HeapAllocate(1u << 20);
    std::vector<void*> blocks(20000);
    for (void*& p : blocks) p = HeapAllocate(96);
    for (size_t i = 0; i < blocks.size(); i += 2) HeapFree(blocks[i]);
    HeapFree(top);
    HeapAllocate(heap->actualSize);  // the first block used up: the search starts at the first hole
    for (auto _ : state) {
        void* p = HeapAllocate(200);
        benchmark::DoNotOptimize(p);
        HeapFree(p);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["live"] = double(numUsedBlocks);
}
BENCHMARK(BM_GameHeapFirstFit);

void BM_SystemMallocFirstFitPattern(benchmark::State& state) {
    std::vector<void*> blocks(20000);
    for (void*& p : blocks) p = std::malloc(96);
    for (size_t i = 0; i < blocks.size(); i += 2) std::free(blocks[i]);
    for (auto _ : state) {
        void* p = std::malloc(200);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    for (size_t i = 1; i < blocks.size(); i += 2) std::free(blocks[i]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SystemMallocFirstFitPattern);

} // namespace

BENCHMARK_MAIN();
