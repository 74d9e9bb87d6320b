// Sweep-and-prune broad phase over the x and z end points of every object's bounds. The first
// update sorts everything and tests all pairs; later updates move each moving object's end points
// into place and toggle the pair bits of the end points they pass (temporal coherence). Static
// geometry also gets its own sorted lists cut into windows of 150 objects for line queries.
// On a 64-bit host an end point's tag holds its owner's record number (bits 0-27), not a pointer.
#pragma once

#include "physics/broadphase/bpPairArray.h"
#include "physics/interface/phTypes.h"
#include "physics/utilities/utAllocationStack.h"

enum {
    BP_ITEM_UPPER = 1, // kind bit 0 (tag bit 28)
    BP_ITEM_Z = 2,     // kind bit 1 (tag bit 29)
    BP_ITEM_OWNER_MASK = 0x0FFFFFFFu,
    BP_ITEM_KIND_SHIFT = 28,
    BP_WINDOW = 150,
    BP_DECISION_IGNORE = 7,
    BP_DECISION_CONSIDER = 8,
    BP_FETCH_AHEAD = 64, // items a walk of the overlap list fetches ahead
};

struct _BPcoordItem {
    float value;
    uint32_t tag; // owner record number | kind << 28 (0 x lower, 1 x upper, 2 z lower, 3 z upper)
};

struct _BPcoordList {
    _BPcoordItem* first;
    _BPcoordItem* limit; // one past the capacity
    _BPcoordItem* end;   // one past the last item in use
};

struct _BPobject {
    int index;
    PHbaseObj* object;
    _BPcoordItem* items[4]; // x lower, x upper, z lower, z upper, in the main lists
    int inactive;
};

struct BPbroadPhase {
    UTmemoryBlock* memory;
    int maxObjects;
    int maxGeo;
    _BPobject* dynamicRecords;
    _BPobject* geometryRecords;
    UTallocationStack* dynamicStack;
    UTallocationStack* geometryStack;
    BPPairArray* pairs;
    _BPcoordList xList;
    _BPcoordList zList;
    _BPcoordList geoXList;
    _BPcoordList geoZList;
    int bruteForce;
    int geometryLists;
    int window;
    // Where each geometry list's full windows end: a list that ran out of room to split keeps
    // its tail as one long window from here on.
    int geoXSplitEnd;
    int geoZSplitEnd;
};

// maxPairs: the overlap list's capacity (0: the game's 2000).
unsigned bpSizeOf(unsigned maxObjects, unsigned maxGeo, unsigned maxPairs = 0);
int bpBroadPhaseCreate(UTmemoryBlock* block, int maxObjects, int maxGeo, BPbroadPhase** out, unsigned maxPairs = 0);
void bpBroadPhaseKill(BPbroadPhase* bp);
int bpConsiderObject(BPbroadPhase* bp, PHbaseObj* object);
void bpRemoveObject(BPbroadPhase* bp, PHbaseObj* object);
void bpUpdateBPObject(PHbaseObj* object);
void bpUpdateListCoords(_BPobject* record);
int bpUpdateAllCollisionDecisions(BPbroadPhase* bp);
void bpGetFirstPair(BPbroadPhase* bp, _BPobjectPair** out);
void bpGetNextPair(BPbroadPhase* bp, _BPobjectPair* pair, _BPobjectPair** out);
// Walks of the overlap list fetch ahead what they will read: the listed pairs lie scattered over
// a slot array of n^2 / 2 entries, and each costs a miss of the caches (and of the address
// translation) that the walk would otherwise wait for, one after another. Each step fetches the
// pair BP_FETCH_AHEAD items on. Only fetches: an item unlisted meanwhile (its contents null, its
// links in the free list) is harmless to follow, and a walk that is led astray only fetches in
// vain. The pairs' objects are not fetched ahead: a pile's objects stay in the caches from one
// walk to the next (fetches of them, once made to take effect, saved nothing measurable up to
// 4,000 bodies).
struct BPfetchAhead {
    UTlistItem* far;
};
void bpFetchAheadStart(UTlistItem* from, BPfetchAhead* ahead);

// A pair's two objects: inline, as every walk of the overlap list asks for them for every pair.
inline PHbaseObj* BP_OBJA(BPbroadPhase* bp, _BPobjectPair* pair)
{
    return bp->dynamicRecords[pair->tag & BP_PAIR_A_MASK].object;
}
inline PHbaseObj* BP_OBJB(BPbroadPhase* bp, _BPobjectPair* pair)
{
    const unsigned b = (pair->tag >> BP_PAIR_B_SHIFT) & BP_PAIR_B_MASK;
    return (pair->tag & BP_PAIR_B_GEOMETRY) ? bp->geometryRecords[b].object : bp->dynamicRecords[b].object;
}

// Inline: a walk passes most of a pile's pairs after reading only their heights, and a call for
// each would cost more than that reading.
[[gnu::always_inline]] inline void bpFetchAheadStep(BPfetchAhead* ahead)
{
    if (ahead->far != nullptr) {
        __builtin_prefetch(ahead->far->contents);
        ahead->far = ahead->far->next;
    }
}

void BP_SET_OBJA(_BPobjectPair* pair, unsigned record);
void BP_SET_OBJB_PH(_BPobjectPair* pair, unsigned record);
void BP_SET_OBJB_GEO(_BPobjectPair* pair, unsigned record);
int bpObjectsAreSeparate(BPbroadPhase* bp, PHbaseObj* a, PHbaseObj* b);
void bpOrderOverlapList(BPbroadPhase* bp);
int bpPairSmallerThan(BPbroadPhase* bp, _BPobjectPair* p, _BPobjectPair* q);
int bpLineInterceptCheck(BPbroadPhase* bp, MAv3* point, MAv3* direction, float length, MAv3* boxMin, MAv3* boxMax,
                         float* intercept, int* material, MAv3* normal, PHbaseObj** hit, OBobject* exclude,
                         unsigned char mask);

// Internals exposed for the engine and for checks.
_BPobject* bpRecord(BPbroadPhase* bp, unsigned number);
int bpciIsSmaller(BPbroadPhase* bp, const _BPcoordItem* a, const _BPcoordItem* b);
void _bpBruteForceGeoListUpdate(BPbroadPhase* bp);
_BPcoordItem* _bpBinarySearch(float value, _BPcoordItem* first, _BPcoordItem* end, int pickUpper);
// The candidate range a line query walks for a box: [first, last] items of the given kind.
void _bpLineCandidateRange(BPbroadPhase* bp, MAv3* boxMin, MAv3* boxMax, _BPcoordItem** first, _BPcoordItem** last,
                           unsigned* kind);
// Debug check: sorted main lists, owners' item pointers, and the overlap list's order and content.
int bpValidate(BPbroadPhase* bp);
