#include "physics/broadphase/bpPairArray.h"

#include "physics/broadphase/bpBroadPhase.h"
#include "physics/objects/obObject.h"

#include <cstdio>

unsigned BPPairArraySizeOf(unsigned n, unsigned g, unsigned maxPairs)
{
    const unsigned dynamicSlots = n * (n - 1) / 2;
    return utMemAlign(static_cast<unsigned>(dynamicSlots * sizeof(BPPair))) +
           utMemAlign(static_cast<unsigned>(n * g * sizeof(BPPair))) + utMemAlign(sizeof(BPPairArray)) +
           utListSizeOf(BPPairCapacity(maxPairs));
}

int BPPairArrayCreate(UTmemoryBlock* block, unsigned n, unsigned g, BPPairArray** out, unsigned maxPairs)
{
    char* p = nullptr;
    utMemAllocate(block, sizeof(BPPairArray), &p);
    BPPairArray* a = reinterpret_cast<BPPairArray*>(p);
    a->memory = block;
    utMemAllocate(block, static_cast<unsigned>((n * (n - 1) / 2) * sizeof(BPPair)), &p);
    a->dynamicPairs = reinterpret_cast<BPPair*>(p);
    utMemAllocate(block, static_cast<unsigned>(n * g * sizeof(BPPair)), &p);
    a->geometryPairs = reinterpret_cast<BPPair*>(p);
    a->listCapacity = BPPairCapacity(maxPairs);
    a->listFlags = 0;
    a->cursor = nullptr;
    utListCreate(block, a->listCapacity, &a->overlapList);
    a->maxObjects = n;
    a->maxGeo = g;
    a->maxAll = n + g;
    a->droppedPairs = 0;
    BPPairArrayClearList(a);
    *out = a;
    return 2;
}

BPPair* BPPairArraySlot(BPPairArray* a, unsigned p, unsigned q)
{
    const unsigned h = p > q ? p : q;
    const unsigned l = p > q ? q : p;
    if (h < a->maxObjects) {
        // A record makes no pair with itself (and has no run of its own).
        if (h == l)
            return nullptr;
        // Run d starts after the runs 1 .. d - 1, of n - 1 .. n - d + 1 slots.
        const unsigned n = a->maxObjects, d = h - l;
        return &a->dynamicPairs[(d - 1) * n - (d - 1) * d / 2 + l];
    }
    if (l < a->maxObjects)
        return &a->geometryPairs[(h - a->maxObjects) + l * a->maxGeo];
    return nullptr;
}

static BPPair* PairOf(UTlistItem* item) { return reinterpret_cast<BPPair*>(utListItemContents(item)); }

void BPPairArrayInsert(BPbroadPhase* bp, BPPairArray* a, BPPair* pair)
{
    UTlistItem* item = nullptr;
    if (utListGetNewItem(a->overlapList, reinterpret_cast<char*>(pair), &item) != UT_succeeded) {
        // The pair keeps its overlap bits; a later change of them lists it when there is room.
        std::printf("Physics engine: Need to increase size of BroadPhase\n");
        std::printf("Number of objects allocated is %d\n", static_cast<int>(utListGetSize(a->overlapList)));
        a->droppedPairs++;
        return;
    }
    pair->listItem = item;
    a->listFlags += 1u << BP_LIST_CHANGE_SHIFT;
    pair->marks = (a->listFlags & BP_LIST_DEFERRING) != 0 ? unsigned(BP_PAIR_PENDING) : 0u;
    if (pair->marks)
        return;
    UTlistItem* last = item->next;
    if (last == nullptr || !bpPairSmallerThan(bp, PairOf(last), pair))
        return;
    while (last->next != nullptr && bpPairSmallerThan(bp, PairOf(last->next), pair))
        last = last->next;
    utListInsertAfter(a->overlapList, item, last);
}

void BPPairArrayUnlist(BPPairArray* a, BPPair* pair)
{
    if (pair->listItem == nullptr)
        return;
    if (a->cursor == pair->listItem)
        a->cursor = a->cursor->next;
    utListKillItem(a->overlapList, pair->listItem);
    pair->listItem = nullptr;
    a->listFlags += 1u << BP_LIST_CHANGE_SHIFT;
}

void BPPairArrayClearList(BPPairArray* a)
{
    for (UTlistItem* item = a->overlapList->usedHead; item != nullptr; item = item->next)
        PairOf(item)->listItem = nullptr;
    utListEmpty(a->overlapList);
    a->cursor = nullptr;
    a->listFlags &= unsigned(BP_LIST_DEFERRING);
}

