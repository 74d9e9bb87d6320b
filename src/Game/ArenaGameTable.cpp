#include "Game/ArenaGameTable.h"

#include <cstdio>
#include <cstring>

#include "Frontend/FEViewerState.h"
#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaServices.h"
#include "System/SystemUtilities.h"
#include "System/language/LocalText.h"

CArenaGameTable arenaGameTable;

namespace {

constexpr int kNameLetters = 6;
constexpr int kBlinkPeriod = 24;
constexpr int kBlinkOn = 12;

void Put32(u8* p, u32 v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<u8>(v >> (8 * k));
}
void Put16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
u32 Get32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

struct Clock {
    int minutes, seconds, hundredths;
};
Clock Pretty(u32 frames) {
    u8 m = 0, s = 0, h = 0;
    GetPrettyTimeFromUpdateFrames(&m, &s, &h, static_cast<int>(frames > 0x7FFFFFFF ? 0x7FFFFFFF : frames));
    return {m, s, h};
}

} // namespace

// The one filter of letters a typed name may hold, the front end's and the save menu's too.
bool CArenaGameTable::CheckLetter(char c) { return CheckLetterOk(c); }

void CArenaGameTable::setCurrentBarrelChaseScoreRank(u8* r) {
    const ArenaGamesStandIn& g = agGetArenaGames();
    std::memset(r, 0, 8);
    Put32(r, g.timeFrames);
    r[4] = static_cast<u8>(static_cast<s8>(g.barrelsHit));
}

void CArenaGameTable::setCurrentAutoTestScoreRank(u8* r) {
    const ArenaGamesStandIn& g = agGetArenaGames();
    std::memset(r, 0, 8);
    Put32(r, g.timeFrames ? g.timeFrames + static_cast<u32>(g.penaltySeconds) * 50 : 0);
    Put16(r + 4, static_cast<u16>(g.gatesPassed));
    Put16(r + 6, static_cast<u16>(g.penaltySeconds));
}

void CArenaGameTable::setCurrentRaceTrackScoreRank(u8* r) {
    const ArenaGamesStandIn& g = agGetArenaGames();
    std::memset(r, 0, 8);
    Put32(r, g.timeFrames);
    // The race's own gate count: the auto test's counter stays 0 in a race, and a row whose count
    // is 0 is shown as empty.
    Put16(r + 4, static_cast<u16>(g.raceGatesPassed));
}

void CArenaGameTable::BuildScoreRecord(u8* r) const {
    std::memset(r, 0, 8);
    switch (m_gameType) {
    case AG_BARREL_CHASE: setCurrentBarrelChaseScoreRank(r); break;
    case AG_AUTO_TEST: setCurrentAutoTestScoreRank(r); break;
    case AG_RACE_TRACK: setCurrentRaceTrackScoreRank(r); break;
    default: break;
    }
}

int CArenaGameTable::FindPlace(const u8* pRecord) const {
    for (int i = 0; i < MAX_ENTRIES; ++i) {
        const u8* pEntry = agHighScoreEntry(m_gameType, m_course, i);
        if (pEntry && agCompareScores(m_gameType, pRecord, pEntry + 12) > 0) return i;
    }
    return -1;
}

int CArenaGameTable::Initalise(unsigned gameType, unsigned course, bool bNewResult) {
    m_gameType = gameType;
    m_course = course;
    m_bIsLapEligible = false;
    m_miniGameUnlocked = false;
    m_nameFlashCounter = 0;
    m_currentLetter = 'A';
    m_isScoreEligible = -1;
    m_continueFrames = 50;
    std::snprintf(m_newName, sizeof m_newName, "%s", agGetDefaultHighScoreName());
    const ArenaGamesStandIn& g = agGetArenaGames();
    if (bNewResult) {
        u8 record[8];
        BuildScoreRecord(record);
        m_isScoreEligible = FindPlace(record);
        if (gameType == AG_RACE_TRACK && g.fastestLapFrames) {
            const u8* pLap = agGetHSraceTrackFastLap(course);
            u32 best = pLap ? Get32(pLap + 12) : 0;
            m_bIsLapEligible = pLap && (best == 0 || g.fastestLapFrames < best);
        }
    }
    Clock t = Pretty(g.timeFrames);
    if (gameType == AG_AUTO_TEST) {
        if (g.timeFrames) {
            Clock total = Pretty(g.timeFrames + static_cast<u32>(g.penaltySeconds) * 50);
            std::snprintf(m_extraScoreInfo, sizeof m_extraScoreInfo, "%s %2d'%02d\"%02d (+%d\") = %2d'%02d\"%02d\n",
                          lgGetText(T_Your_Time), t.minutes, t.seconds, t.hundredths, g.penaltySeconds, total.minutes,
                          total.seconds, total.hundredths);
        } else {
            std::snprintf(m_extraScoreInfo, sizeof m_extraScoreInfo, "%s (+%d\")", lgGetText(T_Failed), g.penaltySeconds);
        }
    } else {
        std::snprintf(m_extraScoreInfo, sizeof m_extraScoreInfo, "%s %2d'%02d\"%02d\n", lgGetText(T_Your_Time), t.minutes,
                      t.seconds, t.hundredths);
    }
    SetupTableData();
    if (bNewResult && g.timeFrames > 0) {
        unsigned next = course + 1;
        bool bOpens = (gameType == AG_AUTO_TEST && next < 5) || (gameType == AG_BARREL_CHASE && next < 3);
        if (bOpens) {
            const bool bAuto = gameType == AG_AUTO_TEST;
            const SAELSlockStatus status = bAuto ? CArenaAccessStatus::getStatusAutoTesting(next)
                                                 : CArenaAccessStatus::getStatusBarrelChase(next);
            if (status == SA_ELS_Locked) {
                if (bAuto)
                    CArenaAccessStatus::setStatusAutoTesting(next, SA_ELS_Newly_Unlocked);
                else
                    CArenaAccessStatus::setStatusBarrelChase(next, SA_ELS_Newly_Unlocked);
                m_miniGameUnlocked = true;
            }
        }
    }
    return 1;
}

