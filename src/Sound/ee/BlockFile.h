// Sample banks in block files: the offset table of a block file and the extraction of one bank
// (its entry table, sample data and user data), checked against the formats' limits before
// anything is allocated. The game's loader reads through a disc file; kvcheck and the fuzz target
// read the same way through bytes in memory.
#pragma once

#include "system/Types.h"

// One sample of a bank, as stored and as the sound module receives it.
struct SB2_EE_Entry {
    u32 offs; // within the bank's sample data
    u32 size; // bytes
    u8 loop;  // non-zero: looping
    u8 type;  // the encoding (the module's business)
    u16 freq; // the sample's own rate; non-zero for a one-shot
};
static_assert(sizeof(SB2_EE_Entry) == 12);

// An extracted bank: sample data bytes, the user data's offset as stored, the entries, and the
// two owned buffers (game heap, 16-aligned, padded with zeros to a multiple of 16).
struct SB2_EE_File {
    int size;
    int offs;
    u16 cnt;
    SB2_EE_Entry* head;
    char* data;
};

enum {
    SB2_MAX_SAMPLES = 24,
    SB2_PART_BYTES = 409600,
    SB2_MAX_DATA = 2 * SB2_PART_BYTES,
    SB2_BANK_HEADER = 10,
};

class ISB2Source {
public:
    virtual ~ISB2Source() = default;
    virtual unsigned Length() = 0;
    // Reads exactly n bytes at position at; false when they are not all there.
    virtual bool ReadAt(unsigned at, void* pData, unsigned n) = 0;
};

class CSB2MemorySource : public ISB2Source {
public:
    CSB2MemorySource(const void* pData, unsigned uSize) : m_pData(static_cast<const u8*>(pData)), m_uSize(uSize) {}
    unsigned Length() override { return m_uSize; }
    bool ReadAt(unsigned at, void* pData, unsigned n) override;

private:
    const u8* m_pData;
    unsigned m_uSize;
};

// The table's T / 4 bank offsets (the first being T), on the game heap. On failure nothing is
// allocated and *pWhy says why.
bool SB2ReadOffsetTable(ISB2Source& src, int& nOffsets, int*& pOffsets, const char** pWhy);
// The bank stored at file position at. The user data (udatasize bytes, null when there is none or
// it is cut short) is the caller's to free; *pUserDataCut says it was there but cut short. On
// failure nothing is left allocated.
bool SB2ExtractBank(ISB2Source& src, unsigned at, SB2_EE_File& file, int& udatasize, char*& udata, const char** pWhy,
                    bool* pUserDataCut = nullptr);
void SB2FreeBank(SB2_EE_File& file);
