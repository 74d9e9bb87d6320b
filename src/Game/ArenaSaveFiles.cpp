/*
 * Writes the headers of the arena's layout and replay files and checks such files when they are
 * read back. The builders expect the payload to be in the buffer already, because the checksum is
 * taken from it. The parsers work through sizes, checksum and then, for replays, field ranges, and
 * fill the view only when all of them hold. That view points into the caller's buffer, which must
 * outlive it.
 */
#include "Game/ArenaSaveFiles.h"

#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/LevelList.h"
#include "Game/SaveFiles.h"
#include "Mission/Mission.h"

namespace {

// Words are little-endian whatever the host: bytes 0C 00 00 00 read as 12. The top byte is widened
// first because shifting a value of 0x80 or more into an int's sign bit would go wrong.
u32 Get32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
void Put32(u8* p, u32 v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<u8>(v >> (8 * k));
}

// The reason is optional, and it is a string literal, so the caller never frees it.
eMCStatus Refuse(const char** pszWhy, const char* pszWhat) {
    if (pszWhy) *pszWhy = pszWhat;
    return mcCorruptData;
}

} // namespace

unsigned LayoutFileMaxSize() { return LAYOUT_HEADER_SIZE + CArenaLayoutPack::MaxSize(); }
unsigned ArenaReplayFileMaxSize() { return REPLAY_HEADER_SIZE + CMission::REPLAY_BUFFER_SIZE + CArenaLayoutPack::MaxSize(); }

void LayoutFileBuildHeader(u8* pOut, unsigned layoutSize) {
    // For a layout of 100 bytes the words are 112, 100 and the checksum.
    Put32(pOut, LAYOUT_HEADER_SIZE + layoutSize);
    Put32(pOut + 4, layoutSize);
    Put32(pOut + 8, CMemCardSaver::ChecksumGenerator(pOut + LAYOUT_HEADER_SIZE, layoutSize));
}

eMCStatus LayoutFileParse(const u8* pData, size_t size, LayoutFileView& out, const char** pszWhy) {
    if (size < LAYOUT_HEADER_SIZE) return Refuse(pszWhy, "layout file shorter than its header");
    const u32 fileSize = Get32(pData), layoutSize = Get32(pData + 4);
    if (fileSize != size) return Refuse(pszWhy, "layout file's size word disagrees with the file");
    // Must precede the sum below: a length of 0xFFFFFFF4 plus 12 would wrap to 0 in 32 bits.
    if (layoutSize > CArenaLayoutPack::MaxSize()) return Refuse(pszWhy, "layout longer than the arena's largest");
    if (LAYOUT_HEADER_SIZE + layoutSize != size) return Refuse(pszWhy, "layout length disagrees with the file");
    if (Get32(pData + 8) != CMemCardSaver::ChecksumGenerator(pData + LAYOUT_HEADER_SIZE, layoutSize))
        return Refuse(pszWhy, "layout checksum differs");
    out = LayoutFileView{layoutSize, pData + LAYOUT_HEADER_SIZE};
    return mcOK;
}

void ArenaReplayFileBuildHeader(u8* pOut, unsigned replaySize, unsigned layoutSize, u32 vehicle, int level, int mission,
                                u32 seed) {
    // The word order is the file format, and ArenaReplayFileParse reads each by its offset. A
    // replay of 1000 bytes with a layout of 200 puts 1232 in the last word, at offset 28.
    const u32 words[8] = {replaySize,
                          layoutSize,
                          vehicle,
                          static_cast<u32>(level),
                          static_cast<u32>(mission),
                          seed,
                          CMemCardSaver::ChecksumGenerator(pOut + REPLAY_HEADER_SIZE, replaySize + layoutSize),
                          REPLAY_HEADER_SIZE + replaySize + layoutSize};
    for (int k = 0; k < 8; ++k) Put32(pOut + 4 * k, words[k]);
}

eMCStatus ArenaReplayFileParse(const u8* pData, size_t size, ArenaReplayFileView& out, const char** pszWhy) {
    if (size < REPLAY_HEADER_SIZE) return Refuse(pszWhy, "replay file shorter than its header");
    const u32 replaySize = Get32(pData), layoutSize = Get32(pData + 4), total = Get32(pData + 28);
    // Summed in 64 bits, since two large 32-bit sizes could wrap to the right total. Once this
    // holds, both blocks lie inside the buffer and the checksum can read them.
    if (total != size || static_cast<u64>(REPLAY_HEADER_SIZE) + replaySize + layoutSize != size)
        return Refuse(pszWhy, "replay sizes disagree with the file");
    if (layoutSize == 0) return Refuse(pszWhy, "arena replay without a layout");
    if (layoutSize > CArenaLayoutPack::MaxSize()) return Refuse(pszWhy, "layout longer than the arena's largest");
    if (replaySize > CMission::REPLAY_BUFFER_SIZE) return Refuse(pszWhy, "replay longer than the mission's replay stream");
    if (Get32(pData + 24) != CMemCardSaver::ChecksumGenerator(pData + REPLAY_HEADER_SIZE, replaySize + layoutSize))
        return Refuse(pszWhy, "replay checksum differs");
    const u32 level = Get32(pData + 12), mission = Get32(pData + 16);
    // The level is checked before it is used to ask the level list for its mission count. The
    // checksum does not cover the header, so these fields need their own range checks.
    if (level >= LEVEL_COUNT) return Refuse(pszWhy, "replay level out of range");
    if (mission >= static_cast<u32>(gs_LevelList.GetNumMissions(static_cast<int>(level))))
        return Refuse(pszWhy, "replay mission out of range");
    const u32 vehicle = Get32(pData + 8);
    if (!saIsArenaCarVehicle(vehicle))
        return Refuse(pszWhy, "replay vehicle is not an arena car");
    // The layout has no offset of its own in the header; it begins where the replay ends.
    out = ArenaReplayFileView{replaySize, layoutSize, vehicle, level, mission, Get32(pData + 20),
                              pData + REPLAY_HEADER_SIZE, pData + REPLAY_HEADER_SIZE + replaySize};
    return mcOK;
}
