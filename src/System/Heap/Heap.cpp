// The block heap: first fit from the first free block, new blocks carved from the end of the free
// block found, neighbours merged on free. Links are guest addresses (see Block.h); sizes and
// addresses are worked in 64-bit so that no request, however large, can wrap them.
#include "System/Heap/Heap.h"
#include "System/Heap/Fill.h"
#include "System/Heap/FreeIndex.h"
#include "System/Heap/Relocated.h"
#include "hw/memory_clears.h"

#include <bit>
#include <cstdint>
#include <cstring>

Block* heap = nullptr;
Block* pFirstFreeBlock = nullptr;
int numUsedBlocks = 0;
int numFreeBlocks = 0;
unsigned blockCount = 0;
unsigned totalUsed = 0;
unsigned totalFree = 0;
unsigned maxUsed = 0;
u128 usedFill = 0;

namespace {

const char* const kFile = "Heap/Heap.cpp";
constexpr u32 kHeaderSize = sizeof(Block);

u32 HeapEnd() { return hw::kHeapTop; }


void NoteUsed(u32 uBytes) {
    totalFree -= uBytes;
    totalUsed += uBytes;
    if (totalUsed > maxUsed) maxUsed = totalUsed;
}

// By request size, the slot size of the smallest pool that holds it (4 for 0 to 4 bytes, then 8,
// 16, 32, 64); past 64, a bound below every alignment an int can ask.
struct PoolSlots {
    int64_t slot[66];
    constexpr PoolSlots() : slot{} {
        for (unsigned size = 0; size <= 64; ++size)
            slot[size] = int64_t(1) << std::bit_width((size < 4 ? 4u : size) - 1);
        slot[65] = INT64_MIN;
    }
};
constexpr PoolSlots kPoolSlots;

// Up to 64 bytes, when the alignment asked is at most the slot size of the smallest pool that
// holds the request. One load and a compare, without branches: request sizes are as good as
// random to the branch predictor.
bool PoolCandidate(unsigned size, int alignment) {
    return int64_t(alignment) <= kPoolSlots.slot[size < 65 ? size : 65];
}

#ifndef NDEBUG
bool InHeap(const void* p) {
    if (!hw::InMainMemory(p)) return false;
    u32 addr = hw::ToGuest(p);
    return addr >= hw::kHeapBase + kHeaderSize && addr <= HeapEnd();
}

// Freeing what the heap did not hand out, or freeing twice, would splice foreign memory into the
// block list; such a pointer is reported and the heap is left as it was.
bool FreeIsValid(void* p) {
    if (!HEAP_ASSERT(kFile, InHeap(p))) return false;
    const Block* h = reinterpret_cast<const Block*>(static_cast<u8*>(p) - kHeaderSize);
    if (!HEAP_ASSERT(kFile, h->state == BLOCK_ALLOCATED)) return false;
    if (!HEAP_ASSERT(kFile, h->pointer == hw::ToGuest(p))) return false;
    return true;
}
#endif

} // namespace

namespace {
unsigned s_uHeapStarts = 0;
} // namespace

unsigned HeapStarts() { return s_uHeapStarts; }

void HeapInit() {
    ++s_uHeapStarts;
    // Starting over takes back every block and slot: no listing may vouch for their bytes.
    if (gHeapSmallTable) RelocatedForget(gHeapSmallTable, kHeapSmallTableSize);
    RelocatedForget(hw::ToHost<u8>(hw::kHeapBase), HeapEnd() - hw::kHeapBase);
    HeapSmallInit();

    const u32 areaLength = HeapEnd() - hw::kHeapBase;
    usedFill = 0;
    // A heap that starts over on an arena cleared since it last started hands out only zero
    // bytes until it reaches what it writes itself.
    static uint64_t s_uClearsSeen = 0;
    const uint64_t uClears = hw::ArenaClears();
    ZeroRangeReset(hw::kHeapBase + kHeaderSize, HeapEnd(), uClears != s_uClearsSeen);
    FetchAheadForget();
    s_uClearsSeen = uClears;
    blockCount = 0;

    Block::UseArena(hw::MainMemoryBase());
    heap = Block::At(hw::kHeapBase);
    heap->next = 0;
    heap->previous = 0;
    heap->Init(BLOCK_FREE, areaLength - kHeaderSize, areaLength - kHeaderSize, 15, -1, "HeapInit");

    FreeIndexClear();
    FreeIndexAdd(heap->Guest(), heap->actualSize);

    totalFree = areaLength - kHeaderSize;
    numFreeBlocks = 1;
    pFirstFreeBlock = heap;
    numUsedBlocks = 0;
    totalUsed = 0;
    maxUsed = 0;
}

