// The drawing interface through which subtitles draw, with the records they hand it: the movie
// display implements it on its own GS packets, the game's renderer (CGameSubtitles) on its frame.
// Records are in screen pixels and texels.
#pragma once

#include "Subtitles/GSTexture.h"

struct SUBRGBA {
    unsigned char r, g, b, a;
};

// A screen rectangle with its texture rectangle; texID all ones for an untextured (blank) box.
struct SUBSPRITE {
    float x0, y0, x1, y1;
    unsigned int texID;
    int palID; // low byte: palette 0 or 1
    SUBRGBA colour;
    float u0, v0, u1, v1;
};

// A quad (an italic glyph): corners top left, top right, bottom left, bottom right, each with its
// texture corner.
struct SUBPOLY {
    float x0, y0, x1, y1, x2, y2, x3, y3;
    unsigned int texID;
    int palID;
    SUBRGBA colour;
    float u0, v0, u1, v1, u2, v2, u3, v3;
};

class CGSWrapper {
public:
    virtual ~CGSWrapper() {}
    virtual void drawSprite(SUBSPRITE* s, CGSTexture* t) = 0;
    virtual void drawPoly(SUBPOLY* p, CGSTexture* t) = 0;
    virtual void setAlpha(bool on) = 0;
    virtual void uploadTexture(CGSTexture* t) = 0;
};
