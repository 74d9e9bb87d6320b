// CTrailerState: a completed film's trailer. The film's trailer movie plays full screen; where it
// hands the picture to the game (its video switched off), the game world replays the next of the
// player's recorded clips with the stunt's cameras, until the movie takes the picture back. The
// world part (CTrailerGameState) is owned and driven directly, not pushed. Its parameter is the
// film number, 0 to 5.
#pragma once

#include "Game/GameStateIds.h"
#include "Game/GameStateSound.h"
#include "Game/GameSubtitles.h"
#include "Game/InGameStates/TrailerGameState.h"
#include "System/Director/GameState.h"

class CTrailerState : public CNormalState {
    DECLARE_GAMESTATE(CTrailerState, GS_CTrailerState)
public:
    DWORD OnInitialise(void* pParam, DWORD dwFilm) override;
    void OnFocusState(DWORD dwStateLost, DWORD dwParam) override;
    void OnUpdate() override;
    void OnInGameTrailerBegin() override;
    void OnInGameTrailerEnd() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    DWORD OnFinish() override;

    // The level list's trailer mode and the movie's name for the film; false (nothing selected,
    // the name cleared) for a number outside 0 to 5.
    bool SelectTrailer(int iFilm);
    // The film's trailer mission and the level it plays on; null for a number outside 0 to 5.
    static const char* GetTrailerMission(int iFilm);
    static const char* GetTrailerLevel(int iFilm);

    // Updates after play() within which the movie must have started; then the state gives up.
    enum { START_WAIT = 250 };

    char m_szFilename[128] = {};
    int m_iTrailerSlot = 0;
    bool m_bBegun = false;
    bool m_bInGame = false;
    bool m_bSnapshotReady = false;
    bool m_bInitializeSnapshot = false;
    int m_TrailerID = -1;
    CGameStateSound m_Sound;
    CTrailerGameState* m_pInGameState = nullptr;
    CGameSubtitles m_gameSubtitles; // the movie's subtitles while the game has the picture
    // Updates since the movie was asked to play (-1: not asked).
    int m_iStartWait = -1;

private:
    void End(const char* pszWhy);
    void FinishWorldPart();
};
