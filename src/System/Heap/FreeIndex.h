// The block heap's free blocks indexed by address, so that a first-fit search passes a run of
// blocks too small for the request without reading each header on the way. A bit per 16-byte
// step of the heap marks where a free block's header lies; above the bits, three levels hold
// for the span under each entry a bound that no free block whose header lies there exceeds.
// A block that is freed or grows raises its bounds at once; a block that shrinks (nearly every
// allocation carves one) leaves them high, and the search that finds a bound too high lowers it
// to what it saw, so the cost of a stale bound is paid once.
#pragma once

#include <bit>
#include <cstdint>

#include "System/Heap/Block.h"
#include "hw/memory.h"

// Every header lies on a 16-byte boundary of the heap (the area starts on one, and every size
// the heap carves is a multiple of 16), so a header's step is its offset from the heap's start
// over 16. A bitmap word covers 64 steps (1 KiB), a group 64 words (64 KiB), a region 64 groups
// (4 MiB). The index is the heap's own bookkeeping and lives with the program, not in the
// game's memory. Listing and unlisting run on every allocation and free, so they are inline.
namespace freeindex {
constexpr u32 kStepShift = 4;
constexpr u32 kSteps = (hw::kHeapTop - hw::kHeapBase) >> kStepShift;
constexpr u32 kWords = (kSteps + 63) / 64;
constexpr u32 kGroups = (kWords + 63) / 64;
constexpr u32 kRegions = (kGroups + 63) / 64;
static_assert(hw::kHeapBase % 16 == 0 && hw::kHeapTop % 16 == 0, "headers lie on 16-byte steps");

// The bounds of words and groups are searched sixteen at a time: their arrays run on to a
// multiple of sixteen, the entries past the last staying 0.
constexpr u32 kBoundsPadded(u32 n) { return (n + 15) / 16 * 16; }

extern u64 gFree[kWords];           // bit s of word w: a free block's header at step 64w + s
extern u32 gWordBound[kBoundsPadded(kWords)];    // no free block listed in the word is larger
extern u32 gGroupBound[kBoundsPadded(kGroups)];  // the largest of the group's word bounds, or more
extern u32 gRegionBound[kRegions];  // the largest of the region's group bounds, or more

// The word's bound is below uBound: raised, and the group's and region's with it.
void Raise(u32 uWord, u32 uBound);

inline u32 StepOf(u32 uHeader) { return (uHeader - hw::kHeapBase) >> kStepShift; }

// What the last search learnt: no free block whose header lies in [from, upTo) holds need bytes
// (upTo 0: nothing). A search from within that span for as much or more starts at upTo instead,
// and passes the span's holes without looking at them again. Only a free block that appears or
// grows can make the claim false (blocks carved from, handed out or merged away only take
// space), and every such block is listed through FreeIndexAdd, which drops the claim when the
// block lies below upTo.
struct Hint {
    u32 from;
    u32 upTo;
    u32 need;
};
extern Hint gHint;

// A free block that moved down while the index was not told: the free that merges a block into
// the free block after it (the usual free: first fit carves from the end of the lowest free block,
// so the block given back is most often the one just below a free run) leaves that run's header
// listed at from, and the merged block's header, to, unlisted. The next free of the same kind
// moves to down again, so a run of such frees costs the index one store each; the index is told
// (FreeIndexSettle) before anything reads or changes it. to 0: nothing is owed.
struct Moved {
    u32 from;
    u32 to;
};
extern Moved gMoved;

// The bound a block of uSize bytes raises: uSize with every bit below its highest set. A free
// block that grows a little at a time (the run at the top of a heap that frees in order, say)
// then raises its bounds once per doubling instead of on every free.
inline u32 BoundFor(u32 uSize) { return uSize == 0 ? 0 : ~u32(0) >> std::countl_zero(uSize); }
} // namespace freeindex

// Forgets every block: HeapInit lists the first one afterwards.
void FreeIndexClear();

// Tells the index of the free block that moved (gMoved), and forgets the move.
void FreeIndexSettleMoved();
inline void FreeIndexSettle() {
    if (freeindex::gMoved.to != 0) FreeIndexSettleMoved();
}

// The free block whose header lay at uFrom now starts at uTo, below it (a block was merged into
// it from below); the index is told later. Costs a store when it continues the last such move.
void FreeIndexMoveLater(u32 uFrom, u32 uTo);
inline void FreeIndexMoved(u32 uFrom, u32 uTo) {
    if (freeindex::gMoved.to == uFrom) freeindex::gMoved.to = uTo;
    else FreeIndexMoveLater(uFrom, uTo);
}

// FreeIndexAdd with the raise left to the caller, which can then keep the call out of its common
// path: the bound that word *pWord must be raised to, or 0 when its bound holds already.
inline u32 FreeIndexAddRaiseLater(u32 uHeader, u32 uSize, u32* pWord) {
    using namespace freeindex;
    FreeIndexSettle();
    const u32 step = StepOf(uHeader);
    gFree[step / 64] |= u64(1) << (step % 64);
    if (uHeader < gHint.upTo) gHint.upTo = 0;
    *pWord = step / 64;
    return gWordBound[step / 64] < uSize ? BoundFor(uSize) : 0;
}

// The free block whose header lies at guest address uHeader, with actualSize uSize, is listed
// (again, when it grew).
inline void FreeIndexAdd(u32 uHeader, u32 uSize) {
    u32 uWord = 0;
    if (const u32 uBound = FreeIndexAddRaiseLater(uHeader, uSize, &uWord)) freeindex::Raise(uWord, uBound);
}

// The block at uHeader is no longer a free block (handed out whole, or merged into the one before).
inline void FreeIndexRemove(u32 uHeader) {
    using namespace freeindex;
    FreeIndexSettle();
    const u32 step = StepOf(uHeader);
    gFree[step / 64] &= ~(u64(1) << (step % 64));
}
// The search of FreeIndexFind, for when the last search's claim leaves one to do.
Block* FreeIndexFindSearching(u32 uFrom, uint64_t need);

// The last search's claim covers a search from uFrom for uNeed bytes.
inline bool FreeIndexHintCovers(u32 uFrom, u32 uNeed) {
    using namespace freeindex;
    return uFrom >= gHint.from && uFrom < gHint.upTo && uNeed >= gHint.need;
}

// The first free block whose header lies at or after the guest address uFrom with actualSize
// of at least need, or 0: what a walk of the block list from there would find. A search
// covered by the last one's claim first tries the block that one found (still listed, so
// still a free block's header): the same request again past the same holes finds it there.
inline Block* FreeIndexFind(u32 uFrom, uint64_t need) {
    using namespace freeindex;
    FreeIndexSettle();
    if (need <= hw::kHeapTop - hw::kHeapBase && FreeIndexHintCovers(uFrom, static_cast<u32>(need)) &&
        gHint.upTo < hw::kHeapTop) {
        const u32 step = StepOf(gHint.upTo);
        if ((gFree[step / 64] >> (step % 64)) & 1)
            if (Block* b = Block::At(gHint.upTo); b->actualSize >= need) return b;
    }
    return FreeIndexFindSearching(uFrom, need);
}
