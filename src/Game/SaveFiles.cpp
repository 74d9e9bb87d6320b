/*
 * Turns the career, trailer, replay and config saves into bytes and back. The builders compute a
 * checksum over the finished payload, so the payload must be in place before its header is
 * written. The parsers check the length before they read the contents, and refuse bad input with
 * mcCorruptData and a reason. Trailer and replay views point into the caller's buffer, which must
 * therefore outlive them.
 */
#include "Game/SaveFiles.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Game/LevelList.h"

namespace {

// Writes the low byte first whatever the host's order: 0x12345678 becomes 78 56 34 12.
void Put32(u8* p, u32 v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<u8>(v >> (8 * k));
}
// The top byte is widened to u32 before its shift, since a shift by 24 could run into the sign bit
// of an int.
u32 Get32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

// A caller that wants no reason may pass null for pszWhy.
eMCStatus Refuse(const char** pszWhy, const char* why) {
    if (pszWhy) *pszWhy = why;
    return mcCorruptData;
}

struct TrailerInfo {
    const char* name;
    unsigned size;
};
// The film number is the index here, so the order matters; TrailerFileParse demands exactly these
// sizes.
const TrailerInfo trailerInfo[] = {{"sLondon", 163840},  {"sLouisiana", 124928},   {"sBangkok", 114688},
                                   {"sSwitzerland", 94208}, {"sEgypt", 107520}, {"sMonaco", 87040}};

// Copying the bits avoids reading a float through a byte pointer that may be unaligned.
float GetFloat(const u8* p) {
    u32 bits = Get32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
void PutFloat(u8* p, float f) {
    u32 bits;
    std::memcpy(&bits, &f, 4);
    Put32(p, bits);
}

} // namespace

const char* GetTrailerName(int film) { return film >= 0 && film <= 5 ? trailerInfo[film].name : nullptr; }
unsigned GetTrailerSize(int film) { return film >= 0 && film <= 5 ? trailerInfo[film].size : 0; }

void CareerFileBuild(const CCareer& career, u8* pOut) {
    CareerToBytes(career, pOut + 8);
    Put32(pOut, CAREER_FILE_SIZE);
    Put32(pOut + 4, CMemCardSaver::ChecksumGenerator(pOut + 8, CAREER_RECORD_SIZE));
}

eMCStatus CareerFileParse(const u8* pData, size_t size, CCareer& out, const char** pszWhy) {
    if (size != CAREER_FILE_SIZE) return Refuse(pszWhy, "career file is not 1,064 bytes");
    if (Get32(pData) != CAREER_FILE_SIZE) return Refuse(pszWhy, "career size word is not 1,064");
    if (Get32(pData + 4) != CMemCardSaver::ChecksumGenerator(pData + 8, CAREER_RECORD_SIZE))
        return Refuse(pszWhy, "career checksum differs");
    // Work goes on in a copy, so a career that CareerIsValid refuses leaves the caller's
    // untouched.
    CCareer career = out;
    CareerFromBytes(pData + 8, career);
    if (!CareerIsValid(career, pszWhy)) return mcCorruptData;
    out = career;
    return mcOK;
}

void TrailerFileBuildEmpty(u8* pOut, unsigned size) {
    std::memset(pOut, 0, size);
    Put32(pOut + 4, TRAILER_HACK);
}

// The size test comes first because the unsigned subtraction would wrap below 8. An 87,040-byte
// file takes at most 87,032 bytes of data.
bool TrailerFileSeal(u8* pOut, unsigned size, unsigned dataLength) {
    if (size < TRAILER_HEADER_SIZE || dataLength > size - TRAILER_HEADER_SIZE) return false;
    Put32(pOut, TRAILER_HEADER_SIZE + dataLength);
    Put32(pOut + 4, CMemCardSaver::ChecksumGenerator(pOut + TRAILER_HEADER_SIZE, dataLength));
    return true;
}

eMCStatus TrailerFileParse(int film, const u8* pData, size_t size, TrailerFileView& out, const char** pszWhy) {
    // Unlike the other parsers, this one resets the result first, so a refusal leaves an empty
    // view.
    out = TrailerFileView{true, 0, nullptr, 0};
    unsigned fileSize = GetTrailerSize(film);
    if (!fileSize) return Refuse(pszWhy, "film has no trailer file");
    if (size != fileSize) return Refuse(pszWhy, "trailer file is not its film's size");
    // The marker must be tested before the used length: an empty file stores 0 there, which the
    // next check would refuse.
    if (Get32(pData + 4) == TRAILER_HACK) return mcOK;
    u32 used = Get32(pData);
    // The lower bound keeps used - 8 from wrapping, the upper one keeps the checksum inside the
    // buffer.
    if (used < TRAILER_HEADER_SIZE || used > fileSize) return Refuse(pszWhy, "trailer used length outside 8..size");
    if (Get32(pData + 4) != CMemCardSaver::ChecksumGenerator(pData + 8, used - 8)) return Refuse(pszWhy, "trailer checksum differs");
    out.bEmpty = false;
    out.uUsed = used;
    out.pData = pData + 8;
    // The count fills file bytes 20 to 23, so a used length of 23 or less gives 0.
    out.uClipCount = used >= 24 ? Get32(pData + 20) : 0;
    return mcOK;
}

// Writes only the 32 header bytes; the caller places the data behind them. For 1,000 data bytes
// the first word is 1,000 and the last 1,032.
void ReplayFileBuildHeader(u8* pOut, const u8* pData, unsigned dataSize, int level, int mission) {
    const u32 words[8] = {dataSize, 0, REPLAY_NO_ARENA_VEHICLE, static_cast<u32>(level), static_cast<u32>(mission), 0,
                          CMemCardSaver::ChecksumGenerator(pData, dataSize), REPLAY_HEADER_SIZE + dataSize};
    for (int k = 0; k < 8; ++k) Put32(pOut + 4 * k, words[k]);
}

eMCStatus ReplayFileParse(const u8* pData, size_t size, ReplayFileView& out, const char** pszWhy) {
    if (size < REPLAY_HEADER_SIZE) return Refuse(pszWhy, "replay file shorter than its header");
    u32 dataSize = Get32(pData), layoutSize = Get32(pData + 4), total = Get32(pData + 28);
    if (layoutSize != 0) return Refuse(pszWhy, "career replay carries an arena layout");
    // This has to pass before the checksum below, which reads dataSize bytes.
    if (static_cast<u64>(dataSize) + REPLAY_HEADER_SIZE != size || total != size) return Refuse(pszWhy, "replay sizes disagree with the file");
    u32 level = Get32(pData + 12), mission = Get32(pData + 16);
    // The level is bounded before it is used to ask the level list for its mission count.
    if (level >= CAREER_MAX_LEVELS) return Refuse(pszWhy, "replay level out of range");
    if (mission >= static_cast<u32>(gs_LevelList.GetNumMissions(static_cast<int>(level)))) return Refuse(pszWhy, "replay mission out of range");
    if (Get32(pData + 24) != CMemCardSaver::ChecksumGenerator(pData + REPLAY_HEADER_SIZE, dataSize))
        return Refuse(pszWhy, "replay checksum differs");
    out = ReplayFileView{dataSize, level, mission, pData + REPLAY_HEADER_SIZE};
    return mcOK;
}

// The arena block must fit the 1,012 bytes ConfigFileContents has for it; at that size the total
// is 5,328 + 1,012 = 6,340.
unsigned ConfigFileSize() { return CONFIG_FIXED_SIZE + static_cast<unsigned>(agGetHighscoresSize()); }

void ConfigFileBuild(const ConfigFileContents& c, u8* pOut) {
    unsigned size = ConfigFileSize();
    std::memcpy(pOut + 4, c.userOptions, USER_OPTIONS_RECORD_SIZE);
    SaveGameFilesToBytes(c.saveGameFiles, pOut + 60);
    std::memcpy(pOut + CONFIG_FIXED_SIZE, c.arenaHighScores, size - CONFIG_FIXED_SIZE);
    // Comes last because it covers everything after its own word.
    Put32(pOut, CMemCardSaver::ChecksumGenerator(pOut + 4, size - 4));
}

eMCStatus ConfigFileParse(const u8* pData, size_t size, ConfigFileContents& out, const char** pszWhy) {
    unsigned expected = ConfigFileSize();
    if (size != expected) return Refuse(pszWhy, "config file is not 6,340 bytes");
    if (Get32(pData) != CMemCardSaver::ChecksumGenerator(pData + 4, expected - 4)) return Refuse(pszWhy, "config checksum differs");
    // A scratch copy for checking the locks, so a refusal leaves out unchanged.
    CSaveGameFiles files;
    SaveGameFilesFromBytes(pData + 60, files);
    // Adding 0 turns arrays of different lengths into plain pointers, which one initializer list
    // can hold.
    for (const u32* p : {files.m_aTrackGameLockStatus + 0, files.m_aAutoTestGameLockStatus + 0, files.m_aBarrelGameLockStatus + 0}) {
        int n = p == files.m_aTrackGameLockStatus ? 7 : p == files.m_aAutoTestGameLockStatus ? 5 : 3;
        for (int i = 0; i < n; ++i)
            if (p[i] > SA_ELS_Newly_Unlocked) return Refuse(pszWhy, "course lock value out of range");
    }
    // The clamping below edits this copy, as the file's bytes are const and already checksummed.
    u8 options[USER_OPTIONS_RECORD_SIZE];
    std::memcpy(options, pData + 4, sizeof options);
    // Volumes (music, voice, effects at 24, 28, 32) reach the sound hardware and the screen
    // offsets (40, 44) the display: bring them into range.
    for (unsigned off : {24u, 28u, 32u}) {
        float v = GetFloat(options + off);
        // NaN is tested first because both comparisons are false for it and it would pass through.
        // NaN gives 1, -0.5 gives 0 and 3 gives 1.
        PutFloat(options + off, std::isnan(v) ? 1.0f : v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v);
    }
    // Stored words are read as signed, so with the limits at offset 40 a -200 becomes -155 and a
    // 300 becomes 243.
    auto clampInt = [&](unsigned off, int lo, int hi) {
        int v = static_cast<int>(Get32(options + off));
        Put32(options + off, static_cast<u32>(v < lo ? lo : v > hi ? hi : v));
    };
    clampInt(40, -155, 243);
    clampInt(44, -41, 67);
    // The first write to out; nothing from here on can refuse the file.
    std::memcpy(out.userOptions, options, sizeof options);
    SaveGameFilesFromBytes(pData + 60, out.saveGameFiles);
    std::memcpy(out.arenaHighScores, pData + CONFIG_FIXED_SIZE, expected - CONFIG_FIXED_SIZE);
    return mcOK;
}
