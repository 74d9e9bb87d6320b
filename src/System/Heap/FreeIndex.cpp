// Every header lies on a 16-byte boundary of the heap (the area starts on one, and every size
// the heap carves is a multiple of 16), so a header's step is its offset from the heap's start
// over 16. A bitmap word covers 64 steps (1 KiB), a group 64 words (64 KiB), a region 64 groups
// (4 MiB). The index is the heap's own bookkeeping and lives with the program, not in the
// game's memory.
#include "System/Heap/FreeIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "hw/memory.h"

namespace {

constexpr u32 kStepShift = 4;
constexpr u32 kSteps = (hw::kHeapTop - hw::kHeapBase) >> kStepShift;
constexpr u32 kWords = (kSteps + 63) / 64;
constexpr u32 kGroups = (kWords + 63) / 64;
constexpr u32 kRegions = (kGroups + 63) / 64;
static_assert(hw::kHeapBase % 16 == 0 && hw::kHeapTop % 16 == 0, "headers lie on 16-byte steps");

u64 gs_Free[kWords];           // bit s of word w: a free block's header at step 64w + s
u32 gs_WordBound[kWords];      // no free block listed in the word is larger
u32 gs_GroupBound[kGroups];    // the largest of the group's word bounds, or more
u32 gs_RegionBound[kRegions];  // the largest of the region's group bounds, or more

u32 StepOf(const Block* b) { return (b->Guest() - hw::kHeapBase) >> kStepShift; }

Block* HeaderAt(u32 uWord, unsigned uBit) {
    return Block::At(hw::kHeapBase + ((uWord * 64 + uBit) << kStepShift));
}

void Raise(u32 uWord, u32 uSize) {
    if (gs_WordBound[uWord] >= uSize) return;
    gs_WordBound[uWord] = uSize;
    u32& group = gs_GroupBound[uWord / 64];
    if (group >= uSize) return;
    group = uSize;
    u32& region = gs_RegionBound[uWord / 64 / 64];
    if (region < uSize) region = uSize;
}

// The largest of n bounds: an upper bound again for the span above them.
u32 Largest(const u32* pBounds, u32 n) { return *std::max_element(pBounds, pBounds + n); }

void LowerGroup(u32 uGroup) {
    const u32 first = uGroup * 64;
    gs_GroupBound[uGroup] = Largest(gs_WordBound + first, std::min(kWords - first, 64u));
}

void LowerRegion(u32 uRegion) {
    const u32 first = uRegion * 64;
    gs_RegionBound[uRegion] = Largest(gs_GroupBound + first, std::min(kGroups - first, 64u));
}

// The first block among bits (of word uWord) that holds need, in address order; *pLargest
// gets the largest block seen when none does.
Block* Scan(u32 uWord, u64 bits, u32 need, u32* pLargest) {
    u32 largest = 0;
    for (; bits != 0; bits &= bits - 1) {
        Block* b = HeaderAt(uWord, static_cast<unsigned>(std::countr_zero(bits)));
        if (b->actualSize >= need) return b;
        largest = std::max(largest, b->actualSize);
    }
    *pLargest = largest;
    return nullptr;
}

// The first word at or after uWord whose bound reaches need, or kWords. A group or region
// passed without finding one had a bound too high, and gets the largest bound below it.
u32 NextWord(u32 uWord, u32 need) {
    while (uWord < kWords) {
        const u32 group = uWord / 64, region = group / 64;
        if (gs_RegionBound[region] < need) {
            uWord = (region + 1) * 64 * 64;
            continue;
        }
        if (gs_GroupBound[group] >= need) {
            const u32 end = std::min((group + 1) * 64, kWords);
            for (; uWord < end; ++uWord)
                if (gs_WordBound[uWord] >= need) return uWord;
            LowerGroup(group);
        }
        uWord = (group + 1) * 64;
        if (uWord / 64 / 64 != region || uWord >= kWords) LowerRegion(region);
    }
    return kWords;
}

} // namespace

void FreeIndexClear() {
    std::memset(gs_Free, 0, sizeof gs_Free);
    std::memset(gs_WordBound, 0, sizeof gs_WordBound);
    std::memset(gs_GroupBound, 0, sizeof gs_GroupBound);
    std::memset(gs_RegionBound, 0, sizeof gs_RegionBound);
}

void FreeIndexAdd(const Block* b) {
    const u32 step = StepOf(b);
    gs_Free[step / 64] |= u64(1) << (step % 64);
    Raise(step / 64, b->actualSize);
}

void FreeIndexRemove(const Block* b) {
    const u32 step = StepOf(b);
    gs_Free[step / 64] &= ~(u64(1) << (step % 64));
}

Block* FreeIndexFind(u32 uFrom, uint64_t need) {
    if (need > UINT32_MAX) return nullptr;
    const u32 uNeed = static_cast<u32>(need);
    if (uFrom < hw::kHeapBase) uFrom = hw::kHeapBase;
    const u64 firstStep = (u64(uFrom) - hw::kHeapBase + 15) >> kStepShift;
    if (firstStep >= kSteps) return nullptr;
    u32 word = static_cast<u32>(firstStep / 64);
    u32 largest = 0;
    // The first word only from the starting step on: what lies before is not the search's, so
    // the word's bound stays as it is.
    if (gs_WordBound[word] >= uNeed)
        if (Block* b = Scan(word, gs_Free[word] & (~u64(0) << (firstStep % 64)), uNeed, &largest)) return b;
    for (word = NextWord(word + 1, uNeed); word < kWords; word = NextWord(word + 1, uNeed)) {
        if (Block* b = Scan(word, gs_Free[word], uNeed, &largest)) return b;
        gs_WordBound[word] = largest;
    }
    return nullptr;
}
