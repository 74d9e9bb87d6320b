// Substances, 2D items and texture LOD: a substance's textures enter the frame's uploads and
// their VRAM addresses are patched into its GIF packet; sprites and quads are GIF packets sent
// over VIF1 with DIRECT, in the VIF1 bin of their material's texture partition.
#pragma once

#include "Renderer/DisplayList.h"
#include "Renderer/TextureSet.h"
#include "system/Types.h"

struct XYZ {
    s16 x, y; // 12.4 fixed point on the 640 x 448 user screen
    u32 z;
};
struct UV {
    u16 u, v;
};
struct RGBA {
    u8 red, green, blue, alpha;
};
struct SpriteVertex {
    UV uv;
    XYZ xyz;
};
struct ColourfulSpriteVertex {
    UV uv;
    XYZ xyz;
    RGBA colour;
};
struct Sprite {
    Material* material;
    RGBA colour;
    SpriteVertex vertex[2];
};
struct OccludedSprite {
    Material* material;
    RGBA colour;
    SpriteVertex vertex[2];
    XYZ occluder;
};
struct Quad {
    Material* material;
    RGBA colour;
    SpriteVertex vertex[4];
};
struct ColourfulQuad {
    Material* material;
    ColourfulSpriteVertex vertex[4];
};

// Item packet sizes after the substance's own packet (quadwords).
constexpr u32 kSpriteItemQwords = 10, kQuadItemQwords = 8, kColourfulQuadItemQwords = 10,
              kOccludedSpriteItemQwords = 61;
// The blend of an occluded sprite (ALPHA_1): colour x alpha added to the frame, Cs x As + Cd.
constexpr u64 kOccludedSpriteBlend = 0x0 | 0x2 << 2 | 0x0 << 4 | 0x1 << 6;

u64 gsCoordsFromUserCoords(XYZ p, bool scale, int bin);
u64 gsXYZFromSpriteXYZ(XYZ p);
bool addSubstance(Substance* s, GifChain* gifChain, float closestZ, unsigned char* clut);
TexturePartition* texturePartition(const Substance* s);
TextureClump* textureClump(const Substance* s);
void _setBitField(const BitFieldAddress* field, long value);
int textureLodLevel(unsigned long tex1, float z);
// Step 5 of addSubstance patches the TEX1 word in the GIF packet every time the substance enters
// a frame, always from the authored word (kept beside the substance when its set is resolved), so
// a patch is never applied on top of the last one and can be undone.
constexpr u32 kAuthoredTex1Saved = 0x80000000u;
void saveAuthoredTex1(Substance* s);
u64 authoredTex1(const Substance* s);
void restoreAuthoredTex1(Substance* s);
// The authored TEX1 with K moved by the frame's LOD adjustment; when the level at closestZ is
// already the coarsest (MXL), a fixed LOD at MXL.
u64 lodPatchedTex1(u64 authored, float closestZ, int kAdj);
// Which substances of a material an instance draws (primary first); returns how many.
int addMaterial(Material* material, GifChain* gifChain, float closestZ, u32& substanceId, Substance** primary,
                Substance** secondary, bool& alwaysLit, unsigned char* clut);

// Overlay textures, a development path: a picture in memory drawn without a texture set. Its
// substance, texture records and one-clump partition are built in one heap block, which
// HeapFree of the substance gives back; the texels and colour table stay the caller's.
struct OverlayTexture {
    const unsigned char* textureData;
    const unsigned char* clutData; // 32-bit colour table of an 8- or 4-bit picture, or null
    u64 TEX0;                      // TBP0 and CBP are patched as it is drawn
};
// Null when the picture is larger than 1024 texels a side or does not fit a partition's half
// of texture space with its colour table, or the heap is full.
Substance* substanceFromOverlayTexture(const OverlayTexture* overlay);
// Raises the partition's bin to at least uBin.
void promote(TexturePartition* partition, unsigned int uBin);
// The bin of a 32-bit picture's partition: 1 (translucent) when a texel's alpha is not 128.
void guessBin(const Texture* texture);

void addSprite(DisplayList* list, const Sprite* sprite, unsigned frame);
void addOccludedSprite(DisplayList* list, const OccludedSprite* sprite, unsigned frame);
void addQuad(DisplayList* list, const Quad* quad, unsigned frame);
void addColourfulQuad(DisplayList* list, const ColourfulQuad* quad, unsigned frame);
void addSprite_renderer(const Sprite* sprite);
void addOccludedSprite_renderer(const OccludedSprite* sprite);
void addQuad_renderer(const Quad* quad);
void addColourfulQuad_renderer(const ColourfulQuad* quad);
