// The block heap's free blocks indexed by address, so that a first-fit search passes a run of
// blocks too small for the request without reading each header on the way. A bit per 16-byte
// step of the heap marks where a free block's header lies; above the bits, three levels hold
// for the span under each entry a bound that no free block whose header lies there exceeds.
// A block that is freed or grows raises its bounds at once; a block that shrinks (nearly every
// allocation carves one) leaves them high, and the search that finds a bound too high lowers it
// to what it saw, so the cost of a stale bound is paid once.
#pragma once

#include <cstdint>

#include "System/Heap/Block.h"

// Forgets every block: HeapInit lists the first one afterwards.
void FreeIndexClear();
// b is free and its actualSize final: listed, or, when listed already, its bounds raised.
void FreeIndexAdd(const Block* b);
// b is no longer a free block (handed out whole, or merged into the block before it).
void FreeIndexRemove(const Block* b);
// The first free block whose header lies at or after the guest address uFrom with actualSize
// of at least need, or 0: what a walk of the block list from there would find.
Block* FreeIndexFind(u32 uFrom, uint64_t need);
