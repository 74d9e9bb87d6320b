// A pooled doubly linked list: a fixed number of items live behind the header, chained either into
// the free list or the used list. Taking an item puts it at the head of the used list; callers
// that keep an order move it with utListInsertAfter.
#pragma once

#include "physics/utilities/utMemory.h"

struct UTlistItem {
    UTlistItem* next;
    UTlistItem* previous;
    char* contents;
};

struct UTlist {
    UTlistItem* freeHead;
    UTlistItem* usedHead;
    UTmemoryBlock* memory;
    unsigned capacity;
    unsigned count; // items in use
    // capacity UTlistItem records follow in the same allocation
};

unsigned utListSizeOf(unsigned n);
unsigned _utListLocalSizeOf(unsigned n);
int utListCreate(UTmemoryBlock* block, unsigned n, UTlist** out);
void _utListInitialise(UTlist* list, UTmemoryBlock* block, unsigned n);
void utListEmpty(UTlist* list);
int utListGetNewItem(UTlist* list, char* contents, UTlistItem** out);
void utListKillItem(UTlist* list, UTlistItem* item);
void utListInsertAfter(UTlist* list, UTlistItem* item, UTlistItem* after);
int utListGetFirstItem(UTlist* list, UTlistItem** out);
int utListGetNextItem(UTlistItem* item, UTlistItem** out);
int utListGetPreviousItem(UTlistItem* item, UTlistItem** out);
inline char* utListItemContents(UTlistItem* item) { return item->contents; }
// The capacity item records behind the header, in slot order (used and free alike).
inline UTlistItem* utListSlots(UTlist* list)
{
    return reinterpret_cast<UTlistItem*>(reinterpret_cast<char*>(list) + sizeof(UTlist));
}
unsigned utListGetSize(UTlist* list);
// Moves the used items, in list order, into the first slots, and the free ones after them, so
// that a walk of the list reads its items one after the other in memory instead of chasing links
// scattered over the whole pool. The order of both lists stays as it was. relocated(item, context)
// is called for each used item that changed slot, at its new address, so that whoever holds the
// item's address can follow it; nothing may hold a free item's address. Used items hold contents.
void utListCompact(UTlist* list, void (*relocated)(UTlistItem* item, void* context), void* context);
void utListKill(UTlist* list);
