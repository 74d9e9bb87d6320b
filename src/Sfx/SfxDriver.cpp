#include "Sfx/SfxDriver.h"

#include "Renderer/CompiledTextureSet.h"
#include "Sfx/SfxBursts.h"
#include "Sfx/SfxShadow.h"

SCompiledTsdHeader* gSfxTsc = nullptr;
SCompiledTsdHeader* gPedShadowTsc = nullptr;
SCompiledTsdHeader* gSkidmarkTsc = nullptr;
SCompiledTsdHeader* gCarDebrisTsc = nullptr;

CSfxDebrisSmoke* gSfxDebrisSmoke = nullptr;
CSfxSplash* gSfxSplash = nullptr;

// A missing texture set is the renderer's to report (loadTsc names the file); the effects
// then draw with no material, which draws nothing. A second start-up (tests start up more
// than once) comes with a fresh game heap: what the first made is forgotten, not freed.
void InitSfx() {
    gSfxTsc = loadTsc("media\\sfx.tsc");
    gPedShadowTsc = loadTsc("media\\pedshad.tsc");
    gSkidmarkTsc = loadTsc("media\\skidmark.tsc");
    gCarDebrisTsc = loadTsc("media\\cardebri.tsc");
    gSfxDebrisSmoke = new CSfxDebrisSmoke(gSfxTsc);
    gSfxSplash = new CSfxSplash(gSfxTsc);
}

void TerminateSfx() {
    delete gSfxSplash;
    gSfxSplash = nullptr;
    delete gSfxDebrisSmoke;
    gSfxDebrisSmoke = nullptr;
    releaseTsc(gCarDebrisTsc);
    releaseTsc(gSkidmarkTsc);
    releaseTsc(gPedShadowTsc);
    releaseTsc(gSfxTsc);
    gCarDebrisTsc = gSkidmarkTsc = gPedShadowTsc = gSfxTsc = nullptr;
}

void UpdateSfx() {
    if (gSfxDebrisSmoke) gSfxDebrisSmoke->Update();
    if (gSfxSplash) gSfxSplash->Update();
}

void UpdateOnRenderSfx() {}

void RenderSfx() {
    if (gSfxDebrisSmoke) gSfxDebrisSmoke->Render();
    EndPedShadowFrame();
    if (gSfxSplash) gSfxSplash->Render();
}
