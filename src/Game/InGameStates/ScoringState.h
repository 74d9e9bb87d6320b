// CScoringState, the end-of-stunt state: pays and ranks a stunt from the career record, unlocks
// cars, toys and courses, answers the score screen's texts, and when it ends after a live career
// stunt writes the result into the career and fills the two high-score entries with their check
// codes. Pay is single precision truncated toward zero and rounded up to tens, as the rules say.
#pragma once

#include "Game/Career.h"
#include "Game/SaveGameFiles.h"
#include "System/Director/GameState.h"
#include "system/Types.h"

enum FAILURE_REASON {
    failed_not = 0, failed_notGoodEnough, failed_OutOfTime, failed_TooSlow, failed_WreckedCar, failed_WrongWay,
    failed_ChaseCarDamaged, failed_FallenOff, failed_CarOverturned, failed_CameraHit, failed_YouMissed,
    failed_Fatality, failed_AheadChopper, failed_AheadTank, failed_TooFar, failed_Unknown,
};

extern FAILURE_REASON failedReason;

// The won-toy record that scoring fills and the won-toy gallery shows and clears: the stunt's car
// and a promotion car as arena car types, and two won toy groups; -1 for none.
struct _tagWINTOY_INFO {
    int iVehicleA;
    int iVehicleB;
    int iToyA;
    int iToyB;
};
_tagWINTOY_INFO* GetWinToyInfo();
// Every field back to -1.
void ResetWinToyInfo();

// The prizes of a career stunt, film 0-5 and its stunt, or the arena row (film 6) and its show:
// the arena car type its car prize is, or -1; and its toy groups (at most two, into pToys),
// none for an arena show. The same tables that scoring unlocks from.
int GetStuntPrizeCar(int iFilm, int iStunt);
int GetStuntPrizeToys(int iFilm, int iStunt, int* pToys);

class IFrontend;
struct SCompiledTsdHeader;

class CScoringState : public CGameState {
    DECLARE_GAMESTATE(CScoringState, 0x17102001)
public:
    enum { NUM_RANKS = 6, RANK_OPEN_SKILL_MINIGAMES = 3 };
    static const u32 KestravaRanksAndPay[6];
    static const int iPromotionValues[6];
    static const float fNewAccuracyBonusRations[6];

    CScoringState();
    ~CScoringState() override;
    DWORD OnFinish() override;
    DWORD OnInitialise(void* pParam, DWORD dwCode) override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    void OnFocusState(DWORD dwStateLost, DWORD dwParam) override;

    // Pay rules over one stored result.
    static u32 AddBasicPay(const StuntScoreNode& n);
    static u32 AddAccuracyBonus(const StuntScoreNode& n);
    static u32 AddTimeLimitBonus(const StuntScoreNode& n);
    static int AccuracyIndex(int percentage);
    u32 GenerateTotalCareerEarnings();
    void GenerateFilmEarnings(int film, u32& out);
    void CalculateRank(u32 earnings, u32& rank);
    // The filmography's rank of a film by its level's name; uOther for a name of no film.
    static u32 FilmRankByLevelName(const char* pszLevel, u32 uOther);
    static void PrintRankToString(u32 rank, char* pBuffer, size_t size);
    // The pass mark of level index i: 75, 80, 85, 90 by level; other levels the mark of their city
    // when their name names one, else 75.
    static int PassMark(int level, const char* pszLevelName);
    // Seconds left from countdown frames, minutes dropped, hundredths kept.
    static float SecondsLeftFromFrames(int frames);
    // The frames the stunt had left when it ended: the countdown's when a node started one (or
    // it holds any), else the mission clock's time left when the mission runs to a time limit
    // (a career stunt's limit runs on the clock, which stops at the stunt's end), else none.
    static int FramesLeftAtEnd();

    void WriteCareerData();
    void SaveStuntPercentage();
    void UnlockToysAndCarsAndGames();
    void GenerateInternetCode(MD5_CTX* pCtx, int number);
    void HighScoreNodeGenerator();
    // Runs the career step of a live career stunt (see OnFinish).
    void CareerStep();

    // The score screen's text for an item (value and state queries), "" when not shown.
    const char* ScoreItemText(int item);
    // Logs the screen as one line: the film, the stunt and its result or pay.
    void LogResult();
    // The score screen's state answer for items 14, 15, 17, 18 and 22; -1 for other items.
    int ScoreItemState(int item);

    int failValue;
    bool bPromoted;
    u32 iTotalCareerEarnings, iDailyPay, iAccuracyBonus, iTimeBonus, iTotalPay, iFilmEarnings;
    u32 bFailed;
    u32 bArena;
    bool m_bMovieComplete;
    char sTotalPay[16], sTotalCareerEarnings[16], sTotalPayForFilm[16];
    char sPlayerRank[32], sPlayerNewRank[32], sPlayerRankPromotion[64];
    char sHighScorePlayerRank[32], sHighScoreNewPlayerRank[32];
    char sDailyPay[16], sSecondsLeft[16], sAccuracy[16], sAccuracyBonus[16], sTimeBonus[16];
    char sLevelName[32], sStuntName[32], sLevelNameEarnings[64];
    u32 m_iLevelNum;
    MD5_CTX md5Code, OverallMd5Code;
    StuntScoreNode CurrentStuntNode;

    static u32 iPlayerRankAtStartOfFilm;
    static u32 iPlayerRankAtEndOfFilm;
    static IFrontend* piMenus;
    static SCompiledTsdHeader* spriteTSC;
    static HighScoreNode HighScore;
    static HighScoreNode OverallHighScore;
    // Set by the mission once its end delay has run; the screen waits for it.
    static bool s_bStuntOver;
    // The effects bus has been silenced for the screen: once, not at every query of item 22.
    bool m_bEffectsMuted = false;

private:
    int Film() const;
    int FullStuntNum() const;
    int StuntNum() const;
    bool Filmography() const;
    bool Passed() const;
    char m_sInfo[64];
};
