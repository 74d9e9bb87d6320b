// TEMPORARY: see ArenaServices.h.
#include "Game/Arena/ArenaServices.h"

#include <cstring>

namespace {

const int g_aFreeToys[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
const int g_aPrizeToys[25] = {9, 10, 11, 12, 13, 14, 15, 16, 33, 17, 18, 19, 20,
                              21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
constexpr int kHighscoresSize = 1012;
u8 s_HighScores[kHighscoresSize];

} // namespace

int saGetNumFreeToys() { return 9; }
int saGetFreeToy(int i) { return i >= 0 && i < 9 ? g_aFreeToys[i] : 0; }

const int* saGetWhichToyPrizeForMission(unsigned int mission, unsigned int* pCount) {
    static int s_List[2];
    if (mission > 23) {
        if (pCount) *pCount = 0;
        return nullptr;
    }
    if (mission == 0) {
        s_List[0] = g_aPrizeToys[0];
        s_List[1] = g_aPrizeToys[1];
        if (pCount) *pCount = 2;
    } else {
        s_List[0] = g_aPrizeToys[mission + 1];
        if (pCount) *pCount = 1;
    }
    return s_List;
}

int agGetHighscoresSize() { return kHighscoresSize; }
void agCopyHighscoresToBuffer(u8* pBuffer) { std::memcpy(pBuffer, s_HighScores, kHighscoresSize); }
void agCopyBufferToHighscores(const u8* pBuffer) { std::memcpy(s_HighScores, pBuffer, kHighscoresSize); }
u8* agHighscoreBlock() { return s_HighScores; }
