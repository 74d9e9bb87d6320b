// The particle effects' texture set ("media\sfx.tsc"): eight materials, each one 64 x 64
// picture drawn in code, so that a texture rectangle of 0 to 1024 (sixteenths of a texel) spans
// a whole picture; only the sun's flare is one quadrant of its ring, 128 x 128, the ring's centre
// at the first texel, as the halo's four mirrored sprites read it. The pictures are white (128,
// the colour a vertex colour is multiplied by to stay itself) and their alpha, in 16 steps, draws
// the shape, so each particle's own colour tints them; 4 bits a texel keep the set small (the
// first level reads it).
#pragma once

#include <vector>

#include "tsc/TscWriter.h"

namespace tsc {

enum SfxMaterial : uint32_t {
    kSfxSmoke = 0,
    kSfxMuzzleFlash = 1,
    kSfxSparks = 2,
    kSfxClods = 3,
    kSfxFire = 4,
    kSfxDenseFire = 5,
    kSfxGlare = 6,
    kSfxFlare = 7,
    kSfxMaterials = 8,
};
constexpr uint32_t kSfxPictureSize = 64, kSfxFlareSize = 128;
// The flare's alpha (0 to 1) at distance r from its centre, r = 1 at the quadrant's far edges
// (texel 127): a thin ring at kSfxFlareRing round a faint glow, nothing from r = 1 on.
constexpr float kSfxFlareRing = 0.75f;
float SfxFlareAlpha(float r);

Image SfxPicture(SfxMaterial m);
// The particles draw after the lighting pass: stored bin 20 is bin 9 of a frame, the lighting's
// own, which the renderer adds to that bin last in a frame, so it is drawn first there (a bin draws
// its partitions in the reverse of their first use); the head-up display's overlays come after, in
// bin 11. The lighting pass
// multiplies each pixel by the light its frame alpha indexes (alpha & 127), and the drawing test
// lets every pixel of alpha past 0x60 write its own: a particle drawn before it left its alpha
// there as a light, and the snow clods' alpha of 200 left light 72, or the ambient floor as it
// fades below 176, which drew the spray near black. After the pass a particle shows its own
// colour, blended over the lit picture.
constexpr uint8_t kSfxBin = 20;
// Every picture blended, in the particles' bin.
SetDesc SfxSet();
// The effects' sets drawn in code: each picture stored in 4 bits with a blended substance and a
// material of its own, in that order, every partition in the given bin.
SetDesc BlendedPictureSet(std::vector<Image> pictures, uint8_t bin);

} // namespace tsc
