// The physics library's linear arena: every record of an engine is carved from the one block the
// caller hands over, and nothing is ever given back except the whole block. Allocations are
// rounded up to 16 bytes so that every record starts on a quadword.
#pragma once

enum UTstatus {
    UT_succeeded = 2,
    UT_failed = 3, // full, empty, or end of a sequence
    UT_found = 4,
    UT_notFound = 5,
};

struct UTmemoryBlock {
    char* start;
    char* current; // next free byte
    char* end;     // start + size
    unsigned size;
};

void utMemInitialiseBlock(UTmemoryBlock* block, char* start, unsigned size);
int utMemAllocate(UTmemoryBlock* block, unsigned size, char** out);
void utMemFree(UTmemoryBlock* block, char* p);
void utMemTerminateBlock(UTmemoryBlock* block);
unsigned utMemBlockSizeOf();
unsigned utMemAlign(unsigned x);
char* utMemCurrent(UTmemoryBlock* block);

// The library-wide utility arena. Nothing sets it up, so it hands out nothing.
int utMalloc(unsigned size, char** out);
void utFree(char* p);
UTmemoryBlock* utMemUtilityBlock();