void BPPairArrayKill(BPPairArray* a)
{
    utListKill(a->overlapList);
    utMemFree(a->memory, reinterpret_cast<char*>(a));
}

BPPair* BPPairArrayGetFirstPair(BPPairArray* a)
{
    return a->overlapList->usedHead != nullptr ? PairOf(a->overlapList->usedHead) : nullptr;
}

BPPair* BPPairArrayGetNextPair(BPPair* pair)
{
    UTlistItem* next = pair->listItem != nullptr ? pair->listItem->next : nullptr;
    return next != nullptr ? PairOf(next) : nullptr;
}

// Items about to move out of the order the last lay-out left them in (or whose pairs' order may
// have changed) lose their laid-out marks: the merge then walks instead of searching.
static void ForgetLayOut(BPPairArray* a)
{
    for (UTlistItem* item = a->overlapList->usedHead; item != nullptr; item = item->next)
        PairOf(item)->marks &= ~unsigned(BP_PAIR_LAID_OUT);
}

void bpPairArrayOrderOverlapList(BPbroadPhase* bp, BPPairArray* a)
{
    ForgetLayOut(a);
    BPPairArrayPlaceDeferred(bp, a);
    UTlistItem* item = a->overlapList->usedHead;
    while (item != nullptr && item->next != nullptr) {
        UTlistItem* succ = item->next;
        if (!bpPairSmallerThan(bp, PairOf(succ), PairOf(item))) {
            item = succ;
            continue;
        }
        UTlistItem* after = item->previous;
        while (after != nullptr && bpPairSmallerThan(bp, PairOf(succ), PairOf(after)))
            after = after->previous;
        utListInsertAfter(a->overlapList, succ, after);
    }
    a->listFlags &= ~unsigned(BP_LIST_UNSORTED);
}

namespace {

// The order of bpPairSmallerThan as one comparable value: each object is (not dynamic, hash), as
// obObjectIsSmallerThan orders them, and a pair is its smaller object, then its larger.
struct PairKey {
    uint64_t smaller;
    uint64_t larger;
};

uint64_t ObjectKey(const PHbaseObj* o)
{
    return (uint64_t(o->kind != OB_KIND_DYNAMIC) << 32) | o->hash;
}

PairKey KeyOf(BPbroadPhase* bp, BPPair* pair)
{
    const uint64_t a = ObjectKey(BP_OBJA(bp, pair)), b = ObjectKey(BP_OBJB(bp, pair));
    return b < a ? PairKey{b, a} : PairKey{a, b};
}

bool Less(const PairKey& p, const PairKey& q)
{
    return p.smaller < q.smaller || (p.smaller == q.smaller && p.larger < q.larger);
}

// A stable merge sort of a chain of items linked by next (previous links are not kept).
UTlistItem* SortChain(BPbroadPhase* bp, UTlistItem* head, unsigned n)
{
    if (n < 2) {
        if (head != nullptr)
            head->next = nullptr;
        return head;
    }
    UTlistItem* middle = head;
    for (unsigned i = 1; i < n / 2; ++i)
        middle = middle->next;
    UTlistItem* second = middle->next;
    UTlistItem* left = SortChain(bp, head, n / 2);
    UTlistItem* right = SortChain(bp, second, n - n / 2);
    UTlistItem* out = nullptr;
    UTlistItem** tail = &out;
    while (left != nullptr && right != nullptr) {
        // The left run first among equals: the chain's order stands where keys tie.
        if (Less(KeyOf(bp, PairOf(right)), KeyOf(bp, PairOf(left)))) {
            *tail = right;
            right = right->next;
        } else {
            *tail = left;
            left = left->next;
        }
        tail = &(*tail)->next;
    }
    *tail = left != nullptr ? left : right;
    return out;
}

bool LaidOut(UTlistItem* item)
{
    const BPPair* pair = item->contents != nullptr ? PairOf(item) : nullptr;
    return pair != nullptr && (pair->marks & BP_PAIR_LAID_OUT) != 0 && pair->listItem == item;
}

// The last laid-out item whose pair is smaller than key, or null. Laid-out items lie in the
// list's order in memory, and among the first count + changes slots: the lay-out put them in the
// first count slots of its time, and each listing since took one slot and each unlisting freed
// one. Holes (items unlisted, or listed since) are stepped over.
UTlistItem* LastLaidOutBelow(BPbroadPhase* bp, BPPairArray* a, const PairKey& key)
{
    UTlist* list = a->overlapList;
    UTlistItem* const items = utListSlots(list);
    const unsigned changes = a->listFlags >> BP_LIST_CHANGE_SHIFT;
    unsigned hi = list->count + changes < list->capacity ? list->count + changes : list->capacity;
    unsigned lo = 0;
    UTlistItem* best = nullptr;
    while (lo < hi) {
        const unsigned mid = lo + (hi - lo) / 2;
        unsigned j = mid;
        while (j < hi && !LaidOut(&items[j]))
            ++j;
        if (j == hi) {
            hi = mid;
        } else if (Less(KeyOf(bp, PairOf(&items[j])), key)) {
            best = &items[j];
            lo = j + 1;
        } else {
            hi = mid;
        }
    }
    return best;
}

} // namespace

