/*
 * Hands out pointers from a fixed pool, keeping the used ones packed at the bottom of one slot
 * array and the free ones stacked above them. Creation leaves the pool without items, so the owner
 * adds exactly n before taking one. Taking an item appends it to the used end; freeing one closes
 * the gap and corrects the pooled iterators, so a walk may free items as it goes.
 */
#include "physics/utilities/utAllocationStack.h"

#include <cstdint>

unsigned utASsizeOf(unsigned n, unsigned iterators)
{
    // Sums the four allocations of utAScreate, each rounded up to 16 as the arena does: with
    // 4-byte pointers and n = 4, the five slots take 20 bytes and count as 32.
    return utMemAlign(sizeof(UTallocationStack)) + utMemAlign(utStackSizeOf(iterators)) +
           utMemAlign(static_cast<unsigned>(iterators * sizeof(UTasIterator))) +
           utMemAlign(static_cast<unsigned>((n + 1) * sizeof(char*)));
}

int utAScreate(UTmemoryBlock* block, unsigned n, unsigned iterators, UTallocationStack** out)
{
    char* p = nullptr;
    utMemAllocate(block, sizeof(UTallocationStack), &p);
    UTallocationStack* s = reinterpret_cast<UTallocationStack*>(p);
    s->memory = block;
    utStackCreate(block, iterators, &s->iteratorPool);
    utMemAllocate(block, static_cast<unsigned>(iterators * sizeof(UTasIterator)), &p);
    s->iterators = reinterpret_cast<UTasIterator*>(p);
    utMemAllocate(block, static_cast<unsigned>((n + 1) * sizeof(char*)), &p);
    s->slots = reinterpret_cast<char**>(p);
    s->slotEnd = s->slots + n + 1;
    s->capacity = n;
    s->used.count = 0;
    s->used.position = s->slots;
    s->free.count = static_cast<int>(n);
    // Items are added from the top slot down: with n = 3 they fill slots 3, 2 and 1, which leaves
    // the free reference on slot 0, where the used end already is.
    s->free.position = s->slots + n;
    for (unsigned i = 0; i < iterators; ++i) {
        s->iterators[i].stack = s;
        s->iterators[i].position = s->slots;
        utStackPushItem(s->iteratorPool, reinterpret_cast<char*>(&s->iterators[i]));
    }
    *out = s;
    return UT_succeeded;
}

void utASkill(UTallocationStack* stack)
{
    utStackKill(stack->iteratorPool);
    utMemFree(stack->memory, reinterpret_cast<char*>(stack));
}

int utASunusedItemAdd(UTallocationStack* stack, char* item)
{
    if (stack->free.count == 0)
        return UT_failed;
    *stack->free.position = item;
    stack->free.count--;
    stack->free.position--;
    return UT_succeeded;
}

int utASunusedItemGet(UTallocationStack* stack, char*** out)
{
    if (stack->free.count == static_cast<int>(stack->capacity)) {
        *out = nullptr;
        return UT_failed;
    }
    // Stepping up first reaches the top free item, which is then copied one slot down to the used
    // end. out gets the upper slot, so read the item before another call reuses that slot as the
    // sentinel.
    stack->free.count++;
    stack->free.position++;
    *stack->used.position = *stack->free.position;
    stack->used.count++;
    stack->used.position++;
    *out = stack->free.position;
    return UT_succeeded;
}

void utASusedItemFree(UTallocationStack* stack, char* item)
{
    char** sentinel = stack->used.position;
    *sentinel = item;
    char** slot = stack->slots;
    while (*slot != item)
        ++slot;
    if (slot == sentinel)
        return;
    // The sentinel slot is the free reference's slot: the item now sits on top of the free ones.
    stack->free.count--;
    stack->free.position--;
    for (char** p = slot; p + 1 < sentinel; ++p)
        p[0] = p[1];
    // Compared as integers because a fresh iterator stands one before the array. An iterator on
    // the removed slot steps back too: after freeing B from A B C it goes from slot 1 to 0, and
    // its next item is C, now in slot 1.
    const std::uintptr_t removed = reinterpret_cast<std::uintptr_t>(slot);
    for (unsigned i = 0; i < stack->iteratorPool->capacity; ++i) {
        UTasIterator* it = &stack->iterators[i];
        if (reinterpret_cast<std::uintptr_t>(it->position) >= removed)
            it->position--;
    }
    stack->used.count--;
    stack->used.position--;
}

int utASusedItemFind(UTallocationStack* stack, char* item, char*** out)
{
    // The stored item ends the search without a bounds test. Stopping on this slot means not
    // found, and out then holds the slot rather than null.
    char** sentinel = stack->used.position;
    *sentinel = item;
    char** slot = stack->slots;
    while (*slot != item)
        ++slot;
    *out = slot;
    return slot == sentinel ? UT_notFound : UT_found;
}

unsigned utASusedItemsCount(UTallocationStack* stack)
{
    return static_cast<unsigned>(stack->used.count);
}

void utASiteratorGet(UTallocationStack* stack, UTasIterator** out)
{
    UTasIterator* it = reinterpret_cast<UTasIterator*>(utStackPopItem(stack->iteratorPool));
    // One before the first slot, since utASiteratorItemNextGet advances before it reads.
    it->position = stack->slots - 1;
    *out = it;
}

int utASiteratorItemNextGet(UTasIterator* it, char*** out)
{
    it->position++;
    if (it->position >= it->stack->used.position) {
        *out = nullptr;
        return UT_failed;
    }
    *out = it->position;
    return UT_succeeded;
}

void utASiteratorItemSet(UTasIterator* it, char** slot)
{
    it->position = slot;
}

void utASiteratorFree(UTasIterator* it)
{
    utStackPushItem(it->stack->iteratorPool, reinterpret_cast<char*>(it));
}

void utASusedItemsSeedGet(UTallocationStack* stack, char*** out)
{
    *out = stack->slots - 1;
}

int utASusedItemNextGet(UTallocationStack* stack, char** slot, char*** out)
{
    // The caller holds the position here, so unlike a pooled iterator it isn't corrected when an
    // item is freed.
    char** next = slot + 1;
    if (next >= stack->used.position) {
        *out = nullptr;
        return UT_failed;
    }
    *out = next;
    return UT_succeeded;
}

int utASusedItemPreviousGet(UTallocationStack* stack, char** slot, char*** out)
{
    if (slot <= stack->slots) {
        *out = nullptr;
        return UT_failed;
    }
    *out = slot - 1;
    return UT_succeeded;
}

void utASswapItems(char** a, char** b)
{
    char* t = *a;
    *a = *b;
    *b = t;
}

void utASswapItemsTracked(UTallocationStack* stack, char** a, char** b)
{
    utASswapItems(a, b);
    for (unsigned i = 0; i < stack->iteratorPool->capacity; ++i) {
        UTasIterator* it = &stack->iterators[i];
        if (it->position == a)
            it->position = b;
        else if (it->position == b)
            it->position = a;
    }
}

int utASvalidate(UTallocationStack* stack)
{
    if (stack->used.position != stack->slots + stack->used.count)
        return 0;
    if (stack->free.position != stack->slots + stack->free.count)
        return 0;
    // With n = 8 and three used, five are free and the free count is 8 - 5 = 3. The counts differ
    // until the pool has been filled.
    return stack->used.count == stack->free.count ? 1 : 0;
}
