/*
 * Turns the result of a finished stunt into pay, ranks, prizes and the texts of the score screen,
 * then carries a career result into the saved career. OnInitialise works everything out from one
 * result code, and its order matters because later steps read the totals, level number and ranks
 * that earlier ones stored. The front end's message handler then fetches its texts and item states
 * through ScoreItemText and ScoreItemState. OnUpdate keeps the play below running until the
 * mission reports the stunt over, then freezes it and waits for the select button. OnFinish runs
 * the career step, which writes progress, best percentages and the high-score entries with their
 * codes.
 */
#include "Game/InGameStates/ScoringState.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/CareerState.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/InGameStates/ScoreScreen.h"
#include "Game/GameStateIds.h"
#include "Game/GameStateSound.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "Sound/ee/SoundAdmin.h"
#include "SoundObj/SoundObj.h"
#include "System/Rumble.h"
#include "System/Input.h"
#include "felib/Source/IFrontend.h"
#include "xavstr/ee/XAVStr.h"
#include "System/SystemUtilities.h"
#include "System/TextCopy.h"
#include "System/language/LocalText.h"
#include "hw/trace.h"

IMPLEMENT_GAMESTATE(CScoringState)

FAILURE_REASON failedReason = failed_not;
namespace {
// The prizes newly won by the stunt just scored; -1 means none. OnInitialise clears them before
// the unlocking code fills them in.
_tagWINTOY_INFO g_WonToys = {-1, -1, -1, -1};
}

_tagWINTOY_INFO* GetWinToyInfo() { return &g_WonToys; }
void ResetWinToyInfo() { g_WonToys = {-1, -1, -1, -1}; }

// Basic pay in dollars by rank, 0 to 5; both bonuses are multiples of it.
const u32 CScoringState::KestravaRanksAndPay[6] = {200, 400, 600, 800, 1000, 1500};
// Earnings that must be exceeded to leave each rank. CalculateRank stops at rank 5, so it never
// reads the closing 0.
const int CScoringState::iPromotionValues[6] = {20000, 50000, 100000, 150000, 200000, 0};
// Multiples of the basic pay, picked by AccuracyIndex.
const float CScoringState::fNewAccuracyBonusRations[6] = {0.8f, 1.6f, 2.8f, 4.4f, 6.6f, 10.0f};
// Static because it outlives one stunt: in career play it is set on a film's first stunt and read
// by the later ones up to the last, where it is compared with the end rank.
u32 CScoringState::iPlayerRankAtStartOfFilm = 0;
u32 CScoringState::iPlayerRankAtEndOfFilm = 0;
IFrontend* CScoringState::piMenus = nullptr;
SCompiledTsdHeader* CScoringState::spriteTSC = nullptr;
HighScoreNode CScoringState::HighScore;
HighScoreNode CScoringState::OverallHighScore;
bool CScoringState::s_bStuntOver = false;

namespace {

// Pass marks in percent, indexed by career level.
const int iCompletionPercentages[20] = {75, 75, 80, 80, 80, 80, 80, 80, 80, 80, 85, 85, 85, 85, 85, 85, 90, 90, 90, 90};
const int aStuntNameId[29] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                              16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
// The accuracy prizes by full stunt number. Twenty-nine cars are listed and the other 23 places
// are filled with 0, not -1, so an index must be range-checked before it is used.
const int iUnlockStuntCars[52] = {
    SA_ECT_Capri, SA_ECT_PlayerBMW77, SA_ECT_TransitVan, SA_ECT_RoverP6, SA_ECT_F150PickupAlt, SA_ECT_StuntCharger,
    SA_ECT_Camaro, SA_ECT_Charger, SA_ECT_ChevyNova, SA_ECT_DiplomatPoliceCar, SA_ECT_Starion, SA_ECT_Skyline,
    SA_ECT_TukTuk, SA_ECT_ToyotaPickup, SA_ECT_GreenBus, SA_ECT_Snowmobile, SA_ECT_ChevyBlazer, SA_ECT_BmwX5,
    SA_ECT_Thunderfoot, SA_ECT_WillysJeep, SA_ECT_PlayerHorcher, SA_ECT_Motorcycle, SA_ECT_ArmouredCar,
    SA_ECT_TroopCarrier, SA_ECT_Db7, SA_ECT_LotusEsprit, SA_ECT_Fiat500, SA_ECT_M5, SA_ECT_Diablo};
// Indexed by the rank the player is promoted from. Nobody is promoted from rank 5, so its car is
// given for the last Monaco stunt instead.
const int iUnlockPromotionCars[6] = {SA_ECT_CapriBonus2, SA_ECT_F150Pickup, SA_ECT_TukTukBonus,
                                     SA_ECT_IceRacingCar, SA_ECT_WillysJeepBonus, SA_ECT_F355};
// Full stunt number at which each film starts: the six films first, then the five arena shows.
// Each show sits between two films: London has 0 to 4, the first show is 5, Louisiana starts at 6.
const int kFirstStuntOfFilm[11] = {0, 6, 10, 15, 19, 24, 5, 9, 14, 18, 23};
// Stunts in each of the six films, arena shows not counted. These must agree with the gaps in
// kFirstStuntOfFilm.
const int kMissionsPerFilm[6] = {5, 3, 4, 3, 4, 5};
const char* const kCities[6] = {"London", "Louisiana", "Bangkok", "Switzerland", "Egypt", "Monaco"};

// Rounds up to a multiple of ten: 4936 gives 4940, and 4940 stays as it is.
u32 CeilTen(u32 b) { return (b + 9) / 10 * 10; }

// Cuts the text to size - 1 letters and ends it; a null input gives an empty string. The cast to
// unsigned char is needed because toupper is undefined for negative char values.
void Upper(const char* pszIn, char* pszOut, size_t size) {
    size_t i = 0;
    for (; pszIn && pszIn[i] && i + 1 < size; ++i) pszOut[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(pszIn[i])));
    pszOut[i] = 0;
}

