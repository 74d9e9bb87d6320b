// CBasicGameState: the frame of play shared by every state in which a mission is played. It makes
// the physics engine and the world when the mission starts, steps physics, the mission and the
// music once per game frame in a fixed order, reads the pad for the derived state (zeroed while a
// menu or the scoring state is on top), pauses when the pad is pulled, draws the level and the
// mission, and tears everything down once when play ends. Derived states add their cameras,
// controls and menu reactions through the five operations at the end.
#pragma once

#include "Game/GameStateSound.h"
#include "System/Director/GameState.h"
#include "System/Input.h"

class IFrontend;
struct SCompiledTsdHeader;

class CBasicGameState : public CNormalState {
public:
    ~CBasicGameState() override;
    DWORD OnFinish() override;
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    void OnFocusLost(DWORD dwNewState) override;
    void OnFocusState(DWORD dwStateLost, DWORD dwParam) override;

    virtual void SetPauseMenu(int iFilm);
    virtual void OnMissionBegin();
    virtual void OnUpdate_PadHandle(_tagJOYPADSCAN* pScan);
    virtual void OnFocusState_ReturnHandle(DWORD dwStateLost, DWORD dwParam);
    virtual void SetNextGameCamera();

    // Requests the in-game menu over the play on the screen with this 4-character label.
    void SetInGameMenuState(const char* pszScreen);
    void CreateMissionCameras();
    // The mission's cameras made, the mission begun, and the player's last choice of the chase,
    // driver's or bonnet view taken up (the chase for any other), as a driven play starts.
    void BeginMissionInPlayersCamera();
    void DeleteMissionCameras();
    void UnloadGameData();
    // The shared effects made ready for the loaded level, and the level's water given back. The
    // won-toy gallery shows its prizes with the same effects.
    static void InitialiseSfx();
    static void ReleaseSfx();
    static void UpdatePlayerCarPtr();
    void ResumeInGameSound(bool bStream);

    // The in-game menus' library instance and texture set, made by SetPauseMenu and shared by the
    // menus pushed over the play; the score screen's are CScoringState's.
    static IFrontend* m_pFrontendInterface;
    static SCompiledTsdHeader* m_pSpriteTSC;
    void DeleteMenus();

    CGameStateSound m_Sound;
    bool m_bUnloaded = false;
    bool m_bLastPad = false;
    bool m_bUpateSfx = false;
    int m_iExtraDynamicPhObj = 0;
    int m_iExtraStaticPhObj = 0;
    bool m_bHasMissionVolumes = false;
    // The screen the last menu request asked for ("" for the menu's current screen).
    char m_szMenuScreen[8] = {};

    static int PlayerCameraChoice;
    static bool g_bPlayerCameraSwitchInhibit;
};

void SetPlayerCameraSwitchInhibit(bool bInhibit);
