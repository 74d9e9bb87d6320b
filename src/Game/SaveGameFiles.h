// The film and overall high-score tables (HighScoreNode, each table best first) with their check
// codes, and the lock state of the training-game courses: CSaveGameFiles, one global
// (SaveGameFiles), stored as 5,268 bytes in "Config".
#pragma once

#include "Game/md5.h"
#include "system/Types.h"

constexpr int HIGHSCORE_ENTRIES = 5;
constexpr unsigned HIGHSCORE_NODE_SIZE = 148;
constexpr unsigned SAVEGAMEFILES_SIZE = 5268;

struct HighScoreNode {
    char Name[8];
    char Rank[32];
    u32 Earnings;
    MD5_CTX Code;

    HighScoreNode();
    // Copies the name and rank as strings, the earnings and the 16 digest bytes only.
    HighScoreNode& operator=(const HighScoreNode& other);
    HighScoreNode(const HighScoreNode& other);
};

struct ConfigFileData {
    u32 bVibration;
    u32 iCamera;
    int iXScreenOffset;
    int iYScreenOffset;
    u32 iMusicVol, iSpeechVol, iEffectsVol;
};

class CSaveGameFiles {
public:
    enum { NUM_FILM_TABLES = 6, NUM_TRACKS = 7, NUM_AUTOTESTS = 5, NUM_BARRELS = 3 };

    CSaveGameFiles();

    // Enters the film entry into the current film's table (films 0-5) and the overall entry.
    void HighScoreRegister(const HighScoreNode* pFilm, const HighScoreNode* pOverall);
    static bool AddEntry(HighScoreNode* pTable, const HighScoreNode& entry);
    void PrintTable() {}
    void CheatUnlockAllTrainingGames();
    // Table of film 0-5 (London, Louisiana, Bangkok, Switzerland, Egypt, Monaco), 0 otherwise.
    HighScoreNode* FilmTable(int film);

    ConfigFileData Config;
    HighScoreNode LondonHighScore[5];
    HighScoreNode LouisianaHighScore[5];
    HighScoreNode BangkokHighScore[5];
    HighScoreNode SwitzerlandHighScore[5];
    HighScoreNode EgyptHighScore[5];
    HighScoreNode MonacoHighScore[5];
    HighScoreNode OverallHighScore[5];
    u32 m_aTrackGameLockStatus[NUM_TRACKS];
    u32 m_aAutoTestGameLockStatus[NUM_AUTOTESTS];
    u32 m_aBarrelGameLockStatus[NUM_BARRELS];
};

extern CSaveGameFiles SaveGameFiles;

namespace SaveGameFilesLayout {
enum : unsigned {
    Config = 0, London = 28, Louisiana = 768, Bangkok = 1508, Switzerland = 2248, Egypt = 2988, Monaco = 3728,
    Overall = 4468, TrackLocks = 5208, AutoTestLocks = 5236, BarrelLocks = 5256, End = 5268,
};
static_assert(End == SAVEGAMEFILES_SIZE);
}

void HighScoreNodeToBytes(const HighScoreNode& n, u8* pOut);
void HighScoreNodeFromBytes(const u8* pIn, HighScoreNode& n);
void SaveGameFilesToBytes(const CSaveGameFiles& s, u8* pOut);
void SaveGameFilesFromBytes(const u8* pIn, CSaveGameFiles& s);
// The check code as the front end shows it: the digest's first 8 bytes as 16 lowercase hex
// digits, or "" when its first byte is 0. pOut holds 17 characters.
void HighScoreCodeText(const HighScoreNode& n, char* pOut);