bool Has(const char* psz, const char* pszPart) { return psz && std::strstr(psz, pszPart) != nullptr; }

// Gives an empty string in place of null, so callers can search or compare the name without a test
// of their own.
const char* MissionName() {
    const char* psz = gs_LevelList.GetMissionName();
    return psz ? psz : "";
}
const char* LevelName() {
    const char* psz = gs_LevelList.GetLevelName();
    return psz ? psz : "";
}

CMission& Mission() { return *CMission::GetInstance(); }
bool ArenaGameOrEditor() { return Mission().GetMissionType() == 2 || Mission().GetMissionType() == 3; }
// A chase doubles the accuracy bonus and has no time bonus.
bool Chase() { return Mission().GetMissionSubType() == 4; }

// Only a locked item changes. One that was unlocked before keeps its status, so it is not marked
// as new again.
void Unlock(u32& status) {
    if (status == SA_ELS_Locked) status = SA_ELS_Newly_Unlocked;
}

} // namespace

CScoringState::CScoringState() { std::memset(m_sInfo, 0, sizeof m_sInfo); }

int CScoringState::Film() const {
    int mission = 0;
    int film = GetFilmAndMissionNumFromName(MissionName(), mission);
    return film < 0 ? INVALID_FILM : film;
}

// Film 6 stands here for the arena shows as a group, with iStunt choosing the show. Film 2, stunt
// 1 gives 10 + 1 = 11, the Skyline. Anything out of range gives -1.
int GetStuntPrizeCar(int iFilm, int iStunt) {
    int full = -1;
    if (iFilm >= LONDON_FILM && iFilm <= MONACO_FILM && iStunt >= 0 && iStunt < kMissionsPerFilm[iFilm])
        full = kFirstStuntOfFilm[iFilm] + iStunt;
    else if (iFilm == 6 && iStunt >= 0 && iStunt < 5)
        full = kFirstStuntOfFilm[ARENASTUNT1 + iStunt];
    return full >= 0 && full < NUM_CAREER_STUNTS ? iUnlockStuntCars[full] : -1;
}

// Writes at most two toy groups to pToys, which needs room for both, and returns how many it
// wrote. The prize table counts film stunts without the arena shows, as StuntNum does: film 2,
// stunt 1 is 5 + 3 + 1 = 9.
int GetStuntPrizeToys(int iFilm, int iStunt, int* pToys) {
    if (iFilm < LONDON_FILM || iFilm > MONACO_FILM || iStunt < 0 || iStunt >= kMissionsPerFilm[iFilm]) return 0;
    int city = iStunt;
    for (int f = 0; f < iFilm; ++f) city += kMissionsPerFilm[f];
    unsigned count = 0;
    const int* pList = saGetWhichToyPrizeForMission(static_cast<unsigned>(city), &count);
    int n = 0;
    for (unsigned i = 0; pList && i < count && n < 2; ++i)
        if (pList[i] >= 0 && pList[i] < NUM_TOY_GROUPS) pToys[n++] = pList[i];
    return n;
}

// The stunt's place in the whole career, arena shows included; it indexes Career.CareerStunts and
// the prize cars. A show is a single stunt, so its mission number is ignored. Missions outside the
// career give -1.
int CScoringState::FullStuntNum() const {
    int mission = 0;
    int film = GetFilmAndMissionNumFromName(MissionName(), mission);
    if (film >= LONDON_FILM && film <= MONACO_FILM) return mission + kFirstStuntOfFilm[film];
    if (film >= ARENASTUNT1 && film <= ARENASTUNT5) return kFirstStuntOfFilm[film];
    return -1;
}

// The stunt's place among the six films only, which is the numbering of the toy prizes. It differs
// from FullStuntNum once a show has passed: Louisiana's first stunt is 5 here and 6 there. Outside
// those films the plain mission number comes back.
int CScoringState::StuntNum() const {
    int mission = 0;
    int film = GetFilmAndMissionNumFromName(MissionName(), mission);
    if (film < 0 || film > MONACO_FILM) return mission;
    for (int f = 0; f < film; ++f) mission += kMissionsPerFilm[f];
    return mission;
}

bool CScoringState::Filmography() const { return CareerMode == FILMOGRAPHY; }

// Negative results are failure codes, not percentages. For arena games and the editor OnInitialise
// leaves m_iLevelNum at 0, so the first level's mark of 75 applies.
bool CScoringState::Passed() const {
    return failValue >= 0 && failValue >= PassMark(static_cast<int>(m_iLevelNum), LevelName());
}

// Uses the rank stored in the node, so an old stunt keeps the pay of the rank it was played at. A
// rank outside the table pays nothing.
u32 CScoringState::AddBasicPay(const StuntScoreNode& n) {
    return n.iPlayerRank < NUM_RANKS ? KestravaRanksAndPay[n.iPlayerRank] : 0;
}

