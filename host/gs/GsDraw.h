// The rasterizer's per-primitive state and the helpers its files share: set-up (GsDraw.cpp),
// texture sampling (GsSample.cpp), sprites and their spans (GsSprite.cpp). Everything a primitive
// needs is decoded once into a Draw, so the per-pixel code reads plain fields, not registers.
#pragma once

#include "GsMemory.h"
#include "GsState.h"

#include <cmath>
#include <cstdint>

// Per-pixel helpers are inlined into every span loop, however many there are.
#if defined(__GNUC__)
#define GS_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define GS_ALWAYS_INLINE inline
#endif

namespace hw::gs::detail {

// Spans take shortcuts (row addresses, in-bounds bilinear reads, a plain 32-bit write) that must
// give the general per-pixel pipeline's pixels exactly; the tests set this to draw every pixel
// through the general path and compare.
inline bool gGeneralPathOnly = false;
// The drawing threads see queued commands only when the game's thread waits for them, rather than
// as they are queued: the tests that count how the queue kept workers apart (segments, waits) set
// it, since otherwise those counts depend on how far the workers had got, which the machine's load
// decides.
inline bool gPublishOnlyToWait = false;

struct Draw {
    uint64_t* pixels;      // where written pixels are counted
    uint64_t version;      // the registers' version it was decoded from (GsState::drawVersion)
    const uint16_t* clut;  // the CLUT buffer
    uint64_t texa;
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
    // A 32- or 24-bit frame with no fog, destination alpha test or mask: a QuickFragment.
    bool quick;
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
// floor(a / b) for b > 0: the truncated quotient, less one where the remainder is negative. One
// division and no branch on the sign, which a triangle's set-up would miss about half the time.
inline int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b, r = a % b;
    return q - (r < 0);
}

// Bilinear weights in sixteenths, two channels at a time: every intermediate fits its 16-bit
// lane (255 * 16 * 16 < 65536), so the result is the per-channel integer formula exactly.
GS_ALWAYS_INLINE uint32_t Lerp4(uint32_t a, uint32_t b, uint32_t c, uint32_t e, int fu, int fv) {
    const uint32_t m = 0x00FF00FF, iu = uint32_t(16 - fu), ju = uint32_t(fu);
    const uint32_t iv = uint32_t(16 - fv), jv = uint32_t(fv);
    uint32_t rbTop = (a & m) * iu + (b & m) * ju, rbBottom = (c & m) * iu + (e & m) * ju;
    uint32_t gaTop = ((a >> 8) & m) * iu + ((b >> 8) & m) * ju;
    uint32_t gaBottom = ((c >> 8) & m) * iu + ((e >> 8) & m) * ju;
    uint32_t rb = ((rbTop * iv + rbBottom * jv) >> 8) & m;
    uint32_t ga = ((gaTop * iv + gaBottom * jv) >> 8) & m;
    return rb | ga << 8;
}

// The texture function's alpha, in place (RGB zero).
GS_ALWAYS_INLINE uint32_t CombineAlpha(uint32_t tfx, uint32_t tcc, uint32_t f, uint32_t t) {
    const int fa = int(f >> 24), ta = int(t >> 24);
    int a;
    switch (tfx) {
    case 0: a = tcc ? Clamp255((fa * ta) >> 7) : fa; break;
    case 1: a = tcc ? ta : fa; break;
    case 2: a = tcc ? Clamp255(ta + fa) : fa; break;
    default: a = tcc ? ta : fa; break;
    }
    return uint32_t(a) << 24;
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
    return out | CombineAlpha(tfx, tcc, f, t);
}
inline uint32_t Combine(const Draw& d, uint32_t f, uint32_t t) { return CombineWith(d.tfx, d.tcc, f, t); }

// The blend equation ((A - B) * C >> 7) + D, as values a span can keep in registers.
struct BlendEq {
    int a, b, c, d, fix;
    bool clamp;
};
inline BlendEq BlendOf(const Draw& d) { return {d.ba, d.bb, d.bc, d.bd, d.fix, d.clamp}; }

// The blended colour (RGB) of source col over destination dst (32-bit form, alpha in the top byte).
// A, B and D are chosen as whole words before the channels are worked, so the loop is straight.
// One channel (at bit sh) of ((A - B) * C >> 7) + D.
GS_ALWAYS_INLINE uint32_t BlendChannel(uint32_t wa, uint32_t wb, uint32_t wd, int cfac, bool clamp, int sh) {
    const int v = (((int((wa >> sh) & 255) - int((wb >> sh) & 255)) * cfac) >> 7) + int((wd >> sh) & 255);
    return uint32_t(clamp ? Clamp255(v) : (v & 0xFF)) << sh;
}

GS_ALWAYS_INLINE uint32_t BlendRgb(const BlendEq& q, uint32_t col, uint32_t dst) {
    if (q.a == q.b) {
        // (A - A) * C + D: the colour is D's, as the alpha clear's "colour kept" uses.
        return q.d == 0 ? col & 0xFFFFFF : q.d == 1 ? dst & 0xFFFFFF : 0;
    }
    const int cfac = q.c == 0 ? int(col >> 24) : q.c == 1 ? int(dst >> 24) : q.fix;
    const uint32_t wa = q.a == 0 ? col : q.a == 1 ? dst : 0;
    const uint32_t wb = q.b == 0 ? col : q.b == 1 ? dst : 0;
    const uint32_t wd = q.d == 0 ? col : q.d == 1 ? dst : 0;
    return BlendChannel(wa, wb, wd, cfac, q.clamp, 0) | BlendChannel(wa, wb, wd, cfac, q.clamp, 8) |
           BlendChannel(wa, wb, wd, cfac, q.clamp, 16);
}

inline bool AlphaPasses(int atst, uint32_t a, uint32_t ref) {
    switch (atst) {
    case 0: return false;
    case 1: return true;
    case 2: return a < ref;
    case 3: return a <= ref;
    case 4: return a == ref;
    case 5: return a >= ref;
    case 6: return a > ref;
    default: return a != ref;
    }
}

// The alpha TEXA gives a texel of rgb (32-bit form) without alpha of its own: TA1 for a 16-bit
// texel with its top bit set, 0 for black when AEM is on, else TA0.
inline uint32_t TexaAlphaOf(uint64_t texa, uint32_t rgb, bool bit15Set) {
    if (bit15Set) return uint32_t(Bits(texa, 32, 8));
    if (Bits(texa, 15, 1) && (rgb & 0xFFFFFF) == 0) return 0;
    return uint32_t(Bits(texa, 0, 8));
}

// The texels of a format with address tables, as spans read them straight from memory: the same
// 32-bit colour as the sampler's, with TEXA's alpha and the CLUT looked up once per primitive.
// PSMT8 and PSMT4 read through a SwizzledSurface (their addresses: bytes and nibbles).
struct TexelFormat {
    enum Kind { None, C32, C24, C16, High8, High4L, High4H, T8, T4 } kind = None;
    uint64_t texa = 0;
    SwizzledSurface swizzled;
    uint32_t palette[256];
};
TexelFormat TexelFormatOf(const Draw& d, int level);
// TexelFormatOf, kept from the last textured primitive of this thread while the texture's
// registers and the CLUT's words are the same: looking up 256 colours costs more than a small
// triangle's pixels, or a sprite's part in one band of a drawing thread.
const TexelFormat& CachedTexelFormat(const Draw& d, int level);
template <TexelFormat::Kind kK>
GS_ALWAYS_INLINE uint32_t DecodeTexel(const TexelFormat& f, const uint8_t* mem, uint32_t a) {
    if constexpr (kK == TexelFormat::T8) {
        return f.palette[mem[a]];
    } else if constexpr (kK == TexelFormat::T4) {
        return f.palette[(mem[a >> 1] >> ((a & 1) * 4)) & 0xF];
    } else if constexpr (kK == TexelFormat::C32) {
        return Load32(mem, a);
    } else if constexpr (kK == TexelFormat::C24) {
        const uint32_t rgb = Load32(mem, a) & 0xFFFFFF;
        return rgb | TexaAlphaOf(f.texa, rgb, false) << 24;
    } else if constexpr (kK == TexelFormat::C16) {
        const uint32_t raw = Load16(mem, a), rgb = Expand16(raw) & 0xFFFFFF;
        return rgb | TexaAlphaOf(f.texa, rgb, (raw & 0x8000) != 0) << 24;
    } else if constexpr (kK == TexelFormat::High8) {
        return f.palette[mem[a + 3]];
    } else if constexpr (kK == TexelFormat::High4L) {
        return f.palette[mem[a + 3] & 0xF];
    } else {
        return f.palette[mem[a + 3] >> 4];
    }
}

// How the texture function combines a sprite's one vertex colour with its texels: MODULATE by
// 1.0 and DECAL keep the texel's RGB, with its own alpha or one fixed alpha; anything else goes
// through the general formula, or gives only its alpha where blending then keeps the
// destination's colour (or black) whatever the source's.
struct TexCombine {
    enum Kind { Texel, FixedAlpha, AlphaOnly, General } kind;
    uint32_t alpha; // FixedAlpha: the alpha byte, in place
};
TexCombine CombineFor(const Draw& d, uint32_t col);

// What a QuickFragment reads of the Draw, as values: a span keeps them in registers, where fields
// read through the Draw would be reloaded after every byte store.
struct QuickState {
    uint8_t* mem;
    Surface zsf;
    BlendEq eq;
    uint32_t aref, zmax;
    int atst, afail, ztst;
    bool ate, abe, pabe, zWrite, zNever, zRead, is24, fba;
};
inline QuickState QuickOf(const Draw& d) {
    return {d.mem, d.zSurf, BlendOf(d), d.aref, d.zmax, d.atst, d.afail, d.ztst, d.ate, d.abe, d.pabe,
            !d.zmsk, d.zte && d.ztst == 0, d.zRead, d.is24, d.fba};
}

// The general pipeline for a quick frame (Draw::quick), at frame address fa and depth address za,
// in Fragment's order: the alpha test, the frame read, the depth test and write, blending, the
// write. Returns whether the frame was written.
GS_ALWAYS_INLINE bool QuickFragment(const QuickState& q, uint32_t fa, uint32_t za, uint32_t z, uint32_t col) {
    const uint32_t as = col >> 24;
    bool fbWrite = true, zWrite = q.zWrite, alphaWrite = true;
    if (q.ate && !AlphaPasses(q.atst, as, q.aref)) {
        switch (q.afail) {
        case 0: return false;
        case 1: zWrite = false; break;
        case 2: fbWrite = false; break;
        default: zWrite = false; alphaWrite = false; break;
        }
    }
    const uint32_t dstRaw = Load32(q.mem, fa);
    if (q.zNever) return false;
    const uint32_t zs = z < q.zmax ? z : q.zmax;
    if (q.zRead) {
        const uint32_t zd = q.zsf.ReadAt(za);
        if (q.ztst == 2 ? zs < zd : zs <= zd) return false;
    }
    if (zWrite) q.zsf.WriteAt(za, zs);
    if (!fbWrite) return false;
    // A 24-bit frame's alpha reads as 0x80.
    const uint32_t dst = q.is24 ? (dstRaw & 0xFFFFFF) | 0x80000000u : dstRaw;
    const uint32_t rgb = q.abe && (!q.pabe || (as & 0x80)) ? BlendRgb(q.eq, col, dst) : col & 0xFFFFFF;
    uint32_t out = rgb | (as | (q.fba ? 0x80 : 0)) << 24;
    if (!alphaWrite) out = (out & 0xFFFFFF) | (dst & 0xFF000000u);
    if (q.is24) out = (Load32(q.mem, fa) & 0xFF000000u) | (out & 0xFFFFFF);
    Store32(q.mem, fa, out);
    return true;
}

Draw Setup(GsState& s);
// The primitive of the queue's vertices, drawn now on this thread.
void DrawPrimitive(const Draw& d, const Vertex* q);
// Drawing on worker threads (GsThreads.cpp): whether they draw, and handing them a primitive.
bool DrawingOnWorkers();
void Submit(GsState& s, const Draw& d, const Vertex* q);
Lod ResolveLod(const Draw& d, float q);
uint32_t SampleLevel(const Draw& d, int level, int32_t u, int32_t v, bool linear);
uint32_t SampleWith(const Draw& d, const Lod& lod, int32_t u, int32_t v);
inline uint32_t TexturedColour(const Draw& d, uint32_t col, int32_t u, int32_t v, float q) {
    return Combine(d, col, SampleWith(d, ResolveLod(d, q), u, v));
}
// One fragment at pixel x of the rows fRow, zRow (Surface::Row), inside the scissor.
void Fragment(const Draw& d, int x, uint32_t fRow, uint32_t zRow, uint32_t z, uint32_t col, uint8_t fog);
void DrawSprite(const Draw& d, const Vertex& a, const Vertex& b);

// A texel coordinate (1/16 texels) from a perspective-divided S or T: NaN and values far outside
// any texture become coordinates that wrap or clamp like any other, rather than an undefined
// conversion.
inline int32_t TexelCoordinate(double x) {
    if (!(x > -1073741824.0)) return x != x ? 0 : -1073741824;
    if (x > 1073741823.0) return 1073741823;
    return int32_t(std::floor(x));
}

// A sprite as its two vertices give it: corners (1/16 pixels, ordered), texture coordinates at
// the corners (1/16 texels of level 0), and its pixels inside the scissor (none when px0 > px1 or
// py0 > py1). A pixel's texture coordinate is c0 + floor((p * 16 - e0) * (c1 - c0) / (e1 - e0)).
struct SpriteGeometry {
    int32_t x0, x1, y0, y1;
    int64_t u0, u1, v0, v1;
    int px0, px1, py0, py1;
};
SpriteGeometry SpriteGeometryOf(const Draw& d, const Vertex& a, const Vertex& b);
inline int64_t CoordinateAt(int64_t c0, int64_t c1, int64_t e0, int64_t e1, int p) {
    return e1 > e0 ? c0 + FloorDiv((int64_t(p) * 16 - e0) * (c1 - c0), e1 - e0) : c0;
}
void DrawTriangle(const Draw& d, const Vertex* v0, const Vertex* v1, const Vertex* v2); // GsTriangle.cpp

// A sprite's pixels [x0, x1] x [y0, y1] (inside the scissor) in one colour and depth, or textured
// one texel per pixel: pixel (x, y) takes texel (x + ox, y + oy) of level 0, inside the texture,
// read through fmt and combined as `combine` says.
struct BlockSprite {
    int x0, x1, y0, y1;
    uint32_t col, z;
    const TexelFormat* fmt = nullptr;
    int ox = 0, oy = 0;
    TexCombine combine{TexCombine::General, 0};
};
struct BlockRect {
    int x0, x1, y0, y1; // [x0, x1) x [y0, y1)
};
// Draws the sprite's whole blocks where that gives the general pipeline's memory (GsBlock.cpp);
// returns the pixels drawn, empty when none. The caller draws the rest.
BlockRect DrawSpriteBlocks(const Draw& d, const BlockSprite& s);

} // namespace hw::gs::detail
