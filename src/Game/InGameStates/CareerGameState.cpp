/*
 * Plays one career stunt and decides what follows it. Pad input and results from the states above
 * are turned into flags for restart, next mission and exit, and the state then asks for its own
 * removal; OnFinish acts on those flags once the base class has torn the play down. After a live
 * career stunt the road runs from scoring to the autosave, then to the won-toy gallery or straight
 * to the scoring result. bZVDemo_PlayMovie is global because it has to survive the restart between
 * a stunt and its showing.
 */
#include "Game/InGameStates/CareerGameState.h"

#include <cstring>

#include "Frontend/FrontendGlobals.h"
#include "Game/CameraManager.h"
#include "Game/CareerState.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/LevelList.h"
#include "Game/SaveGameFiles.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "System/System.h"
#include "System/SystemUtilities.h"
#include "hw/trace.h"

IMPLEMENT_GAMESTATE(CCareerGameState)

int bZVDemo_PlayMovie = 0;

namespace {
// Until the frame count reaches the margin, this state neither draws nor handles the pad, though
// the base class already steps the mission.
bool Settled() { return CBase::GetGameFrame() >= static_cast<u32>(GetInitialFrameMargin()); }
bool LastStuntOfFilm() {
    const char* name = gs_LevelList.GetMissionName();
    return name && std::strstr(name, "lstunt");
}
void RegisterFilmHighScore() { SaveGameFiles.HighScoreRegister(&CScoringState::HighScore, &CScoringState::OverallHighScore); }
} // namespace

CCareerGameState::~CCareerGameState() = default;

DWORD CCareerGameState::OnInitialise(void* pParam, DWORD dwParam) {
    m_bIsArenaShow = m_bNextMission = m_bRestart = m_bExitGame = 0;
    // -1 means that no scoring result is waiting for the autosave to end.
    m_iKeptScoreResult = -1;
    // These must be set before the base call, which creates the physics engine from them.
    m_iExtraDynamicPhObj = 325;
    m_iExtraStaticPhObj = 0;
    m_bHasMissionVolumes = true;
    if (!CBasicGameState::OnInitialise(pParam, dwParam)) return 0;
    SetPauseMenu();
    return 1;
}

void CCareerGameState::SetPauseMenu() {
    int mission = 0;
    const int film = g_pSystem->GetFilmAndMissionNum(mission);
    SetPauseMenu(film);
}

void CCareerGameState::SetPauseMenu(int iFilm) {
    CBasicGameState::SetPauseMenu(iFilm);
    m_bIsArenaShow = iFilm >= ARENASTUNT1 && iFilm <= ARENASTUNT5;
}

void CCareerGameState::OnMissionBegin() {
    BeginMissionInPlayersCamera();
}

void CCareerGameState::OnRender3D(CBasicRenderer* pRenderer) {
    if (Settled()) CBasicGameState::OnRender3D(pRenderer);
}

void CCareerGameState::OnRender2D(CBasicRenderer* pRenderer) {
    if (Settled()) CBasicGameState::OnRender2D(pRenderer);
}

void CCareerGameState::OnUpdate_PadHandle(_tagJOYPADSCAN* pScan) {
    if (!Settled()) return;
    CMission* pMission = CMission::GetInstance();
    if (pScan->bStart) {
        if (m_bIsArenaShow)
            SetInGameMenuState(RecordReplay() ? "FPAU" : "FREP");
        else if (!pMission->IsComplete())
            SetInGameMenuState("");
    }
    if (!g_bPlayerCameraSwitchInhibit) {
        const bool down = pScan->bSelect != 0;
        // Acts only on the press: holding Select down over many frames changes the camera once. It
        // works only while the play is being recorded, not in a replay.
        if (down && !m_bLastPad && RecordReplay()) {
            SetNextGameCamera();
            PlayerCameraChoice = CCameraManager::GetCurrentCameraId();
        }
        m_bLastPad = down;
    }
    if (!pMission->InputsActive()) {
        // The showing started by OnScoringResult has run out. The value 2 makes OnFinish return 2
        // instead of the end menu being opened.
        if (bZVDemo_PlayMovie == 1) {
            bZVDemo_PlayMovie = 2;
            g_bRemoveGameState = 1;
        } else {
            SetInGameMenuState("Endg");
        }
    }
}

