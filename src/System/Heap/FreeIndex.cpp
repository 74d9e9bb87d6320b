// The search: the first word's steps from the start on, then whole words found through the
// bounds, each passed bound that proved too high lowered on the way.
#include "System/Heap/FreeIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "hw/memory.h"

namespace freeindex {

u64 gFree[kWords];
u32 gWordBound[kWords];
u32 gGroupBound[kGroups];
u32 gRegionBound[kRegions];

void Raise(u32 uWord, u32 uBound) {
    gWordBound[uWord] = uBound;
    u32& group = gGroupBound[uWord / 64];
    if (group >= uBound) return;
    group = uBound;
    u32& region = gRegionBound[uWord / 64 / 64];
    if (region < uBound) region = uBound;
}

} // namespace freeindex

using namespace freeindex;

namespace {

Block* HeaderAt(u32 uWord, unsigned uBit) {
    return Block::At(hw::kHeapBase + ((uWord * 64 + uBit) << kStepShift));
}

// The largest of n bounds: an upper bound again for the span above them.
u32 Largest(const u32* pBounds, u32 n) { return *std::max_element(pBounds, pBounds + n); }

void LowerGroup(u32 uGroup) {
    const u32 first = uGroup * 64;
    gGroupBound[uGroup] = Largest(gWordBound + first, std::min(kWords - first, 64u));
}

void LowerRegion(u32 uRegion) {
    const u32 first = uRegion * 64;
    gRegionBound[uRegion] = Largest(gGroupBound + first, std::min(kGroups - first, 64u));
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
        if (gRegionBound[region] < need) {
            uWord = (region + 1) * 64 * 64;
            continue;
        }
        if (gGroupBound[group] >= need) {
            const u32 end = std::min((group + 1) * 64, kWords);
            for (; uWord < end; ++uWord)
                if (gWordBound[uWord] >= need) return uWord;
            LowerGroup(group);
        }
        uWord = (group + 1) * 64;
        if (uWord / 64 / 64 != region || uWord >= kWords) LowerRegion(region);
    }
    return kWords;
}

} // namespace

void FreeIndexClear() {
    std::memset(gFree, 0, sizeof gFree);
    std::memset(gWordBound, 0, sizeof gWordBound);
    std::memset(gGroupBound, 0, sizeof gGroupBound);
    std::memset(gRegionBound, 0, sizeof gRegionBound);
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
    if (gWordBound[word] >= uNeed)
        if (Block* b = Scan(word, gFree[word] & (~u64(0) << (firstStep % 64)), uNeed, &largest)) return b;
    for (word = NextWord(word + 1, uNeed); word < kWords; word = NextWord(word + 1, uNeed)) {
        if (Block* b = Scan(word, gFree[word], uNeed, &largest)) return b;
        gWordBound[word] = largest;
    }
    return nullptr;
}