namespace {

// Hands out the free block b whole: its size is the need and its alignment will do.
[[gnu::noinline]] void* UseWhole(Block* b, unsigned size, unsigned need, bool bFill) {
    b->state = BLOCK_ALLOCATED;
    b->identity = static_cast<s16>(blockCount++);
    b->size = size;
    FreeIndexRemove(b->Guest());
    const u32 uData = b->pointer;
    if (bFill && FillNeeded(uData, uData + need)) FillBlock(b->Pointer(), need);
    ZeroRangeWritten(uData - kHeaderSize, uData + b->actualSize);
    --numFreeBlocks;
    ++numUsedBlocks;
    NoteUsed(kHeaderSize + b->actualSize);
    if (b == pFirstFreeBlock) pFirstFreeBlock = HeapFindSpace(b, 1);
    return b->Pointer();
}

// Carves a block of uActualSize bytes at uHeader, from the end of the free block b (data at
// uFrom), which keeps the remainder (at least 2 bytes). Links and initialises the new header as
// Block::LinkAfter and Block::Init would, but finds the new header and the one after it from b's
// own address: every allocation comes here, and the arena's base is one more value to hold.
[[gnu::always_inline]] inline void* Carve(Block* b, u32 uFrom, u32 uRemainder, u32 uHeader, u32 uActualSize,
                                          unsigned size, u32 uMask, bool bFill) {
    // The new header is usually memory no one touched for a long time: it is written, never
    // read back here. Its fields go first, so that the values only it needs are let go early.
    Block* const n = reinterpret_cast<Block*>(reinterpret_cast<u8*>(b) + kHeaderSize + uRemainder);
    const u32 uData = uHeader + kHeaderSize;
    n->size = size;
    n->actualSize = uActualSize;
    n->align = static_cast<s16>(uMask);
    n->identity = static_cast<s16>(blockCount++);
    n->state = BLOCK_ALLOCATED;
    n->pointer = uData;
    const u32 uAfter = b->next;
    n->next = uAfter;
    n->previous = uFrom - kHeaderSize;
    b->next = uHeader;
    b->actualSize = uRemainder;
    b->size = uRemainder;
    if (uAfter) reinterpret_cast<Block*>(reinterpret_cast<u8*>(n) + (uAfter - uHeader))->previous = uHeader;
    // A zeroed block that needs no fill lies in memory known to read zero, above more of it: the
    // next carves will not wait on memory either.
    const bool bFillNeeded = bFill && FillNeeded(uData, uData + size);
    if (size >= kFetchAheadFrom && uActualSize <= kFetchAheadMost && (bFillNeeded || !bFill))
        FetchAhead(uFrom, uHeader);
    if (bFillNeeded) FillBlock(n->Pointer(), size);
    // The caller writes the block, and the header is written already.
    ZeroRangeWritten(uHeader, uData + uActualSize);
    ++numUsedBlocks;
    NoteUsed(kHeaderSize + uActualSize);
    return n->Pointer();
}

// First fit from the first free block. With bFill the bytes handed out are filled with usedFill;
// without, they are what the block held before.
[[gnu::noinline]] void* AllocateBlock(unsigned size, int alignment, int line, const char* owner, bool bFill) {
    const uint64_t roundedNeed = (uint64_t(size) + 15) & ~uint64_t(15);
    if (roundedNeed > hw::kHeapTop) return nullptr;
    uint64_t need = roundedNeed;
    const uint64_t mask = static_cast<u32>(alignment) - 1u;

    // With no free block at all the search has nowhere to start.
    Block* b = HeapFindSpace(pFirstFreeBlock, static_cast<unsigned>(need));
    while (b) {
        const u32 uPointer = b->pointer, uFree = b->actualSize;
        if (uFree == need && b->align >= static_cast<int64_t>(static_cast<int>(mask)))
            return UseWhole(b, size, static_cast<unsigned>(need), bFill);

        const int64_t end = int64_t(uPointer) + uFree;
        const int64_t data = (end - int64_t(need)) & ~int64_t(mask);
        const int64_t header = data - kHeaderSize;
        const int64_t remainder = header - int64_t(uPointer);
        if (remainder < 2) {
            // Too little would be left to keep a block; try further on for the same placement.
            need = static_cast<uint64_t>(end - data);
            if (need > hw::kHeapTop) return nullptr;
            b = HeapFindSpace(b->Next(), static_cast<unsigned>(need));
            continue;
        }
        return Carve(b, uPointer, static_cast<u32>(remainder), static_cast<u32>(header), static_cast<u32>(end - data),
                     size, static_cast<u32>(mask), bFill);
    }
    return nullptr;
}

// The usual allocation, a carve from the first free block, without the search's loop; anything
// else (no room there, an exact fit, a remainder too small to keep) is AllocateBlock's. The
// arithmetic is AllocateBlock's for a block that holds more than the need: 32-bit values that
// cannot wrap, since the block ends at or below the top of the heap.
[[gnu::always_inline]] inline void* AllocateFromFirstFree(unsigned size, int alignment, int line, const char* owner,
                                                          bool bFill) {
    Block* const b = pFirstFreeBlock;
    // Any alignment: the arithmetic below is AllocateBlock's for every mask (a mask that leaves
    // too little below the data fails the remainder's test and goes there).
    const u32 uMask = static_cast<u32>(alignment) - 1u;
    if (b && size <= hw::kHeapTop) {
        const u32 need = (size + 15) & ~15u;
        const u32 uFree = b->actualSize;
        if (b->state == BLOCK_FREE && uFree > need) {
            const u32 uFrom = b->pointer;
            const u32 end = uFrom + uFree;
            const u32 data = (end - need) & ~uMask;
            const u32 header = data - kHeaderSize;
            // Guest addresses lie below 2^25: the difference is exact as a signed 32-bit value.
            const int32_t remainder = static_cast<int32_t>(header - uFrom);
            if (remainder >= 2)
                return Carve(b, uFrom, static_cast<u32>(remainder), header, end - data, size, uMask, bFill);
        }
    }
    return AllocateBlock(size, alignment, line, owner, bFill);
}

// A pool candidate's allocation: a slot, or a block when every candidate pool is full. Apart from
// the block heap's common path, so that path calls nothing and needs no stack frame of its own.
[[gnu::noinline]] void* AllocatePooled(unsigned size, int alignment, int line, const char* owner, bool bFill) {
    if (void* p = HeapSmallTake(size, bFill)) return p;
    return AllocateBlock(size, alignment, line, owner, bFill);
}

// Blocks shorter than this are filled with a few stores and never fetched ahead: their carve
// calls nothing, so the allocation saves no registers for a call. Longer ones are carved apart.
constexpr unsigned kShortBlock = 256;
static_assert(kShortBlock <= kFetchAheadFrom, "a short block is never fetched ahead");

[[gnu::noinline]] void* AllocateLong(unsigned size, int alignment, int line, const char* owner, bool bFill) {
    return AllocateFromFirstFree(size, alignment, line, owner, bFill);
}

} // namespace

