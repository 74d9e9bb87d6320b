/*
 * Turns the running arena game's result into the text of a results screen and then into a table
 * entry. Initalise must come first: it fixes the game type and course, asks the course's table
 * which place the result earns, and formats the rows. The letter methods then edit m_newName, and
 * SetArenaTableName enters the result under that name. CArenaGames still has to hold the same
 * result at that moment, because the time and counts are read from it again on entry and not kept
 * from Initalise.
 */
#include "Game/ArenaGameTable.h"

#include <cstdio>
#include <cstring>

#include "Frontend/FEViewerState.h"
#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaGames.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Game/InGameStates/PlayerCar.h"
#include "Actors/Car.h"
#include "System/SystemUtilities.h"
#include "System/language/LocalText.h"

CArenaGameTable arenaGameTable;

namespace {

// Six letters and the terminator take 7 of m_newName's 8 bytes.
constexpr int kNameLetters = 6;
// Counted in calls of GetNewName, not in time, so the blink runs at the rate the screen asks for
// the name.
constexpr int kBlinkPeriod = 24;
constexpr int kBlinkOn = 12;

struct Clock {
    int minutes, seconds, hundredths;
};
// The converter takes a signed int, so a count above 0x7FFFFFFF is held there; it would otherwise
// arrive negative.
Clock Pretty(u32 frames) {
    u8 m = 0, s = 0, h = 0;
    GetPrettyTimeFromUpdateFrames(&m, &s, &h, static_cast<int>(frames > 0x7FFFFFFF ? 0x7FFFFFFF : frames));
    return {m, s, h};
}

u32 ResultTime() { return agGetArenaGames().getMinigameStats().timeTaken; }

// One course's row i as text: name, time, count and (auto test) penalties; false for an entry
// that is not filled.
template <class Table>
bool RowOf(const Table* pTable, int i, TABLE_ENTRY& e, int iCount, int iPens) {
    // An entry that is not filled leaves the row as it was, which is how the "--" set by
    // SetupTableData stays on screen.
    if (!pTable || !pTable->isScoreValid(i)) return false;
    const auto& score = pTable->rRefScore(i);
    std::snprintf(e.name, sizeof e.name, "%s", score.player.name.szName);
    const Clock t = Pretty(score.rank.raceTime);
    // 1 minute, 5 seconds and 7 hundredths give " 1'05"07"; the padded minutes keep the rows
    // aligned.
    std::snprintf(e.score, sizeof e.score, "%2d'%02d\"%02d", t.minutes, t.seconds, t.hundredths);
    std::snprintf(e.gates, sizeof e.gates, "%d", iCount);
    // Games without penalties pass -1, so their column keeps its "--"; a count of 0 is still
    // printed.
    if (iPens >= 0) std::snprintf(e.pens, sizeof e.pens, "%d", iPens);
    return true;
}

} // namespace

// The one filter of letters a typed name may hold, the front end's and the save menu's too.
bool CArenaGameTable::CheckLetter(char c) { return CheckLetterOk(c); }

void CArenaGameTable::setCurrentBarrelChaseScoreRank(SBarrelChaseScoreRank* r) {
    *r = {};
    r->raceTime = ResultTime();
    r->tokensHit = static_cast<s8>(agGetArenaGames().getNumHitHuntBarrels());
}

void CArenaGameTable::setCurrentAutoTestScoreRank(SAutoTestScoreRank* r) {
    const CArenaGames& g = agGetArenaGames();
    *r = {};
    // The auto test's time carries its penalty frames, unless the run failed.
    r->raceTime = ResultTime() ? ResultTime() + static_cast<u32>(g.getPenaltyFrames()) : 0;
    // The table stores 16-bit counts here and an 8-bit one for barrels, hence the narrowing casts.
    r->gatesPassed = static_cast<s16>(g.getCurrentAutoTestGate());
    r->penaltiesAwarded = static_cast<s16>(g.getPrecisionPenalties());
}

void CArenaGameTable::setCurrentRaceTrackScoreRank(SRaceTrackScoreRank* r) {
    *r = {};
    r->raceTime = ResultTime();
    r->gatesPassed = static_cast<s16>(agGetArenaGames().getCurrentRaceGate());
}

