// The game heap: every dynamic allocation of the game, served from main memory [kHeapBase, kHeapTop).
// Requests of up to 64 bytes go first to five fixed-size pools (bitmaps, no headers); the rest to a
// first-fit list of blocks with 32-byte headers, carved from the end of free blocks. Not locked.
#pragma once

#include <cstddef>

#include "System/Heap/Block.h"
#include "system/Types.h"

// The heap's 128-bit fill pattern; byte k of the value (little-endian) is pattern byte k.
typedef unsigned __int128 u128;

// ---- Block heap ------------------------------------------------------------------------------

// Makes the whole area one free block and empties the pools. May be called again to start over.
void HeapInit();
// How many times the heap has started (HeapInit): a block handed out before the last start went
// with it, and its address may since have been handed to another owner.
unsigned HeapStarts();

// 0 when there is no space. line and owner name the requester and are not stored. The bytes are
// left as they were: a caller that reads what it has not written asks for HeapAllocateZeroed.
void* HeapAllocate(unsigned size, int alignment = 16, int line = -1, const char* owner = "Unspecified");
// As HeapAllocate, with the bytes handed out filled with usedFill (zero), so that they read as zero.
void* HeapAllocateZeroed(unsigned size, int alignment = 16, int line = -1, const char* owner = "Unspecified");

// HeapFree(0) does nothing and returns 0. Otherwise returns gHeapSmallTable when p lay in the pool
// table and heap when a block was released. A debug build refuses (reports, and leaves the heap as
// it was) a pointer the heap did not hand out or has already taken back.
void* HeapFree(void* p, int line = -1, const char* owner = "Unspecified");

Block* HeapFind(void* p);
Block* HeapFindSpace(Block* pFrom, unsigned need);
Block* BlockResize(void* p, unsigned size, int line = -1, const char* owner = "Unspecified");

// Pattern byte k lands on the addresses congruent to k modulo 16.
void QuadFill(void* p, unsigned n, const u128* pPattern);
// 1 when the n quadwords from p all equal the pattern.
BOOL QuadTest(const void* p, unsigned n, u128 pattern);

extern Block* heap;             // the first block
extern Block* pFirstFreeBlock;  // the first free block; 0 when there is none
extern int numUsedBlocks;
extern int numFreeBlocks;
extern unsigned blockCount;
extern unsigned totalUsed;      // header + actualSize of every allocated block
extern unsigned totalFree;      // header + actualSize of every free block, less the first header
extern unsigned maxUsed;        // high-water mark of totalUsed
extern u128 usedFill;           // what new blocks are filled with

// ---- Small-block pools -----------------------------------------------------------------------

constexpr unsigned kHeapSmallTableSize = 408320;
constexpr unsigned kHeapSmallFlagWords = 480;

void HeapSmallInit();
// A zeroed slot, or 0 when every candidate pool is full.
void* HeapSmallAlloc(unsigned size);
// As HeapSmallAlloc; the slot is zeroed only with bClear.
void* HeapSmallTake(unsigned size, bool bClear);
// 1 when p lay in the pool table (and was released), else 0.
BOOL HeapSmallFree(void* p);
// The slot size of p's pool when p lies in the pool table, else 0; *pbReleased tells whether the
// slot was released (a slot freed twice, or a pointer inside one, is refused).
unsigned HeapSmallRelease(void* p, bool* pbReleased);

extern u8* gHeapSmallTable;     // in main memory's static region, 64-byte aligned
extern u32 gHeapSmallTableFlags[kHeapSmallFlagWords];
extern u8* gHeapSmallTableStart;
extern u8* gHeapSmallTableEnd;
extern u8* gHeapSmallTable04Start;
extern u8* gHeapSmallTable04End;
extern u8* gHeapSmallTable08Start;
extern u8* gHeapSmallTable08End;
extern u8* gHeapSmallTable16Start;
extern u8* gHeapSmallTable16End;
extern u8* gHeapSmallTable32Start;
extern u8* gHeapSmallTable32End;
extern u8* gHeapSmallTable64Start;
extern u8* gHeapSmallTable64End;

// ---- The game's C allocation calls -----------------------------------------------------------

void* HeapMalloc(std::size_t n);
void* HeapMemalign(std::size_t alignment, std::size_t n);
void HeapFreeC(void* p);
