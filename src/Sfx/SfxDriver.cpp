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

namespace {
bool s_bTextureSetsRead = false; // tried once per start-up, found or not
} // namespace

// The renderer's start-up makes the shared effects without their texture set: reading it there
// would read a file before the disc archive is checked and cost every run two frames before the
// menus. The set is read with the first level (SfxLoadTextureSets). A second start-up (tests
// start up more than once) comes with a fresh game heap: what the first made is forgotten, not
// freed.
void InitSfx() {
    s_bTextureSetsRead = false;
    gSfxTsc = gPedShadowTsc = gSkidmarkTsc = gCarDebrisTsc = nullptr;
    gSfxDebrisSmoke = new CSfxDebrisSmoke(gSfxTsc);
    gSfxSplash = new CSfxSplash(gSfxTsc);
}

// Once per run, before the first level's cars are made: the particle set, and the shared effects
// made again with it (they are idle until a play sets them off). A missing set is the renderer's
// to report (loadTsc names the file); the effects then draw nothing.
void SfxLoadTextureSets() {
    if (s_bTextureSetsRead) return;
    s_bTextureSetsRead = true;
    gSfxTsc = loadTsc("media\\sfx.tsc");
    if (!gSfxTsc) return;
    delete gSfxSplash;
    delete gSfxDebrisSmoke;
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
    s_bTextureSetsRead = false;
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