// One switch serves both the question and the entry, so the rank tested for a place is built the
// same way as the rank stored. Without a player the table is only asked; with one it is changed,
// although this method is const, since the tables live outside this object.
int CArenaGameTable::PlaceResult(const SScorePlayerInfo* pPlayer) const {
    switch (m_gameType) {
    case EMS_MST_ArenaGame_BarrelChase:
        if (CBarrelChaseHighScores* pTable = agGetHSbarrelChase(m_course)) {
            SBarrelChaseScoreRank r;
            setCurrentBarrelChaseScoreRank(&r);
            return pPlayer ? pTable->tryAddingScore(*pPlayer, r) : pTable->isScoreEligible(r);
        }
        break;
    case EMS_MST_ArenaGame_AutoTest:
        if (CAutoTestHighScores* pTable = agGetHSautoTest(m_course)) {
            SAutoTestScoreRank r;
            setCurrentAutoTestScoreRank(&r);
            return pPlayer ? pTable->tryAddingScore(*pPlayer, r) : pTable->isScoreEligible(r);
        }
        break;
    case EMS_MST_ArenaGame_RaceTrack:
        if (CRaceTrackHighScores* pTable = agGetHSraceTrack(m_course)) {
            SRaceTrackScoreRank r;
            setCurrentRaceTrackScoreRank(&r);
            return pPlayer ? pTable->tryAddingScore(*pPlayer, r) : pTable->isScoreEligible(r);
        }
        break;
    default: break;
    }
    // Reached for an unknown game type or a course that has no table; callers read a negative
    // place as no entry.
    return -1;
}

