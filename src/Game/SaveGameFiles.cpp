/*
 * Holds the options, high-score tables and training-course locks in one global object and converts
 * it to and from a fixed little-endian byte image. HighScoreRegister picks a film's table and
 * AddEntry inserts into it, keeping a table sorted by earnings if it was sorted before. The
 * ToBytes and FromBytes functions mirror each other at the offsets of SaveGameFilesLayout, so a
 * change to one side needs the same change to the other and to the layout.
 */
#include "Game/SaveGameFiles.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Game/LevelList.h"
#include "System/System.h"
#include "System/SystemUtilities.h"

CSaveGameFiles SaveGameFiles;

namespace {

// Low byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
void Put32(u8* p, u32 v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<u8>(v >> (8 * k));
}
// The top byte is widened to u32 before its shift, as a promoted signed int could be shifted into
// its sign bit.
u32 Get32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

// Copies at most size - 1 characters and zero-fills the rest of the field, as saves store it whole.
void CopyString(char* pOut, const char* pIn, size_t size) {
    // The bound also covers a source field that has no terminator; the zero fill below supplies
    // the one in the copy.
    const size_t n = strnlen(pIn, size - 1);
    std::memset(pOut, 0, size);
    std::memcpy(pOut, pIn, n);
}

} // namespace

HighScoreNode::HighScoreNode() : Name{}, Rank{}, Earnings(0), Code{} {}

// The default constructor runs first so that the MD5 fields the assignment skips start at zero.
HighScoreNode::HighScoreNode(const HighScoreNode& other) : HighScoreNode() { *this = other; }

HighScoreNode& HighScoreNode::operator=(const HighScoreNode& other) {
    // CopyString clears its target before copying, so assigning a node to itself would wipe the
    // name and rank.
    if (this == &other) return *this;
    CopyString(Name, other.Name, sizeof Name);
    CopyString(Rank, other.Rank, sizeof Rank);
    Earnings = other.Earnings;
    std::memcpy(Code.digest, other.Code.digest, sizeof Code.digest);
    return *this;
}

CSaveGameFiles::CSaveGameFiles() {
    std::memset(&Config, 0, sizeof Config);
    for (u32& s : m_aTrackGameLockStatus) s = SA_ELS_Locked;
    for (u32& s : m_aAutoTestGameLockStatus) s = SA_ELS_Locked;
    for (u32& s : m_aBarrelGameLockStatus) s = SA_ELS_Locked;
    // The first auto-test course is the one course open from the start.
    m_aAutoTestGameLockStatus[0] = SA_ELS_Newly_Unlocked;
}

HighScoreNode* CSaveGameFiles::FilmTable(int film) {
    switch (film) {
    case 0: return LondonHighScore;
    case 1: return LouisianaHighScore;
    case 2: return BangkokHighScore;
    case 3: return SwitzerlandHighScore;
    case 4: return EgyptHighScore;
    case 5: return MonacoHighScore;
    default: return nullptr;
    }
}

void CSaveGameFiles::HighScoreRegister(const HighScoreNode* pFilm, const HighScoreNode* pOverall) {
    // The film of the stunt in play, as the system tells it, whether or not the system is running
    // (a stop's save may come after it is gone).
    int mission = 0;
    const int film = GetFilmAndMissionNumFromName(gs_LevelList.GetMissionName(), mission);
    // A film number outside 0-5 has no table; the overall entry below is still made.
    if (HighScoreNode* pTable = FilmTable(film); pTable && pFilm) AddEntry(pTable, *pFilm);
    if (pOverall) AddEntry(OverallHighScore, *pOverall);
}

// Takes the first row that earned no more than the entry, so a tie goes above the older row: 300
// put into 500, 400, 300, 200, 100 gives 500, 400, 300, 300, 200. Returns false when all the rows
// earned more. The entry must not be a row of pTable, as the shift overwrites rows before it is
// copied in.
bool CSaveGameFiles::AddEntry(HighScoreNode* pTable, const HighScoreNode& entry) {
    int place = -1;
    for (int i = 0; i < HIGHSCORE_ENTRIES; ++i) {
        if (pTable[i].Earnings <= entry.Earnings) {
            place = i;
            break;
        }
    }
    if (place < 0) return false;
    // Runs from the bottom up so that a row is copied down before it is overwritten; the last row
    // drops out.
    for (int i = HIGHSCORE_ENTRIES - 1; i > place; --i) pTable[i] = pTable[i - 1];
    pTable[place] = entry;
    return true;
}

void CSaveGameFiles::CheatUnlockAllTrainingGames() {
    // Adding 0 turns the arrays, which differ in length, into plain pointers that fit one list;
    // the length is then found again from the pointer.
    for (u32* p : {m_aTrackGameLockStatus + 0, m_aAutoTestGameLockStatus + 0, m_aBarrelGameLockStatus + 0}) {
        int n = p == m_aTrackGameLockStatus ? NUM_TRACKS : p == m_aAutoTestGameLockStatus ? NUM_AUTOTESTS : NUM_BARRELS;
        for (int i = 0; i < n; ++i)
            if (p[i] == SA_ELS_Locked) p[i] = SA_ELS_Newly_Unlocked;
    }
}

