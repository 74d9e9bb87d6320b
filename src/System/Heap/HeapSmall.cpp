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
};

// Slot counts are multiples of 32 so that each pool owns whole bitmap words.
constexpr Pool kPools[] = {
    {4, 1600, 0, 0},
    {8, 320, 50, 6400},
    {16, 8960, 60, 8960},
    {32, 960, 340, 152320},
    {64, 3520, 370, 183040},
};
constexpr unsigned kPoolCount = sizeof(kPools) / sizeof(kPools[0]);

constexpr bool PoolsTile() {
    unsigned offset = 0, word = 0;
    for (const Pool& pool : kPools) {
        if (pool.offset != offset || pool.firstWord != word || pool.slots % 32 != 0) return false;
        offset += pool.slots * pool.slotSize;
        word += pool.slots / 32;
    }
    return offset == kHeapSmallTableSize && word == kHeapSmallFlagWords;
}
static_assert(PoolsTile(), "the pools must tile the table and the bitmap exactly");

void* AllocFromPool(const Pool& pool) {
    u32* pWord = gHeapSmallTableFlags + pool.firstWord;
    u32* pEnd = pWord + pool.slots / 32;
    for (; pWord != pEnd; ++pWord) {
        if (*pWord == 0xFFFFFFFFu) continue;
        unsigned bit = static_cast<unsigned>(std::countr_one(*pWord));
        *pWord |= 1u << bit;
        unsigned slot = static_cast<unsigned>(pWord - (gHeapSmallTableFlags + pool.firstWord)) * 32 + bit;
        u8* p = gHeapSmallTable + pool.offset + slot * pool.slotSize;
        std::memset(p, 0, pool.slotSize);
        return p;
    }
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

void* HeapSmallAlloc(unsigned size) {
    for (const Pool& pool : kPools) {
        if (size > pool.slotSize) continue;
        if (void* p = AllocFromPool(pool)) return p;
    }
    return nullptr;
}

BOOL HeapSmallFree(void* p) {
    u8* q = static_cast<u8*>(p);
    if (!gHeapSmallTable || q < gHeapSmallTableStart || q >= gHeapSmallTableEnd) return FALSE;
    unsigned offset = static_cast<unsigned>(q - gHeapSmallTable);
    unsigned i = kPoolCount - 1;
    while (offset < kPools[i].offset) --i;
    const Pool& pool = kPools[i];
    unsigned slotOffset = offset - pool.offset;
    unsigned slot = slotOffset / pool.slotSize;
    u32& word = gHeapSmallTableFlags[pool.firstWord + slot / 32];
    u32 bit = 1u << (slot % 32);
    // A slot freed twice, or a pointer into the middle of one, is refused: the slot it names may
    // already belong to someone else.
    if (!HEAP_ASSERT(kFile, slotOffset % pool.slotSize == 0)) return TRUE;
    if (!HEAP_ASSERT(kFile, (word & bit) != 0)) return TRUE;
    word &= ~bit;
    return TRUE;
}
