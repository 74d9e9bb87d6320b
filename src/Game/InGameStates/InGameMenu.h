// The pause and end-of-stunt menu. An in-play state pushes CInGameMenuState over itself with the
// in-game menus' library instance: the play below is frozen (its picture and HUD stay on screen,
// it gets no update), the game's sound is paused, the project's screens take the pad, and the
// menu ends with an exit reason that the play acts on (continue, restart, exit, replay).
//
// The module also makes that library instance (InitaliseMenuSystem), draws its sprites with the
// menu's texture set, answers the project's messages (DemoPauseMessageHandler) and shows the
// arena mini-games' score screens.
#pragma once

#include "System/Director/GameState.h"
#include "felib/Source/feTypes.h"

class IFrontend;
struct SCompiledTsdHeader;

constexpr const char* INGAME_MENU_PROJECT = "FRONTEND\\INGAME\\DEMOP.FEP";
constexpr const char* INGAME_MENU_SPRITES = "FRONTEND\\INGAME\\GRAPHICS\\DEMOP.TSC";

// The menu's result. The arena values (10-22) are the arena's own menus' results, which share the
// enumeration; this menu sets 0, 1, 2, 3, 6, 7, 11 and 23.
enum PAUSE_EXIT_REASON {
    PAUSE_NO_EXIT = 0,
    PAUSE_CONTINUE = 1,
    PAUSE_EXIT_LEVEL = 2,
    PAUSE_RESTART_LEVEL = 3,
    PAUSE_NEXT_MISSION = 4,
    PAUSE_DEV_NEXT_MISSION = 5,
    PAUSE_SHOW_REPLAY = 6,
    PAUSE_RESTART_REPLAY = 7,
    PAUSE_EXIT_REPLAYMODE = 8,
    PAUSE_RESTART_STUNT_ENDGAME = 9,
    PARAM_OUT_ARENA_NONE = 10,
    PARAM_OUT_ARENA_DRIVE_RETURN = 11,
    PARAM_OUT_ARENA_DRIVE_RESTART_CAR = 12,
    PARAM_OUT_ARENA_DRIVE_RESET_AND_RESTART = 13,
    PARAM_OUT_ARENA_DRIVE_REPLAY = 14,
    PARAM_OUT_ARENA_DRIVE_EXIT = 15,
    PARAM_OUT_ARENA_REPLAY_RETURN = 16,
    PARAM_OUT_ARENA_REPLAY_RESTART = 17,
    PARAM_OUT_ARENA_REPLAY_DRIVE = 18,
    PARAM_OUT_ARENA_REPLAY_EXIT = 19,
    PARAM_OUT_ARENA_END_REPLAY_RESTART = 20,
    PARAM_OUT_ARENA_END_REPLAY_DRIVE = 21,
    PARAM_OUT_ARENA_END_REPLAY_EXIT = 22,
    PAUSE_EXIT_SELECT_CAR = 23,
};

// The training car select's result when the choice was cancelled.
constexpr DWORD CAR_SELECT_CANCELLED = 999;

class CInGameMenuState : public CNormalState {
    DECLARE_GAMESTATE(CInGameMenuState, 0x1612)
public:
    ~CInGameMenuState() override;
    DWORD OnFinish() override;
    // pParam: the in-game menus' library instance; dwParam: the guest address of the menu's
    // texture set (0 for none).
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    void OnFocusState(DWORD dwStateLost, DWORD dwParam) override;
    // One frame's menu input (0x8000: no pad): the arena score screens' letters, then the library.
    void UpdateWithInput(unsigned pad);

    // The menu actions: each sets the exit reason and flags the menu's removal.
    static int RestartLevel();
    static int RestartReplay();
    static int ExitLevel();
    static int ReplayLevel();
    // Continue the play (11 in an arena-drive mission, else 1); from a "SETU..." screen the menu
    // first drops back one screen, so the next pause opens where the player came from.
    static int ContinueLevel();
    // Ends the menu with this result (the arena's menus).
    static int LeaveWith(PAUSE_EXIT_REASON reason);
    // The arena mini-game's score screen by its type ("STTA", "TABL", "SPTA") with its table.
    static void SetArenaScoreScreen();
    static PAUSE_EXIT_REASON GetExitReason();

    IFrontend* pFEInterface = nullptr;
    int m_iScreenshotPause = 0;
    int m_iCurrentEnvironment = 0;
    int m_iPausedState = 0;
    int m_bExitGame = 0;
    int m_bRestart = 0;

    // The stunt just played failed (set by the scoring state).
    static bool bStuntFailed;
    static SCompiledTsdHeader* spriteTSC;

private:
    // Buses 1 and 2 silent, the stream and the sound objects paused, the driver's state pushed.
    static void PauseSound();
};

// The library instance of the menu on top of the stack (null when the top is not the menu).
// One black frame: the graphics channel idle, the frame buffer cleared and a frame started (a
// test's recorder takes it instead when one is set).
void BlankFrame();
IFrontend* GetIngameMenuInterface();
// The save menu's mode that this menu item (SAVE REPLAY or SAVE RUN) opens over this play (the
// in-play state under the menu): a career stunt's, an arena drive's or a training run's replay;
// -1 when the item saves nothing over that play.
int ReplaySaveMode(const CGameState* pPlay, unsigned short item);

// The front-end module's own factory for an in-game instance makes none: in-game menus are made by
// InitaliseMenuSystem, with their sprite set and overload routines.
IFrontend* CreateFrontendInGameInterface(char* pszProject, FE_MESSAGE_HANDLER pfnHandler, SCompiledTsdHeader* pSprites);
// Makes a library instance over the project with the in-game sprite hooks and loads the texture
// set into pSpriteSet (null when the file is missing or refused; the menus then draw no sprites).
// The set is one heap block, freed with HeapFree.
IFrontend* InitaliseMenuSystem(const char* pszProject, const char* pszSprites, FE_MESSAGE_HANDLER pfnHandler,
                               SCompiledTsdHeader*& pSpriteSet);
void InGameMenuDrawSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo);
void InGameMenuDrawPoly(POLY* pPoly, externalTextureInfo* pInfo);
unsigned short InGameMenuTexturePosRequest();
// The in-game project's messages: the menu actions and volume steps (131), continuing on the fall
// back (132), the volumes as whole percentages (128), and the request of the replay save menu.
void DemoPauseMessageHandler(unsigned short message, unsigned short item, unsigned short* pData);
