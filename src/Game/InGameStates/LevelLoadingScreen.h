// The loading screen: a full-screen picture with a small spinning animation in the top-right
// corner, drawn while the loading states read a level, a fly-by or a mission. Set up once by the
// first loading state of a chain and kept until a playing state shuts it down. Its texture sets
// live in the renderer's spare buffer, so nothing is freed.
#pragma once

#include "Renderer/Substance.h"
#include "system/Types.h"

struct SCompiledTsdHeader;

class CLevelLoadingScreen {
public:
    enum { MAX_ANIM_FRAMES = 16, NUM_PICTURES = 3 };

    // mode 0: picture 0; non-zero: picture 1, or 2 after a picture-1 load while replays are off;
    // -1 keeps the previous picture. Does nothing while the screen is set up.
    void Initialise(int mode);
    // One rendered frame: the animation steps, then both sprites are added (each only if loaded).
    void Display();
    void Shutdown();

    SCompiledTsdHeader* loadingTsc = nullptr;
    SCompiledTsdHeader* tscAnim = nullptr;
    Sprite loadSprite{};
    Sprite loadAnim{};
    int animCounter = 0;
    bool m_bInitialised = false;
    int m_lastLevel = 0;

    static const char* const m_loadingScreenNames[NUM_PICTURES];
    static const char* const m_animationName;
};

extern CLevelLoadingScreen cLoadingScreen;

// Reads a texture set whole into `buffer` (at most `capacity` bytes) and relocates it there; null
// when the file does not open, does not fit or is refused.
SCompiledTsdHeader* loadTscToLocation(const char* pszName, void* buffer, unsigned capacity);
