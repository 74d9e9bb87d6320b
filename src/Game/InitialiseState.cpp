/*
 * Starts the game and then chooses each following state. OnInitialise requests the first state,
 * and afterwards each ended state comes back through OnFocusState, which asks RouteEndedState for
 * the successor and requests it. The routing itself changes nothing; it reads the result, the
 * record-replay flag and the level list.
 */
#include "Game/InitialiseState.h"

#include "Frontend/FrontendGlobals.h"
#include "Game/GameInitialisation.h"
#include "Game/GameStateIds.h"
#include "Game/LevelList.h"
#include "System/System.h"

IMPLEMENT_GAMESTATE(CInitialiseState)

CInitialiseState::~CInitialiseState() = default;

DWORD CInitialiseState::OnInitialise(void*, DWORD) {
    if (!GameInitialisation()) {
        // No state is requested on this path, so nothing is started on top of a failed
        // initialisation.
        g_pSystem->Exit(ERR_NOFILE);
        return 1;
    }
    // The card is checked before anything else; its end starts the licence movie.
    SetGameState(GS_CMemoryCardState, nullptr, 0);
    return 1;
}

void CInitialiseState::OnFocusState(DWORD dwStateLost, DWORD dwParam) {
    SGameStateRequest next = RouteEndedState(dwStateLost, dwParam);
    SetGameState(next.dwID, nullptr, next.dwParam);
}

SGameStateRequest RouteEndedState(DWORD dwEnded, DWORD dwResult) {
    const SGameStateRequest frontEnd = {GS_CFEViewerState, 0};
    switch (dwEnded) {
    case GS_CFEViewerState:
        switch (dwResult) {
        case FE_EXIT_PLAY_GAME: return {GS_CCareerState, 3};
        case FE_EXIT_PLAY_REPLAY: return {GS_CLoadMission, 0};
        case FE_EXIT_NEW_ARENA: return {GS_CStuntArenaState, 0};
        case FE_EXIT_PRESET_ARENA: return {GS_CStuntArenaState, 2};
        case FE_EXIT_LOAD_GAME: return {GS_CCareerState, 0};
        case FE_EXIT_NEW_GAME: return {GS_CCareerState, 1};
        case FE_EXIT_CONTINUE_GAME: return {GS_CCareerState, 2};
        case FE_EXIT_PLAY_ARENA_GAME: return {GS_CInitTrainingGameState, 0};
        case FE_EXIT_PLAY_DEMO_MOVIE: return {GS_MoviePlayerState, MOVIE_ROLLING};
        default: return frontEnd;
        }
    case GS_CLoadLevelState:
        return {RecordReplay() ? GS_CLoadFlyby : GS_CLoadMission, 0};
    case GS_CLoadFlyby:
        // A zero result from loading the flyby skips it and goes straight on to the mission.
        return {dwResult ? GS_CFlybyState : GS_CLoadMission, 0};
    case GS_CFlybyState:
        if (dwResult == 1) return {GS_CLoadMission, 0};
        if (dwResult == 2) return {GS_CFlybyState, 0};
        return frontEnd;
    case GS_CLoadMission:
        // Both tests are needed: an arena level standing at its empty mission position has no
        // filename and goes to the training state, as does trailer mode, where IsArena answers 0.
        if (gs_LevelList.IsArena() && gs_LevelList.GetMissionFilename())
            return {RecordReplay() ? GS_ArenaRecordedReplay : GS_CArenaGameState, 0};
        return {GS_CTrainingGameState, 0};
    case GS_CMemoryCardState:
        return {GS_MoviePlayerState, MOVIE_LICENSE};
    default:
        return frontEnd;
    }
}
