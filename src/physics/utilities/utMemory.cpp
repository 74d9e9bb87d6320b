#include "physics/utilities/utMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
UTmemoryBlock g_utilityBlock = {nullptr, nullptr, nullptr, 0};
}

unsigned utMemAlign(unsigned x)
{
    return (x % 16u == 0) ? x : x + 16u - (x % 16u);
}

static char* AlignPointer16(char* p)
{
    const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(p);
    return p + ((16u - (v & 15u)) & 15u);
}

void utMemInitialiseBlock(UTmemoryBlock* block, char* start, unsigned size)
{
    block->start = start;
    block->current = start;
    block->end = start + size;
    block->size = size;
    if (start != nullptr && size != 0)
        std::memset(start, 0, size);
}

int utMemAllocate(UTmemoryBlock* block, unsigned size, char** out)
{
    // Compare lengths, not pointers: current + size may lie beyond the block.
    const std::size_t left = static_cast<std::size_t>(block->end - block->current);
    if (size > left) {
        *out = nullptr;
        return UT_failed;
    }
    *out = block->current;
    char* next = block->current + size;
    // The aligned end may pass the block's end only when the block's own end is unaligned; the
    // next allocation then fails, which is what the caller would see anyway.
    const std::size_t room = static_cast<std::size_t>(block->end - next);
    const std::size_t pad = static_cast<std::size_t>(AlignPointer16(next) - next);
    block->current = pad <= room ? next + pad : block->end;
    return UT_succeeded;
}

void utMemFree(UTmemoryBlock*, char*) {}

void utMemTerminateBlock(UTmemoryBlock* block)
{
    block->start = nullptr;
    block->current = nullptr;
    block->end = nullptr;
    block->size = 0;
}

unsigned utMemBlockSizeOf()
{
    return utMemAlign(sizeof(UTmemoryBlock));
}

char* utMemCurrent(UTmemoryBlock* block)
{
    return block->current;
}

int utMalloc(unsigned size, char** out)
{
    if (size == 0) {
        *out = g_utilityBlock.current;
        return UT_succeeded;
    }
    return utMemAllocate(&g_utilityBlock, size, out);
}

void utFree(char*) {}

UTmemoryBlock* utMemUtilityBlock()
{
    return &g_utilityBlock;
}
