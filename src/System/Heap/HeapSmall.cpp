// Five fixed-size pools in one table; a bitmap marks the taken slots, so slots carry no header and
// a pointer is recognised as a pool slot by its address alone.
#include "System/Heap/Heap.h"

#include <bit>
#include <cstring>

u8* gHeapSmallTable = nullptr;
u32 gHeapSmallTableFlags[kHeapSmallFlagWords];
u8* gHeapSmallTableStart = nullptr;
u8* gHeapSmallTableEnd = nullptr;
u8* gHeapSmallTable04Start = nullptr;
u8* gHeapSmallTable04End = nullptr;
u8* gHeapSmallTable08Start = nullptr;
u8* gHeapSmallTable08End = nullptr;
u8* gHeapSmallTable16Start = nullptr;
u8* gHeapSmallTable16End = nullptr;
u8* gHeapSmallTable32Start = nullptr;
u8* gHeapSmallTable32End = nullptr;
u8* gHeapSmallTable64Start = nullptr;
u8* gHeapSmallTable64End = nullptr;

namespace {

const char* const kFile = "Heap/HeapSmall.cpp";

struct Pool {
    unsigned slotSize;
    unsigned slots;
    unsigned firstWord;
    unsigned offset;
    unsigned shift; // slotSize == 1 << shift
};

// Slot counts are multiples of 32 so that each pool owns whole bitmap words.
constexpr Pool kPools[] = {
    {4, 1600, 0, 0, 2},
    {8, 320, 50, 6400, 3},
    {16, 8960, 60, 8960, 4},
    {32, 960, 340, 152320, 5},
    {64, 3520, 370, 183040, 6},
};
constexpr unsigned kPoolCount = sizeof(kPools) / sizeof(kPools[0]);

constexpr bool PoolsTile() {
    unsigned offset = 0, word = 0;
    for (const Pool& pool : kPools) {
        if (pool.offset != offset || pool.firstWord != word || pool.slots % 32 != 0) return false;
        if (pool.slotSize != 1u << pool.shift) return false;
        offset += pool.slots * pool.slotSize;
        word += pool.slots / 32;
    }
    return offset == kHeapSmallTableSize && word == kHeapSmallFlagWords;
}
static_assert(PoolsTile(), "the pools must tile the table and the bitmap exactly");

// Per pool, a bitmap word (counted from the pool's first) before which every word is full: the
// search for the first word that is not starts there, and finds what a search from the pool's
// first word would.
unsigned gs_uOpenWord[kPoolCount];

void* AllocFromPool(unsigned iPool, bool bClear) {
    const Pool& pool = kPools[iPool];
    u32* const pFirst = gHeapSmallTableFlags + pool.firstWord;
    u32* const pEnd = pFirst + pool.slots / 32;
    for (u32* pWord = pFirst + gs_uOpenWord[iPool]; pWord != pEnd; ++pWord) {
        if (*pWord == 0xFFFFFFFFu) continue;
        unsigned bit = static_cast<unsigned>(std::countr_one(*pWord));
        *pWord |= 1u << bit;
        const unsigned word = static_cast<unsigned>(pWord - pFirst);
        gs_uOpenWord[iPool] = *pWord == 0xFFFFFFFFu ? word + 1 : word;
        unsigned slot = word * 32 + bit;
        u8* p = gHeapSmallTable + pool.offset + (slot << pool.shift);
        if (bClear) std::memset(p, 0, pool.slotSize);
        return p;
    }
    gs_uOpenWord[iPool] = pool.slots / 32;
    return nullptr;
}

} // namespace

void HeapSmallInit() {
    // The table lives in the never-freed static region, so it is carved once per process and
    // reused when the heap starts over.
    if (!gHeapSmallTable)
        gHeapSmallTable = static_cast<u8*>(hw::StaticAlloc(kHeapSmallTableSize, 64, "gHeapSmallTable"));
    std::memset(gHeapSmallTable, 0, kHeapSmallTableSize);
    std::memset(gHeapSmallTableFlags, 0, sizeof(gHeapSmallTableFlags));
    std::memset(gs_uOpenWord, 0, sizeof(gs_uOpenWord));

    u8** const starts[] = {&gHeapSmallTable04Start, &gHeapSmallTable08Start, &gHeapSmallTable16Start,
                           &gHeapSmallTable32Start, &gHeapSmallTable64Start};
    u8** const ends[] = {&gHeapSmallTable04End, &gHeapSmallTable08End, &gHeapSmallTable16End,
                         &gHeapSmallTable32End, &gHeapSmallTable64End};
    for (unsigned i = 0; i < kPoolCount; ++i) {
        *starts[i] = gHeapSmallTable + kPools[i].offset;
        *ends[i] = *starts[i] + kPools[i].slots * kPools[i].slotSize;
    }
    gHeapSmallTableStart = gHeapSmallTable;
    gHeapSmallTableEnd = gHeapSmallTable + kHeapSmallTableSize;
}

void* HeapSmallAlloc(unsigned size) { return HeapSmallTake(size, true); }

void* HeapSmallTake(unsigned size, bool bClear) {
    // The smallest pool whose slot holds size, then the larger ones.
    unsigned i = size <= 4 ? 0 : static_cast<unsigned>(std::bit_width(size - 1)) - 2;
    for (; i < kPoolCount; ++i)
        if (void* p = AllocFromPool(i, bClear)) return p;
    return nullptr;
}

BOOL HeapSmallFree(void* p) {
    bool bReleased = false;
    return HeapSmallRelease(p, &bReleased) != 0;
}

unsigned HeapSmallRelease(void* p, bool* pbReleased) {
    *pbReleased = false;
    u8* q = static_cast<u8*>(p);
    if (!gHeapSmallTable || q < gHeapSmallTableStart || q >= gHeapSmallTableEnd) return 0;
    unsigned offset = static_cast<unsigned>(q - gHeapSmallTable);
    unsigned i = kPoolCount - 1;
    while (offset < kPools[i].offset) --i;
    const Pool& pool = kPools[i];
    unsigned slotOffset = offset - pool.offset;
    unsigned slot = slotOffset >> pool.shift;
    u32& word = gHeapSmallTableFlags[pool.firstWord + slot / 32];
    u32 bit = 1u << (slot % 32);
    // A slot freed twice, or a pointer into the middle of one, is refused: the slot it names may
    // already belong to someone else.
    if (!HEAP_ASSERT(kFile, slotOffset % pool.slotSize == 0)) return pool.slotSize;
    if (!HEAP_ASSERT(kFile, (word & bit) != 0)) return pool.slotSize;
    word &= ~bit;
    if (slot / 32 < gs_uOpenWord[i]) gs_uOpenWord[i] = slot / 32;
    *pbReleased = true;
    return pool.slotSize;
}
