// A long block is usually carved from memory the cache no longer holds (first fit slides the
// live blocks through the whole heap) and usually one of a run of like blocks carved one below
// the other: fetching ahead of the run overlaps the waits for memory that one fill or one
// caller's writes alone would take line by line.
#include "System/Heap/Fill.h"
#include "System/Heap/Heap.h"

#include <cstdint>

#include "hw/memory.h"

namespace heapzero {
u32 gFrom = 0;
u32 gTo = 0;
} // namespace heapzero

void ZeroRangeReset(u32 uFrom, u32 uTo, bool bReadsZero) {
    heapzero::gFrom = bReadsZero ? uFrom : 0;
    heapzero::gTo = bReadsZero ? uTo : 0;
}

namespace {
u32 s_uFetchedTo = 0; // the lowest line fetched ahead; 0: none
} // namespace

void FetchAheadForget() { s_uFetchedTo = 0; }

void FetchAhead(u32 uFloor, u32 uHeader) {
    const FetchLines lines = FetchAheadLines(uFloor, uHeader, s_uFetchedTo);
    s_uFetchedTo = lines.uLow;
    const u8* const arena = hw::MainMemoryBase();
    for (u32 a = lines.uHigh; a > lines.uLow;) {
        a -= 64;
        __builtin_prefetch(arena + a, 0, 2);
    }
}
