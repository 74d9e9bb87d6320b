#include "Sfx/SfxSun.h"

#include "Renderer/Camera.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Substance.h"

CSfxSun* gSfxSun = nullptr;

namespace {

// 1/16 pixel, truncated, as the sprite registers take it.
s16 Sixteenths(float pixels) { return static_cast<s16>(static_cast<s32>(pixels * 16.0f)); }

// How far the halo shows on the 512 x 512 grid: bright at the top left, gone at the right and
// bottom edges.
float HaloAlpha(float fX, float fY) {
    if (fY <= 256.0f) return fX <= 256.0f ? 0.1875f * fX + 80.0f : 0.5f * (512.0f - fX);
    const float h = fX <= 256.0f ? 0.5f * fX : 0.5f * (512.0f - fX);
    const float v = 0.5f * (512.0f - fY);
    return h < v ? h : v;
}

} // namespace

int CSfxSun::MakeSprites(OccludedSprite* out) const {
    if (!m_pTSC) return 0; // the particle set is not read yet, or the disc lacks it
    const FrameData& f = renderer_m().frameData;
    const MAv4& d = f.globalLightDirection;
    const MAv4 world(1000.0f * d[0], 1000.0f * 0.7f * d[1], 1000.0f * d[2], 1.0f);
    const MAv4 s = transformPoint(f.cameraToScreen, transformPoint(f.worldToCamera, world));
    // The console's float unit would survive w = 0; a sun exactly in the camera's plane is not
    // drawn (it is not in front).
    if (!(s[3] != 0.0f)) return 0;
    const float x = s[0] / s[3], y = s[1] / s[3], z = s[2] / s[3];
    if (!(z > 0.0f)) return 0;
    const float fX = x - 2048.0f + 256.0f, fY = y - 2048.0f + 256.0f;
    if (!(fX > 0.0f && fX < 512.0f && fY > 0.0f && fY < 512.0f)) return 0;
    // Within the grid the fade lies in 0 to 128: the byte conversion cannot overflow.
    const u8 alpha = static_cast<u8>(static_cast<s32>(HaloAlpha(fX, fY)));
    const float sx = 1.25f * fX, sy = 0.875f * fY;
    const u32 depth = static_cast<u32>(z * 16.0f);
    const XYZ sun{Sixteenths(sx), Sixteenths(sy), depth};
    auto corner = [&](float px, float py, u16 u, u16 v) { return SpriteVertex{{u, v}, {Sixteenths(px), Sixteenths(py), depth}}; };

    OccludedSprite& glare = out[0];
    glare.material = materialFromTsc(m_pTSC, kGlareMaterial);
    glare.colour = RGBA{238, 123, 60, 114};
    glare.vertex[0] = corner(sx - 9.6f, sy - 9.6f, 0, 0);
    glare.vertex[1] = corner(sx - 9.6f + 19.2f, sy - 9.6f + 19.2f, 1024, 1024);
    glare.occluder = sun;
    // The halo's quadrants: towards +x +y, -x +y, +x -y, -x -y, each with the texture's corner
    // at the sun so that the picture mirrors into a 256-pixel square around it.
    static const float kDir[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    Material* flare = materialFromTsc(m_pTSC, kFlareMaterial);
    for (int q = 0; q < 4; ++q) {
        OccludedSprite& h = out[1 + q];
        h.material = flare;
        h.colour = RGBA{115, 80, 16, alpha};
        h.vertex[0] = SpriteVertex{{8, 8}, sun};
        h.vertex[1] = corner(sx + 128.0f * kDir[q][0], sy + 128.0f * kDir[q][1], 2040, 2040);
        h.occluder = sun;
    }
    return kSprites;
}

void CSfxSun::Render() {
    OccludedSprite sprites[kSprites];
    const int n = MakeSprites(sprites);
    // A set without the glare's materials has been reported by the lookup: nothing to draw.
    for (int i = 0; i < n; ++i)
        if (sprites[i].material) addOccludedSprite_renderer(&sprites[i]);
}
