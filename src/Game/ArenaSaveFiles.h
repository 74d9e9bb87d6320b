// The stunt arena's save files, one loading function each, shared by the arena savers, the save
// file check and the fuzz targets: a layout file ("a-" + name: {12 + L, L, byte sum of the
// layout} and the layout's L bytes) and an arena replay file ("r-" + name: the 32-byte replay
// header {R, A, vehicle, level, mission, start seed, byte sum of bytes 32 to the end, 32 + R +
// A}, the R bytes of the replay stream, then the A bytes of the layout). Training replays ("t-")
// are career replay files (SaveFiles.h). Each loader checks every size against the file first,
// in arithmetic that cannot wrap, then the checksum and every field's range, and names what it
// refused.
#pragma once

#include <cstddef>

#include "Game/MemCardSaver.h"
#include "system/Types.h"

constexpr unsigned LAYOUT_HEADER_SIZE = 12;

struct LayoutFileView {
    u32 uLayoutSize;
    const u8* pLayout;
};
// Header over the layout already at pOut + 12.
void LayoutFileBuildHeader(u8* pOut, unsigned layoutSize);
// 12 + L bytes, L no more than the arena's largest layout, the checksum holds.
eMCStatus LayoutFileParse(const u8* pData, size_t size, LayoutFileView& out, const char** pszWhy);
// The largest file of each kind the arena savers read; anything longer is refused before it is
// read into memory.
unsigned LayoutFileMaxSize();
unsigned ArenaReplayFileMaxSize();

struct ArenaReplayFileView {
    u32 uReplaySize, uLayoutSize;
    u32 uVehicle, uLevel, uMission, uSeed;
    const u8* pReplay;
    const u8* pLayout;
};
// Header over the replay and the layout already at pOut + 32.
void ArenaReplayFileBuildHeader(u8* pOut, unsigned replaySize, unsigned layoutSize, u32 vehicle, int level, int mission,
                                u32 seed);
// Sizes agree with the file (32 + R + A), a layout of 1 to the arena's largest, a replay that fits
// the mission's stream, the checksum over both, level and mission in the level list, and a
// vehicle that is one of the arena's cars.
eMCStatus ArenaReplayFileParse(const u8* pData, size_t size, ArenaReplayFileView& out, const char** pszWhy);