int CScoringState::AccuracyIndex(int percentage) {
    // Far outside 0-100 the float would not convert back to an int: the ends of the table.
    if (percentage >= 100) return 5;
    if (percentage < 0) return 0;
    // Steps of five percent from 75 up: 87 * 0.2 is 17.4, cut to 17, less 15 gives 2. Anything
    // under 80 lands on 0, and only 100 or more reaches 5.
    int i = static_cast<int>(static_cast<float>(percentage) * 0.2f) - 15;
    return i < 0 ? 0 : i > 5 ? 5 : i;
}

// At rank 1 with 87%, 400 * 2.8 gives 1120, or 2240 for a chase. Rounding up to ten also hides a
// product that falls just short: 1119 would still become 1120.
u32 CScoringState::AddAccuracyBonus(const StuntScoreNode& n) {
    float pay = static_cast<float>(AddBasicPay(n));
    float b = pay * fNewAccuracyBonusRations[AccuracyIndex(n.iStuntPercentage)];
    u32 bonus = CeilTen(static_cast<u32>(b));
    return n.bChaseMission ? 2 * bonus : bonus;
}

// Each second left is worth one basic pay, up to 20 seconds: 12.34 seconds at rank 1 is 4936,
// rounded up to 4940.
u32 CScoringState::AddTimeLimitBonus(const StuntScoreNode& n) {
    if (n.bChaseMission) return 0;
    float s = n.fSecondsLeft > 20.0f ? 20.0f : n.fSecondsLeft;
    // Written as a negated test so that a NaN time gives no bonus either, instead of reaching the
    // conversion to an integer.
    if (!(s > 0.0f)) return 0;
    float b = s * static_cast<float>(AddBasicPay(n));
    return CeilTen(static_cast<u32>(b));
}

// Adds up the stored stunts before the current one. The current stunt is left out because callers
// add its pay themselves; outside the career the number is -1 and the sum is 0.
u32 CScoringState::GenerateTotalCareerEarnings() {
    int current = FullStuntNum();
    u32 sum = 0;
    for (int i = 0; i < current && i < NUM_CAREER_STUNTS; ++i) {
        const StuntScoreNode& n = Career.CareerStunts[i];
        sum += AddBasicPay(n) + AddAccuracyBonus(n) + AddTimeLimitBonus(n);
    }
    return sum;
}

// Sums the film's stunts before the current one: at full number 12 in Bangkok it adds 10 and 11.
// In filmography mode it leaves out untouched, so the caller must set it beforehand.
void CScoringState::GenerateFilmEarnings(int film, u32& out) {
    if (Filmography()) return;
    out = 0;
    if (film < 0 || film > ARENASTUNT5) return;
    int current = FullStuntNum();
    for (int i = kFirstStuntOfFilm[film]; i < current && i < NUM_CAREER_STUNTS; ++i) {
        const StuntScoreNode& n = Career.CareerStunts[i];
        out += AddBasicPay(n) + AddAccuracyBonus(n) + AddTimeLimitBonus(n);
    }
}

// In career play the rank follows from the earnings: 60000 exceeds 20000 and 50000 but not 100000,
// giving rank 2, while exactly 20000 stays at rank 0. In filmography mode the level decides and
// the earnings are ignored.
void CScoringState::CalculateRank(u32 earnings, u32& rank) {
    if (!Filmography()) {
        rank = 0;
        while (rank < 5 && earnings > static_cast<u32>(iPromotionValues[rank])) ++rank;
        return;
    }
    rank = FilmRankByLevelName(LevelName(), m_iLevelNum < NUM_RANKS ? m_iLevelNum : 0);
    std::snprintf(sLevelNameEarnings, sizeof sLevelNameEarnings, "%s", sLevelName);
}

// The first matching part of the name decides, without regard to case. A name that matches none
// gives uOther.
u32 CScoringState::FilmRankByLevelName(const char* pszLevel, u32 uOther) {
    char upper[64];
    Upper(pszLevel, upper, sizeof upper);
    if (Has(upper, "ARENA SHOW STUNT")) return 0;
    if (Has(upper, "LOUIS")) return 1;
    if (Has(upper, "LON")) return 0;
    if (Has(upper, "BANG")) return 2;
    if (Has(upper, "ALPS") || Has(upper, "SWIT")) return 3;
    if (Has(upper, "EGYPT")) return 4;
    if (Has(upper, "MONA")) return 5;
    return uOther;
}

// Relies on the six rank texts following T_Rookie in rank order.
void CScoringState::PrintRankToString(u32 rank, char* pBuffer, size_t size) {
    const char* psz = rank < NUM_RANKS ? lgGetText(static_cast<ELocalTextId>(T_Rookie + rank)) : "UNDEFINED RANK!";
    std::snprintf(pBuffer, size, "%s", psz);
}

// Levels 0 to 19 read the table directly, so level 10 needs 85.
int CScoringState::PassMark(int level, const char* pszLevelName) {
    (void)pszLevelName;
    if (level >= 0 && level < 20) return iCompletionPercentages[level];
    // The table covers the career's twenty levels only: a copy of one (the same level file, as
    // the no-camera levels are) takes its mark, anything else the lowest.
    if (level >= 20 && level < LEVEL_COUNT)
        for (int i = 0; i < 20; ++i)
            if (!std::strcmp(g_Levels[i].szFilename, g_Levels[level].szFilename)) return iCompletionPercentages[i];
    return 75;
}

float CScoringState::SecondsLeftFromFrames(int frames) {
    u8 minutes = 0, seconds = 0, hundredths = 0;
    GetPrettyTimeFromUpdateFrames(&minutes, &seconds, &hundredths, frames);
    return static_cast<float>(seconds) + static_cast<float>(hundredths) * 0.01f;
}

