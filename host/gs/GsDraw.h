// The rasterizer's per-primitive state and the helpers its files share: set-up (GsDraw.cpp),
// texture sampling (GsSample.cpp), sprites and their spans (GsSprite.cpp). Everything a primitive
// needs is decoded once into a Draw, so the per-pixel code reads plain fields, not registers.
#pragma once

#include "GsMemory.h"
#include "GsState.h"

#include <cstdint>

namespace hw::gs::detail {

// Spans take shortcuts (row addresses, in-bounds bilinear reads, a plain 32-bit write) that must
// give the general per-pixel pipeline's pixels exactly; the tests set this to draw every pixel
// through the general path and compare.
inline bool gGeneralPathOnly = false;

struct Draw {
    GsState* s;
    uint8_t* mem;
    int type;
    bool iip, tme, fge, abe, fst;
    // Frame and Z buffers.
    uint32_t fbp, fbw, fpsm, fbmsk;
    uint32_t zbp, zpsm, zmax;
    Surface frameSurf, zSurf;
    bool is16, is24, needDst, zRead;
    // A 32-bit frame with no fog, test or mask: only blending may read the frame.
    bool plain;
    bool simple; // plain, without blending: a 32-bit write
    bool plainZ; // plain but for a depth test
    int wms, wmt, minu, maxu, minv, maxv;
    bool zmsk;
    // Tests.
    bool ate, date, datm, zte;
    int atst, afail, ztst;
    uint32_t aref;
    // Blending.
    int ba, bb, bc, bd;
    int fix;
    bool pabe, clamp, fba;
    // Scissor (inclusive pixels).
    int sx0, sx1, sy0, sy1;
    // Texture.
    uint64_t tex0, tex1, clampReg;
    uint32_t tpsm, tw, th, tcc, tfx, cpsm, csa;
    TexLevel levels[7];
    Surface texSurf[7];
    int mxl;
    bool lcm;
    int lodL;
    float lodK;
    int mmag, mmin;
    uint32_t fogcol;
};

// Which mip level(s) and filter a fragment samples with: constant over a sprite, whose Q is one.
struct Lod {
    int level = 0;
    bool linear = false;
    int blend = -1; // >= 0: weight (of 256) of level + 1, blended with level
};

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline int CeilDiv16(int32_t v) { return (v + 15) >> 4; }
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); } // b > 0

// Bilinear weights in sixteenths, two channels at a time: every intermediate fits its 16-bit
// lane (255 * 16 * 16 < 65536), so the result is the per-channel integer formula exactly.
inline uint32_t Lerp4(uint32_t a, uint32_t b, uint32_t c, uint32_t e, int fu, int fv) {
    const uint32_t m = 0x00FF00FF, iu = uint32_t(16 - fu), ju = uint32_t(fu);
    const uint32_t iv = uint32_t(16 - fv), jv = uint32_t(fv);
    uint32_t rbTop = (a & m) * iu + (b & m) * ju, rbBottom = (c & m) * iu + (e & m) * ju;
    uint32_t gaTop = ((a >> 8) & m) * iu + ((b >> 8) & m) * ju;
    uint32_t gaBottom = ((c >> 8) & m) * iu + ((e >> 8) & m) * ju;
    uint32_t rb = ((rbTop * iv + rbBottom * jv) >> 8) & m;
    uint32_t ga = ((gaTop * iv + gaBottom * jv) >> 8) & m;
    return rb | ga << 8;
}

// The texture function (TFX) and TCC, taken as values so that a span can keep them in registers.
inline uint32_t CombineWith(uint32_t tfx, uint32_t tcc, uint32_t f, uint32_t t) {
    if (tfx == 1) return tcc ? t : (t & 0xFFFFFF) | (f & 0xFF000000u); // DECAL
    int fa = int(f >> 24), ta = int(t >> 24);
    if (tfx == 0 && (f & 0xFFFFFF) == 0x808080) {
        // MODULATE by 1.0 (0x80) leaves the texel's colour as it is.
        return (t & 0xFFFFFF) | uint32_t(tcc ? Clamp255((fa * ta) >> 7) : fa) << 24;
    }
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        int cf = (f >> sh) & 255, ct = (t >> sh) & 255, c;
        switch (tfx) {
        case 0: c = Clamp255((cf * ct) >> 7); break;
        case 1: c = ct; break;
        default: c = Clamp255(((cf * ct) >> 7) + fa); break;
        }
        out |= uint32_t(c) << sh;
    }
    int a;
    switch (tfx) {
    case 0: a = tcc ? Clamp255((fa * ta) >> 7) : fa; break;
    case 1: a = tcc ? ta : fa; break;
    case 2: a = tcc ? Clamp255(ta + fa) : fa; break;
    default: a = tcc ? ta : fa; break;
    }
    return out | uint32_t(a) << 24;
}
inline uint32_t Combine(const Draw& d, uint32_t f, uint32_t t) { return CombineWith(d.tfx, d.tcc, f, t); }

// The blend equation ((A - B) * C >> 7) + D, as values a span can keep in registers.
struct BlendEq {
    int a, b, c, d, fix;
    bool clamp;
};
inline BlendEq BlendOf(const Draw& d) { return {d.ba, d.bb, d.bc, d.bd, d.fix, d.clamp}; }

// The blended colour (RGB) of source col over destination dst (32-bit form, alpha in the top byte).
inline uint32_t BlendRgb(const BlendEq& q, uint32_t col, uint32_t dst) {
    if (q.a == q.b) {
        // (A - A) * C + D: the colour is D's, as the alpha clear's "colour kept" uses.
        return q.d == 0 ? col & 0xFFFFFF : q.d == 1 ? dst & 0xFFFFFF : 0;
    }
    const uint32_t as = col >> 24;
    int cfac = q.c == 0 ? int(as) : q.c == 1 ? int(dst >> 24) : q.fix;
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        int cs = (col >> sh) & 255, cd = (dst >> sh) & 255;
        int a = q.a == 0 ? cs : q.a == 1 ? cd : 0;
        int b = q.b == 0 ? cs : q.b == 1 ? cd : 0;
        int e = q.d == 0 ? cs : q.d == 1 ? cd : 0;
        int v = (((a - b) * cfac) >> 7) + e;
        v = q.clamp ? Clamp255(v) : (v & 0xFF);
        out |= uint32_t(v) << sh;
    }
    return out;
}

Draw Setup(GsState& s);
Lod ResolveLod(const Draw& d, float q);
uint32_t SampleLevel(const Draw& d, int level, int32_t u, int32_t v, bool linear);
uint32_t SampleWith(const Draw& d, const Lod& lod, int32_t u, int32_t v);
inline uint32_t TexturedColour(const Draw& d, uint32_t col, int32_t u, int32_t v, float q) {
    return Combine(d, col, SampleWith(d, ResolveLod(d, q), u, v));
}
// One fragment at pixel x of the rows fRow, zRow (Surface::Row), inside the scissor.
void Fragment(const Draw& d, int x, uint32_t fRow, uint32_t zRow, uint32_t z, uint32_t col, uint8_t fog);
void DrawSprite(const Draw& d, const Vertex& a, const Vertex& b);

} // namespace hw::gs::detail
