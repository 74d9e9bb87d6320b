// Test helpers for the game heap: a walker that checks every invariant of the block list and the
// statistics, and a snapshot that shows whether a refused operation left the heap untouched.
#pragma once

#include "System/Heap/Heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace heaptest {

constexpr u32 kAreaLength = hw::kHeapTop - hw::kHeapBase;

inline Block* BlockOf(const void* p) {
    return reinterpret_cast<Block*>(const_cast<u8*>(static_cast<const u8*>(p)) - sizeof(Block));
}
inline u32 Guest(const void* p) { return hw::ToGuest(p); }
inline u8* AtGuest(u32 addr) { return hw::ToHost<u8>(addr); }

// Whether out is exactly the heap's assertion line "Assertion failed in file FILE, line N (EXPR).\n"
// for some line number N. A plain comparison: <regex> buries the test log in compiler warnings.
inline bool IsAssertion(const std::string& out, const std::string& file, const std::string& expression) {
    const std::string head = "Assertion failed in file " + file + ", line ";
    const std::string tail = " (" + expression + ").\n";
    if (out.size() <= head.size() + tail.size() || out.compare(0, head.size(), head) != 0) return false;
    if (out.compare(out.size() - tail.size(), tail.size(), tail) != 0) return false;
    const std::string line = out.substr(head.size(), out.size() - head.size() - tail.size());
    return line.find_first_not_of("0123456789") == std::string::npos;
}

inline bool InPools(const void* p) {
    auto* q = static_cast<const u8*>(p);
    return q >= gHeapSmallTableStart && q < gHeapSmallTableEnd;
}

// Addresses ascend and link both ways, every block ends where the next begins (the last at the top
// of the heap), no two free blocks touch, and the counts, totals and first-free pointer agree.
inline testing::AssertionResult WalkHeap() {
    if (heap != Block::At(hw::kHeapBase)) return testing::AssertionFailure() << "heap is not at kHeapBase";
    if (heap->previous != 0) return testing::AssertionFailure() << "first block has a previous";
    int used = 0, free = 0;
    u32 usedBytes = 0;
    Block* firstFree = nullptr;
    const Block* prev = nullptr;
    u32 steps = 0;
    for (Block* b = heap; b; prev = b, b = b->Next()) {
        if (++steps > kAreaLength / sizeof(Block)) return testing::AssertionFailure() << "block list loops";
        const u32 g = b->Guest();
        if (b->pointer != g + sizeof(Block) || b->pointer % 16 != 0)
            return testing::AssertionFailure() << "bad pointer field at " << std::hex << g;
        if (b->previous != (prev ? prev->Guest() : 0u))
            return testing::AssertionFailure() << "previous link broken at " << std::hex << g;
        const u32 end = b->next ? b->next : hw::kHeapTop;
        if (b->next && b->next <= g) return testing::AssertionFailure() << "addresses do not ascend at " << std::hex << g;
        if (u64(b->pointer) + b->actualSize != end)
            return testing::AssertionFailure() << "actualSize does not reach the next block at " << std::hex << g;
        if (b->state == BLOCK_FREE) {
            if (prev && prev->state == BLOCK_FREE) return testing::AssertionFailure() << "adjacent free blocks at " << std::hex << g;
            if (b->size != b->actualSize) return testing::AssertionFailure() << "free block size != actualSize";
            // An empty free block (left by a 0-byte request) can serve nothing, and the search
            // start may pass it.
            if (!firstFree && b->actualSize > 0) firstFree = b;
            ++free;
        } else if (b->state == BLOCK_ALLOCATED) {
            if (b->size > b->actualSize) return testing::AssertionFailure() << "allocated size beyond actualSize";
            usedBytes += sizeof(Block) + b->actualSize;
            ++used;
        } else {
            return testing::AssertionFailure() << "block in state " << b->state << " at " << std::hex << g;
        }
    }
    if (used != numUsedBlocks || free != numFreeBlocks)
        return testing::AssertionFailure() << "counted " << used << " used / " << free << " free, heap says "
                                           << numUsedBlocks << " / " << numFreeBlocks;
    if (usedBytes != totalUsed) return testing::AssertionFailure() << "totalUsed " << totalUsed << " != " << usedBytes;
    if (u32(totalUsed + totalFree) != kAreaLength - sizeof(Block))
        return testing::AssertionFailure() << "totalUsed + totalFree drifted";
    if (maxUsed < totalUsed) return testing::AssertionFailure() << "maxUsed below totalUsed";
    if (pFirstFreeBlock != firstFree && !(pFirstFreeBlock && pFirstFreeBlock->state == BLOCK_FREE &&
                                          pFirstFreeBlock->actualSize == 0 &&
                                          (!firstFree || pFirstFreeBlock < firstFree)))
        return testing::AssertionFailure() << "pFirstFreeBlock is not the first free block";
    return testing::AssertionSuccess();
}

inline int CountBlocks() {
    int n = 0;
    for (Block* b = heap; b; b = b->Next()) ++n;
    return n;
}

// Everything a free may change.
struct Snapshot {
    std::vector<u32> blocks;  // guest, state, size, actualSize per block
    std::vector<u32> flags;
    std::vector<u64> stats;

    static Snapshot Take() {
        Snapshot s;
        for (Block* b = heap; b; b = b->Next())
            s.blocks.insert(s.blocks.end(), {b->Guest(), u32(b->state), b->size, b->actualSize});
        s.flags.assign(gHeapSmallTableFlags, gHeapSmallTableFlags + kHeapSmallFlagWords);
        s.stats = {u64(numUsedBlocks), u64(numFreeBlocks), blockCount, totalUsed, totalFree, maxUsed,
                   pFirstFreeBlock ? pFirstFreeBlock->Guest() : 0u};
        return s;
    }
    bool operator==(const Snapshot&) const = default;
};

} // namespace heaptest
