/*
 * Turns a material and pixel rectangles into two-corner sprites and passes them to the renderer.
 * The sprite is kept between calls, so colour, alpha and texture corners hold until changed.
 * Without a material the corners are still computed but nothing is added.
 */
#include "System/OverlayTexture.h"

namespace {
BOOL gs_bOverlaysEnabled = TRUE;
}

BOOL OverlaysEnabled() { return gs_bOverlaysEnabled; }

BOOL EnableOverlays(BOOL bEnable) {
    BOOL bOld = gs_bOverlaysEnabled;
    gs_bOverlaysEnabled = bEnable;
    return bOld;
}

COverlayTexture::COverlayTexture() : m_Sprite{} {
    SetColour(128, 128, 128);
    SetAlpha(128);
}

BOOL COverlayTexture::Create(MATERIAL_GROUP group, unsigned index) {
    m_Sprite.material = GetMaterial(group, index);
    return m_Sprite.material != nullptr;
}

// Size and dim colour are set even when the material is missing; only the return value tells.
BOOL COverlayTexture::CreateSelector(int width, int height, unsigned index) {
    BOOL bOk = Create(MAT_OVERLAYS, index);
    m_bSelector = TRUE;
    m_iWidth = width;
    m_iHeight = height;
    SetColour(64, 64, 64);
    SetAlpha(64);
    return bOk;
}

void COverlayTexture::Destroy() { m_Sprite.material = nullptr; }

void COverlayTexture::SetColour(unsigned char r, unsigned char g, unsigned char b) {
    m_Sprite.colour.red = r;
    m_Sprite.colour.green = g;
    m_Sprite.colour.blue = b;
}

void COverlayTexture::RenderImage(int x, int y, int left, int top, int right, int bottom) {
    SpriteVertex* v = m_Sprite.vertex;
    // Four fraction bits, plus 8 for half a texel: left 10 gives 168, which is texel 10.5.
    v[0].uv = {static_cast<u16>(16 * left + 8), static_cast<u16>(16 * top + 8)};
    v[1].uv = {static_cast<u16>(16 * right + 8), static_cast<u16>(16 * bottom + 8)};
    v[0].xyz = {static_cast<s16>(16 * x), static_cast<s16>(16 * y), 0xFFFFFFFFu};
    // With x 100, left 10 and right 42, the right edge is 16 * 132 = 2112.
    v[1].xyz = {static_cast<s16>(16 * (x + right - left)), static_cast<s16>(16 * (y + bottom - top)), 0xFFFFFFFFu};
    if (m_Sprite.material) addSprite_renderer(&m_Sprite);
}

// Takes its size from m_iWidth and m_iHeight and leaves the texture corners as they stand.
void COverlayTexture::RenderImage(int x, int y) {
    SpriteVertex* v = m_Sprite.vertex;
    v[0].xyz = {static_cast<s16>(16 * x), static_cast<s16>(16 * y), 0xFFFFFFFFu};
    v[1].xyz = {static_cast<s16>(16 * (x + m_iWidth)), static_cast<s16>(16 * (y + m_iHeight)), 0xFFFFFFFFu};
    if (m_Sprite.material) addSprite_renderer(&m_Sprite);
}
