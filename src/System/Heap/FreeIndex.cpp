// The search: the first word's steps from the start on, then whole words found through the
// bounds, each passed bound that proved too high lowered on the way.
#include "System/Heap/FreeIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hw/memory.h"

namespace freeindex {

u64 gFree[kWords];
alignas(64) u32 gWordBound[kBoundsPadded(kWords)];
alignas(64) u32 gGroupBound[kBoundsPadded(kGroups)];
u32 gRegionBound[kRegions];
Hint gHint;
Moved gMoved;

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

// The index of the first bound in [from, end) that reaches need, or end. Sixteen bounds at a
// time, from the sixteen that hold from's (each array is padded to a multiple of sixteen): a
// search passes a run of small holes as a run of words or groups whose bounds are below need,
// and one entry at a time, passing them costs more than the rest of an allocation. Bounds never
// exceed the heap's size, and need is at most that (FreeIndexFind), so both are positive as
// signed values.
u32 FirstReaching(const u32* p, u32 from, u32 end, u32 need) {
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi32(static_cast<int>(need) - 1);
    for (u32 chunk = from & ~15u; chunk < end; chunk += 16) {
        const __m128i* q = reinterpret_cast<const __m128i*>(p + chunk);
        const __m128i a = _mm_cmpgt_epi32(_mm_load_si128(q), below);
        const __m128i b = _mm_cmpgt_epi32(_mm_load_si128(q + 1), below);
        const __m128i c = _mm_cmpgt_epi32(_mm_load_si128(q + 2), below);
        const __m128i d = _mm_cmpgt_epi32(_mm_load_si128(q + 3), below);
        unsigned mask = unsigned(_mm_movemask_ps(_mm_castsi128_ps(a))) |
                        unsigned(_mm_movemask_ps(_mm_castsi128_ps(b))) << 4 |
                        unsigned(_mm_movemask_ps(_mm_castsi128_ps(c))) << 8 |
                        unsigned(_mm_movemask_ps(_mm_castsi128_ps(d))) << 12;
        if (chunk < from) mask &= ~0u << (from - chunk);
        if (mask != 0) return std::min(chunk + static_cast<u32>(std::countr_zero(mask)), end);
    }
    return end;
#else
    for (u32 i = from; i < end; ++i)
        if (p[i] >= need) return i;
    return end;
#endif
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
            const u32 word = FirstReaching(gWordBound, uWord, end, need);
            if (word < end) return word;
            LowerGroup(group);
        }
        // The region's next group that may hold one; none, and the whole region was passed.
        const u32 groupsEnd = std::min((region + 1) * 64, kGroups);
        const u32 next = FirstReaching(gGroupBound, group + 1, groupsEnd, need);
        if (next < groupsEnd) {
            uWord = next * 64;
            continue;
        }
        LowerRegion(region);
        uWord = groupsEnd * 64;
    }
    return kWords;
}

} // namespace

void FreeIndexClear() {
    gHint = {};
    gMoved = {};
    std::memset(gFree, 0, sizeof gFree);
    std::memset(gWordBound, 0, sizeof gWordBound);
    std::memset(gGroupBound, 0, sizeof gGroupBound);
    std::memset(gRegionBound, 0, sizeof gRegionBound);
}

namespace {

Block* Search(u32 uFrom, u32 uNeed) {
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

} // namespace

Block* FreeIndexFindSearching(u32 uFrom, uint64_t need) {
    // No free block is larger than the heap: the bounds' comparisons rely on it.
    if (need > hw::kHeapTop - hw::kHeapBase) return nullptr;
    const u32 uNeed = static_cast<u32>(need);
    if (uFrom < hw::kHeapBase) uFrom = hw::kHeapBase;
    if (FreeIndexHintCovers(uFrom, uNeed)) {
        Block* const b = Search(gHint.upTo, uNeed);
        // For the same need the claim reaches further; for more, the claim for less is kept.
        if (uNeed == gHint.need) gHint.upTo = b ? b->Guest() : hw::kHeapTop;
        return b;
    }
    Block* const b = Search(uFrom, uNeed);
    gHint = {uFrom, b ? b->Guest() : hw::kHeapTop, uNeed};
    return b;
}

// Until now from kept its bit and to had none. The block at to is still a free block (anything
// that takes it, grows it or merges it away asks the index first, which settles the move), and
// its size now is all its bounds must cover: carving since then only shrank it.
void FreeIndexSettleMoved() {
    const Moved moved = gMoved;
    gMoved = {};
    const u32 step = StepOf(moved.from);
    gFree[step / 64] &= ~(u64(1) << (step % 64));
    FreeIndexAdd(moved.to, Block::At(moved.to)->actualSize);
}

void FreeIndexMoveLater(u32 uFrom, u32 uTo) {
    FreeIndexSettle();
    gMoved = {uFrom, uTo};
}
