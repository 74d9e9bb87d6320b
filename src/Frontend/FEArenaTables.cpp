/*
 * Steps through the arena score tables and turns the front end's item messages into actions or
 * text replies. The table and course numbers are shared globals: the commands change them and then
 * refill feGameTable, from which the row texts are read, while the course name is worked out from
 * the numbers directly. HandleArenaTableItem is the entry point that sorts messages to these
 * functions.
 */
#include "Frontend/FEArenaTables.h"

#include "Frontend/FECommands.h"
#include "Frontend/FEReply.h"
#include "System/language/LocalText.h"

int currentArenaGameTable = 1;
int currentArenaGameMission = 0;
// Courses per table, indexed by the table number itself; tables start at 1, so the 0 in front is a
// filler and must not be used as a divisor.
const int arenaGameMissions[4] = {0, 3, 5, 7};
CArenaGameTable feGameTable;

namespace {

// Barrel chase courses are entries 12-14, auto tests 0-4, race tracks 5-11 (their cities).
const ELocalTextId aArenaTableNamesId[15] = {T_Test_1,    T_Test_2,  T_Test_3,  T_Test_4, T_Test_5, T_LONDON, T_LOUISIANA, T_BANGKOK,
                                    T_SWITZERLAND, T_EGYPT, T_MONACO, T_ARENA,  T_Test_1, T_Test_2, T_Test_3};

void Reinitialise() {
    feGameTable.Initalise(static_cast<unsigned>(currentArenaGameTable), static_cast<unsigned>(currentArenaGameMission), false);
}

// An out-of-range table falls back to 1 first, which keeps n above 0. Adding n before the second
// remainder handles stepping back: from course 0 of 3, -1 % 3 is -1, plus 3 gives course 2.
void Step(int step) {
    const int table = currentArenaGameTable >= 1 && currentArenaGameTable <= 3 ? currentArenaGameTable : 1;
    currentArenaGameTable = table;
    const int n = arenaGameMissions[table];
    currentArenaGameMission = ((currentArenaGameMission + step) % n + n) % n;
    Reinitialise();
}

void Reply(const char* pszText, unsigned short* pData) {
    if (pData) ConstructFEReturnData(pszText, pData);
}

} // namespace

void ShowArenaGameTable(int iTable) {
    if (iTable < 1 || iTable > 3) return;
    currentArenaGameTable = iTable;
    currentArenaGameMission = 0;
    Reinitialise();
}

void NextArenaGameTable() { Step(1); }
void PrevArenaGameTable() { Step(-1); }

const char* GetArenaTableName() {
    int entry = 0;
    switch (currentArenaGameTable) {
    // The offsets match the order of aArenaTableNamesId: table 1, course 2 is entry 14, and table
    // 3, course 6 is entry 11.
    case 1: entry = currentArenaGameMission + 12; break;
    case 2: entry = currentArenaGameMission; break;
    case 3: entry = currentArenaGameMission + 5; break;
    default: break;
    }
    if (entry < 0 || entry >= 15) entry = 0;
    return lgGetText(aArenaTableNamesId[entry]);
}

void GetArenaHighScoreName(int iRow, unsigned short* pData) { Reply(feGameTable.GetName(iRow), pData); }
void GetArenaHighScoreGates(int iRow, unsigned short* pData) { Reply(feGameTable.GetGates(iRow), pData); }
void GetArenaHighScorePenalties(int iRow, unsigned short* pData) { Reply(feGameTable.GetPens(iRow), pData); }
void GetArenaHighScoreTime(int iRow, unsigned short* pData) { Reply(feGameTable.GetTime(iRow), pData); }

// An item that belongs here returns true even when the message is not one it acts on, so true does
// not mean that pData was written.
bool HandleArenaTableItem(unsigned short message, unsigned short id, unsigned short* pData) {
    if (id == FEI_TEXT_ARENA_TABLE_NAME) {
        if (message == 128) Reply(GetArenaTableName(), pData);
        return true;
    }
    if (id >= FEI_TEXT_ARENA_ROW_0 && id < FEI_TEXT_ARENA_ROW_0 + 4 * CArenaGameTable::MAX_ENTRIES) {
        if (message != 128) return true;
        // Four ids per row: 271 is 5 past the first, so row 1, column 1, the time.
        const int row = (id - FEI_TEXT_ARENA_ROW_0) / 4;
        switch ((id - FEI_TEXT_ARENA_ROW_0) % 4) {
        case 0: GetArenaHighScoreName(row, pData); break;
        case 1: GetArenaHighScoreTime(row, pData); break;
        case 2: GetArenaHighScoreGates(row, pData); break;
        default: GetArenaHighScorePenalties(row, pData); break;
        }
        return true;
    }
    if (id == FEI_ARENA_TABLE_NEXT || id == FEI_ARENA_TABLE_PREV || (id >= FEI_ARENA_TABLE_SHOW_1 && id < FEI_ARENA_TABLE_SHOW_1 + 3)) {
        if (message != 131) return true;
        if (id == FEI_ARENA_TABLE_NEXT) NextArenaGameTable();
        else if (id == FEI_ARENA_TABLE_PREV) PrevArenaGameTable();
        else ShowArenaGameTable(id - FEI_ARENA_TABLE_SHOW_1 + 1);
        return true;
    }
    return false;
}
