// The front end's arena high-score tables: the table shown (1 barrel chase, 2 auto test, 3 race
// track) and its course, stepped by the menu, and the texts of its rows and its name.
#pragma once

#include "Game/ArenaGameTable.h"

extern int currentArenaGameTable;
extern int currentArenaGameMission;
extern const int arenaGameMissions[4];
extern CArenaGameTable feGameTable;

// Shows course 0 of table 1-3 (another table is refused).
void ShowArenaGameTable(int iTable);
void NextArenaGameTable();
void PrevArenaGameTable();
// The name of the course shown: the test's number or the race track's city.
const char* GetArenaTableName();
// Text replies of row 0-2 of the table shown.
void GetArenaHighScoreName(int iRow, unsigned short* pData);
void GetArenaHighScoreGates(int iRow, unsigned short* pData);
void GetArenaHighScorePenalties(int iRow, unsigned short* pData);
void GetArenaHighScoreTime(int iRow, unsigned short* pData);
// The arena-scores items of the main menu (131 and 128); false for any other item.
bool HandleArenaTableItem(unsigned short message, unsigned short id, unsigned short* pData);
