#include "Game/CareerState.h"

#include <cstdio>
#include <cstring>

#include "Frontend/FEViewerState.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/Career.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/LevelList.h"
#include "Game/Savers.h"
#include "System/SystemUtilities.h"

IMPLEMENT_GAMESTATE(CCareerState)

u32 CareerMode = 0;

namespace {
void SetCareerMode(u32 mode) { CareerMode = mode; }
} // namespace

CCareerState::~CCareerState() = default;

bool CCareerState::IsCareersNextStunt() {
    return g_careerSaver.careerInfo.filename[0] != 0 && gs_LevelList.GetLevelIndex() == Career.LevelNum &&
           gs_LevelList.GetMissionIndex() == Career.MissionNum;
}

DWORD CCareerState::OnInitialise(void*, DWORD dwMode) {
    SetCareerMode(static_cast<u32>(dwMode));
    switch (dwMode) {
    case 2:
        // The saved position was checked when the career was read; a seek that cannot reach it
        // stops at the end of the table instead of going round for ever.
        if (!gs_LevelList.SeekLevel(Career.LevelNum) || !gs_LevelList.SeekMission(Career.MissionNum))
            std::printf("CCareerState: the career's position (%d, %d) is not in the level list\n", Career.LevelNum,
                        Career.MissionNum);
        CScoringState::iPlayerRankAtStartOfFilm = static_cast<u32>(Career.PlayerRankAtStartOfFilm);
        break;
    case 1:
        Career.SetGameDefaults();
        Career.SetToyAndCarDefaults();
        CScoringState::iPlayerRankAtStartOfFilm = 0;
        // The accepted name itself: GetPlayerName is the name-entry screen's text, which carries the
        // blinking cursor letter on half of its calls and would put it into the career.
        std::snprintf(Career.PlayerName, sizeof Career.PlayerName, "%s", playerName);
        gs_LevelList.Rewind();
        break;
    case 3:
        // A stunt chosen from the front end that is the career's own next stunt continues it.
        if (IsCareersNextStunt()) {
            SetCareerMode(2);
            CScoringState::iPlayerRankAtStartOfFilm = static_cast<u32>(Career.PlayerRankAtStartOfFilm);
        } else {
            CScoringState::iPlayerRankAtStartOfFilm = 0;
        }
        break;
    default: break;
    }
    if (dwMode == 3)
        SetGameState(GS_CLoadLevelState, nullptr, 0);
    else
        SetGameState(GS_MoviePlayerState, nullptr, MOVIE_NONE);
    return 1;
}

DWORD CCareerState::OnFinish() {
    gs_LevelList.Rewind();
    SetCareerMode(0);
    return 0;
}

void CCareerState::OnFocusState(DWORD dwStateLost, DWORD dwParam) {
    switch (dwStateLost) {
    case GS_CFEViewerState:
        if (gs_LevelList.IsArena()) gs_LevelList.Rewind();
        SetGameState(GS_CLoadLevelState, nullptr, 0);
        return;
    case GS_CLoadLevelState:
        // A replay loaded from the card goes straight to its mission: the briefing is live play's.
        SetGameState(gs_LevelList.HasFlyby() && RecordReplay() ? GS_CLoadFlyby : GS_CLoadMission, nullptr, 0);
        return;
    case GS_CLoadFlyby:
        SetGameState(dwParam ? GS_CFlybyState : GS_CLoadMission, nullptr, 0);
        return;
    case GS_CFlybyState:
        if (dwParam == 2)
            SetGameState(GS_CFlybyState, nullptr, 0);
        else if (dwParam == 3)
            g_bRemoveGameState = 1;
        else
            SetGameState(GS_CLoadMission, nullptr, 0);
        return;
    case GS_CLoadMission:
        SetGameState(GS_CCareerGameState, nullptr, 0);
        return;
    case GS_CCareerGameState:
        if (dwParam == 2)
            SetGameState(GS_MoviePlayerState, nullptr, MOVIE_OUTRO);
        else if (dwParam == 0)
            // The play moved the level list to the next stunt and requested nothing: load it.
            SetGameState(GS_CLoadLevelState, nullptr, 0);
        else
            g_bRemoveGameState = 1;
        return;
    case GS_CTrailerState:
        SetCompletedMovie(INVALID_FILM);
        SetGameState(GS_MoviePlayerState, nullptr, MOVIE_NONE);
        return;
    default:
        g_bRemoveGameState = 1;
        return;
    }
}
