// The block heap's 32-byte header, which sits directly before every block's data in main memory.
// Links and the data pointer are held as 32-bit guest addresses, so the header keeps its console
// size (and every size the heap accounts with) on a 64-bit host.
#pragma once

#include "hw/memory.h"
#include "system/Types.h"

enum BLOCK_STATE : s32 {
    BLOCK_UNUSED = 0,
    BLOCK_ALLOCATED = 1,
    BLOCK_FREE = 2,
};

struct Block {
    u32 next;         // guest address of the next block in address order; 0 for the last
    u32 previous;     // guest address of the previous block; 0 for the first
    u32 padding;      // reserved
    u32 pointer;      // guest address of the data: always this header + 32
    u32 size;         // allocated: what the caller asked for; free: equal to actualSize
    u32 actualSize;   // usable bytes from pointer to the next header (or the end of the heap)
    s16 align;        // alignment mask the block was made with
    s16 identity;     // low 16 bits of blockCount when the block was made or last reused
    BLOCK_STATE state;

    // Returns the identity given. Defined below: every allocation and free runs them.
    inline int Init(BLOCK_STATE eState, unsigned uSize, unsigned uActualSize, int iAlign, int iLine,
                    const char* pOwner);
    inline void LinkAfter(Block* pBefore);
    inline void LinkOut();
    char* Pointer() { return reinterpret_cast<char*>(this) + 32; }
    inline BOOL Validate();

    Block* Next() const { return At(next); }
    Block* Previous() const { return At(previous); }
    u32 Guest() const { return static_cast<u32>(reinterpret_cast<const u8*>(this) - Arena()); }
    static Block* At(u32 uAddr) { return uAddr ? reinterpret_cast<Block*>(Arena() + uAddr) : nullptr; }

    // HeapInit sets it before the first block is made; no block exists before.
    static void UseArena(u8* pArena) { s_pArena = pArena; }

private:
    // Cached because every allocation and free converts several links.
    inline static u8* s_pArena = nullptr;
    static u8* Arena() { return s_pArena; }
};
static_assert(sizeof(Block) == 32, "the heap's sizes and statistics count a 32-byte header");

// Prints "Assertion failed in file %s, line %d (%s).\n" and returns; the caller refuses the
// operation instead of halting, so a debug run reports the fault and goes on.
void HeapAssertFailed(const char* pFile, int iLine, const char* pExpression);
// How many such reports the heap has made since the program started.
unsigned HeapReports();

#ifndef NDEBUG
#define HEAP_ASSERT(file, expr) ((expr) ? true : (HeapAssertFailed(file, __LINE__, #expr), false))
// A null check on `this` that the compiler may neither warn about nor fold away on its own say-so:
// the heap's own callers never pass null, so this only ever catches a corrupted link.
[[gnu::noinline]] bool BlockPresent(const void* p);
#define BLOCK_ASSERT_PTR(p, text) (BlockPresent(p) ? true : (HeapAssertFailed("Heap/Block.cpp", __LINE__, text), false))
#else
#define HEAP_ASSERT(file, expr) true
#define BLOCK_ASSERT_PTR(p, text) true
#endif

extern unsigned blockCount;

int Block::Init(BLOCK_STATE eState, unsigned uSize, unsigned uActualSize, int iAlign, int iLine, const char* pOwner) {
    (void)iLine, (void)pOwner; // the requester is not stored
    if (!BLOCK_ASSERT_PTR(this, "this")) return 0;
    state = eState;
    size = uSize;
    actualSize = uActualSize;
    align = static_cast<s16>(iAlign);
    pointer = Guest() + sizeof(Block);
    identity = static_cast<s16>(blockCount);
    ++blockCount;
    return identity;
}

void Block::LinkAfter(Block* pBefore) {
    if (!BLOCK_ASSERT_PTR(this, "this")) return;
    if (!BLOCK_ASSERT_PTR(pBefore, "pBefore")) return;
    Block* pAfter = pBefore->Next();
    previous = pBefore->Guest();
    next = pAfter ? pAfter->Guest() : 0;
    if (pAfter) pAfter->previous = Guest();
    pBefore->next = Guest();
}

void Block::LinkOut() {
    if (Block* pPrev = Previous()) pPrev->next = next;
    if (Block* pNext = Next()) pNext->previous = previous;
    next = 0;
    previous = 0;
}

BOOL Block::Validate() {
    if (!BLOCK_ASSERT_PTR(this, "this")) return FALSE;
    return TRUE;
}
