// The won-toy gallery's toys: the table from toy group ids to entries of the toy archive
// "Media\\Props.arc", and the one loading path of an entry (header, entry, block, relocation,
// prop records) shared by the gallery, kvcheck and the fuzz target. The design choice: every
// offset, size and count is checked against the file and the block before anything is allocated
// or relocated, and a toy that fails anywhere simply has no model.
#pragma once

#include "Mission/PropTable.h"
#include "system/Types.h"

constexpr u32 TOYARCHIVE_IDENT = 0x48435241; // "ARCH"
constexpr u32 TOYARCHIVE_VERSION = 1;
constexpr u32 TOYARCHIVE_HEADER = 16;
constexpr u32 TOYARCHIVE_ENTRY = 8;
constexpr char TOYARCHIVE_FILE[] = "Media\\Props.arc";

// Toy group ids 0..33: the first nine have no gallery model, the rest are archive entries 0..24.
enum { NUM_TOY_INDICES = 34, FIRST_GALLERY_TOY = 9 };
extern s16 gs_ToyIndexList[NUM_TOY_INDICES];
void BuildToyIndexList();

// Where the archive's bytes come from: its length and a read of n bytes at an offset (nonzero when
// all of them were read).
struct ToyArchiveReader {
    void* pUser;
    u32 uLength;
    BOOL (*pfnRead)(void* pUser, u32 uOffset, void* pData, u32 uBytes);
};

// Reads entry iIndex's block into a new game-heap block (*ppBlock, *puBytes; aligned as prop tables
// need). 0 with the reason in ToyArchiveLastError when the header, the index or the entry is
// refused, or the heap cannot hold the block; a block that was allocated is left in *ppBlock for
// the caller to free.
BOOL ToyArchiveReadBlock(const ToyArchiveReader& reader, int iIndex, void** ppBlock, u32* puBytes);
// Checks and relocates a toy block ("PROP" version 3) in place; its first prop record, or null
// (the reason in ToyArchiveLastError) when the block is refused or holds no record.
_tagPROP* ToyBlockResolve(void* pBlock, u32 uBytes);
const char* ToyArchiveLastError();
