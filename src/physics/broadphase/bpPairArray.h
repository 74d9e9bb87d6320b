// One slot for every possible pair of broad-phase records, indexed directly by the two record
// numbers (dynamic pairs by the difference of the two first, see BPPairArraySlot), and an
// ordered overlap list of a fixed capacity (the game's 2000 unless the engine is
// made with another). When the list is full a pair keeps
// its overlap bits but is not listed (and is counted), so a later change can still list it.
// A pair is listed before the first listed pair that is not smaller than it. Found by a walk from
// the head, that costs the whole list per pair, so a broad-phase update that lists many pairs at
// once defers their places: they wait at the head, and at the update's end are sorted (stably,
// the latest first among equals) and merged in before their equals, which is the order listing
// them one at a time gives. A merge needs a sorted list, so the walk is kept whenever the list
// is out of order (a geometry object is listed before its hash is set). The merge finds each
// place without walking the whole list: the items laid out in the list's order at the last
// BPPairArrayLayOut (each pair marked BP_PAIR_LAID_OUT) still lie in that order in memory, so a
// binary search over them finds the last one before the pair, and a walk from there passes only
// the few pairs listed since (ordering the list again after a change of hashes takes the marks
// away).
#pragma once

#include "physics/utilities/utList.h"

#include <cstdint>

enum {
    BP_PAIR_A_MASK = 0x3FFFu,
    BP_PAIR_OVERLAP_Z = 0x4000u,
    BP_PAIR_OVERLAP_X = 0x8000u,
    BP_PAIR_B_SHIFT = 16,
    BP_PAIR_B_MASK = 0x7FFFu,
    BP_PAIR_B_GEOMETRY = 0x80000000u,
    BP_OVERLAP_LIST_SIZE = 2000,
};

enum {
    BP_PAIR_PENDING = 1,   // listed while places are deferred, not yet in its place
    BP_PAIR_LAID_OUT = 2,  // its list item lies where the last lay-out put it, in the list's order
};

struct BPPair {
    uint32_t tag;
    uint32_t marks;       // BP_PAIR_PENDING | BP_PAIR_LAID_OUT
    UTlistItem* listItem; // the pair's overlap-list entry while it is listed
};
static_assert(sizeof(BPPair) == 16, "the pending and laid-out marks lie in what was padding");

enum {
    BP_LIST_DEFERRING = 1, // new pairs wait at the head for BPPairArrayPlaceDeferred
    BP_LIST_UNSORTED = 2,  // the list may be out of order: no deferring until it is sorted again
    // Above the flags, the pairs listed and unlisted since the list's items were last laid out in
    // its order (BPPairArrayLayOut).
    BP_LIST_CHANGE_SHIFT = 8,
};
typedef BPPair _BPobjectPair;

struct BPPairArray {
    UTmemoryBlock* memory;
    BPPair* dynamicPairs;  // maxObjects * (maxObjects - 1) / 2, one run per difference of records
    BPPair* geometryPairs; // maxObjects * maxGeo
    UTlist* overlapList;
    unsigned maxObjects;
    unsigned maxGeo;
    unsigned maxAll;
    unsigned droppedPairs; // pairs that found the overlap list full
    unsigned listCapacity;
    unsigned listFlags;    // BP_LIST_*
    UTlistItem* cursor;    // the pair pass's next item; kept right when a pair is unlisted
};
static_assert(sizeof(BPPairArray) == 64, "the flags lie in what was padding: the engine's block keeps its size");

// 0 stands for the game's capacity.
inline unsigned BPPairCapacity(unsigned maxPairs) { return maxPairs != 0 ? maxPairs : unsigned(BP_OVERLAP_LIST_SIZE); }

struct BPbroadPhase;

unsigned BPPairArraySizeOf(unsigned n, unsigned g, unsigned maxPairs = 0);
int BPPairArrayCreate(UTmemoryBlock* block, unsigned n, unsigned g, BPPairArray** out, unsigned maxPairs = 0);
// The pair pass walks the list from `cursor`, moving it past each pair before working with that
// pair: a pair unlisted meanwhile (by a callback that kills a body) moves the cursor on, so the
// pass steps over it instead of following it.
inline void BPPairArrayPassStart(BPPairArray* array) { array->cursor = array->overlapList->usedHead; }
void BPPairArrayInsert(BPbroadPhase* bp, BPPairArray* array, BPPair* pair);
void BPPairArrayUnlist(BPPairArray* array, BPPair* pair);
void BPPairArrayClearList(BPPairArray* array);
void BPPairArrayKill(BPPairArray* array);
BPPair* BPPairArrayGetFirstPair(BPPairArray* array);
BPPair* BPPairArrayGetNextPair(BPPair* pair);
// The slot of records p and q; null for two geometry records or a record with itself. Dynamic pairs lie in runs by the
// difference d of their record numbers (d = 1 first, then 2, ...), each run by the lower record:
// the pairs a pile's updates toggle are those of bodies made one after another, whose slots then
// share a few runs of the table. By the higher record instead, each body's pairs would lie in a
// row of their own, and a pile of thousands would spread its pairs over as many pages of memory,
// each a miss of the address translation (a quarter of a 4,000-body step was spent on them).
BPPair* BPPairArraySlot(BPPairArray* array, unsigned p, unsigned q);
void bpPairArrayOrderOverlapList(BPbroadPhase* bp, BPPairArray* array);
// Defers the places of the pairs listed from now on (not while a pair pass is under way, nor
// while the list is out of order); BPPairArrayPlaceDeferred puts them in place.
void BPPairArrayDeferPlaces(BPbroadPhase* bp, BPPairArray* array);
void BPPairArrayPlaceDeferred(BPbroadPhase* bp, BPPairArray* array);
// Lays the overlap list's items out in memory in the list's order when enough pairs were listed
// or unlisted since it last did: a walk of the list then reads memory in order instead of waiting
// on one scattered item after another. Not during a pair pass.
void BPPairArrayLayOut(BPPairArray* array);
// The list may be out of order from now on, until it is emptied, ordered or found in order.
inline void BPPairArrayMayBeUnsorted(BPPairArray* array) { array->listFlags |= BP_LIST_UNSORTED; }

inline void BPPairSetOverlapXTrue(BPPair* p) { p->tag |= BP_PAIR_OVERLAP_X; }
inline void BPPairSetOverlapXFalse(BPPair* p) { p->tag &= ~uint32_t(BP_PAIR_OVERLAP_X); }
inline void BPPairSetOverlapZTrue(BPPair* p) { p->tag |= BP_PAIR_OVERLAP_Z; }
inline void BPPairSetOverlapZFalse(BPPair* p) { p->tag &= ~uint32_t(BP_PAIR_OVERLAP_Z); }
inline int BPPairTestOverlapX(const BPPair* p) { return (p->tag & BP_PAIR_OVERLAP_X) != 0; }
inline int BPPairTestOverlapZ(const BPPair* p) { return (p->tag & BP_PAIR_OVERLAP_Z) != 0; }
