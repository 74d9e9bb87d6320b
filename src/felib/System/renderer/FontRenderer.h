// What fonts and screens need of a renderer: textures they create and feed, and two primitives.
#pragma once

#include "felib/Source/feTypes.h"

// The texture number of a failed creation; a real table never grows this far.
constexpr u32 FE_NO_TEXTURE = 0xFFFFFFFFu;

class CFontRenderer {
public:
    virtual u32 CreateTexture(int width, int height, int bitsPerPixel) = 0; // FE_NO_TEXTURE on failure
    virtual void LoadTexture(unsigned int number, void* pixels) = 0;
    virtual void AddTexturePalette(unsigned int number, int which, void* entries, int count) = 0;
    virtual void ReleaseTexture(unsigned int number) = 0;
    virtual void DrawPoly(POLY* poly) = 0;
    virtual void DrawSprite(FE_SPRITE* sprite) = 0;
    virtual int getInitMethod() = 0;
    virtual ~CFontRenderer() = default;
};
