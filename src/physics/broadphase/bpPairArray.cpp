#include "physics/broadphase/bpPairArray.h"

#include "physics/broadphase/bpBroadPhase.h"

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
    if (h < a->maxObjects)
        return &a->dynamicPairs[h * (h - 1) / 2 + l];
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
}

void BPPairArrayClearList(BPPairArray* a)
{
    for (UTlistItem* item = a->overlapList->usedHead; item != nullptr; item = item->next)
        PairOf(item)->listItem = nullptr;
    utListEmpty(a->overlapList);
    a->cursor = nullptr;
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

BPPair* BPPairArrayPassBegin(BPPairArray* a)
{
    a->cursor = a->overlapList->usedHead;
    return BPPairArrayPassNext(a);
}

BPPair* BPPairArrayPassNext(BPPairArray* a)
{
    UTlistItem* item = a->cursor;
    if (item == nullptr)
        return nullptr;
    a->cursor = item->next;
    return PairOf(item);
}

BPPair* BPPairArrayGetNextPair(BPPair* pair)
{
    UTlistItem* next = pair->listItem != nullptr ? pair->listItem->next : nullptr;
    return next != nullptr ? PairOf(next) : nullptr;
}

void bpPairArrayOrderOverlapList(BPbroadPhase* bp, BPPairArray* a)
{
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
}