// The countdown comes first while it is active or still holds time; the timer counts only when it
// has a limit. An untimed stunt gives 0.
int CScoringState::FramesLeftAtEnd() {
    const CCountdown* pCountdown = Mission().GetCountdown();
    if (pCountdown->IsActive() || pCountdown->GetTimeLeft() > 0) return pCountdown->GetTimeLeft();
    const CTimer* pTimer = Mission().GetTimer();
    if (pTimer->GetTimeLimitFrames() > 0) return static_cast<int>(pTimer->GetFrameTime());
    return 0;
}

// dwCode is the accuracy in percent, or a negative number for a stunt that broke off. Returns 0
// when there is no front end to show the result on.
DWORD CScoringState::OnInitialise(void*, DWORD dwCode) {
    s_bStuntOver = false;
    m_bEffectsMuted = false;
    // Goes through a signed 32-bit value so that failure codes regain their sign: 0xFFFFFFFD
    // becomes -3, out of time.
    int code = static_cast<int>(static_cast<s32>(dwCode));
    ResetWinToyInfo();
    failedReason = failed_not;
    // 2: every text but the two high-score ranks, and the money; the film earnings too, which
    // filmography mode would otherwise leave unset.
    for (char* s : {sTotalPay, sTotalCareerEarnings, sTotalPayForFilm, sDailyPay, sSecondsLeft, sAccuracy,
                    sAccuracyBonus, sTimeBonus})
        s[0] = 0;
    sPlayerRank[0] = sPlayerNewRank[0] = sPlayerRankPromotion[0] = sLevelName[0] = sStuntName[0] = 0;
    sLevelNameEarnings[0] = 0;
    iPlayerRankAtEndOfFilm = 0;
    iTotalCareerEarnings = m_iLevelNum = iDailyPay = iAccuracyBonus = iTimeBonus = iTotalPay = iFilmEarnings = 0;
    bFailed = 0;
    bPromoted = false;
    bArena = 0;
    m_bMovieComplete = false;
    CurrentStuntNode = StuntScoreNode{0, 0.0f, 0, 0};
    std::memset(&md5Code, 0, sizeof md5Code);
    std::memset(&OverallMd5Code, 0, sizeof OverallMd5Code);
    failValue = code;
    SetScoreScreenState(this);

    // 3: the stunt's title.
    const char* pszMission = MissionName();
    int full = FullStuntNum();
    if (Has(pszMission, "Speed Test")) std::snprintf(sStuntName, sizeof sStuntName, "%s", lgGetText(T_Speed_Test));
    else if (Has(pszMission, "Precision")) std::snprintf(sStuntName, sizeof sStuntName, "%s", lgGetText(T_Precision_Test));
    else if (Has(pszMission, "Skill")) std::snprintf(sStuntName, sizeof sStuntName, "%s", lgGetText(T_Stunt_Test));
    else if (Has(pszMission, "Stunt Arena")) sStuntName[0] = 0;
    else if (full >= 0 && full < NUM_CAREER_STUNTS)
        std::snprintf(sStuntName, sizeof sStuntName, "%s", lgGetText(static_cast<ELocalTextId>(aStuntNameId[full])));

    // 4: the film's title.
    char upper[64];
    Upper(LevelName(), upper, sizeof upper);
    ELocalTextId title = T_EMPTY;
    if (Has(upper, "LON")) title = T_Toothless_In_Wapping;
    else if (Has(upper, "BANG")) title = T_Blood_Oath;
    else if (Has(upper, "LOUIS")) title = T_A_Whoopin_and_a_Hollerin;
    else if (Has(upper, "ALPS") || Has(upper, "SWIT") || Has(upper, "SWISS")) title = T_Conspiracy;
    else if (Has(upper, "EGYPT")) title = T_The_Scarab_Of_Lost_Souls;
    else if (Has(upper, "MONA")) title = T_Live_Twice_For_Tomorrow;
    else if (Has(upper, "ARENA SHOW STUNT")) title = T_Arena_Stunt_Show;
    else if (Has(upper, "PRECISION") || Has(upper, "SKILL") || Has(upper, "ARENA SPEED TEST") || Has(upper, "STUNT ARENA"))
        title = T_Stunt_Arena;
    std::snprintf(sLevelName, sizeof sLevelName, "%s", lgGetText(title));
    std::snprintf(sLevelNameEarnings, sizeof sLevelNameEarnings, "%s", sLevelName);

    // 5: career stunts are paid, ranked and unlocked; arena games and the editor are not.
    if (!ArenaGameOrEditor()) {
        int film = Film();
        // At this point the totals hold earlier stunts only. The starting rank is taken from them
        // before this stunt's pay is added, and the end rank afterwards.
        if (!Filmography()) iTotalCareerEarnings = GenerateTotalCareerEarnings();
        GenerateFilmEarnings(film, iFilmEarnings);
        // Must be set before CalculateRank, UnlockToysAndCarsAndGames and Passed, which all read
        // it.
        m_iLevelNum = static_cast<u32>(gs_LevelList.GetLevelIndex());
        int pass = PassMark(gs_LevelList.GetLevelIndex(), LevelName());
        bFailed = code < pass;
        bool bShow = Has(LevelName(), "Arena Show Stunts");
        // The mission name marks a film's first and last stunt. An arena show is a single stunt
        // and so counts as both.
        bool bFirst = Has(pszMission, "fstunt") || bShow;
        bool bLast = Has(pszMission, "lstunt") || bShow;
        if (bFirst) {
            CalculateRank(iTotalCareerEarnings, iPlayerRankAtStartOfFilm);
            if (Filmography()) {
                static const u32 kFilmRank[11] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4};
                iPlayerRankAtStartOfFilm = film >= 0 && film <= 10 ? kFilmRank[film] : 0;
            }
        }
        // Filmography play does not rely on a rank carried over from the film's first stunt, so
        // each stunt takes the rank of its film. Films 6 to 10, the shows, take ranks 0 to 4.
        if (Filmography() && !bFirst) {
            static const u32 kFilmRank[11] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4};
            iPlayerRankAtStartOfFilm = film >= 0 && film <= 10 ? kFilmRank[film] : 0;
        }
        // The value can come from an earlier stunt and indexes tables below, so one out of range
        // falls back to 0.
        if (iPlayerRankAtStartOfFilm >= NUM_RANKS) iPlayerRankAtStartOfFilm = 0;
        CurrentStuntNode = StuntScoreNode{code, SecondsLeftFromFrames(FramesLeftAtEnd()),
                                          Chase() ? 1u : 0u, iPlayerRankAtStartOfFilm};
        // A failed stunt leaves all pay at 0. At rank 1, 87% with 12.34 seconds left in an
        // ordinary stunt pays 400 + 1120 + 4940 = 6460.
        if (code >= pass) {
            iDailyPay = AddBasicPay(CurrentStuntNode);
            iAccuracyBonus = AddAccuracyBonus(CurrentStuntNode);
            iTimeBonus = AddTimeLimitBonus(CurrentStuntNode);
            iTotalPay = iDailyPay + iAccuracyBonus + iTimeBonus;
            iFilmEarnings += iTotalPay;
            iTotalCareerEarnings += iTotalPay;
        }
        std::snprintf(sDailyPay, sizeof sDailyPay, "$%u", iDailyPay);
        std::snprintf(sAccuracyBonus, sizeof sAccuracyBonus, "$%u", iAccuracyBonus);
        std::snprintf(sTimeBonus, sizeof sTimeBonus, "$%u", iTimeBonus);
        std::snprintf(sTotalPay, sizeof sTotalPay, "$%u", iTotalPay);
        std::snprintf(sAccuracy, sizeof sAccuracy, "%d%%", code);
        std::snprintf(sSecondsLeft, sizeof sSecondsLeft, "%0.2f %s", static_cast<double>(CurrentStuntNode.fSecondsLeft),
                      lgGetText(T_Secs));
        if (!Filmography()) {
            std::snprintf(sTotalPayForFilm, sizeof sTotalPayForFilm, "$%u", iFilmEarnings);
            std::snprintf(sTotalCareerEarnings, sizeof sTotalCareerEarnings, "$%u", iTotalCareerEarnings);
            // The title is copied out first because the join writes into the buffer it would
            // otherwise be reading from.
            char title2[64];
            TextCopy(title2, sizeof title2, sLevelNameEarnings);
            // A longer translation is cut, never overrun.
            TextJoin(sLevelNameEarnings, sizeof sLevelNameEarnings, title2, lgGetText(T_Earnings));
        }
        // f: ranks.
        if (bLast && code >= pass) {
            // The totals now include this stunt: starting a film on 49000 is rank 1, and ending it
            // on 55000 is rank 2.
            CalculateRank(iTotalCareerEarnings, iPlayerRankAtEndOfFilm);
            PrintRankToString(iPlayerRankAtEndOfFilm, sPlayerNewRank, sizeof sPlayerNewRank);
            // This text is not cleared on entry, so it is only valid with bPromoted set, which is
            // how HighScoreNodeGenerator reads it.
            PrintRankToString(iPlayerRankAtEndOfFilm, sHighScoreNewPlayerRank, sizeof sHighScoreNewPlayerRank);
        }
        char startName[32];
        PrintRankToString(iPlayerRankAtStartOfFilm, startName, sizeof startName);
        TextCopy(sHighScorePlayerRank, sizeof sHighScorePlayerRank, startName);
        bPromoted = false;
        if (bLast && code >= pass && iPlayerRankAtStartOfFilm < iPlayerRankAtEndOfFilm) {
            std::snprintf(sPlayerRankPromotion, sizeof sPlayerRankPromotion, "%s %s", lgGetText(T_You_Have_Been_Promoted_To),
                          sPlayerNewRank);
            bPromoted = true;
            if (!Filmography()) {
                // The prize belongs to the rank being left, so promotion from rank 1 gives entry
                // 1. The starting rank is below the end rank here, which keeps the index at 4 or
                // less.
                u32& car = Career.m_aCarLockStatus[iUnlockPromotionCars[iPlayerRankAtStartOfFilm]];
                if (car == SA_ELS_Locked) {
                    car = SA_ELS_Newly_Unlocked;
                    g_WonToys.iVehicleB = iUnlockPromotionCars[iPlayerRankAtStartOfFilm];
                }
            }
        }
        TextJoin(sPlayerRank, sizeof sPlayerRank, startName, lgGetText(T_Daily_Pay));
        // Comes after the ranks because the barrel game depends on the end rank.
        UnlockToysAndCarsAndGames();
    }

    // 6-8: the failure reason, and the flag the end menu reads.
    CInGameMenuState::bStuntFailed = false;
    if (code < 0) {
        bFailed = 1;
        CInGameMenuState::bStuntFailed = true;
        // Codes -1 to -13 map to entries 0 to 12. A lower code keeps failed_not as its reason, and
        // only the two failure flags tell that the stunt failed.
        if (code >= -13) {
            static const FAILURE_REASON kReasons[13] = {failed_WrongWay, failed_TooSlow, failed_OutOfTime, failed_WreckedCar,
                                                        failed_ChaseCarDamaged, failed_FallenOff, failed_CarOverturned,
                                                        failed_CameraHit, failed_YouMissed, failed_Fatality,
                                                        failed_AheadChopper, failed_AheadTank, failed_TooFar};
            failedReason = kReasons[-code - 1];
        }
    } else if (bFailed) {
        failedReason = failed_notGoodEnough;
        CInGameMenuState::bStuntFailed = true;
    }
    return piMenus != nullptr;
}

