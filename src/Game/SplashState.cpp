/*
 * Runs a short slide show: one picture is held in memory at a time, drawn as a full-screen sprite,
 * and replaced or ended from the update. Loading frees the previous picture first, and finishing
 * frees the last one. The two counters and the picture index carry the progress; the sprite's own
 * colour holds the state of the fade.
 */
#include "Game/SplashState.h"

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "SoundObj/SoundObj.h"
#include "System/Heap/Heap.h"
#include "System/Input.h"

IMPLEMENT_GAMESTATE(CSplashState)

const char* const CSplashState::splashScreens[CSplashState::numSplashScreens] = {"MEDIA\\SPLASH\\LIC.TSC",
                                                                                "MEDIA\\SPLASH\\REF.TSC"};

namespace {
// Texture coordinates carry four fraction bits: 0.5 becomes 8 and 512.5 becomes 8200.
u16 Texel(float pixels) { return static_cast<u16>(pixels * 16.0f); }
} // namespace

DWORD CSplashState::OnInitialise(void*, DWORD) {
    loadingTsc = nullptr;
    activityTimer = fadeCounter = 0;
    currentScreen = 0;
    // Without the first picture the state refuses to start, before either bus volume is touched.
    if (!LoadSplashScreen()) return 0;
    SoundBusVolume()(1, 0.0f);
    SoundBusVolume()(2, 0.0f);
    return 1;
}

void CSplashState::FreeSplashScreen() {
    if (!loadingTsc) return;
    // Two empty frames, so that neither display list still draws from the picture.
    startFrame_renderer();
    startFrame_renderer();
    releaseTscFromRenderer(loadingTsc);
    HeapFree(loadingTsc, __LINE__, "CSplashState::loadingTsc");
    loadingTsc = nullptr;
}

bool CSplashState::LoadSplashScreen() {
    FreeSplashScreen();
    // Clears the material that pointed into the freed picture, so a failed load leaves nothing to
    // draw.
    loadSprite = {};
    loadingTsc = loadTsc(splashScreens[currentScreen]);
    if (!loadingTsc) return false;
    loadSprite.material = materialFromTsc(loadingTsc, 0);
    loadSprite.colour = {128, 128, 128, 128};
    loadSprite.vertex[0].xyz = {0, 0, 0xFFFFFF};
    loadSprite.vertex[1].xyz = {640 * 16, 448 * 16, 0xFFFFFF};
    loadSprite.vertex[0].uv = {Texel(0.5f), Texel(0.5f)};
    loadSprite.vertex[1].uv = {Texel(512.5f), Texel(512.5f)};
    return true;
}

void CSplashState::OnUpdate() {
    ++activityTimer;
    // Update 152 is the first to fade. Buttons are not read before that.
    if (activityTimer > SHOW_FRAMES) ++fadeCounter;
    if (fadeCounter == 0) return;
    for (u8* pByte : {&loadSprite.colour.red, &loadSprite.colour.green, &loadSprite.colour.blue, &loadSprite.colour.alpha})
        if (*pByte) --*pByte;
    // Colour starts at 128 and loses one per update, so it reaches 0 in the same update that
    // fadeCounter reaches 128.
    if (fadeCounter < FADE_FRAMES && GetMenuInput(PST_PAD1) == 0) return;
    ++currentScreen;
    // A later picture that fails to load ends the state, just as running out of pictures does.
    if (currentScreen < numSplashScreens && LoadSplashScreen()) {
        activityTimer = fadeCounter = 0;
        return;
    }
    g_bRemoveGameState = 1;
}

void CSplashState::OnRender2D(CBasicRenderer*) {
    if (loadingTsc && loadSprite.material) addSprite_renderer(&loadSprite);
}

DWORD CSplashState::OnFinish() {
    FreeSplashScreen();
    return 0;
}
