#include "Sfx/SfxDriver.h"

#include "Renderer/CompiledTextureSet.h"
#include "Sfx/SfxBursts.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxExplosion.h"
#include "Sfx/SfxPedShadow.h"
#include "Sfx/SfxShadowPools.h"
#include "Sfx/SfxSun.h"
#include "Sfx/SfxWater.h"

SCompiledTsdHeader* gSfxTsc = nullptr;
SCompiledTsdHeader* gPedShadowTsc = nullptr;
SCompiledTsdHeader* gSkidmarkTsc = nullptr;
SCompiledTsdHeader* gCarDebrisTsc = nullptr;

CSfxDebrisSmoke* gSfxDebrisSmoke = nullptr;
CSfxSplash* gSfxSplash = nullptr;

namespace {
bool s_bTextureSetsRead = false; // tried once per start-up, found or not

// The paints are materials 1 to 13 of the debris set, both fragment kinds material 0.
void NewDebris() {
    tCSfxDebrisMaterials materials;
    for (u32 i = 0; i < CSFXDEBRIS_PAINT_LAST; ++i) materials.DebrisMaterial[i] = i + 1;
    materials.DebrisMaterial[CSFXDEBRIS_FRAGMENT_BIG] = materials.DebrisMaterial[CSFXDEBRIS_FRAGMENT_SMALL] = 0;
    gSfxDebris = new CSfxDebris(gCarDebrisTsc, &materials);
}
} // namespace

// The renderer's start-up makes the shared effects without their texture set: reading it there
// would read a file before the disc archive is checked and cost every run two frames before the
// menus. The set is read with the first level (SfxLoadTextureSets). A second start-up (tests
// start up more than once) comes with a fresh game heap: what the first made is forgotten, not
// freed.
void InitSfx() {
    s_bTextureSetsRead = false;
    gSfxTsc = gPedShadowTsc = gSkidmarkTsc = gCarDebrisTsc = nullptr;
    NewDebris();
    gSfxDebrisSmoke = new CSfxDebrisSmoke(gSfxTsc);
    gSfxExplosion = new CSfxExplosion(gSfxTsc);
    gSfxSplash = new CSfxSplash(gSfxTsc);
    SfxCreateShadowPools(true);
    gSfxSun = new CSfxSun(gSfxTsc);
    SfxCreateWater();
}

// Once per run, before the first level's cars are made: the particle, blob-shadow, skid-mark and
// debris sets, and the shared effects made again with them (they are idle until a play sets them
// off). A missing set is the renderer's to report (loadTsc names the file); the effects then draw
// nothing.
void SfxLoadTextureSets() {
    if (s_bTextureSetsRead) return;
    s_bTextureSetsRead = true;
    gSfxTsc = loadTsc("media\\sfx.tsc");
    gPedShadowTsc = loadTsc("media\\pedshad.tsc");
    gSkidmarkTsc = loadTsc("media\\skidmark.tsc");
    SfxCreateShadowPools();
    if (gSfxSun) gSfxSun->m_pTSC = gSfxTsc;
    if (gSfxTsc) {
        delete gSfxSplash;
        delete gSfxExplosion;
        delete gSfxDebrisSmoke;
        gSfxDebrisSmoke = new CSfxDebrisSmoke(gSfxTsc);
        gSfxExplosion = new CSfxExplosion(gSfxTsc);
        gSfxSplash = new CSfxSplash(gSfxTsc);
    }
    gCarDebrisTsc = loadTsc("media\\cardebri.tsc");
    if (gCarDebrisTsc) {
        delete gSfxDebris;
        NewDebris();
    }
}

void TerminateSfx() {
    SfxDeleteWater();
    delete gSfxSun;
    gSfxSun = nullptr;
    SfxDeleteShadowPools();
    delete gSfxSplash;
    gSfxSplash = nullptr;
    delete gSfxExplosion;
    gSfxExplosion = nullptr;
    delete gSfxDebrisSmoke;
    gSfxDebrisSmoke = nullptr;
    delete gSfxDebris;
    gSfxDebris = nullptr;
    releaseTsc(gCarDebrisTsc);
    releaseTsc(gSkidmarkTsc);
    releaseTsc(gPedShadowTsc);
    releaseTsc(gSfxTsc);
    gCarDebrisTsc = gSkidmarkTsc = gPedShadowTsc = gSfxTsc = nullptr;
    s_bTextureSetsRead = false;
}

void UpdateSfx() {
    if (gSfxDebris) gSfxDebris->Update();
    if (gSfxDebrisSmoke) gSfxDebrisSmoke->Update();
    if (gSfxExplosion) gSfxExplosion->Update();
    if (gSfxSplash) gSfxSplash->Update();
}

void UpdateOnRenderSfx() {
    if (gSfxWater) gSfxWater->Update();
}

void RenderSfx() {
    if (gSfxDebris) gSfxDebris->Render();
    if (gSfxDebrisSmoke) gSfxDebrisSmoke->Render();
    if (gSfxExplosion) gSfxExplosion->Render();
    SfxRenderShadowPools();
    if (gSfxSplash) gSfxSplash->Render();
    if (gSfxSun) gSfxSun->Render();
}
