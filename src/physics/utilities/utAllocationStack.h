// A pool of records handed out and taken back while the used ones stay a dense, ordered pointer
// array, so iterating the pool is a pointer walk. Free items sit as a stack at the top of the same
// slot array; every stack is filled with exactly its capacity right after creation, which keeps
// used + free = capacity and makes the used end and the free reference the same slot.
#pragma once

#include "physics/utilities/utStack.h"

struct UTallocationStack;

struct _UTitemReference {
    int count;
    char** position;
};

struct UTasIterator {
    UTallocationStack* stack;
    char** position; // the slot last returned
};

struct UTallocationStack {
    UTmemoryBlock* memory;
    UTstack* iteratorPool;
    UTasIterator* iterators;
    _UTitemReference used; // count of used items; slot just past the last used one
    _UTitemReference free; // starts at capacity, falls per item added; slot below the top free item
    unsigned capacity;
    char** slotEnd;
    char** slots; // capacity + 1 slots: the extra one takes a search's sentinel
};

unsigned utASsizeOf(unsigned n, unsigned iterators);
int utAScreate(UTmemoryBlock* block, unsigned n, unsigned iterators, UTallocationStack** out);
void utASkill(UTallocationStack* stack);
int utASunusedItemAdd(UTallocationStack* stack, char* item);
int utASunusedItemGet(UTallocationStack* stack, char*** out);
void utASusedItemFree(UTallocationStack* stack, char* item);
int utASusedItemFind(UTallocationStack* stack, char* item, char*** out);
unsigned utASusedItemsCount(UTallocationStack* stack);
void utASiteratorGet(UTallocationStack* stack, UTasIterator** out);
int utASiteratorItemNextGet(UTasIterator* it, char*** out);
void utASiteratorItemSet(UTasIterator* it, char** slot);
void utASiteratorFree(UTasIterator* it);
void utASusedItemsSeedGet(UTallocationStack* stack, char*** out);
int utASusedItemNextGet(UTallocationStack* stack, char** slot, char*** out);
int utASusedItemPreviousGet(UTallocationStack* stack, char** slot, char*** out);
void utASswapItems(char** a, char** b);
// Swaps two used slots; an iterator on either follows its item, so a walk neither repeats nor
// skips an item that a re-ordering moved.
void utASswapItemsTracked(UTallocationStack* stack, char** a, char** b);
inline char* utASitemContents(char** slot) { return *slot; }

// Debug check of the layout invariants; returns 1 when they hold.
int utASvalidate(UTallocationStack* stack);
