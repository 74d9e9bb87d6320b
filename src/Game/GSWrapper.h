// CGSWrapper: the drawing interface through which subtitles draw, with the records they hand it.
// The movie display and the game's own subtitle drawer (CGameSubtitles) implement it.
#pragma once

#include "system/Types.h"

class CGSTexture;

struct SUBRGBA {
    u8 r, g, b, a;
};

// A screen rectangle with its texture rectangle; texID all ones for an untextured (blank) box.
struct SUBSPRITE {
    float x0, y0, x1, y1;
    u32 texID;
    int palID;
    SUBRGBA colour;
    float u0, v0, u1, v1;
};

// A quad (an italic glyph) with its four texture corners.
struct SUBPOLY {
    float x0, y0, x1, y1, x2, y2, x3, y3;
    u32 texID;
    int palID;
    SUBRGBA colour;
    float u0, v0, u1, v1, u2, v2, u3, v3;
};

class CGSWrapper {
public:
    virtual ~CGSWrapper() = default;
    virtual void drawSprite(SUBSPRITE* pSprite, CGSTexture* pTexture) = 0;
    virtual void drawPoly(SUBPOLY* pPoly, CGSTexture* pTexture) = 0;
    virtual void setAlpha(bool bOn) = 0;
    virtual void uploadTexture(CGSTexture* pTexture) = 0;
};
