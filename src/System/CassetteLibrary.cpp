/*
 * Keeps chains of equal blocks in one buffer, with the link table first and the data areas after
 * it. appendNewBlock hands out blocks by number and ties them into a chain, the shift methods walk
 * a position along the links, and the byte coders read or write where it lands. nextBlock is both
 * the next number to hand out and the bound that followed links are tested against. Saving and
 * loading move only the blocks in use.
 */
#include "System/CassetteLibrary.h"

#include <cstring>

#include "System/IStream.h"

const char* CassetteLoadText(ECassetteLoad e) {
    switch (e) {
    case CASSETTE_LOAD_OK: return "loaded";
    case CASSETTE_LOAD_SHORT: return "the data ends inside a record";
    case CASSETTE_LOAD_TAG: return "wrong tag";
    case CASSETTE_LOAD_CHECKSUM: return "checksum mismatch";
    case CASSETTE_LOAD_TOOMANYBLOCKS: return "more blocks than the library holds";
    case CASSETTE_LOAD_BADLINK: return "a block link leaves the stored blocks";
    case CASSETTE_LOAD_BADSTART: return "a stream starts outside the stored blocks";
    case CASSETTE_LOAD_NOLIBRARY: return "no library to load into";
    }
    return "unknown";
}

namespace {

u16 Get16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
void Put16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v >> 8);
    p[1] = static_cast<u8>(v);
}
void Put32(u8* p, u32 v) {
    Put16(p, static_cast<u16>(v >> 16));
    Put16(p + 2, static_cast<u16>(v));
}
// The sum wraps at 16 bits, and the third argument carries on from an earlier range, so links and
// data share one checksum.
u16 Sum(const u8* p, u32 n, u16 sum = 0) {
    for (u32 i = 0; i < n; ++i) sum = static_cast<u16>(sum + p[i]);
    return sum;
}

bool Fail(ECassetteLoad* pWhy, ECassetteLoad why) {
    if (pWhy) *pWhy = why;
    return false;
}

} // namespace

// uBlockSize must exceed LINK_SIZE: what is left is the data size, by which both shifts divide.
CCassetteLibrary::CCassetteLibrary(u8* pRawData_, u16 nBlocks, u32 uBlockSize)
    : pRawData(pRawData_), maxBlocks(nBlocks), actualBlockSize(uBlockSize - LINK_SIZE), nextBlock(0) {}

// There is no test for room here, so the caller asks canAppendNewBlock first. Both links of the
// new block are written because its table entry may hold anything until then.
u16 CCassetteLibrary::appendNewBlock(u16 prev) {
    u16 b = nextBlock;
    if (prev != NO_BLOCK) setNextBlock(prev, b);
    setPrevBlock(b, prev);
    setNextBlock(b, NO_BLOCK);
    ++nextBlock;
    return b;
}

u16 CCassetteLibrary::getPrevBlock(u16 block) const { return Get16(pRawData + block * LINK_SIZE); }
void CCassetteLibrary::setPrevBlock(u16 block, u16 prev) { Put16(pRawData + block * LINK_SIZE, prev); }
u16 CCassetteLibrary::getNextBlock(u16 block) const { return Get16(pRawData + block * LINK_SIZE + 2); }
void CCassetteLibrary::setNextBlock(u16 block, u16 next) { Put16(pRawData + block * LINK_SIZE + 2, next); }

u8 CCassetteLibrary::decodeUChar(const CCassettePos* pPos) const { return Data(pPos->block)[pPos->pos]; }
void CCassetteLibrary::encodeUChar(const CCassettePos* pPos, u8 value) { Data(pPos->block)[pPos->pos] = value; }

bool CCassetteLibrary::shiftCPosForward(CCassettePos* pPos, unsigned n, unsigned bGrow) {
    const u32 S = actualBlockSize;
    CCassettePos p = *pPos;
    unsigned k = n / S, r = n % S;
    // Landing exactly on the block's end counts as byte 0 of the next block. With S = 124, pos 100
    // and n = 150, k = 1 and r = 26; 126 passes the end, so r becomes 2, k becomes 2, and the
    // result is byte 2 two blocks on.
    if (p.pos + r >= S) {
        r -= S - p.pos;
        p.pos = 0;
        ++k;
    }
    for (; k > 0; --k) {
        u16 next = getNextBlock(p.block);
        if (next != NO_BLOCK) {
            // A link out of the handed-out blocks ends the chain.
            if (next >= nextBlock) return false;
            p.block = next;
        } else if (bGrow && canAppendNewBlock()) {
            p.block = appendNewBlock(p.block);
        } else {
            return false;
        }
    }
    p.pos += r;
    *pPos = p;
    return true;
}

bool CCassetteLibrary::shiftCPosBackward(CCassettePos* pPos, unsigned n) {
    const u32 S = actualBlockSize;
    CCassettePos p = *pPos;
    unsigned k = n / S, r = n % S;
    // With S = 124, pos 10 and n = 150, r = 26 is more than 10, so r becomes 16, pos 124 and k 2;
    // the result is byte 108 two blocks back.
    if (p.pos < r) {
        r -= p.pos;
        p.pos = S;
        ++k;
    }
    for (; k > 0; --k) {
        u16 prev = getPrevBlock(p.block);
        if (prev == NO_BLOCK || prev >= nextBlock) return false;
        p.block = prev;
    }
    p.pos -= r;
    *pPos = p;
    return true;
}

bool CCassetteLibrary::save(IStream* pStream) {
    const u32 nLinks = nextBlock * LINK_SIZE, nData = nextBlock * actualBlockSize;
    u8 header[HEADER_SIZE] = {'J', 'C'};
    Put16(header + 2, Sum(Data(0), nData, Sum(pRawData, nLinks)));
    Put32(header + 4, actualBlockSize);
    Put16(header + 8, nextBlock);
    return pStream->Write(header, HEADER_SIZE) == HEADER_SIZE && pStream->Write(pRawData, nLinks) == nLinks &&
           pStream->Write(Data(0), nData) == nData;
}

bool CCassetteLibrary::load(IStream* pStream, ECassetteLoad* pWhy) {
    u8 header[HEADER_SIZE];
    if (pStream->Read(header, HEADER_SIZE) != HEADER_SIZE) return Fail(pWhy, CASSETTE_LOAD_SHORT);
    if (header[0] != 'J' || header[1] != 'C') return Fail(pWhy, CASSETTE_LOAD_TAG);
    u16 u = Get16(header + 8);
    if (u > maxBlocks) return Fail(pWhy, CASSETTE_LOAD_TOOMANYBLOCKS);
    // The stored block size is not compared: a library reads its own.
    const u32 nLinks = u * LINK_SIZE, nData = u * actualBlockSize;
    // Set to 0 before the buffer is overwritten, so a read, checksum or link failure below leaves
    // no block in use.
    nextBlock = 0;
    if (pStream->Read(pRawData, nLinks) != nLinks || pStream->Read(Data(0), nData) != nData)
        return Fail(pWhy, CASSETTE_LOAD_SHORT);
    if (Sum(Data(0), nData, Sum(pRawData, nLinks)) != Get16(header + 2)) return Fail(pWhy, CASSETTE_LOAD_CHECKSUM);
    for (u16 b = 0; b < u; ++b) {
        u16 prev = getPrevBlock(b), next = getNextBlock(b);
        if ((prev != NO_BLOCK && prev >= u) || (next != NO_BLOCK && next >= u)) return Fail(pWhy, CASSETTE_LOAD_BADLINK);
    }
    nextBlock = u;
    if (pWhy) *pWhy = CASSETTE_LOAD_OK;
    return true;
}