// Prizes need more than a pass: ten points over the mark for the car, five for toys. With a mark
// of 85 that is 95 and 90.
void CScoringState::UnlockToysAndCarsAndGames() {
    int pct = failValue;
    int pass = PassMark(static_cast<int>(m_iLevelNum), LevelName());
    int n = FullStuntNum();
    int mission = 0;
    int film = GetFilmAndMissionNumFromName(MissionName(), mission);
    if (pct >= pass + 10 && n >= 0 && n < NUM_CAREER_STUNTS) {
        u32& car = Career.m_aCarLockStatus[iUnlockStuntCars[n]];
        if (car == SA_ELS_Locked) {
            car = SA_ELS_Newly_Unlocked;
            g_WonToys.iVehicleA = iUnlockStuntCars[n];
        }
    }
    if (film == MONACO_FILM && mission == 4 && pct >= pass) Unlock(Career.m_aCarLockStatus[iUnlockPromotionCars[5]]);
    // Shows are left out, since StuntNum has no place for them in the toy numbering.
    if (pct >= pass + 5 && !Has(LevelName(), "Arena Show Stunts")) {
        unsigned count = 0;
        const int* pToys = saGetWhichToyPrizeForMission(static_cast<unsigned>(StuntNum()), &count);
        for (unsigned i = 0; pToys && i < count; ++i) {
            if (pToys[i] < 0 || pToys[i] >= NUM_TOY_GROUPS) continue;
            u32& toy = Career.m_aToyLockStatus[pToys[i]];
            if (toy != SA_ELS_Locked) continue;
            toy = SA_ELS_Newly_Unlocked;
            // Every locked toy in the list is unlocked, but only the first two are reported. Toys
            // the player already had do not use up a place.
            if (g_WonToys.iToyA == -1) g_WonToys.iToyA = pToys[i];
            else if (g_WonToys.iToyB == -1) g_WonToys.iToyB = pToys[i];
        }
    }
    // The end rank is 0 unless a film's last stunt was just passed.
    if (iPlayerRankAtEndOfFilm >= RANK_OPEN_SKILL_MINIGAMES) Unlock(SaveGameFiles.m_aBarrelGameLockStatus[0]);
    if (Has(MissionName(), "lstunt") && film >= LONDON_FILM && film <= MONACO_FILM) {
        u32& track = SaveGameFiles.m_aTrackGameLockStatus[film];
        if (track == SA_ELS_Locked) {
            track = SA_ELS_Newly_Unlocked;
            // The seventh track opens once the other six are no longer locked. This is checked
            // only when one of them has just been unlocked.
            bool bAll = true;
            for (int t = 0; t < 6; ++t) bAll = bAll && SaveGameFiles.m_aTrackGameLockStatus[t] != SA_ELS_Locked;
            if (bAll) Unlock(SaveGameFiles.m_aTrackGameLockStatus[6]);
        }
    }
}

