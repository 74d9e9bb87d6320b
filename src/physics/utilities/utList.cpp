/*
 * Keeps a fixed set of item records on two chains, free and used, and moves records between them
 * by relinking. An item's address therefore holds until the item is killed, the list is emptied or
 * utListCompact moves it. Null contents mark a free record, which is how compaction tells the
 * chains apart.
 */
#include "physics/utilities/utList.h"

#include <initializer_list>

unsigned _utListLocalSizeOf(unsigned n)
{
    return utMemAlign(static_cast<unsigned>(sizeof(UTlist) + n * sizeof(UTlistItem)));
}

unsigned utListSizeOf(unsigned n)
{
    return utMemAlign(_utListLocalSizeOf(n));
}

int utListCreate(UTmemoryBlock* block, unsigned n, UTlist** out)
{
    char* p = nullptr;
    if (utMemAllocate(block, _utListLocalSizeOf(n), &p) != UT_succeeded) {
        *out = nullptr;
        return UT_failed;
    }
    UTlist* list = reinterpret_cast<UTlist*>(p);
    _utListInitialise(list, block, n);
    *out = list;
    return UT_succeeded;
}

void _utListInitialise(UTlist* list, UTmemoryBlock* block, unsigned n)
{
    list->memory = block;
    list->capacity = n;
    // Needs the capacity set first, as that decides how many records are chained.
    utListEmpty(list);
}

void utListEmpty(UTlist* list)
{
    UTlistItem* items = utListSlots(list);
    for (unsigned i = 0; i < list->capacity; ++i) {
        items[i].previous = i > 0 ? &items[i - 1] : nullptr;
        items[i].next = i + 1 < list->capacity ? &items[i + 1] : nullptr;
        items[i].contents = nullptr;
    }
    list->freeHead = list->capacity > 0 ? &items[0] : nullptr;
    list->usedHead = nullptr;
    list->count = 0;
}

int utListGetNewItem(UTlist* list, char* contents, UTlistItem** out)
{
    UTlistItem* item = list->freeHead;
    if (item == nullptr) {
        *out = nullptr;
        return UT_failed;
    }
    list->freeHead = item->next;
    if (list->freeHead != nullptr)
        list->freeHead->previous = nullptr;
    item->contents = contents;
    item->previous = nullptr;
    item->next = list->usedHead;
    if (list->usedHead != nullptr)
        list->usedHead->previous = item;
    list->usedHead = item;
    list->count++;
    *out = item;
    return UT_succeeded;
}

static void Unlink(UTlist* list, UTlistItem* item)
{
    // Serves the used chain only: an item with no previous is taken to be usedHead.
    if (item->previous != nullptr)
        item->previous->next = item->next;
    else
        list->usedHead = item->next;
    if (item->next != nullptr)
        item->next->previous = item->previous;
    item->next = item->previous = nullptr;
}

void utListKillItem(UTlist* list, UTlistItem* item)
{
    Unlink(list, item);
    item->contents = nullptr;
    // Unlink has cleared previous, so the item can become the free head at once; the next
    // utListGetNewItem takes it again.
    item->next = list->freeHead;
    if (list->freeHead != nullptr)
        list->freeHead->previous = item;
    list->freeHead = item;
    list->count--;
}

void utListInsertAfter(UTlist* list, UTlistItem* item, UTlistItem* after)
{
    // Without this test the item would be unlinked and then linked to itself.
    if (item == after)
        return;
    // Unlinking comes first so that after->next is read from the chain without the item: moving C
    // after A in A B C leaves A B, then gives A C B.
    Unlink(list, item);
    if (after == nullptr) {
        item->next = list->usedHead;
        if (list->usedHead != nullptr)
            list->usedHead->previous = item;
        list->usedHead = item;
        return;
    }
    item->previous = after;
    item->next = after->next;
    if (after->next != nullptr)
        after->next->previous = item;
    after->next = item;
}

int utListGetFirstItem(UTlist* list, UTlistItem** out)
{
    *out = list->usedHead;
    return *out != nullptr ? UT_succeeded : UT_failed;
}

int utListGetNextItem(UTlistItem* item, UTlistItem** out)
{
    *out = item->next;
    return *out != nullptr ? UT_succeeded : UT_failed;
}

int utListGetPreviousItem(UTlistItem* item, UTlistItem** out)
{
    *out = item->previous;
    return *out != nullptr ? UT_succeeded : UT_failed;
}

unsigned utListGetSize(UTlist* list) { return list->capacity; }

// Exchanges the slots of a and b, in whichever lists they are (neighbours included): every link
// to one then leads to the other's slot.
static void SwapSlots(UTlist* list, UTlistItem* a, UTlistItem* b)
{
    // Needed when a and b are neighbours: with a->next == b, slot b receives a record whose next
    // is b itself, and that link must become a.
    auto remap = [a, b](UTlistItem* p) { return p == a ? b : p == b ? a : p; };
    const UTlistItem was = *a;
    *a = *b;
    *b = was;
    for (UTlistItem* s : {a, b}) {
        s->next = remap(s->next);
        s->previous = remap(s->previous);
    }
    // Runs once both records are remapped, since it writes through their links. A record without a
    // previous is a head, and its contents tell of which chain.
    for (UTlistItem* s : {a, b}) {
        if (s->next != nullptr)
            s->next->previous = s;
        if (s->previous != nullptr)
            s->previous->next = s;
        else if (s->contents != nullptr)
            list->usedHead = s;
        else
            list->freeHead = s;
    }
}

void utListCompact(UTlist* list, void (*relocated)(UTlistItem* item, void* context), void* context)
{
    UTlistItem* const items = utListSlots(list);
    unsigned k = 0;
    for (UTlistItem* item = list->usedHead; item != nullptr; ++k) {
        UTlistItem* const slot = &items[k];
        if (item != slot) {
            // Slots below k already hold the earlier items, so the swap leaves them in place. With
            // X in slot 2 followed by Y in slot 0, X goes to 0 and Y to 2, both reported; then Y
            // goes to 1 and is reported again.
            SwapSlots(list, item, slot);
            relocated(slot, context);
            if (item->contents != nullptr)
                relocated(item, context);
        }
        // The walk goes on from slot, as item's address now holds the record that was displaced.
        item = slot->next;
    }
    // The free list in order after them, so that the items taken next lie just past the used
    // ones (a free list in slot order needs no swaps: it is only relinked).
    UTlistItem* previous = nullptr;
    for (unsigned i = k; i < list->capacity; ++i) {
        items[i].previous = previous;
        items[i].next = i + 1 < list->capacity ? &items[i + 1] : nullptr;
        previous = &items[i];
    }
    list->freeHead = k < list->capacity ? &items[k] : nullptr;
}

void utListKill(UTlist* list) { utMemFree(list->memory, reinterpret_cast<char*>(list)); }