void CCareerGameState::OnFocusState_ReturnHandle(DWORD dwStateLost, DWORD dwParam) {
    if (dwStateLost == GS_CScoringState) {
        // A live stunt of a new or continued career has been written into the career as its
        // scoring ended: save it before the play goes on (the autosave ends at once when autosave
        // is off). A stunt replayed from the film list changes no career.
        const bool bCareer = CareerMode == NEWGAME || CareerMode == CONTINUECAREER;
        if (bCareer && !CMission::GetInstance()->IsReplay()) {
            // Kept in a member, since the autosave's own return code would replace it; the
            // autosave also reads it to recognise a won film's end.
            m_iKeptScoreResult = static_cast<int>(dwParam);
            hw::trace::Record("autosave after scoring");
            SetGameState(GS_CAutoSaveState, nullptr, 0);
            return;
        }
        OnScoringResult(dwParam);
        return;
    }
    if (dwStateLost == GS_CAutoSaveState && m_iKeptScoreResult >= 0) {
        const DWORD dwKept = static_cast<DWORD>(m_iKeptScoreResult);
        // Taken out before anything else is pushed, so that one result is acted on once. If the
        // gallery is shown the result is dropped, and the gallery's own return value goes through
        // the table below.
        m_iKeptScoreResult = -1;
        // A stunt that won cars or toys shows them first; the gallery ends with the end menu's
        // choice, which is acted on as any menu's.
        const _tagWINTOY_INFO* pWon = GetWinToyInfo();
        if (pWon->iVehicleA != -1 || pWon->iVehicleB != -1 || pWon->iToyA != -1 || pWon->iToyB != -1) {
            hw::trace::Record("won-toy gallery");
            SetGameState(GS_CWinToyState, const_cast<char*>("Endg"), 0);
            return;
        }
        OnScoringResult(dwKept);
        return;
    }
    struct Row {
        int recording; // 1 on, 0 off, -1 off during a replay and on otherwise
        int next, restart, exit;
    };
    static const Row kRows[10] = {
        {0, 0, 0, 0},  // 0: unused
        {-1, 0, 0, 0}, // PAUSE_CONTINUE: the state goes on
        {1, 0, 0, 1},  // PAUSE_EXIT_LEVEL
        {1, 0, 1, 0},  // PAUSE_RESTART_LEVEL
        {1, 1, 0, 0},  // PAUSE_NEXT_MISSION
        {1, 0, 0, 0},  // PAUSE_DEV_NEXT_MISSION
        {0, 0, 1, 0},  // PAUSE_SHOW_REPLAY
        {0, 0, 1, 0},  // PAUSE_RESTART_REPLAY
        {1, 0, 1, 0},  // PAUSE_EXIT_REPLAYMODE
        {1, 0, 1, 0},  // PAUSE_RESTART_STUNT_ENDGAME
    };
    // Guards the table index: 0 asks for nothing, and values from 10 up have no row.
    if (dwParam == 0 || dwParam >= 10) return;
    const Row& row = kRows[dwParam];
    // For example, 4 switches recording on, sets m_bNextMission and removes the state, so OnFinish
    // calls SetupNextMission. With 1 in a replay, recording is set to 0 and the play goes on.
    SetRecordReplayMode(row.recording == -1 ? (CMission::GetInstance()->IsReplay() ? 0 : 1) : row.recording);
    m_iRestartMode = static_cast<int>(dwParam);
    m_bNextMission = row.next;
    m_bRestart = row.restart;
    if (row.exit) m_bExitGame = 1;
    if (dwParam != 1) g_bRemoveGameState = 1;
}

void CCareerGameState::OnScoringResult(DWORD dwResult) {
    if (dwResult == 0) {
        SetInGameMenuState("Endg");
        return;
    }
    if (CMission::GetInstance()->IsReplay()) {
        SetRecordReplayMode(0);
        m_bNextMission = m_bRestart = m_bExitGame = 0;
    } else {
        // A live stunt is run again with recording off. The 1 tells the restarted state to end by
        // itself when the inputs run out.
        bZVDemo_PlayMovie = 1;
        SetRecordReplayMode(0);
        m_bNextMission = 0;
        m_bRestart = 1;
    }
    g_bRemoveGameState = 1;
}

void CCareerGameState::OnRestartGame() {
    // Clips recorded in the run left behind are not kept for the run that starts now.
    CMission::GetInstance()->ClearTrailer();
    SetGameState(GS_CCareerGameState, nullptr, 0);
}

void CCareerGameState::SetupNextMission() {
    int mission = 0;
    const int film = g_pSystem->GetFilmAndMissionNum(mission);
    // Old positions, and the test for the film's last stunt, are read before the level list moves;
    // afterwards they would describe the new mission.
    const int oldMission = gs_LevelList.GetMissionIndex();
    const int oldLevel = gs_LevelList.GetLevelIndex();
    const bool forced = oldMission == 0 && oldLevel == 19;
    if (LastStuntOfFilm()) RegisterFilmHighScore();
    const int missions = gs_LevelList.GetNumMissions(-1);
    // With 3 missions, index 1 gives 2 < 3 and moves to the next mission; index 2 gives 3 < 3,
    // which fails, so the next level starts at mission 0.
    if (oldMission + 1 < missions && missions > 1) {
        gs_LevelList.NextMission();
    } else {
        // Bounded: from the last level the seek ends at level 0 instead of looking for level 58.
        gs_LevelList.SeekLevel(oldLevel + 1 < LEVEL_COUNT ? oldLevel + 1 : 0);
        gs_LevelList.SeekMission(0);
    }
    int newMission = 0;
    // A film counts as completed when the new mission belongs to another film. Mission 0 of level
    // 19 completes its film whatever comes next.
    if (g_pSystem->GetFilmAndMissionNum(newMission) != film || forced) SetCompletedMovie(static_cast<eFilms>(film));
}

DWORD CCareerGameState::OnFinish() {
    // The old world and replay are dealt with before a new state is requested or the level list
    // moves. A restart takes precedence over the next mission.
    CBasicGameState::OnFinish();
    if (m_bRestart)
        OnRestartGame();
    else if (m_bNextMission)
        SetupNextMission();
    // An exit returns 1 and is tested before the showing's end, which returns 2 and clears the
    // global for the next stunt. Anything else returns 0.
    if (m_bExitGame) {
        if (CareerMode != 3 && LastStuntOfFilm()) RegisterFilmHighScore();
        return 1;
    }
    if (bZVDemo_PlayMovie == 2) {
        bZVDemo_PlayMovie = 0;
        return 2;
    }
    return 0;
}
