/*
 * Hands out equal blocks by scanning one use byte per block, so obtain takes time in proportion to
 * the pool while release only clears a byte.
 */
#include "xavstr/ee/MemPool.h"

#include <cstring>

#include "System/Heap/Heap.h"

MemPool::MemPool(int iBlocks, int iSize, int iAlign) : blks(iBlocks > 0 ? iBlocks : 0) {
    // Adding align - 1 and clearing the low bits rounds up: 20 bytes at alignment 16 take 32.
    bksz = (iSize + iAlign - 1) & ~(iAlign - 1);
    tabs = static_cast<unsigned char*>(HeapAllocate(static_cast<unsigned>(blks), 16, __LINE__, "mem.cpp"));
    spc = static_cast<char*>(HeapAllocate(static_cast<unsigned>(blks * bksz), iAlign, __LINE__, "mem.cpp"));
    if (!tabs || !spc) blks = 0; // an empty pool hands out nothing
    if (tabs) std::memset(tabs, 0, static_cast<size_t>(blks));
}

MemPool::~MemPool() {
    HeapFree(spc, __LINE__, "mem.cpp");
    HeapFree(tabs, __LINE__, "mem.cpp");
}

void* MemPool::obtain() {
    for (int i = 0; i < blks; ++i)
        if (!tabs[i]) {
            tabs[i] = 1;
            return spc + i * bksz;
        }
    return nullptr;
}

void MemPool::release(void* p) {
    const char* c = static_cast<const char*>(p);
    // The remainder test turns away pointers into the middle of a block.
    if (!c || c < spc || c >= spc + blks * bksz || (c - spc) % bksz != 0) return;
    tabs[(c - spc) / bksz] = 0;
}

void MemPool::glob_release() {
    if (tabs) std::memset(tabs, 0, static_cast<size_t>(blks));
}
