/*
 * Stores pointers in an array right behind the header, with count as the index of the next free
 * entry. Pushing and popping move that count, and the bulk calls go through the single ones. The
 * caller keeps count between 0 and capacity.
 */
#include "physics/utilities/utStack.h"

unsigned utStackSizeOf(unsigned n)
{
    // With 8-byte pointers the header takes 24 bytes, so four items make 56, rounded up to 64.
    return utMemAlign(static_cast<unsigned>(sizeof(UTstack) + n * sizeof(char*)));
}

int utStackCreate(UTmemoryBlock* block, unsigned n, UTstack** out)
{
    char* p = nullptr;
    if (utMemAllocate(block, utStackSizeOf(n), &p) != UT_succeeded) {
        *out = nullptr;
        return UT_failed;
    }
    UTstack* stack = reinterpret_cast<UTstack*>(p);
    stack->memory = block;
    stack->capacity = n;
    stack->count = 0;
    stack->items = reinterpret_cast<char**>(p + sizeof(UTstack));
    *out = stack;
    return UT_succeeded;
}

void utStackPushItem(UTstack* stack, char* item)
{
    stack->items[stack->count++] = item;
}

char* utStackPopItem(UTstack* stack)
{
    return stack->items[--stack->count];
}

void utStackPushItems(UTstack* stack, char** items, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        utStackPushItem(stack, items[i]);
}

void utStackPopItems(UTstack* stack, char** out, unsigned n)
{
    // Items come out newest first: after pushing A B C, popping two gives C, then B.
    for (unsigned i = 0; i < n; ++i)
        out[i] = utStackPopItem(stack);
}

int utStackIsEmpty(UTstack* stack) { return stack->count == 0; }
unsigned utStackMaxItems(UTstack* stack) { return stack->capacity; }
unsigned utStackItems(UTstack* stack) { return stack->count; }
void utStackEmpty(UTstack* stack) { stack->count = 0; }
void utStackKill(UTstack* stack) { utMemFree(stack->memory, reinterpret_cast<char*>(stack)); }
