// A textured sprite's rows eight pixels at a time (GsSpriteLanes.cpp): its texels read straight
// from memory in any format with a direct read, filtered and combined for the whole row, then the
// row's pixels through Quick, for quick frames whose texture no pixel of the same row writes.
#pragma once

#include "GsDraw.h"
#include "GsPlan.h"

#include <cstdint>

namespace hw::gs::detail {

// What a group of eight pixels (from ux0 + 8k) reads across the texture, the same on every row:
// the lanes' texel columns, their filter weights, which leave the texture, and whether the
// columns can be read once and dealt to the lanes.
struct alignas(32) SpriteColumns {
    int32_t tx[8];        // (u >> level) - 8 if filtered, in whole texels
    uint32_t d[8];        // tx - t0
    uint32_t fu[8];       // sixteenths of the next column's weight (unused unfiltered)
    uint32_t outside[8];  // ~0 where the lane's footprint leaves the texture
    // Where the columns are dealt: lane i reads column t0 + d[i] and (filtered, with weight)
    // t0 + dn[i]; e and en count them from g0, the multiple of 8 at or below t0; within marks the
    // lanes up to the last column read.
    uint32_t dn[8];
    uint32_t e[8];
    uint32_t en[8];
    uint32_t within[8];
    // Filtered: the bytes 16 - fu, fu, 16 - fu, fu of lanes 0, 0, 1, 1, 4, 4, 5, 5 (wuLo) and
    // 2, 2, 3, 3, 6, 6, 7, 7 (wuHi), the order in which the filter unpacks them.
    uint32_t wuLo[8];
    uint32_t wuHi[8];
    int32_t t0;           // the first lane's column
    int32_t g0;
    bool dealt;           // the columns from t0 on, never stepping back, within eight of it
    bool across;          // some lane weighs the next column
    bool oneRead;         // the columns read lie within eight of t0
    bool oneColumn;       // ... within eight of g0
};

struct SpriteLanes {
    const Draw* d;
    uint8_t* mem;
    QuickPlan plan;
    Surface frame, depth;
    bool zUsed;
    uint32_t col, z;
    // The texture: one level, its format and CLUT, and how its function combines.
    TexelFormat::Kind kind;
    uint64_t texa;
    const uint32_t* palette;
    uint32_t highShift, highMask; // the CLUT index in a high-byte or high-nibble word
    int level, w, h;
    bool linear;
    Surface texture;
    SwizzledSurface swizzled;
    uint32_t mask; // texel addresses: bytes, or PSMT4 nibbles
    CombinePlan combine;
    TexCombine::Kind combineKind;
    uint32_t tfx, tcc;
    // U (1/16 texels of level 0) of every pixel of the row from ux0, a multiple of 8.
    const int32_t* u;
    int ux0;
    bool uConst; // every pixel has the same U
    const SpriteColumns* columns; // the groups from ux0 on, as many as u covers
    // The texture shares the frame's words pixel for pixel: a row reading its own row's texels
    // goes one pixel at a time.
    bool sameBuffer;
    // The plan blends source over destination ((Cs - Cd) * As >> 7 + Cd): its rows take a loop
    // of their own with the operands fixed.
    bool sourceOver;
    // An opaque plan without tests over a filtered 32-bit texture (C32, combined by masks)
    // whose groups from px0 to px1 all have their columns dealt, every footprint inside the
    // texture: its rows take a loop of their own (OpaqueFilteredRows, DrawSpriteRowsLanes).
    bool opaqueFiltered;
};

// The texel rows one row of pixels reads, at v.
struct SpriteTexelRows {
    uint32_t row0, row1;
    uint32_t y0, y1; // the rows' numbers
    const uint32_t *xo0, *xo1;
    uint32_t fv;
    int32_t v;
};

// Prepares the lanes for a sprite of pixels [px0, px1] x [py0, py1] whose texels fmt reads (one
// level, repeat or clamp), u holding each pixel's U from ux0 and vFirst, vLast the V of its first
// and last rows; false where they cannot give the general pipeline's memory.
bool PrepareSpriteLanes(const Draw& d, const Lod& lod, const TexelFormat& fmt, uint32_t col, uint32_t z, int px0,
                        int px1, int py0, int py1, const int32_t* u, int ux0, int32_t vFirst, int32_t vLast,
                        SpriteLanes& c);
// Row py's pixels [x0, x1] at v; false (nothing drawn) where the row must go one pixel at a time.
bool DrawSpriteRowLanes(const SpriteLanes& c, int py, int x0, int x1, int32_t v);
// Rows py to pyLast of an opaque filtered sprite (SpriteLanes::opaqueFiltered), row py + k at
// v[k], as DrawSpriteRowLanes draws each, in one call; returns the first row it did not draw, one
// that must go one pixel at a time (pyLast + 1 when it drew them all).
int DrawSpriteRowsLanes(const SpriteLanes& c, int py, int pyLast, int x0, int x1, const int32_t* v);

} // namespace hw::gs::detail
