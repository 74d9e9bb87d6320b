// A bounded stack of plain pointers, carved from a physics arena. Bounds are the caller's
// business: pushing past the capacity or popping an empty stack is outside the contract.
#pragma once

#include "physics/utilities/utMemory.h"

struct UTstack {
    UTmemoryBlock* memory;
    unsigned capacity;
    unsigned count;
    char** items; // follows the header in the same allocation
};

unsigned utStackSizeOf(unsigned n);
int utStackCreate(UTmemoryBlock* block, unsigned n, UTstack** out);
void utStackPushItem(UTstack* stack, char* item);
char* utStackPopItem(UTstack* stack);
void utStackPushItems(UTstack* stack, char** items, unsigned n);
void utStackPopItems(UTstack* stack, char** out, unsigned n);
int utStackIsEmpty(UTstack* stack);
unsigned utStackMaxItems(UTstack* stack);
unsigned utStackItems(UTstack* stack);
void utStackEmpty(UTstack* stack);
void utStackKill(UTstack* stack);