// Every field of the last result is reset first, since one global object serves each showing. With
// bNewResult false the screen only shows the table: no place is earned, no lap record is offered
// and no course opens.
int CArenaGameTable::Initalise(unsigned gameType, unsigned course, bool bNewResult) {
    m_gameType = gameType;
    m_course = course;
    m_bIsLapEligible = false;
    m_miniGameUnlocked = false;
    m_nameFlashCounter = 0;
    m_currentLetter = 'A';
    m_isScoreEligible = -1;
    m_continueFrames = 50;
    std::snprintf(m_newName, sizeof m_newName, "%s", agGetDefaultHighScoreName()->szName);
    const CArenaGames& g = agGetArenaGames();
    const u32 uTime = g.getMinigameStats().timeTaken;
    const int iPenalties = static_cast<int>(g.getPrecisionPenalties());
    if (bNewResult) {
        m_isScoreEligible = PlaceResult(nullptr);
        const SRaceTrackLap* pLap = agGetHSraceTrackFastLap(course);
        // A stored lap time of 0 means no record yet, so any lap beats it, while a fast lap of 0
        // means none was driven. Against a record of 1500 frames a lap of 1400 qualifies and one
        // of 1500 does not.
        if (gameType == EMS_MST_ArenaGame_RaceTrack && g.getRaceTrackFastLap() && pLap)
            m_bIsLapEligible = pLap->rank.lapTime == 0 || g.getRaceTrackFastLap() < pLap->rank.lapTime;
    }
    Clock t = Pretty(uTime);
    if (gameType == EMS_MST_ArenaGame_AutoTest) {
        if (uTime) {
            // The same sum that setCurrentAutoTestScoreRank stores, so the total shown here
            // matches the table's time; change both together.
            Clock total = Pretty(uTime + static_cast<u32>(g.getPenaltyFrames()));
            std::snprintf(m_extraScoreInfo, sizeof m_extraScoreInfo, "%s %2d'%02d\"%02d (+%d\") = %2d'%02d\"%02d\n",
                          lgGetText(T_Your_Time), t.minutes, t.seconds, t.hundredths, iPenalties, total.minutes,
                          total.seconds, total.hundredths);
        } else {
            // A time of 0 marks a failed auto test, which has no total to show.
            std::snprintf(m_extraScoreInfo, sizeof m_extraScoreInfo, "%s (+%d\")", lgGetText(T_Failed), iPenalties);
        }
    } else {
        std::snprintf(m_extraScoreInfo, sizeof m_extraScoreInfo, "%s %2d'%02d\"%02d\n", lgGetText(T_Your_Time), t.minutes,
                      t.seconds, t.hundredths);
    }
    // The rows are text copied from the table at this moment. Entering a name does not refresh
    // them; SetupTableData has to run again for the new entry to appear.
    SetupTableData();
    if (bNewResult && uTime > 0) {
        unsigned next = course + 1;
        // Only these two games open courses in sequence. The next index must exist: finishing the
        // last course gives next equal to the course count, and nothing opens.
        bool bOpens = (gameType == EMS_MST_ArenaGame_AutoTest && next < AG_AUTO_TEST_COURSES) ||
                      (gameType == EMS_MST_ArenaGame_BarrelChase && next < AG_BARREL_CHASE_COURSES);
        if (bOpens) {
            const bool bAuto = gameType == EMS_MST_ArenaGame_AutoTest;
            const SAELSlockStatus status = bAuto ? CArenaAccessStatus::getStatusAutoTesting(next)
                                                 : CArenaAccessStatus::getStatusBarrelChase(next);
            // Only a locked course changes, so repeating a finished course neither resets the next
            // one's status nor announces it again.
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
    // All cells start as "--" so that empty places, a missing table or an unused column still have
    // text.
    for (TABLE_ENTRY& e : scores) {
        std::snprintf(e.name, sizeof e.name, "--");
        std::snprintf(e.score, sizeof e.score, "--");
        std::snprintf(e.gates, sizeof e.gates, "--");
        std::snprintf(e.pens, sizeof e.pens, "--");
    }
    for (int i = 0; i < MAX_ENTRIES; ++i) {
        switch (m_gameType) {
        case EMS_MST_ArenaGame_BarrelChase:
            if (const CBarrelChaseHighScores* p = agGetHSbarrelChase(m_course))
                RowOf(p, i, scores[i], p->rRefScore(i).rank.tokensHit, -1);
            break;
        case EMS_MST_ArenaGame_AutoTest:
            if (const CAutoTestHighScores* p = agGetHSautoTest(m_course))
                RowOf(p, i, scores[i], p->rRefScore(i).rank.gatesPassed, p->rRefScore(i).rank.penaltiesAwarded);
            break;
        case EMS_MST_ArenaGame_RaceTrack:
            if (const CRaceTrackHighScores* p = agGetHSraceTrack(m_course))
                RowOf(p, i, scores[i], p->rRefScore(i).rank.gatesPassed, -1);
            break;
        default: break;
        }
    }
}

const char* CArenaGameTable::GetNewName() {
    size_t len = std::strlen(m_newName);
    // With "AB" typed and 'C' offered, calls 0 to 11 return "ABC" and calls 12 to 23 return "AB".
    // In the off phase the '\0' printed by %c simply ends the string early. The result lives in
    // m_tempName and is overwritten by the next call.
    bool bShow = len < 7 && (m_nameFlashCounter % kBlinkPeriod) < kBlinkOn;
    ++m_nameFlashCounter;
    std::snprintf(m_tempName, sizeof m_tempName, "%s%c", m_newName, bShow ? m_currentLetter : '\0');
    return m_tempName;
}

void CArenaGameTable::NextLetter() {
    // Stepping through unsigned char lets the letter wrap around the whole byte range whether or
    // not char is signed. The loop ends only because CheckLetter accepts some character.
    do m_currentLetter = static_cast<char>(static_cast<unsigned char>(m_currentLetter) + 1);
    while (!CheckLetter(m_currentLetter));
    // Restarts the blink in its visible half, so the newly chosen letter shows at once.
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
    // A default name may fill 7 characters; letters are then refused until two have been deleted.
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
    // The length is unsigned, so len - 1 on an empty name would wrap and write far outside the
    // buffer.
    if (len == 0) {
        PlaySound(0);
        return;
    }
    m_newName[len - 1] = 0;
    PlaySound(2);
}

void CArenaGameTable::SetArenaTableName() {
    AddScoreToScoreboard(m_newName);
    // With the place back at -1, a further call cannot enter the same score twice.
    m_isScoreEligible = -1;
}

void CArenaGameTable::AddScoreToScoreboard(const char* pszName) {
    const CArenaGames& g = agGetArenaGames();
    SScorePlayerInfo player = {};
    const Car* pCar = GetPlayerCar();
    // Vehicle 0 is stored when there is no player car.
    player.vehicleId = pCar ? static_cast<u32>(pCar->getVehicleId()) : 0;
    agSetHighScoreName(&player.name, pszName);
    // Table place and lap record are independent: a run too slow for the table can still set the
    // fastest lap, and the same player record goes to both.
    if (m_isScoreEligible >= 0) PlaceResult(&player);
    if (m_bIsLapEligible) {
        if (SRaceTrackLap* pLap = agGetHSraceTrackFastLap(m_course)) {
            pLap->player = player;
            pLap->rank.lapTime = g.getRaceTrackFastLap();
        }
    }
}
