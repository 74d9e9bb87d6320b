// How the head-up display reaches the renderer: every sprite, quad and alpha-test change of the
// clock, speedometer, countdown and score bar, and every task icon floating in the world, goes
// through one sink, which is the renderer's
// unless a test puts a recorder in its place (the HUD's figures are checked to the sixteenth).
#pragma once

#include "Renderer/Substance.h"
#include "system/Types.h"

class Particles;
struct ParticleInstanceData;

namespace huddraw {

struct Sink {
    void (*pfnSprite)(const Sprite* pSprite) = nullptr; // null: addSprite_renderer
    void (*pfnQuad)(const Quad* pQuad) = nullptr;       // null: addQuad_renderer
    void (*pfnSetGSRegister)(Material* pMaterial, u64 uRegister, u64 uValue) = nullptr; // null: setGSRegister
    void (*pfnParticle)(const Particles* pParticles, const ParticleInstanceData* pData) = nullptr; // null: addParticleInstance_renderer
};
Sink& Get();

// Depth of every HUD vertex but the score bar's blocks.
constexpr u32 kOverlayDepth = 0xFFFFFFFFu;

// A sprite of pMaterial over the pixel rectangle (x0, y0)-(x1, y1), texture from (u0, v0) to
// (u1, v1) in texels; both are handed over in sixteenths, truncated.
void SendSprite(Material* pMaterial, RGBA colour, int x0, int y0, int x1, int y1, float u0, float v0, float u1,
                float v1, u32 z = kOverlayDepth);
void SendQuad(const Quad& quad);
void SetGSRegister(Material* pMaterial, u64 uRegister, u64 uValue);
void SendParticles(const Particles& particles, const ParticleInstanceData* pData);

} // namespace huddraw