void BPPairArrayDeferPlaces(BPbroadPhase* bp, BPPairArray* a)
{
    if (a->cursor != nullptr)
        return;
    if (a->listFlags & BP_LIST_UNSORTED) {
        // Only a possibility: a list found in order is merged into like any other.
        for (UTlistItem* item = a->overlapList->usedHead; item != nullptr && item->next != nullptr; item = item->next)
            if (Less(KeyOf(bp, PairOf(item->next)), KeyOf(bp, PairOf(item))))
                return;
        a->listFlags &= ~unsigned(BP_LIST_UNSORTED);
    }
    a->listFlags |= BP_LIST_DEFERRING;
}

void BPPairArrayPlaceDeferred(BPbroadPhase* bp, BPPairArray* a)
{
    if ((a->listFlags & BP_LIST_DEFERRING) == 0)
        return;
    a->listFlags &= ~unsigned(BP_LIST_DEFERRING);
    // The deferred pairs still listed lead the list, the latest first: listing them one at a
    // time puts each before its equals, so among equals the latest ends first, as here.
    UTlist* list = a->overlapList;
    UTlistItem* rest = list->usedHead;
    unsigned n = 0;
    while (rest != nullptr && (PairOf(rest)->marks & BP_PAIR_PENDING)) {
        PairOf(rest)->marks = 0;
        rest = rest->next;
        ++n;
    }
    if (n == 0)
        return;
    UTlistItem* chain = SortChain(bp, list->usedHead, n);
    // Merge: each deferred pair goes before the first pair of the rest that is not smaller.
    UTlistItem* before = nullptr; // the item the next one is linked after; null for the head
    UTlistItem* at = rest;
    BPfetchAhead ahead;
    bpFetchAheadStart(rest, &ahead);
    list->usedHead = rest;
    if (rest != nullptr)
        rest->previous = nullptr;
    while (chain != nullptr) {
        UTlistItem* item = chain;
        chain = chain->next;
        const PairKey key = KeyOf(bp, PairOf(item));
        if (at != nullptr && Less(KeyOf(bp, PairOf(at)), key)) {
            // Far on, most likely. The walk may go on from any listed pair smaller than this one
            // that lies beyond the item linked last (a larger key: the list is in order), as every
            // pair it passes is smaller too; the search finds the last laid-out one. A laid-out
            // pair is never one of the deferred, which are off the list until placed.
            UTlistItem* below = LastLaidOutBelow(bp, a, key);
            if (below != nullptr && (before == nullptr || Less(KeyOf(bp, PairOf(before)), KeyOf(bp, PairOf(below))))) {
                before = below;
                at = below->next;
                ahead.far = nullptr; // it was fetching what the jump passed
            }
        }
        while (at != nullptr && Less(KeyOf(bp, PairOf(at)), key)) {
            before = at;
            at = at->next;
            bpFetchAheadStep(&ahead);
        }
        item->previous = before;
        item->next = at;
        if (before != nullptr)
            before->next = item;
        else
            list->usedHead = item;
        if (at != nullptr)
            at->previous = item;
        before = item;
    }
}

namespace {

void FollowItem(UTlistItem* item, void*) { PairOf(item)->listItem = item; }

} // namespace

void BPPairArrayLayOut(BPPairArray* a)
{
    // Each change breaks the list's run through memory in about two places; a few breaks cost a
    // walk a few waits, while laying out moves every item after the first break.
    const unsigned changes = a->listFlags >> BP_LIST_CHANGE_SHIFT;
    if (a->cursor != nullptr || changes < a->overlapList->count / 8 + 16)
        return;
    utListCompact(a->overlapList, FollowItem, nullptr);
    a->listFlags &= (1u << BP_LIST_CHANGE_SHIFT) - 1;
    for (UTlistItem* item = a->overlapList->usedHead; item != nullptr; item = item->next)
        PairOf(item)->marks |= BP_PAIR_LAID_OUT;
}
