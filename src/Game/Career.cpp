/*
 * Holds the player's career progress, sets its starting values and converts it to and from a byte
 * record. Saving and loading pass through the same helpers for the progress words and the trailer
 * clips, so both directions share one stored order, while CareerLayout gives the offset where each
 * block starts. Loading copies values without range checks; a separate check covers the saved
 * level and mission, the two values that can stall the career hub.
 */
#include "Game/Career.h"

#include <cstring>

#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/LevelList.h"
#include "Frontend/FrontendGlobals.h"
#include "System/System.h"

CCareer Career;

namespace {

// Writes the lowest byte first whatever the machine's own byte order; Get32 is its inverse.
void Put32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}
// The top byte is widened to u32 before the shift, since a value of 128 or more shifted by 24
// would not fit an int.
u32 Get32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

// Finds the film holding stored clip i by taking off each earlier film's count: i = 12 becomes 6
// after London and 1 after Louisiana, giving EgyptClips[1]. From 28 up the result is null, and
// callers use it unchecked, so they must stay within 0 to 27.
int* ClipsAt(CareerTrailerClips& c, int i) {
    // Stored order of the clip table, 28 ints.
    int* const parts[] = {c.LondonClips, c.LouisianaClips, c.EgyptClips, c.SwitzerlandClips, c.BangkokClips, c.MonacoClips};
    const int counts[] = {6, 5, 5, 4, 4, 4};
    for (int p = 0; p < 6; ++p) {
        if (i < counts[p]) return parts[p] + i;
        i -= counts[p];
    }
    return nullptr;
}

// The record's 32-bit words from byte 8 to the trailer clips, in stored order.
template <class Career, class Fn>
void ForEachProgressWord(Career& c, Fn fn) {
    // The order of these calls is the saved format: both converters move four bytes per call, so
    // adding, dropping or moving a word shifts the ones after it. The film order here differs from
    // that of the clip table.
    fn(c.LevelNum);
    fn(c.MissionNum);
    fn(c.PlayerRankAtStartOfFilm);
    for (auto& v : c.LondonStuntPercentages) fn(v);
    for (auto& v : c.LouisianaStuntPercentages) fn(v);
    for (auto& v : c.BangkokStuntPercentages) fn(v);
    for (auto& v : c.SwitzStuntPercentages) fn(v);
    for (auto& v : c.EgyptStuntPercentages) fn(v);
    for (auto& v : c.MonacoStuntPercentages) fn(v);
    fn(c.ArenaShow1);
    fn(c.ArenaShow2);
    fn(c.ArenaShow3);
    fn(c.ArenaShow4);
    fn(c.ArenaShow5);
}

} // namespace

// The lock tables are zeroed first because SetToyAndCarDefaults returns without touching them when
// the game is not locked.
CCareer::CCareer() {
    std::memset(PlayerName, 0, sizeof PlayerName);
    std::memset(m_aToyLockStatus, 0, sizeof m_aToyLockStatus);
    std::memset(m_aCarLockStatus, 0, sizeof m_aCarLockStatus);
    SetGameDefaults();
    SetToyAndCarDefaults();
}

// Resets progress only; the player's name and the lock tables keep their values.
void CCareer::SetGameDefaults() {
    LevelNum = MissionNum = PlayerRankAtStartOfFilm = 0;
    for (StuntScoreNode& n : CareerStunts) n = StuntScoreNode{0, 0.0f, 0, 0};
    ForEachProgressWord(*this, [](int& v) { v = 0; });
    // Each slot is set to -1 before the generator gets the table, so no clip of an earlier career
    // remains in it.
    for (int i = 0; i < 28; ++i) *ClipsAt(m_TrailerClips, i) = -1;
    GenerateCareerClipList(m_TrailerClips);
}

// Everything is locked first and the free items opened afterwards. The cheats come last because
// they change only entries that are already SA_ELS_Locked.
void CCareer::SetToyAndCarDefaults() {
    if (!IsGameLocked()) return;
    for (u32& s : m_aCarLockStatus) s = SA_ELS_Locked;
    for (u32& s : m_aToyLockStatus) s = SA_ELS_Locked;
    m_aCarLockStatus[SA_ECT_Cutlass] = SA_ELS_Newly_Unlocked;
    for (int i = 0; i < saGetNumFreeToys(); ++i) {
        int toy = saGetFreeToy(i);
        // The bounds check keeps a toy number outside the table from writing past it.
        if (toy >= 0 && toy < NUM_TOY_GROUPS) m_aToyLockStatus[toy] = SA_ELS_Newly_Unlocked;
    }
    if (gs_iCheatUnlocks & CHEAT_UNLOCK_CARS) CheatUnlockAllCars();
    if (gs_iCheatUnlocks & CHEAT_UNLOCK_TOYS) CheatUnlockAllToys();
}

// The clip depends on the film and slot alone; the mission number is fetched because the system
// call returns both. Without a system the lookup is made with INVALID_FILM.
int CCareer::GetTrailerClipID(int slot) {
    int mission = 0;
    int film = g_pSystem ? g_pSystem->GetFilmAndMissionNum(mission) : INVALID_FILM;
    return GetFilmClip(m_TrailerClips, static_cast<eFilms>(film), slot);
}

// Only locked entries change, so a car in another state keeps it.
void CCareer::CheatUnlockAllCars() {
    for (u32& s : m_aCarLockStatus)
        if (s == SA_ELS_Locked) s = SA_ELS_Newly_Unlocked;
}

void CCareer::CheatUnlockAllToys() {
    for (u32& s : m_aToyLockStatus)
        if (s == SA_ELS_Locked) s = SA_ELS_Newly_Unlocked;
}

