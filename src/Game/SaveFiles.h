// The save files' own formats, one loading function each, shared by the savers, the save-file
// check and the fuzz targets: "Career" (size, checksum, career record), the six trailer files
// (used length, checksum or "iiii", trailer stream, padding) and "Config" (checksum, options,
// high-score tables and course locks, arena high scores). Each loader checks size, checksum and
// every field's range before anything is used, and names what it refused.
#pragma once

#include <cstddef>

#include "Game/Career.h"
#include "Game/MemCardSaver.h"
#include "Game/SaveGameFiles.h"
#include "system/Types.h"

constexpr unsigned CAREER_FILE_SIZE = 1064;
constexpr u32 TRAILER_HACK = 0x69696969u; // "iiii": a trailer file that holds no trailer yet
constexpr unsigned TRAILER_HEADER_SIZE = 8;
constexpr unsigned USER_OPTIONS_RECORD_SIZE = 56;
constexpr unsigned CONFIG_FIXED_SIZE = 5328; // before the arena's high-score block

// Trailer file name and fixed size of a city film; 0 for any other film.
const char* GetTrailerName(int film);
unsigned GetTrailerSize(int film);

void CareerFileBuild(const CCareer& career, u8* pOut);
eMCStatus CareerFileParse(const u8* pData, size_t size, CCareer& out, const char** pszWhy);

struct TrailerFileView {
    bool bEmpty;          // "iiii": no trailer stored yet
    u32 uUsed;            // 8 + data length
    const u8* pData;      // the trailer stream (uUsed - 8 bytes)
    u32 uClipCount;       // the stream's clip count (file byte 20), 0 when the stream is shorter
};
// A fresh trailer file: 0, "iiii", zeros.
void TrailerFileBuildEmpty(u8* pOut, unsigned size);
// Header over data already at pOut + 8; false when the data does not fit the film's file.
bool TrailerFileSeal(u8* pOut, unsigned size, unsigned dataLength);
eMCStatus TrailerFileParse(int film, const u8* pData, size_t size, TrailerFileView& out, const char** pszWhy);

// Career (and training) replay files: a 32-byte header {data size R, layout size 0, vehicle 125,
// level, mission, start seed 0, checksum of the data, total 32 + R}, then the replay stream.
constexpr unsigned REPLAY_HEADER_SIZE = 32;
constexpr u32 REPLAY_NO_ARENA_VEHICLE = 125;
struct ReplayFileView {
    u32 uDataSize;
    u32 uLevel, uMission;
    const u8* pData;
};
void ReplayFileBuildHeader(u8* pOut, const u8* pData, unsigned dataSize, int level, int mission);
// Sizes agree with the file (32 + R, no layout), level and mission lie in the level list, the
// checksum holds.
eMCStatus ReplayFileParse(const u8* pData, size_t size, ReplayFileView& out, const char** pszWhy);

struct ConfigFileContents {
    u8 userOptions[USER_OPTIONS_RECORD_SIZE];
    CSaveGameFiles saveGameFiles;
    u8 arenaHighScores[1012];
};
unsigned ConfigFileSize();
void ConfigFileBuild(const ConfigFileContents& contents, u8* pOut);
// Checks size and checksum, then every field; the options' volumes and screen offsets are clamped
// into their ranges and every stored name and rank is terminated.
eMCStatus ConfigFileParse(const u8* pData, size_t size, ConfigFileContents& out, const char** pszWhy);
