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

    // Returns the identity given.
    int Init(BLOCK_STATE eState, unsigned uSize, unsigned uActualSize, int iAlign, int iLine, const char* pOwner);
    void LinkAfter(Block* pBefore);
    void LinkOut();
    char* Pointer();
    BOOL Validate();

    Block* Next() const { return At(next); }
    Block* Previous() const { return At(previous); }
    u32 Guest() const { return static_cast<u32>(reinterpret_cast<const u8*>(this) - Arena()); }
    static Block* At(u32 uAddr) { return uAddr ? reinterpret_cast<Block*>(Arena() + uAddr) : nullptr; }

private:
    // Cached because the block walks convert every link; constant-initialised, so it is usable
    // before any static constructor has run.
    inline static u8* s_pArena = nullptr;
    static u8* Arena() { return s_pArena ? s_pArena : (s_pArena = hw::MainMemoryBase()); }
};
static_assert(sizeof(Block) == 32, "the heap's sizes and statistics count a 32-byte header");

// Prints "Assertion failed in file %s, line %d (%s).\n" and returns; the caller refuses the
// operation instead of halting, so a debug run reports the fault and goes on.
void HeapAssertFailed(const char* pFile, int iLine, const char* pExpression);

#ifndef NDEBUG
#define HEAP_ASSERT(file, expr) ((expr) ? true : (HeapAssertFailed(file, __LINE__, #expr), false))
#else
#define HEAP_ASSERT(file, expr) true
#endif