// Fields go out one by one, so struct padding never reaches the image: 8 + 32 + 4 + 8 + 16 + 64 +
// 16 = 148 bytes.
void HighScoreNodeToBytes(const HighScoreNode& n, u8* pOut) {
    std::memcpy(pOut, n.Name, 8);
    std::memcpy(pOut + 8, n.Rank, 32);
    Put32(pOut + 40, n.Earnings);
    Put32(pOut + 44, n.Code.i[0]);
    Put32(pOut + 48, n.Code.i[1]);
    for (int k = 0; k < 4; ++k) Put32(pOut + 52 + 4 * k, n.Code.buf[k]);
    std::memcpy(pOut + 68, n.Code.in, 64);
    std::memcpy(pOut + 132, n.Code.digest, 16);
}

void HighScoreNodeFromBytes(const u8* pIn, HighScoreNode& n) {
    std::memcpy(n.Name, pIn, 8);
    std::memcpy(n.Rank, pIn + 8, 32);
    // Stored names are shown with "%s": never trust their terminators.
    n.Name[7] = 0;
    n.Rank[31] = 0;
    n.Earnings = Get32(pIn + 40);
    n.Code.i[0] = Get32(pIn + 44);
    n.Code.i[1] = Get32(pIn + 48);
    for (int k = 0; k < 4; ++k) n.Code.buf[k] = Get32(pIn + 52 + 4 * k);
    std::memcpy(n.Code.in, pIn + 68, 64);
    std::memcpy(n.Code.digest, pIn + 132, 16);
}

namespace {

// S is deduced as const for the writer and mutable for the reader, so both walk one list. A table
// takes 5 * 148 = 740 bytes, hence London at 28 and Louisiana at 768.
template <class S, class Fn> void ForEachTable(S& s, Fn fn) {
    fn(s.LondonHighScore, SaveGameFilesLayout::London);
    fn(s.LouisianaHighScore, SaveGameFilesLayout::Louisiana);
    fn(s.BangkokHighScore, SaveGameFilesLayout::Bangkok);
    fn(s.SwitzerlandHighScore, SaveGameFilesLayout::Switzerland);
    fn(s.EgyptHighScore, SaveGameFilesLayout::Egypt);
    fn(s.MonacoHighScore, SaveGameFilesLayout::Monaco);
    fn(s.OverallHighScore, SaveGameFilesLayout::Overall);
}

} // namespace

void SaveGameFilesToBytes(const CSaveGameFiles& s, u8* pOut) {
    // Negative offsets keep their bit pattern: -3 is stored as 0xFFFFFFFD and cast back to int on
    // reading.
    const u32 config[7] = {s.Config.bVibration, s.Config.iCamera, static_cast<u32>(s.Config.iXScreenOffset),
                           static_cast<u32>(s.Config.iYScreenOffset), s.Config.iMusicVol, s.Config.iSpeechVol,
                           s.Config.iEffectsVol};
    for (int k = 0; k < 7; ++k) Put32(pOut + 4 * k, config[k]);
    ForEachTable(s, [&](const HighScoreNode* t, unsigned off) {
        for (int i = 0; i < HIGHSCORE_ENTRIES; ++i) HighScoreNodeToBytes(t[i], pOut + off + HIGHSCORE_NODE_SIZE * i);
    });
    for (int i = 0; i < CSaveGameFiles::NUM_TRACKS; ++i) Put32(pOut + SaveGameFilesLayout::TrackLocks + 4 * i, s.m_aTrackGameLockStatus[i]);
    for (int i = 0; i < CSaveGameFiles::NUM_AUTOTESTS; ++i) Put32(pOut + SaveGameFilesLayout::AutoTestLocks + 4 * i, s.m_aAutoTestGameLockStatus[i]);
    for (int i = 0; i < CSaveGameFiles::NUM_BARRELS; ++i) Put32(pOut + SaveGameFilesLayout::BarrelLocks + 4 * i, s.m_aBarrelGameLockStatus[i]);
}

void SaveGameFilesFromBytes(const u8* pIn, CSaveGameFiles& s) {
    s.Config.bVibration = Get32(pIn);
    s.Config.iCamera = Get32(pIn + 4);
    s.Config.iXScreenOffset = static_cast<int>(Get32(pIn + 8));
    s.Config.iYScreenOffset = static_cast<int>(Get32(pIn + 12));
    s.Config.iMusicVol = Get32(pIn + 16);
    s.Config.iSpeechVol = Get32(pIn + 20);
    s.Config.iEffectsVol = Get32(pIn + 24);
    ForEachTable(s, [&](HighScoreNode* t, unsigned off) {
        for (int i = 0; i < HIGHSCORE_ENTRIES; ++i) HighScoreNodeFromBytes(pIn + off + HIGHSCORE_NODE_SIZE * i, t[i]);
    });
    for (int i = 0; i < CSaveGameFiles::NUM_TRACKS; ++i) s.m_aTrackGameLockStatus[i] = Get32(pIn + SaveGameFilesLayout::TrackLocks + 4 * i);
    for (int i = 0; i < CSaveGameFiles::NUM_AUTOTESTS; ++i) s.m_aAutoTestGameLockStatus[i] = Get32(pIn + SaveGameFilesLayout::AutoTestLocks + 4 * i);
    for (int i = 0; i < CSaveGameFiles::NUM_BARRELS; ++i) s.m_aBarrelGameLockStatus[i] = Get32(pIn + SaveGameFilesLayout::BarrelLocks + 4 * i);
}

void HighScoreCodeText(const HighScoreNode& n, char* pOut) {
    pOut[0] = 0;
    if (n.Code.digest[0] == 0) return;
    // Size 3 leaves room for two digits and a terminator, which the next pass overwrites; the last
    // one stays at pOut[16].
    for (int k = 0; k < 8; ++k) std::snprintf(pOut + 2 * k, 3, "%02x", n.Code.digest[k]);
}
