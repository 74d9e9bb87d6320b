// The fill of new blocks, and the part of the heap area known to read zero without one.
// A fresh arena reads zero, and the heap carves its blocks from the end of its free blocks, so
// what it has not yet handed out since the arena was cleared is one range below everything it
// has: a zeroed block that lies wholly in that range needs no fill. A free never puts a block
// back in the range (the caller wrote to it); only starting over on a cleared arena does.
//
// The fill stays with the allocation. Zeroing a zeroed block again when it is freed, so that its
// memory could be handed out later without a fill, costs more than it saves (kv_bench_heap, the
// zeroed pairs plain and written): first fit carves every new block from memory the heap last
// touched a whole sweep ago, so the free's pass and the caller's first writes would each go to
// memory the cache has let go, where a fill at allocation is one such pass that leaves in the
// cache the lines the caller writes next. Streaming stores and the processor's line-zeroing
// instruction, which skip the read of a line before it is written, and a plain vector loop are
// all slower here than the library's fill (the first two by half again, and twice over when the
// caller then writes the block); a string store costs what the library's fill costs.
#pragma once

#include "System/Heap/Heap.h"
#include "system/Types.h"

#include <cstring>

namespace heapzero {
extern u32 gFrom; // guest range [gFrom, gTo) reads zero; once empty, both are 0
extern u32 gTo;
} // namespace heapzero

// The heap starts over on [uFrom, uTo); with bReadsZero that whole range reads zero, else none.
void ZeroRangeReset(u32 uFrom, u32 uTo, bool bReadsZero);

// [uFrom, uTo) lies wholly in the range known to read zero.
inline bool ZeroRangeHolds(u32 uFrom, u32 uTo) { return uFrom >= heapzero::gFrom && uTo <= heapzero::gTo; }

// The block's data [uFrom, uTo) needs FillBlock to read as usedFill: a zero range saves only a
// zero fill.
inline bool FillNeeded(u32 uFrom, u32 uTo) { return usedFill != 0 || !ZeroRangeHolds(uFrom, uTo); }

// [uFrom, uTo) is written or handed out: the range keeps only what lies on one side of it (the
// lower side, where the next carves come from, unless nothing is left there). A heap that has
// run a while has no range left, and every allocation asks: an empty range is answered by its
// end alone.
inline void ZeroRangeWritten(u32 uFrom, u32 uTo) {
    using namespace heapzero;
    if (uFrom >= gTo || uTo <= gFrom) return;
    if (uFrom > gFrom) gTo = uFrom;
    else gFrom = uTo < gTo ? uTo : gTo;
    if (gFrom >= gTo) gFrom = gTo = 0;
}

// From this size on a carve fetches ahead (a shorter block's memory waits for only a few lines),
// up to a block of this size (a longer one keeps the memory busy long enough on its own).
constexpr u32 kFetchAheadFrom = 2048;
constexpr u32 kFetchAheadMost = 8192;

// First fit carves a run of long blocks one below the other, each from memory the heap last
// touched a whole sweep ago, and the next ones lie just below the one carved: the free memory up
// to kFetchAheadSpan below it is fetched ahead, each line once, so that the fills and the
// callers' writes of the next carves find it cached. Fetching only the block after the next (or only its first lines,
// for a block the heap does not fill) left each pair waiting on most of its own memory
// (kv_bench_heap, the zeroed and written pairs). Lines are fetched for reading, with the hint for
// the second level of the cache: a line no other core holds comes in ready to be written without
// another trip, a processor that honours the hint keeps the nearest level for the caller's
// working set, and fetching for writing measured no faster.
constexpr u32 kFetchAheadSpan = 32768;
// A carve that finds nothing fetched below it (the first of a run, a carve elsewhere) fetches
// at most this much, the nearest first; the next carves catch up.
constexpr u32 kFetchAheadBurst = 12288;

// The lines [uLow, uHigh) a carve fetches (empty when uLow == uHigh), and the fetched mark it
// leaves, uLow.
struct FetchLines {
    u32 uLow;
    u32 uHigh;
};

// A block was carved with its header at uHeader from the free block whose data starts at uFloor;
// the lines from uFetchedTo up to the header (when it lies there, within the span) are fetched
// already.
inline FetchLines FetchAheadLines(u32 uFloor, u32 uHeader, u32 uFetchedTo) {
    u32 uLow = (uHeader - uFloor > kFetchAheadSpan ? uHeader - kFetchAheadSpan : uFloor) & ~63u;
    const u32 uHigh = uFetchedTo >= uLow && uFetchedTo <= uHeader ? uFetchedTo : uHeader & ~63u;
    if (uHigh - uLow > kFetchAheadBurst) uLow = uHigh - kFetchAheadBurst;
    return {uLow, uHigh};
}

// Fetches FetchAheadLines for a carve and moves the mark.
void FetchAhead(u32 uFloor, u32 uHeader);
// The heap started over: nothing is fetched.
void FetchAheadForget();

// Fills the block's data from p (16-byte aligned) with usedFill. A zero fill of 256 bytes or more
// writes exactly n bytes; a shorter one, or any fill with another pattern, writes whole quadwords
// (n rounded up to 16, which the block's data always covers), so that a short fill is one or two
// stores instead of a byte loop whose length changes with every request.
inline void FillBlock(void* p, u32 n) {
    if (n >= 256 && usedFill == 0) {
        std::memset(p, 0, n);
        return;
    }
    u8* const q = static_cast<u8*>(p);
    for (u32 i = 0; i < n; i += 16) std::memcpy(q + i, &usedFill, 16);
}
