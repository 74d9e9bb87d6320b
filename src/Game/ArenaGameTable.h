// CArenaGameTable: the results screen of an arena mini-game (barrel chase, auto test, race track):
// the course's three best results as text, the place the new result earns, letter-by-letter name
// entry, and entering the result into the course's table (and the lap record). One global,
// arenaGameTable; the tables themselves are the arena's.
#pragma once

#include "Game/Arena/ArenaHighScores.h"
#include "system/Types.h"

struct TABLE_ENTRY {
    char name[8];
    char score[12];
    char gates[12];
    char pens[12];
};

class CArenaGameTable {
public:
    enum { MAX_ENTRIES = 3 };

    int Initalise(unsigned gameType, unsigned course, bool bNewResult);
    void SetupTableData();
    const char* GetName(int i) const { return i >= 0 && i < MAX_ENTRIES ? scores[i].name : ""; }
    const char* GetTime(int i) const { return i >= 0 && i < MAX_ENTRIES ? scores[i].score : ""; }
    const char* GetGates(int i) const { return i >= 0 && i < MAX_ENTRIES ? scores[i].gates : ""; }
    const char* GetPens(int i) const { return i >= 0 && i < MAX_ENTRIES ? scores[i].pens : ""; }
    const char* GetScoreInfo() const { return m_extraScoreInfo; }
    // The name with the offered letter blinking after it (first 12 of every 24 calls).
    const char* GetNewName();
    void NextLetter();
    void PrevLetter();
    void AddLetterToName();
    void DelLetterFromName();
    static bool CheckLetter(char c);
    void SetArenaTableName();
    void AddScoreToScoreboard(const char* pszName);

    // The running game's result (CArenaGames) as the course's table stores it.
    static void setCurrentBarrelChaseScoreRank(SBarrelChaseScoreRank* pRank);
    static void setCurrentAutoTestScoreRank(SAutoTestScoreRank* pRank);
    static void setCurrentRaceTrackScoreRank(SRaceTrackScoreRank* pRank);

    s32 m_isScoreEligible = -1;
    bool m_bIsLapEligible = false;
    unsigned m_gameType = 0;
    unsigned m_course = 0;
    char m_continueFrames = 0;
    char m_currentLetter = 'A';
    unsigned m_nameFlashCounter = 0;
    char m_tempName[12] = {};
    TABLE_ENTRY scores[MAX_ENTRIES] = {};
    char m_newName[8] = {};
    char m_extraScoreInfo[128] = {};
    bool m_miniGameUnlocked = false;

private:
    // The place the running game's result earns in this course's table, -1 for none; given a
    // player, the result is also entered there under the player.
    int PlaceResult(const SScorePlayerInfo* pPlayer) const;
};

extern CArenaGameTable arenaGameTable;
