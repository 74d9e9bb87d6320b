// The arena mini-games' high scores: for each barrel-chase, race-track and auto-test course its
// three best runs, best first, and each race track's fastest lap; how two runs rank, which entries
// count as filled, the name offered for the next entry, and the 1,012-byte block in which every
// table travels to and from the configuration save.
#pragma once

#include "system/Types.h"

struct SHighScoreName {
    char szName[8]; // at most 7 characters, NUL-terminated
};

struct SScorePlayerInfo {
    u32 vehicleId; // the model number of the car driven
    SHighScoreName name;
};

// The rank records. A time is in game frames; 0 is no time (the run failed) and ranks last.
struct SBarrelChaseScoreRank {
    u32 raceTime;
    s8 tokensHit;
    u8 reserved[3];
};
struct SRaceTrackScoreRank {
    u32 raceTime;
    s16 gatesPassed;
    u8 reserved[2];
};
struct SAutoTestScoreRank {
    u32 raceTime;
    s16 gatesPassed;
    s16 penaltiesAwarded;
};
struct SRaceTrackLapRank {
    u32 lapTime;
};

template <class Rank>
struct TScoreEntry {
    SScorePlayerInfo player;
    Rank rank;
};
typedef TScoreEntry<SBarrelChaseScoreRank> SBarrelChaseScore;
typedef TScoreEntry<SRaceTrackScoreRank> SRaceTrackScore;
typedef TScoreEntry<SAutoTestScoreRank> SAutoTestScore;
typedef TScoreEntry<SRaceTrackLapRank> SRaceTrackLap;

// One course's table: its entries (held elsewhere, in the block's order) with the game's compare
// and validate functions. Compare gives 1 when a ranks first, -1 when b does, 0 when equal.
template <class Score, class Info, class Rank, int N>
class THighScoreTable {
public:
    typedef int (*CompareFunc)(const Rank& a, const Rank& b);
    typedef bool (*ValidateFunc)(const Rank& r);

    THighScoreTable(Score* pTable, CompareFunc pfnCompare, ValidateFunc pfnValidate)
        : m_funcCompare(pfnCompare), m_funcValidate(pfnValidate), m_aScoreTable(pTable) {}

    // The place (0 to N-1) a run would take: the first entry it ranks before; -1 for none. A run
    // equal to an entry goes below it.
    int isScoreEligible(const Rank& rank) const {
        for (int i = 0; i < N; ++i)
            if (m_funcCompare(rank, m_aScoreTable[i].rank) > 0) return i;
        return -1;
    }
    // Enters the run at its place, the entries below moving down and the last falling off.
    int tryAddingScore(const Info& player, const Rank& rank) {
        const int place = isScoreEligible(rank);
        if (place < 0) return -1;
        for (int i = N - 1; i > place; --i) m_aScoreTable[i] = m_aScoreTable[i - 1];
        m_aScoreTable[place].player = player;
        m_aScoreTable[place].rank = rank;
        return place;
    }
    // Entries outside the table are not valid: the last entry stands in, so nothing reads beyond.
    Score& rScore(int i) { return m_aScoreTable[Clamp(i)]; }
    const Score& rRefScore(int i) const { return m_aScoreTable[Clamp(i)]; }
    bool isScoreValid(int i) const { return i >= 0 && i < N && m_funcValidate(m_aScoreTable[i].rank); }

    CompareFunc m_funcCompare;
    ValidateFunc m_funcValidate;
    Score* m_aScoreTable;

private:
    static int Clamp(int i) { return i < 0 ? 0 : i >= N ? N - 1 : i; }
};

typedef THighScoreTable<SBarrelChaseScore, SScorePlayerInfo, SBarrelChaseScoreRank, 3> CBarrelChaseHighScores;
typedef THighScoreTable<SRaceTrackScore, SScorePlayerInfo, SRaceTrackScoreRank, 3> CRaceTrackHighScores;
typedef THighScoreTable<SAutoTestScore, SScorePlayerInfo, SAutoTestScoreRank, 3> CAutoTestHighScores;

// The mini-games, numbered as the missions' subtypes, and their courses.
enum { AG_BARREL_CHASE = 1, AG_AUTO_TEST = 2, AG_RACE_TRACK = 3 };
enum { AG_BARREL_CHASE_COURSES = 3, AG_RACE_TRACK_COURSES = 7, AG_AUTO_TEST_COURSES = 5 };

// A course's table; null for a course the game does not have.
CBarrelChaseHighScores* agGetHSbarrelChase(unsigned i);
CRaceTrackHighScores* agGetHSraceTrack(unsigned i);
CAutoTestHighScores* agGetHSautoTest(unsigned i);
SRaceTrackLap* agGetHSraceTrackFastLap(unsigned i);

int barrelChaseScoreCompare(const SBarrelChaseScoreRank& a, const SBarrelChaseScoreRank& b);
int raceTrackScoreCompare(const SRaceTrackScoreRank& a, const SRaceTrackScoreRank& b);
int autoTestScoreCompare(const SAutoTestScoreRank& a, const SAutoTestScoreRank& b);
bool barrelChaseScoreValidate(const SBarrelChaseScoreRank& r);
bool raceTrackScoreValidate(const SRaceTrackScoreRank& r);
bool autoTestScoreValidate(const SAutoTestScoreRank& r);

// Copies at most 7 characters of the text into the entry's name, NUL-terminated; the name also
// becomes the one offered for the next entry.
void agSetHighScoreName(SHighScoreName* pEntry, const char* pszText);
const SHighScoreName* agGetDefaultHighScoreName();

// Every table back to a fresh program's: the vehicle ids 1, 2, 0 (barrel chase), 1, 0, 2 (race
// track and auto test), fastest laps 0, 2, 1, 0, 1, 2, 0; all else 0; the offered name "Ulo".
void agSetDefaultHighscores();

enum ESwapDataMode { ESwapDataMode_save = 0, ESwapDataMode_load = 1, ESwapDataMode_count = 2 };
// One walk over the block's layout: tables to the buffer (save), the buffer to the tables (load)
// or only the byte count. The buffer must hold agGetHighscoresSize() bytes.
int highscoreBufferOperation(void* pBuffer, ESwapDataMode mode);
int agGetHighscoresSize();
int agCopyHighscoresToBuffer(void* pBuffer);
int agCopyBufferToHighscores(const void* pBuffer);