// A pass moves the career on to the next mission, or to mission 0 of the next level after the last
// one: in a level of five, mission 4 leads there.
void CScoringState::WriteCareerData() {
    if (Filmography()) return;
    int pct = failValue;
    int n = FullStuntNum();
    if (Passed()) {
        Career.MissionNum = gs_LevelList.GetMissionIndex();
        Career.LevelNum = gs_LevelList.GetLevelIndex();
        if (Career.MissionNum + 1 >= gs_LevelList.GetNumMissions(-1)) {
            Career.MissionNum = 0;
            Career.LevelNum += 1;
        } else {
            Career.MissionNum += 1;
        }
        Career.PlayerRankAtStartOfFilm = static_cast<int>(iPlayerRankAtStartOfFilm);
    }
    // Keeps the better result, and on a tie the newer one.
    if (n >= 0 && n < NUM_CAREER_STUNTS && pct >= Career.CareerStunts[n].iStuntPercentage) Career.CareerStunts[n] = CurrentStuntNode;
}

// Raises the stored best percentage and never lowers it. Each show has its own list, so its index
// is 0; a film without a list is skipped.
void CScoringState::SaveStuntPercentage() {
    if (!Passed()) return;
    int mission = 0;
    int film = GetFilmAndMissionNumFromName(MissionName(), mission);
    int count = 0;
    int* p = CareerFilmPercentages(Career, film, &count);
    if (!p) return;
    if (film > MONACO_FILM) mission = 0;
    if (mission < 0 || mission >= count) return;
    if (failValue > p[mission]) p[mission] = failValue;
}

