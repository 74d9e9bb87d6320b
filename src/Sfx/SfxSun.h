// Sun glare: a glare sprite and a halo of four flare sprites where the level's light comes from,
// the halo fading as the sun nears the screen's edge. The sprites are occluded: the renderer
// hides them when scenery covers the sun's point.
#pragma once

#include "Sfx/SfxSnapshot.h"

struct SCompiledTsdHeader;
struct OccludedSprite;

class CSfxSun : public CSfxSnapshot {
public:
    static constexpr unsigned kGlareMaterial = 6, kFlareMaterial = 7;
    static constexpr int kSprites = 5;

    explicit CSfxSun(SCompiledTsdHeader* tsc) : m_pTSC(tsc) {}
    ~CSfxSun() override = default;

    void Update() {}
    void Reset() {}
    // Queues this frame's sprites.
    void Render();
    // This frame's sprites from the renderer's frame data (light, camera, projection): the
    // glare then the halo's four quadrants; 0 when the sun is behind the camera or off the grid,
    // or there is no texture set to draw with.
    int MakeSprites(OccludedSprite* out) const;

    SCompiledTsdHeader* m_pTSC;
};

// Owned by the driver; null before InitSfx and after TerminateSfx.
extern CSfxSun* gSfxSun;
