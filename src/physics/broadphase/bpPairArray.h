// One slot for every possible pair of broad-phase records, indexed directly by the two record
// numbers, and an ordered overlap list of a fixed capacity (the game's 2000 unless the engine is
// made with another). When the list is full a pair keeps
// its overlap bits but is not listed (and is counted), so a later change can still list it.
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

struct BPPair {
    uint32_t tag;
    UTlistItem* listItem; // the pair's overlap-list entry while it is listed
};
typedef BPPair _BPobjectPair;

struct BPPairArray {
    UTmemoryBlock* memory;
    BPPair* dynamicPairs;  // maxObjects * (maxObjects - 1) / 2
    BPPair* geometryPairs; // maxObjects * maxGeo
    UTlist* overlapList;
    unsigned maxObjects;
    unsigned maxGeo;
    unsigned maxAll;
    unsigned droppedPairs; // pairs that found the overlap list full
    unsigned listCapacity;
    UTlistItem* cursor;    // the pair pass's next item; kept right when a pair is unlisted
};

// 0 stands for the game's capacity.
inline unsigned BPPairCapacity(unsigned maxPairs) { return maxPairs != 0 ? maxPairs : unsigned(BP_OVERLAP_LIST_SIZE); }

struct BPbroadPhase;

unsigned BPPairArraySizeOf(unsigned n, unsigned g, unsigned maxPairs = 0);
int BPPairArrayCreate(UTmemoryBlock* block, unsigned n, unsigned g, BPPairArray** out, unsigned maxPairs = 0);
// The pair pass: the first listed pair, then each next one. A pair unlisted meanwhile (by a
// callback that kills a body) is stepped over, never followed.
BPPair* BPPairArrayPassBegin(BPPairArray* array);
BPPair* BPPairArrayPassNext(BPPairArray* array);
void BPPairArrayInsert(BPbroadPhase* bp, BPPairArray* array, BPPair* pair);
void BPPairArrayUnlist(BPPairArray* array, BPPair* pair);
void BPPairArrayClearList(BPPairArray* array);
void BPPairArrayKill(BPPairArray* array);
BPPair* BPPairArrayGetFirstPair(BPPairArray* array);
BPPair* BPPairArrayGetNextPair(BPPair* pair);
// The slot of records p and q; null for two geometry records.
BPPair* BPPairArraySlot(BPPairArray* array, unsigned p, unsigned q);
void bpPairArrayOrderOverlapList(BPbroadPhase* bp, BPPairArray* array);

inline void BPPairSetOverlapXTrue(BPPair* p) { p->tag |= BP_PAIR_OVERLAP_X; }
inline void BPPairSetOverlapXFalse(BPPair* p) { p->tag &= ~uint32_t(BP_PAIR_OVERLAP_X); }
inline void BPPairSetOverlapZTrue(BPPair* p) { p->tag |= BP_PAIR_OVERLAP_Z; }
inline void BPPairSetOverlapZFalse(BPPair* p) { p->tag &= ~uint32_t(BP_PAIR_OVERLAP_Z); }
inline int BPPairTestOverlapX(const BPPair* p) { return (p->tag & BP_PAIR_OVERLAP_X) != 0; }
inline int BPPairTestOverlapZ(const BPPair* p) { return (p->tag & BP_PAIR_OVERLAP_Z) != 0; }