// Returns a pointer into the career itself, so writes through it change the record. An arena show
// is a single int and keeps the starting count of 1; an unknown film gives null and a count of 0.
// pCount may be null.
int* CareerFilmPercentages(CCareer& c, int film, int* pCount) {
    int n = 1;
    int* p = nullptr;
    switch (film) {
    case LONDON_FILM: p = c.LondonStuntPercentages, n = 5; break;
    case LOUISIANA_FILM: p = c.LouisianaStuntPercentages, n = 3; break;
    case BANGKOK_FILM: p = c.BangkokStuntPercentages, n = 4; break;
    case SWITZ_FILM: p = c.SwitzStuntPercentages, n = 3; break;
    case EGYPT_FILM: p = c.EgyptStuntPercentages, n = 4; break;
    case MONACO_FILM: p = c.MonacoStuntPercentages, n = 5; break;
    case ARENASTUNT1: p = &c.ArenaShow1; break;
    case ARENASTUNT2: p = &c.ArenaShow2; break;
    case ARENASTUNT3: p = &c.ArenaShow3; break;
    case ARENASTUNT4: p = &c.ArenaShow4; break;
    case ARENASTUNT5: p = &c.ArenaShow5; break;
    default: n = 0; break;
    }
    if (pCount) *pCount = n;
    return p;
}

// The caller's buffer must reach the end of the last CareerLayout block, as no size is passed.
void CareerToBytes(const CCareer& c, u8* pOut) {
    std::memcpy(pOut, c.PlayerName, 8);
    u8* p = pOut + CareerLayout::LevelNum;
    ForEachProgressWord(c, [&](const int& v) { Put32(p, static_cast<u32>(v)), p += 4; });
    p = pOut + CareerLayout::CareerStunts;
    for (const StuntScoreNode& n : c.CareerStunts) {
        u32 bits;
        // The float's bits are copied unchanged, so the seconds come back exactly.
        std::memcpy(&bits, &n.fSecondsLeft, 4);
        Put32(p, static_cast<u32>(n.iStuntPercentage));
        Put32(p + 4, bits);
        Put32(p + 8, n.bChaseMission);
        Put32(p + 12, n.iPlayerRank);
        // A stunt node takes 16 bytes: percentage at 0, seconds at 4, chase flag at 8 and rank at
        // 12.
        p += 16;
    }
    // ClipsAt needs a career it may modify, so the clips are read from a local copy.
    CareerTrailerClips clips = c.m_TrailerClips;
    for (int i = 0; i < 28; ++i) Put32(pOut + CareerLayout::TrailerClips + 4 * i, static_cast<u32>(*ClipsAt(clips, i)));
    for (int i = 0; i < NUM_TOY_GROUPS; ++i) Put32(pOut + CareerLayout::ToyLocks + 4 * i, c.m_aToyLockStatus[i]);
    for (int i = 0; i < NUM_ARENA_CARS; ++i) Put32(pOut + CareerLayout::CarLocks + 4 * i, c.m_aCarLockStatus[i]);
}

void CareerFromBytes(const u8* pIn, CCareer& c) {
    std::memcpy(c.PlayerName, pIn, 8);
    // The name is shown and names the career's card folder as a C string: a stored name of eight
    // characters keeps its first seven.
    c.PlayerName[7] = 0;
    // Blocks are read from the offsets CareerToBytes wrote them to, each step matching its
    // counterpart there.
    const u8* p = pIn + CareerLayout::LevelNum;
    ForEachProgressWord(c, [&](int& v) { v = static_cast<int>(Get32(p)), p += 4; });
    p = pIn + CareerLayout::CareerStunts;
    for (StuntScoreNode& n : c.CareerStunts) {
        u32 bits = Get32(p + 4);
        n.iStuntPercentage = static_cast<int>(Get32(p));
        std::memcpy(&n.fSecondsLeft, &bits, 4);
        n.bChaseMission = Get32(p + 8);
        n.iPlayerRank = Get32(p + 12);
        p += 16;
    }
    for (int i = 0; i < 28; ++i) *ClipsAt(c.m_TrailerClips, i) = static_cast<int>(Get32(pIn + CareerLayout::TrailerClips + 4 * i));
    for (int i = 0; i < NUM_TOY_GROUPS; ++i) c.m_aToyLockStatus[i] = Get32(pIn + CareerLayout::ToyLocks + 4 * i);
    for (int i = 0; i < NUM_ARENA_CARS; ++i) c.m_aCarLockStatus[i] = Get32(pIn + CareerLayout::CarLocks + 4 * i);
}

// Reports the first failed check through pszWhy, which may be null and is left alone when the
// career passes.
bool CareerIsValid(const CCareer& c, const char** pszWhy) {
    auto fail = [&](const char* why) {
        if (pszWhy) *pszWhy = why;
        return false;
    };
    // The career hub reaches the saved position by stepping the level list until it gets there
    // (NextLevel, then NextMission): a level outside the list, or a mission position past the
    // level's empty one, is never reached, and the walk would go round for ever.
    if (c.LevelNum < 0 || c.LevelNum >= CAREER_MAX_LEVELS) return fail("level out of range");
    // The mission count itself is accepted: a level with 3 missions allows 0 to 3. The level is
    // checked first, so GetNumMissions gets only one in range.
    if (c.MissionNum < 0 || c.MissionNum > gs_LevelList.GetNumMissions(c.LevelNum)) return fail("mission out of range");
    // Everything else is loaded as stored: ranks, percentages, seconds and flags only feed pay
    // sums and texts that bound them where they are read, and clips and lock values are only
    // compared.
    return true;
}
