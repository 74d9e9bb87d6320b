// A long fill is usually over memory the cache no longer holds (first fit slides the live
// blocks through the whole heap) and usually one of a run of like blocks carved one below the
// other: fetching ahead of the run overlaps the waits for memory that one fill alone would take
// line by line.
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

void FetchBelow(u32 uFloor, u32 uHeader, u32 uNeed) {
    const u32 uStep = uNeed + 32;
    if (uStep > kFetchAheadMost || uHeader - uFloor < 2 * uStep) return;
    const u32 uFrom = uHeader - 2 * uStep, uTo = uHeader - uStep;
    // Memory that reads zero will not be filled: nothing to wait for there.
    if (ZeroRangeHolds(uFrom, uTo)) return;
    const u8* const p = hw::ToHost<u8>(uFrom);
    for (u32 i = 0; i < uTo - uFrom; i += 64) __builtin_prefetch(p + i, 1, 3);
}

void FetchStartBelow(u32 uFloor, u32 uHeader, u32 uNeed) {
    const u32 uStep = uNeed + 32;
    if (uStep > kFetchAheadMost || uHeader - uFloor < 2 * uStep) return;
    // Memory that reads zero is fetched all the same: the caller writes it either way.
    const u8* const p = hw::ToHost<u8>(uHeader - 2 * uStep);
    for (u32 i = 0; i < kFetchStartBytes; i += 64) __builtin_prefetch(p + i, 1, 3);
}
