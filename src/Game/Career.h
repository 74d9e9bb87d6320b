// CCareer, the player's career: name, progress through the films, the best result of every career
// stunt, the trailer clips chosen for each film and the lock state of every arena toy and car.
// The stored image is 1,056 little-endian bytes; it is read and written field by field
// (CareerToBytes / CareerFromBytes), and a stored image is checked field by field before use.
#pragma once

#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Mission/TrailerClipList.h"
#include "system/Types.h"

constexpr int NUM_CAREER_STUNTS = 29;
constexpr int NUM_TOY_GROUPS = 34;
constexpr int NUM_ARENA_CARS = 52;
constexpr unsigned CAREER_RECORD_SIZE = 1056;
constexpr int CAREER_MAX_LEVELS = 58;

// The stored result of one stunt (16 bytes stored).
struct StuntScoreNode {
    int iStuntPercentage;
    float fSecondsLeft;
    u32 bChaseMission; // 32-bit bool
    unsigned int iPlayerRank;
};

class CCareer {
public:
    CCareer();

    void SetGameDefaults();
    // While the game is locked: every car and toy locked but the first car and the free toys,
    // then the hidden names' unlocks kept for the run (gs_iCheatUnlocks).
    void SetToyAndCarDefaults();
    bool IsBlank() const { return LevelNum == 0 && MissionNum == 0; }
    bool IsClipRequired(eFilms eFilm, int clip) { return IsClipInCareer(m_TrailerClips, eFilm, clip); }
    // The clip of that slot of the current level's film.
    int GetTrailerClipID(int slot);
    void CheatUnlockAllCars();
    void CheatUnlockAllToys();

    char PlayerName[8];
    int LevelNum;
    int MissionNum;
    int PlayerRankAtStartOfFilm;
    int LondonStuntPercentages[5];
    int LouisianaStuntPercentages[3];
    int BangkokStuntPercentages[4];
    int SwitzStuntPercentages[3];
    int EgyptStuntPercentages[4];
    int MonacoStuntPercentages[5];
    int ArenaShow1, ArenaShow2, ArenaShow3, ArenaShow4, ArenaShow5;
    StuntScoreNode CareerStunts[NUM_CAREER_STUNTS];
    CareerTrailerClips m_TrailerClips;
    u32 m_aToyLockStatus[NUM_TOY_GROUPS];  // SAELSlockStatus
    u32 m_aCarLockStatus[NUM_ARENA_CARS];  // SAELSlockStatus
};

extern CCareer Career;

// Stored offsets of the record's fields.
namespace CareerLayout {
enum : unsigned {
    PlayerName = 0, LevelNum = 8, MissionNum = 12, PlayerRankAtStartOfFilm = 16, London = 20, Louisiana = 40,
    Bangkok = 52, Switz = 68, Egypt = 80, Monaco = 96, ArenaShows = 116, CareerStunts = 136, TrailerClips = 600,
    ToyLocks = 712, CarLocks = 848, End = 1056,
};
static_assert(End == CAREER_RECORD_SIZE);
}

// The film's percentage array and its length (films 0-5), or the arena show's value (films 6-10);
// 0 for any other film.
int* CareerFilmPercentages(CCareer& career, int film, int* pCount);

void CareerToBytes(const CCareer& career, u8* pOut);
void CareerFromBytes(const u8* pIn, CCareer& career);
// CareerFromBytes terminates the stored name (an eight-character name keeps seven). A stored record
// the game can use: its position (level, mission) lies in the level list, which the career hub
// walks to reach it. On false, pszWhy names the field that does not.
bool CareerIsValid(const CCareer& career, const char** pszWhy);
