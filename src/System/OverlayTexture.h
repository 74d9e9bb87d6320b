// An overlay image: a rectangle of a material drawn one to one as a screen sprite, for the debug
// font and the text menus.
//
// Coordinates: callers give screen pixels of the 512-pixel-wide display, and they go into the
// sprite unscaled (16 x pixel); addSprite_renderer's user-screen conversion then applies to them
// as to every other sprite. Kept this way so that debug text lands where its callers (which use
// 512 - width for right alignment) expect within the user screen.
#pragma once

#include "Renderer/MaterialGroup.h"
#include "Renderer/Substance.h"
#include "system/Types.h"

class COverlayTexture {
public:
    COverlayTexture();
    BOOL Create(MATERIAL_GROUP group, unsigned index);
    BOOL CreateSelector(int width, int height, unsigned index);
    void Destroy();
    BOOL IsValid() const { return m_Sprite.material != nullptr; }
    void RenderImage(int x, int y, int left, int top, int right, int bottom);
    void RenderImage(int x, int y, int w, int h) { RenderImage(x, y, 0, 0, w, h); }
    void RenderImage(int x, int y);
    void SetAlpha(unsigned char a) { m_Sprite.colour.alpha = a; }
    void SetColour(unsigned char r, unsigned char g, unsigned char b);
    // Tests: the sprite of the last RenderImage.
    const Sprite& GetSprite() const { return m_Sprite; }
    // Tests: draw with a material of their own.
    void SetMaterial(Material* pMaterial) { m_Sprite.material = pMaterial; }

    int m_iWidth = 0, m_iHeight = 0;
    BOOL m_bSelector = FALSE;

private:
    Sprite m_Sprite;
};

// The images the game draws from the overlay group ("Media\\Overlays.tsc"): 0 the debug font,
// 1-5 and 8-15 the head-up display, 6 and 7 the text menus' bar and panel.
enum { OVERLAY_MATERIALS = 16 };

BOOL OverlaysEnabled();
BOOL EnableOverlays(BOOL bEnable);
