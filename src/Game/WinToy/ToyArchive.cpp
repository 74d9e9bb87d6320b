/*
 * Finds one entry of the toy archive, copies its block into the game heap and turns that block
 * into a usable prop table in place. ToyArchiveReadBlock goes from header to entry to block
 * through the caller's reader, and ToyBlockResolve then takes the block it filled. Both report
 * failure through Refuse, which keeps one message in a shared buffer, so the text must be read
 * before the next refusal overwrites it.
 */
#include "Game/WinToy/ToyArchive.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "System/Heap/Heap.h"

s16 gs_ToyIndexList[NUM_TOY_INDICES];

namespace {

char gs_szLastError[160] = "";

// Returns 0 so that a BOOL function can refuse in a single return statement; the pointer-returning
// ones discard that 0 with a comma and return nullptr.
BOOL Refuse(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(gs_szLastError, sizeof gs_szLastError, pszFormat, args);
    va_end(args);
    return 0;
}

// Builds the little-endian word byte by byte, so p needs no alignment.
u32 Word(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// Prop tables are written for blocks placed on 128-byte boundaries.
constexpr int kBlockAlignment = 128;

} // namespace

void BuildToyIndexList() {
    // Toy group 8 gets -1, group 9 gets entry 0 and group 33 gets entry 24.
    for (int i = 0; i < NUM_TOY_INDICES; ++i) gs_ToyIndexList[i] = static_cast<s16>(i < FIRST_GALLERY_TOY ? -1 : i - FIRST_GALLERY_TOY);
}

const char* ToyArchiveLastError() { return gs_szLastError; }

BOOL ToyArchiveReadBlock(const ToyArchiveReader& reader, int iIndex, void** ppBlock, u32* puBytes) {
    *ppBlock = nullptr;
    *puBytes = 0;
    u8 header[TOYARCHIVE_HEADER];
    if (reader.uLength < TOYARCHIVE_HEADER || !reader.pfnRead(reader.pUser, 0, header, TOYARCHIVE_HEADER))
        return Refuse("the archive is shorter than its %u-byte header", TOYARCHIVE_HEADER);
    if (Word(header) != TOYARCHIVE_IDENT) return Refuse("the archive's magic is 0x%08x, not \"ARCH\"", Word(header));
    if (Word(header + 4) != TOYARCHIVE_VERSION) return Refuse("the archive's version is %u, not 1", Word(header + 4));
    const u32 uCount = Word(header + 12);
    if (iIndex < 0 || static_cast<u32>(iIndex) >= uCount) return Refuse("toy %d is not among the archive's %u", iIndex, uCount);
    // Computed in 64 bits so that a large index cannot wrap round and pass the length check below.
    // Entry 2 starts at 16 + 8 * 2 = 32.
    const u64 uEntry = TOYARCHIVE_HEADER + u64(TOYARCHIVE_ENTRY) * static_cast<u32>(iIndex);
    u8 entry[TOYARCHIVE_ENTRY];
    if (uEntry + TOYARCHIVE_ENTRY > reader.uLength || !reader.pfnRead(reader.pUser, static_cast<u32>(uEntry), entry, TOYARCHIVE_ENTRY))
        return Refuse("toy %d's entry lies past the end of the archive (%u bytes)", iIndex, reader.uLength);
    const u32 uOffset = Word(entry), uBytes = Word(entry + 4);
    // A block the file cannot hold is refused before anything is allocated for it.
    if (u64(uOffset) + uBytes > reader.uLength)
        return Refuse("toy %d's block (%u bytes at %u) lies past the end of the archive (%u bytes)", iIndex, uBytes, uOffset,
                      reader.uLength);
    if (uBytes < PROPTABLE_HEADER) return Refuse("toy %d's block (%u bytes) is smaller than its header", iIndex, uBytes);
    void* pBlock = HeapAllocate(uBytes, kBlockAlignment, __LINE__, "won toy");
    if (!pBlock) return Refuse("toy %d's block (%u bytes) does not fit the game heap", iIndex, uBytes);
    *ppBlock = pBlock;
    *puBytes = uBytes;
    if (!reader.pfnRead(reader.pUser, uOffset, pBlock, uBytes)) return Refuse("toy %d's block could not be read", iIndex);
    return 1;
}

_tagPROP* ToyBlockResolve(void* pBlock, u32 uBytes) {
    if (!pBlock || uBytes < PROPTABLE_HEADER) return Refuse("the toy block is smaller than its header"), nullptr;
    auto* pTable = static_cast<_tagPROPTABLE*>(pBlock);
    const u8* p = static_cast<const u8*>(pBlock);
    if (Word(p) != PROPTABLE_IDENT) return Refuse("the toy block's magic is 0x%08x, not \"PROP\"", Word(p)), nullptr;
    if (Word(p + 4) != static_cast<u32>(PROPTABLE_VERSION))
        return Refuse("the toy block's version is %u, not %d", Word(p + 4), PROPTABLE_VERSION), nullptr;
    // Relocation rewrites the block itself, so the ident and version are checked before it starts.
    if (!PropTableResolve(pTable, uBytes, 0)) return Refuse("the toy block is refused: %s", PropTableLastError()), nullptr;
    _tagPROP* pProp = PropTableGetProp(pTable, 0);
    if (!pProp) return Refuse("the toy block holds no prop record"), nullptr;
    return pProp;
}
