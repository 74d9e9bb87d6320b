// The drawing interface through which subtitles draw: the movie display implements it on its
// own GS packets, the game's renderer on its frame. Records are in screen pixels and texels.
#pragma once

#include <cstdint>

struct SUBRGBA {
    unsigned char r, g, b, a;
};

struct SUBSPRITE {
    float x0, y0, x1, y1;
    unsigned int texID;
    int palID; // low byte: palette 0 or 1
    SUBRGBA colour;
    float u0, v0, u1, v1;
};

struct SUBPOLY {
    float x0, y0, x1, y1, x2, y2, x3, y3;
    unsigned int texID;
    int palID;
    SUBRGBA colour;
    float u0, v0, u1, v1, u2, v2, u3, v3;
};

// A texture in video memory as the drawing interface reads it: image and palettes, where they go
// and their transfer sizes.
class CGSTexture {
public:
    uint16_t tbp, tbw, tpsm; // base block, width in 64-pixel units, pixel format
    uint8_t tw, th;          // log2 of the width and height
    uint16_t cbp[2];         // base block of each palette
    uint16_t cbw, cpsm, csm, cw, ch;
    uint32_t tSize;          // image size in quadwords
    uint32_t* pPalette[2];   // 32-bit palette entries, or null
    uint8_t* pImage;         // image bytes, or null
    uint32_t aWidth, aHeight; // image transfer size in pixels
};

class CGSWrapper {
public:
    virtual ~CGSWrapper() {}
    virtual void drawSprite(SUBSPRITE* s, CGSTexture* t) = 0;
    virtual void drawPoly(SUBPOLY* p, CGSTexture* t) = 0;
    virtual void setAlpha(bool on) = 0;
    virtual void uploadTexture(CGSTexture* t) = 0;
};