void CScoringState::GenerateInternetCode(MD5_CTX* pCtx, int number) {
    int film = Film();
    // Arena shows have no city: an empty one rather than an unset text.
    const char* pszCity = film >= 0 && film <= 5 ? kCities[film] : "";
    // The ninth byte ends the text even when the name fills all eight.
    char name[9];
    std::memcpy(name, Career.PlayerName, 8);
    name[8] = 0;
    char text[256];
    int len = std::snprintf(text, sizeof text, "%s725 grains of sandbank%s%d", pszCity, name, number);
    if (len < 0) len = 0;
    // snprintf returns the length it wanted to write, so this is cut to what the buffer holds
    // before the hash reads it.
    if (len >= static_cast<int>(sizeof text)) len = sizeof text - 1;
    MD5Init(pCtx);
    MD5Update(pCtx, reinterpret_cast<const u8*>(text), static_cast<unsigned>(len));
    MD5Final(pCtx);
}

// Copies md5Code and OverallMd5Code into the entries, so both must be made first. The two entries
// differ only in earnings and code: one covers the film, the other the career.
void CScoringState::HighScoreNodeGenerator() {
    const StuntScoreNode& n = CurrentStuntNode;
    u32 pay = AddTimeLimitBonus(n) + AddAccuracyBonus(n) + AddBasicPay(n);
    // Starts at 0 because GenerateFilmEarnings may leave it untouched.
    u32 film = 0;
    GenerateFilmEarnings(Film(), film);
    const char* pszRank = bPromoted ? sHighScoreNewPlayerRank : sHighScorePlayerRank;
    for (HighScoreNode* p : {&HighScore, &OverallHighScore}) {
        std::memcpy(p->Name, Career.PlayerName, sizeof p->Name);
        p->Name[7] = 0;
        std::snprintf(p->Rank, sizeof p->Rank, "%s", pszRank);
    }
    HighScore.Earnings = film + pay;
    HighScore.Code = md5Code;
    OverallHighScore.Earnings = GenerateTotalCareerEarnings() + pay;
    OverallHighScore.Code = OverallMd5Code;
}

// Storing this stunt first does not count it twice: both sums stop before the current stunt, and
// its pay is added once here.
void CScoringState::CareerStep() {
    WriteCareerData();
    SaveStuntPercentage();
    // Each code hashes the earnings its own entry carries.
    const StuntScoreNode& n = CurrentStuntNode;
    u32 pay = AddTimeLimitBonus(n) + AddAccuracyBonus(n) + AddBasicPay(n);
    u32 film = 0;
    GenerateFilmEarnings(Film(), film);
    GenerateInternetCode(&md5Code, static_cast<int>(film + pay));
    GenerateInternetCode(&OverallMd5Code, static_cast<int>(GenerateTotalCareerEarnings() + pay));
    HighScoreNodeGenerator();
}

void CScoringState::OnUpdate() {
    CInput* pInput = GetInput();
    bool bPad = pInput && pInput->IsPresent(PST_PAD1);
    // The mission's end delay has run out: the play below stops and the screen takes the pad.
    if (!s_bStuntOver && CMission::GetInstance()->IsStuntOver()) {
        // Set before the items are logged, and it makes this block run once per stunt.
        s_bStuntOver = true;
        // Holds the play's objects still under the screen; OnFinish lifts it again.
        Updateable::paused = true;
        Rumbler.Stop();
        // The result is final and the screen takes the pad: what it shows goes to the log too,
        // so a run without a display can be judged by it.
        for (int item = 0; item <= 22; ++item)
            if (ScoreItemState(item) < 0 && ScoreItemText(item)[0])
                hw::trace::Report("score screen: item %d: %s\n", item, ScoreItemText(item));
        LogResult();
    }
    if (!s_bStuntOver) {
        if (piMenus && !bPad) piMenus->Update(0x8000);
        // The play below has to go on running here so that the mission can reach its end.
        if (m_pPreviousState) m_pPreviousState->OnUpdate();
        return;
    }
    // The play below no longer updates, but its tune plays on under the screen until the state
    // ends (OnFinish stops the streamer): it loops by restart here instead.
    CGameStateSound::LoopPlayingMusic();
    unsigned pad = bPad ? GetMenuInput(PST_PAD1) : 0x8000;
    if (piMenus) piMenus->Update(pad);
    // Without a screen there is nothing to confirm: the stunt's end is taken at once.
    if (!piMenus || (bPad && (pad & MENU_SELECT))) {
        // The game's sounds go with the screen; the music plays on until the state ends.
        DisableSounds(false);
        g_bRemoveGameState = TRUE;
    }
}

void CScoringState::OnRender2D(CBasicRenderer*) {
    if (piMenus) piMenus->DrawScene();
}

void CScoringState::OnRender3D(CBasicRenderer* pRenderer) {
    // The frozen scene is still drawn behind the results after its updates have stopped.
    if (m_pPreviousState) m_pPreviousState->OnRender3D(pRenderer);
}

// Does not resume when focus is given to it, but asks to be removed at once.
void CScoringState::OnFocusState(DWORD, DWORD) { g_bRemoveGameState = TRUE; }

// Also done in OnFinish; repeated here so that the handler cannot keep a pointer to a destroyed
// state.
CScoringState::~CScoringState() { SetScoreScreenState(nullptr); }

DWORD CScoringState::OnFinish() {
    SetScoreScreenState(nullptr);
    if (gs_pXAVStr) gs_pXAVStr->stop();
    Updateable::paused = false;
    // The career step: a live career stunt's result goes into the career before the play below
    // pushes the autosave.
    bool bCareerPlay = m_pPreviousState && m_pPreviousState->GetStateID() == GS_CCareerGameState;
    if (bCareerPlay && RecordReplay() && !Filmography() && !ArenaGameOrEditor()) CareerStep();
    // Tells the caller whether the stunt was passed.
    return Passed() ? 1 : 0;
}