void* HeapAllocate(unsigned size, int alignment, int line, const char* owner) {
    if (PoolCandidate(size, alignment)) return AllocatePooled(size, alignment, line, owner, false);
    if (size < kShortBlock) return AllocateFromFirstFree(size, alignment, line, owner, false);
    return AllocateLong(size, alignment, line, owner, false);
}

void* HeapAllocateZeroed(unsigned size, int alignment, int line, const char* owner) {
    if (PoolCandidate(size, alignment)) return AllocatePooled(size, alignment, line, owner, true);
    if (size < kShortBlock) return AllocateFromFirstFree(size, alignment, line, owner, true);
    return AllocateLong(size, alignment, line, owner, true);
}

namespace {

[[gnu::noinline]] void* FreePooled(void* p) {
    bool bReleased = false;
    const unsigned uSlot = HeapSmallRelease(p, &bReleased);
    if (bReleased) RelocatedForget(p, uSlot);
    return gHeapSmallTable;
}

// The index's bounds raised for a freed block, apart: a free seldom needs it, and the common one
// then runs without a call and without saving registers for one.
[[gnu::noinline]] void* RaiseThenHeap(u32 uWord, u32 uBound) {
    freeindex::Raise(uWord, uBound);
    return heap;
}

// Takes back the valid block whose data is p, whatever its neighbours.
[[gnu::noinline]] void* FreeBlockMerging(void* p) {
    Block* const h = reinterpret_cast<Block*>(static_cast<u8*>(p) - kHeaderSize);
    const u32 uBytes = kHeaderSize + h->actualSize;
    h->state = BLOCK_FREE;
    totalUsed -= uBytes;
    totalFree += uBytes;

    // Free neighbours merge in one relink: the block kept (the previous one when it is free) runs
    // to the block after the last one merged, and the headers taken in are unlinked. One relink
    // serves every case (a block that merges with nothing is relinked as it was linked, to the
    // size it had: the size always runs to the next header), so that a free is the few values
    // it works out, each in a register.
    const u32 uData = h->pointer, uHere = uData - kHeaderSize;
    u8* const arena = static_cast<u8*>(p) - uData;
    const u32 uPrev = h->previous, uNext = h->next;
    const bool bPrev = uPrev != 0 && reinterpret_cast<Block*>(arena + uPrev)->state == BLOCK_FREE;
    const bool bNext = uNext != 0 && reinterpret_cast<Block*>(arena + uNext)->state == BLOCK_FREE;
    u32 uKept = uHere, uAfter = uNext;
    if (bNext) {
        Block* const next = reinterpret_cast<Block*>(arena + uNext);
        uAfter = next->next;
        next->next = next->previous = 0;
    }
    if (bPrev) {
        uKept = uPrev;
        h->next = h->previous = 0;
    }
    Block* const kept = reinterpret_cast<Block*>(arena + uKept);
    kept->next = uAfter;
    if (uAfter) reinterpret_cast<Block*>(arena + uAfter)->previous = uKept;
    const u32 uKeptSize = (uAfter ? uAfter : HeapEnd()) - (uKept + kHeaderSize);
    kept->actualSize = uKeptSize;
    kept->size = uKeptSize;
    u32 uWord = 0, uBound = 0;
    if (bNext && !bPrev) {
        // The free run after the block now starts at the block: the index hears of it when it
        // is next asked, once for a whole run of such frees.
        FreeIndexMoved(uNext, uHere);
    } else {
        if (bNext) FreeIndexRemove(uNext);
        uBound = FreeIndexAddRaiseLater(uKept, uKeptSize, &uWord);
    }

    --numUsedBlocks;
    numFreeBlocks += 1 - static_cast<int>(bPrev) - static_cast<int>(bNext);
    // Null means every block was in use; this one is now the only free block (null, less one,
    // is above every block).
    if (uintptr_t(kept) - 1 < uintptr_t(pFirstFreeBlock) - 1) pFirstFreeBlock = kept;
    if (uBound != 0) return RaiseThenHeap(uWord, uBound);
    return heap;
}

// Takes back the valid block whose data is p. The usual free (the block given back lies just
// below the free run whose move the index has not yet heard of, and after a block in use) is
// done here, calling nothing: the run's header is known to be free without reading it, and the
// index owes one store. Anything else is FreeBlockMerging's.
[[gnu::always_inline]] inline void* FreeBlock(void* p) {
    Block* const h = reinterpret_cast<Block*>(static_cast<u8*>(p) - kHeaderSize);
    const u32 uData = h->pointer, uHere = uData - kHeaderSize;
    u8* const arena = static_cast<u8*>(p) - uData;
    const u32 uPrev = h->previous, uNext = h->next;
    if (uNext != freeindex::gMoved.to || uNext == 0 ||
        (uPrev != 0 && reinterpret_cast<Block*>(arena + uPrev)->state == BLOCK_FREE))
        return FreeBlockMerging(p);
    const u32 uBytes = kHeaderSize + h->actualSize;
    h->state = BLOCK_FREE;
    totalUsed -= uBytes;
    totalFree += uBytes;
    Block* const next = reinterpret_cast<Block*>(arena + uNext);
    const u32 uAfter = next->next;
    next->next = next->previous = 0;
    h->next = uAfter;
    if (uAfter) reinterpret_cast<Block*>(arena + uAfter)->previous = uHere;
    const u32 uSize = (uAfter ? uAfter : HeapEnd()) - uData;
    h->actualSize = uSize;
    h->size = uSize;
    freeindex::gMoved.to = uHere;
    --numUsedBlocks;
    // One free block taken in, one given: numFreeBlocks stays. The search started at the run
    // at the latest, which now starts here.
    if (h < pFirstFreeBlock) pFirstFreeBlock = h;
    return heap;
}

// A free while relocated tables are listed forgets those inside the block first.
[[gnu::noinline]] void* ForgetThenFree(void* p) {
    RelocatedForgetListed(p, reinterpret_cast<Block*>(static_cast<u8*>(p) - kHeaderSize)->actualSize);
    return FreeBlockMerging(p);
}

} // namespace