void CArenaGameTable::SetupTableData() {
    for (TABLE_ENTRY& e : scores) {
        std::snprintf(e.name, sizeof e.name, "--");
        std::snprintf(e.score, sizeof e.score, "--");
        std::snprintf(e.gates, sizeof e.gates, "--");
        std::snprintf(e.pens, sizeof e.pens, "--");
    }
    for (int i = 0; i < MAX_ENTRIES; ++i) {
        const u8* pEntry = agHighScoreEntry(m_gameType, m_course, i);
        if (!pEntry || pEntry[16] == 0) continue;
        TABLE_ENTRY& e = scores[i];
        char name[8];
        std::memcpy(name, pEntry + 4, 7);
        name[7] = 0;
        std::snprintf(e.name, sizeof e.name, "%s", name);
        Clock t = Pretty(Get32(pEntry + 12));
        std::snprintf(e.score, sizeof e.score, "%2d'%02d\"%02d", t.minutes, t.seconds, t.hundredths);
        int count = m_gameType == AG_BARREL_CHASE ? static_cast<s8>(pEntry[16]) : pEntry[16];
        std::snprintf(e.gates, sizeof e.gates, "%d", count);
        if (m_gameType == AG_AUTO_TEST) std::snprintf(e.pens, sizeof e.pens, "%d", pEntry[18]);
    }
}

const char* CArenaGameTable::GetNewName() {
    size_t len = std::strlen(m_newName);
    bool bShow = len < 7 && (m_nameFlashCounter % kBlinkPeriod) < kBlinkOn;
    ++m_nameFlashCounter;
    std::snprintf(m_tempName, sizeof m_tempName, "%s%c", m_newName, bShow ? m_currentLetter : '\0');
    return m_tempName;
}

void CArenaGameTable::NextLetter() {
    do m_currentLetter = static_cast<char>(static_cast<unsigned char>(m_currentLetter) + 1);
    while (!CheckLetter(m_currentLetter));
    m_nameFlashCounter = 0;
    PlaySound(3);
}

void CArenaGameTable::PrevLetter() {
    do m_currentLetter = static_cast<char>(static_cast<unsigned char>(m_currentLetter) - 1);
    while (!CheckLetter(m_currentLetter));
    m_nameFlashCounter = 0;
    PlaySound(3);
}

void CArenaGameTable::AddLetterToName() {
    size_t len = std::strlen(m_newName);
    if (len < static_cast<size_t>(kNameLetters)) {
        m_newName[len] = m_currentLetter;
        m_newName[len + 1] = 0;
        PlaySound(2);
    } else {
        PlaySound(0);
    }
}

void CArenaGameTable::DelLetterFromName() {
    size_t len = std::strlen(m_newName);
    if (len == 0) {
        PlaySound(0);
        return;
    }
    m_newName[len - 1] = 0;
    PlaySound(2);
}

void CArenaGameTable::SetArenaTableName() {
    AddScoreToScoreboard(m_newName);
    m_isScoreEligible = -1;
}

void CArenaGameTable::AddScoreToScoreboard(const char* pszName) {
    const ArenaGamesStandIn& g = agGetArenaGames();
    u8 info[12];
    Put32(info, g.playerVehicleId);
    agSetHighScoreName(info + 4, pszName);
    if (m_isScoreEligible >= 0) {
        u8 record[8];
        BuildScoreRecord(record);
        int place = FindPlace(record);
        if (place >= 0) {
            for (int i = MAX_ENTRIES - 1; i > place; --i)
                std::memcpy(agHighScoreEntry(m_gameType, m_course, i), agHighScoreEntry(m_gameType, m_course, i - 1), AG_ENTRY_SIZE);
            u8* pEntry = agHighScoreEntry(m_gameType, m_course, place);
            std::memcpy(pEntry, info, 12);
            std::memcpy(pEntry + 12, record, 8);
        }
    }
    if (m_bIsLapEligible) {
        if (u8* pLap = agGetHSraceTrackFastLap(m_course)) {
            std::memcpy(pLap, info, 12);
            Put32(pLap + 12, g.fastestLapFrames);
        }
    }
}
