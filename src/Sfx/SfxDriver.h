// The effects driver: the texture sets the effects draw with and the effects the whole game
// shares, loaded and made once at the renderer's start-up, advanced each game update and drawn
// each frame by the play-like states. Every other effect belongs to the car, wheel, prop or
// mission node that made it.
#pragma once

struct SCompiledTsdHeader;
class CSfxDebrisSmoke;
class CSfxSplash;

extern SCompiledTsdHeader* gSfxTsc;        // "media\sfx.tsc": the particles' textures
extern SCompiledTsdHeader* gPedShadowTsc;  // "media\pedshad.tsc"
extern SCompiledTsdHeader* gSkidmarkTsc;   // "media\skidmark.tsc"
extern SCompiledTsdHeader* gCarDebrisTsc;  // "media\cardebri.tsc"

// Owned by the driver; null before InitSfx and after TerminateSfx.
extern CSfxDebrisSmoke* gSfxDebrisSmoke;
extern CSfxSplash* gSfxSplash;

void InitSfx();
// Reads the particles' texture set once, as the first level loads.
void SfxLoadTextureSets();
void TerminateSfx();
// Once per game update.
void UpdateSfx();
// On the first drawn frame after a game update (the play state only).
void UpdateOnRenderSfx();
// Once per drawn frame, after the level and the mission have been drawn.
void RenderSfx();
