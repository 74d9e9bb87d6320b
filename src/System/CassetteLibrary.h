// The cassette recorder's block library: one caller-owned buffer cut into equal blocks, with a
// table of previous/next links (big-endian, 0xFFFF = none). Streams take blocks in increasing
// number as they grow and never give them back, so several streams share one fixed budget and a
// busy stream may use more of it than a quiet one. The stored form is big-endian throughout.
#pragma once

#include "System/Heap/HeapNew.h"
#include "system/Types.h"

class IStream;

struct CCassettePos {
    u16 block;
    u32 pos; // byte offset inside the block's data
};

// Why a stored library or stream was refused.
enum ECassetteLoad {
    CASSETTE_LOAD_OK = 0,
    CASSETTE_LOAD_SHORT,        // the stream ended inside the record
    CASSETTE_LOAD_TAG,          // not "JC" / "JS"
    CASSETTE_LOAD_CHECKSUM,     // the 16-bit sum does not match
    CASSETTE_LOAD_TOOMANYBLOCKS, // more blocks than the library holds
    CASSETTE_LOAD_BADLINK,      // a link outside the stored blocks
    CASSETTE_LOAD_BADSTART,     // a stream start outside the stored blocks
    CASSETTE_LOAD_NOLIBRARY,    // nothing to load into
};
const char* CassetteLoadText(ECassetteLoad e);

class CCassetteLibrary {
public:
    KV_HEAP_NEW

    enum : u16 { NO_BLOCK = 0xFFFF };
    enum : u32 { LINK_SIZE = 4, HEADER_SIZE = 16 };

    // pRawData must hold nBlocks x uBlockSize bytes; each block gives 4 of them to its links.
    CCassetteLibrary(u8* pRawData, u16 nBlocks, u32 uBlockSize);

    bool canAppendNewBlock() const { return nextBlock < maxBlocks; }
    // Hands out the next block, linked after prev (NO_BLOCK: a chain of its own).
    u16 appendNewBlock(u16 prev);
    u16 getPrevBlock(u16 block) const;
    void setPrevBlock(u16 block, u16 prev);
    u16 getNextBlock(u16 block) const;
    void setNextBlock(u16 block, u16 next);
    u8 decodeUChar(const CCassettePos* pPos) const;
    void encodeUChar(const CCassettePos* pPos, u8 value);
    // Moves the position n bytes on through the chain, appending blocks when bGrow allows; on
    // failure the position is left as it was.
    bool shiftCPosForward(CCassettePos* pPos, unsigned n, unsigned bGrow);
    bool shiftCPosBackward(CCassettePos* pPos, unsigned n);
    // True when the position lies in a handed-out block.
    bool isValidPos(const CCassettePos* pPos) const { return pPos->block < nextBlock && pPos->pos < actualBlockSize; }

    bool save(IStream* pStream);
    // Refuses a wrong tag or checksum, more blocks than this library holds, and links that leave
    // the stored blocks. A refused load leaves no block handed out.
    bool load(IStream* pStream, ECassetteLoad* pWhy = nullptr);

    void debugPrintLinkList() const {}
    void debugPrintBlockDump() const {}
    void debugPrintUsedBlockDump() const {}
    void debugPrintBlockStream() const {}

    u8* pRawData;
    u16 maxBlocks;
    u32 actualBlockSize;
    u16 nextBlock;

private:
    u8* Data(u16 block) { return pRawData + maxBlocks * LINK_SIZE + block * actualBlockSize; }
    const u8* Data(u16 block) const { return pRawData + maxBlocks * LINK_SIZE + block * actualBlockSize; }
};