void* HeapFree(void* p, int line, const char* owner) {
    if (!p) return nullptr;
    // The pool table lies in the static region, below the heap: a block's pointer is past its
    // end, which is tested first.
    if (static_cast<u8*>(p) < gHeapSmallTableEnd && static_cast<u8*>(p) >= gHeapSmallTableStart) return FreePooled(p);
#ifndef NDEBUG
    if (!FreeIsValid(p)) return nullptr;
#endif
    if (gRelocatedCount != 0) return ForgetThenFree(p);
    return FreeBlock(p);
}

Block* HeapFind(void* p) {
    for (Block* b = heap; b; b = b->Next())
        if (b->Pointer() == p) return b;
    return nullptr;
}

// The block list is in address order, so the index's first fit from pFrom's header is the walk's.
Block* HeapFindSpace(Block* pFrom, unsigned need) {
    if (!pFrom) return nullptr;
    if (pFrom->state == BLOCK_FREE && pFrom->actualSize >= need) return pFrom;
    return FreeIndexFind(pFrom->Guest() + 1, need);
}

Block* BlockResize(void* p, unsigned size, int line, const char* owner) {
    return reinterpret_cast<Block*>(static_cast<u8*>(p) - kHeaderSize);
}

void QuadFill(void* p, unsigned n, const u128* pPattern) {
    u8 bytes[16];
    std::memcpy(bytes, pPattern, sizeof(bytes));
    u8* q = static_cast<u8*>(p);
    u8* const end = q + n;
    while (q < end && (reinterpret_cast<uintptr_t>(q) & 15) != 0) {
        *q = bytes[reinterpret_cast<uintptr_t>(q) & 15];
        ++q;
    }
    const size_t quads = static_cast<size_t>(end - q) / 16;
    if (quads >= 8 && std::memcmp(bytes, bytes + 1, 15) == 0) {
        // A uniform pattern (the usual zero fill) over a long run is a plain byte fill, which the
        // library does faster.
        std::memset(q, bytes[0], quads * 16);
        q += quads * 16;
    } else {
        for (size_t i = 0; i < quads; ++i, q += 16) std::memcpy(q, bytes, 16);
    }
    for (unsigned k = 0; q < end; ++q, ++k) *q = bytes[k];
}

BOOL QuadTest(const void* p, unsigned n, u128 pattern) {
    const u8* q = static_cast<const u8*>(p);
    for (unsigned i = 0; i < n; ++i, q += 16)
        if (std::memcmp(q, &pattern, 16) != 0) return FALSE;
    return TRUE;
}

// The C calls serve code written for a heap whose new memory reads as zero (the physics engine's
// block, the collision-model builder's arrays), so their blocks are zeroed.
void* HeapMalloc(std::size_t n) {
    if (n > 0xFFFFFFFFu) return nullptr;
    return HeapAllocateZeroed(static_cast<unsigned>(n), 16, -1, "by malloc");
}

void* HeapMemalign(std::size_t alignment, std::size_t n) {
    if (n > 0xFFFFFFFFu || alignment > 0x7FFFFFFFu) return nullptr;
    return HeapAllocateZeroed(static_cast<unsigned>(n), static_cast<int>(alignment), -1, "by memalign");
}

void HeapFreeC(void* p) { HeapFree(p, -1, "by free"); }
