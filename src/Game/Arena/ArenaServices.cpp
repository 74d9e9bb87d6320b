// TEMPORARY: see ArenaServices.h.
#include "Game/Arena/ArenaServices.h"

#include <cstring>

#include "Game/SaveGameFiles.h"
#include "Mission/HandleApi.h"
#include "System/Heap/Heap.h"
#include "physics/objects/phObject.h"

namespace {

// The block holds 9 barrel chase entries from 0, 21 race track entries from 180, 7 fast laps from
// 600 and 15 auto test entries from 712. With 20-byte entries and 16-byte laps the parts meet
// without gaps and end at 1012.
constexpr int kHighscoresSize = 1012;
u8 s_HighScores[kHighscoresSize];

} // namespace

namespace {

void Put32(u8* p, u32 v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<u8>(v >> (8 * k));
}
u32 Get32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
s16 Get16(const u8* p) { return static_cast<s16>(p[0] | (p[1] << 8)); }

char s_DefaultName[8] = "Ulo";

// Gives 1 when a ranks ahead, which the smaller time does. 0 stands for no time and loses to any
// other: (500, 700) gives 1, (0, 700) gives -1.
int TimeOrder(u32 a, u32 b) {
    if (a == b) return 0;
    if (b == 0) return 1;
    if (a == 0) return -1;
    return a < b ? 1 : -1;
}
int MostOrder(int a, int b) { return a == b ? 0 : a > b ? 1 : -1; }

// The defaults of a fresh program: zeros but for the vehicle ids.
[[maybe_unused]] bool s_bDefaults = (agResetHighscores(), true);

} // namespace

void agResetHighscores() {
    // Cleared first, because the loops below write only four bytes of each entry and lap.
    std::memset(s_HighScores, 0, sizeof s_HighScores);
    static const u32 kBarrel[3] = {1, 2, 0}, kTrack[3] = {1, 0, 2}, kLaps[7] = {0, 2, 1, 0, 1, 2, 0};
    for (unsigned c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) Put32(agHighScoreEntry(AG_BARREL_CHASE, c, i), kBarrel[i]);
    for (unsigned c = 0; c < 7; ++c) {
        for (int i = 0; i < 3; ++i) Put32(agHighScoreEntry(AG_RACE_TRACK, c, i), kTrack[i]);
        Put32(agGetHSraceTrackFastLap(c), kLaps[c]);
    }
    for (unsigned c = 0; c < 5; ++c)
        for (int i = 0; i < 3; ++i) Put32(agHighScoreEntry(AG_AUTO_TEST, c, i), kTrack[i]);
    std::memcpy(s_DefaultName, "Ulo\0\0\0\0", 8);
}

u8* agHighScoreEntry(unsigned gameType, unsigned course, int i) {
    if (i < 0 || i > 2) return nullptr;
    switch (gameType) {
    case AG_BARREL_CHASE: return course < 3 ? s_HighScores + (course * 3 + i) * AG_ENTRY_SIZE : nullptr;
    case AG_RACE_TRACK: return course < 7 ? s_HighScores + 180 + (course * 3 + i) * AG_ENTRY_SIZE : nullptr;
    case AG_AUTO_TEST: return course < 5 ? s_HighScores + 712 + (course * 3 + i) * AG_ENTRY_SIZE : nullptr;
    default: return nullptr;
    }
}

u8* agGetHSraceTrackFastLap(unsigned course) { return course < 7 ? s_HighScores + 600 + course * AG_LAP_SIZE : nullptr; }

// Time decides first, then the number from byte 4, where more is better: a signed byte for the
// barrel chase, 16 bits otherwise. The auto test breaks a remaining tie by the 16 bits from byte
// 6, negated so that fewer wins: 2 against 5 gives 1.
int agCompareScores(unsigned gameType, const u8* a, const u8* b) {
    int r = TimeOrder(Get32(a), Get32(b));
    if (r) return r;
    if (gameType == AG_BARREL_CHASE) return MostOrder(static_cast<s8>(a[4]), static_cast<s8>(b[4]));
    r = MostOrder(Get16(a + 4), Get16(b + 4));
    if (r || gameType != AG_AUTO_TEST) return r;
    return MostOrder(-Get16(a + 6), -Get16(b + 6));
}

// Keeps at most 7 characters but writes all 8 bytes, so the name ends in a zero and no old tail
// remains; null text gives an empty name. The result also becomes the next default.
void agSetHighScoreName(u8* pName, const char* pszText) {
    char name[8] = {};
    for (int i = 0; i < 7 && pszText && pszText[i]; ++i) name[i] = pszText[i];
    std::memcpy(pName, name, 8);
    std::memcpy(s_DefaultName, name, 8);
}

const char* agGetDefaultHighScoreName() { return s_DefaultName; }

ArenaGamesStandIn& agGetArenaGames() {
    static ArenaGamesStandIn s_Games;
    return s_Games;
}

int agGetHighscoresSize() { return kHighscoresSize; }
// Both copies move the whole block, so the buffer must hold agGetHighscoresSize() bytes.
void agCopyHighscoresToBuffer(u8* pBuffer) { std::memcpy(pBuffer, s_HighScores, kHighscoresSize); }
void agCopyBufferToHighscores(const u8* pBuffer) { std::memcpy(s_HighScores, pBuffer, kHighscoresSize); }
u8* agHighscoreBlock() { return s_HighScores; }

// Points into the save data itself, so a write through it changes the stored status; null for an
// unknown game or course.
u32* agCourseLock(unsigned gameType, unsigned course) {
    switch (gameType) {
    case AG_BARREL_CHASE: return course < 3 ? &SaveGameFiles.m_aBarrelGameLockStatus[course] : nullptr;
    case AG_AUTO_TEST: return course < 5 ? &SaveGameFiles.m_aAutoTestGameLockStatus[course] : nullptr;
    case AG_RACE_TRACK: return course < 7 ? &SaveGameFiles.m_aTrackGameLockStatus[course] : nullptr;
    default: return nullptr;
    }
}
