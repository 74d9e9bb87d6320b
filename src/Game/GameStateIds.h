// The game-state ids of the whole flow, by the name each state registers under. States request
// one another by number.
#pragma once

#include "system/Types.h"

enum : DWORD {
    GS_CGameState = 0,
    GS_CInitialiseState = 1,
    GS_CNormalState = 2,
    GS_CLoadLevelState = 3,
    GS_CCameraEditState = 36,
    GS_CArenaEditState = 126,
    GS_CFEViewerState = 144,
    GS_CInputLostState = 256,
    GS_CInGameMenuState = 5650,
    GS_CTrailerState = 10235,
    GS_CStuntArenaState = 65793,
    GS_CSplashState = 139879,
    GS_CLoadFlyby = 209151,
    GS_CLoadMission = 209152,
    GS_CTrailerGameState = 234306,
    GS_CWinToyState = 553771,
    GS_CCareerState = 1315193,
    GS_CFlybyState = 2109121,
    GS_CAutoSaveState = 2491394,
    GS_CSaveCareerReplayState = 2556930,
    GS_CArenaGameState = 7340032,
    GS_CCareerGameState = 7340033,
    GS_CTrainingGameState = 7340034,
    GS_CTrainingGameCarSelect = 33824770,
    GS_CMemoryCardState = 85008385,
    GS_CSteeringWheel = 369172482,
    GS_CScoringState = 386932737,
    GS_CInitTrainingGameState = 620896258,
    GS_MoviePlayerState = 4041331395u,
    // Requested once an arena mission has loaded with recording on: the arena play answers it.
    GS_ArenaRecordedReplay = 125,
};

// Movie ids: the movie player's parameter.
enum : DWORD {
    MOVIE_NONE = 0,
    MOVIE_OUTRO = 20,
    MOVIE_LICENSE = 23,
    MOVIE_ROLLING = 24,
    MOVIE_ROLLING2 = 25,
};