// The player's log gets one line of the screen: the film, the stunt and its result or pay.
void CScoringState::LogResult() {
    char szResult[160];
    if (failedReason != failed_not) {
        std::snprintf(szResult, sizeof szResult, "%s", ScoreItemText(11));
    } else {
        // Item 11 holds the promotion text here, so the comma is printed only when there is one.
        const char* pszRank = ScoreItemText(11);
        std::snprintf(szResult, sizeof szResult, "%s %s%s%s", ScoreItemText(12), ScoreItemText(7),
                      pszRank[0] ? ", " : "", pszRank);
    }
    std::printf("score screen: %s: %s: %s\n", ScoreItemText(0), ScoreItemText(1), szResult);
}

// Reason 0 is a stunt without a failure reason, 1 a percentage under the mark, and 2 or more a
// stunt that broke off, which blanks the pay rows and leaves titles and reason. The pointers lead
// to shared texts or this object's buffers; for a failure, item 11 rewrites m_sInfo on each call,
// so copy it if it must last.
const char* CScoringState::ScoreItemText(int item) {
    int reason = failedReason;
    bool chase = Chase();
    bool arenaStunt = Has(MissionName(), "Arena Stunt");
    bool film = Filmography();
    switch (item) {
    case 0:
    case 16: return sLevelName;
    case 1: return sStuntName;
    case 2: return reason < 2 ? sPlayerRank : "";
    case 3: return reason == 1 ? lgGetText(T_FAILED) : reason == 0 ? sDailyPay : "";
    case 4: return reason == 1 ? lgGetText(T_FAILED) : reason == 0 ? sAccuracyBonus : "";
    case 5: return reason < 2 ? lgGetText(T_Accuracy_Bonus) : "";
    case 6: return chase ? "" : reason == 1 ? lgGetText(T_FAILED) : reason == 0 ? sTimeBonus : "";
    case 7: return reason < 2 ? sTotalPay : "";
    case 8: return reason < 2 && !film && !arenaStunt ? sLevelNameEarnings : "";
    case 9: return reason < 2 && !arenaStunt ? sTotalPayForFilm : "";
    case 10: return reason < 2 && !film ? sTotalCareerEarnings : "";
    case 11: {
        if (reason == failed_not) return film ? "" : sPlayerRankPromotion;
        const char* prefix = Mission().GetMissionType() == 2 ? lgGetText(T_TEST_FAILED)
                             : Mission().GetMissionType() == 3 ? ""
                             : arenaStunt ? lgGetText(T_SHOW_FAILED)
                                          : lgGetText(T_SCENE_FAILED);
        // Indexed by the FAILURE_REASON value, unlike the table in OnInitialise, which follows the
        // result codes. A new reason must be added at its matching place.
        static const ELocalTextId kReason[16] = {
            T_EMPTY, T_TRY_HARDER, T_OUT_OF_TIME, T_TOO_SLOW, T_WHAT_HAVE_YOU_DONE_TO_THE_VEHICLE, T_WHERE_WERE_YOU_GOING,
            T_YOUVE_DAMAGED_THE_CHASE_VEHICLE, T_TRY_AND_STAY_ON, T_YOUVE_OVERTURNED_THE_VEHICLE, T_YOUVE_HIT_THE_CAMERA_CREW,
            T_YOUVE_MISSED_THE_TARGET, T_CALL_THE_PARAMEDICS, T_STAY_AHEAD_OF_THE_CHOPPER, T_STAY_AHEAD_OF_THE_TANK,
            T_STAY_BEHIND_THE_CHASE_CAR, T_UNKNOWN};
        ELocalTextId id = reason >= 0 && reason < 16 ? kReason[reason] : T_UNKNOWN;
        // In the arena editor a wrecked car gets its own wording, with no prefix before it.
        if (reason == failed_WreckedCar && Mission().GetMissionType() == 3) id = T_THE_VEHICLE_IS_TOTALLED;
        std::snprintf(m_sInfo, sizeof m_sInfo, "%s : %s", prefix, lgGetText(id));
        return m_sInfo;
    }
    case 12: return reason < 2 ? lgGetText(T_Pay_For_Scene) : "";
    case 13: return reason < 2 && !film ? lgGetText(T_Total_Career_Earnings) : "";
    case 19: return reason < 2 && !chase ? lgGetText(T_Time_Bonus) : "";
    case 20: return reason < 2 ? sAccuracy : "";
    case 21: return reason < 2 && !chase ? sSecondsLeft : "";
    default: return "";
    }
}

// Returns -1 for items without a state, which makes the message handler answer with their text
// instead.
int CScoringState::ScoreItemState(int item) {
    switch (item) {
    case 14:
    case 15: return 1;
    case 17:
    // Both tests are needed: a code below -13 sets bFailed but leaves the reason at failed_not.
    case 18: return failedReason == failed_not && !bFailed ? 1 : 0;
    case 22:
        // Item 22 changes from 2 to 1 when the stunt ends.
        if (!s_bStuntOver) return 2;
        // The stunt is over: its effects fall silent under the screen (on the driver the game
        // holds; a query never brings it up). The library asks several times a frame; the bus is
        // set once.
        if (!m_bEffectsMuted) {
            m_bEffectsMuted = true;
            if (Sound* s = SoundObjBase::snd()) s->bus_set_vol(2, 0.0f);
        }
        return 1;
    default: return -1;
    }
}
