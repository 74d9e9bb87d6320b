// The streamer's own pool of equal blocks in main memory (not the mission's CMemPool): the frame
// queue takes its nodes from one, so that a chunk pushed in the command handler never waits for
// the heap.
#pragma once

#include "System/Heap/HeapNew.h"

class MemPool {
    KV_HEAP_NEW
public:
    // blks blocks of size bytes, each rounded up to a multiple of align (a power of two), the
    // first at that alignment.
    MemPool(int blks, int size, int align);
    ~MemPool();
    MemPool(const MemPool&) = delete;
    MemPool& operator=(const MemPool&) = delete;

    // The lowest free block, now in use; null when every block is.
    void* obtain();
    // Frees the block that starts at p; any other pointer is ignored.
    void release(void* p);
    void glob_release();
    // Blocks the pool holds: 0 when the heap could not give them.
    int blocks() const { return blks; }

private:
    int blks;
    int bksz;
    unsigned char* tabs;
    char* spc;
};
