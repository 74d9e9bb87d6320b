// CSplashState: the still splash pictures, one after another. Each is shown for 151 frames and
// then fades to black over 128; any menu button during the fade goes on to the next picture.
#pragma once

#include "Game/GameStateIds.h"
#include "Renderer/Substance.h"
#include "System/Director/GameState.h"

struct SCompiledTsdHeader;

class CSplashState : public CNormalState {
    DECLARE_GAMESTATE(CSplashState, GS_CSplashState)
public:
    enum { SHOW_FRAMES = 151, FADE_FRAMES = 128 };

    DWORD OnInitialise(void* pParam, DWORD dwCode) override;
    void OnUpdate() override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    DWORD OnFinish() override;

    static const int numSplashScreens = 2;
    static const char* const splashScreens[numSplashScreens];

    SCompiledTsdHeader* loadingTsc = nullptr;
    Sprite loadSprite{};
    int activityTimer = 0;
    int fadeCounter = 0;
    u8 currentScreen = 0;

private:
    bool LoadSplashScreen();
    void FreeSplashScreen();
};
