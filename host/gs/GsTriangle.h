// A triangle's set-up, shared by its per-pixel reference and its spans (GsTriangle.cpp and
// GsTriangleSpan.inl). Coverage is exact: integer edge functions of the 12.4 coordinates with
// the top-left rule. Attributes are planes in fixed point, as the hardware interpolates them:
// an attribute's value at a pixel is (base + dx * gx + dy * gy) >> bits, dx and dy the pixel's
// offset from the first vertex in 1/16 pixels, gx and gy the plane's slopes rounded down to the
// fixed point once per triangle. Every pixel inside the triangle gets the same bits whether the
// plane is evaluated afresh (the reference) or stepped along a row, eight pixels at a time or
// one: the sums are taken modulo 2^64 (and modulo 2^32 where the value fits 32 bits), where
// stepping and multiplying agree. S, T and Q are planes of doubles, evaluated in one order.
#pragma once

#include "GsDraw.h"

#include <cstdint>

namespace hw::gs::detail {

constexpr int kColourBits = 20; // RGBA and fog: 8.20
constexpr int kUvBits = 16;     // U and V (1/16 texels): 14.4.16
constexpr int kZBits = 24;      // Z: 32.24, in 64 bits

struct Plane {
    int64_t base, gx, gy;
    int64_t At(int64_t dx, int64_t dy) const {
        return int64_t(uint64_t(base) + uint64_t(dx) * uint64_t(gx) + uint64_t(dy) * uint64_t(gy));
    }
};

struct PlaneF {
    double base, gx, gy;
    double At(double dx, double dy) const { return base + (dx * gx + dy * gy); }
};

// The pixels where the three edge functions pass on one row. Along a row edge i is 16 A px + K:
// with A > 0 it bounds the run from the left at -floor(K / 16A), with A < 0 from the right at
// floor(K / -16A), with A = 0 it passes or fails the whole row as K does. K moves by 16 B from row
// to row, so the quotient moves by a fixed quotient and remainder, and no row divides.
struct EdgeWalker {
    int side = 0;          // 1 lower bound (-q), -1 upper bound (q), 0 the whole row (q = K)
    int64_t q = 0, r = 0;  // floor(K / den) and the remainder
    int64_t dq = 0, dr = 0, den = 1;
    GS_ALWAYS_INLINE void Next() {
        const int64_t stepped = r + dr;
        const bool carry = stepped >= den;
        q += dq + carry;
        r = stepped - (carry ? den : 0);
    }
};

struct TriangleSetup {
    const Vertex* v[3];  // in an order that makes the area positive
    int64_t area;
    int px0, px1, py0, py1; // the bounding box within the scissor (inclusive)
    int64_t a[3], b[3], bias[3];
    Plane z{}, colour[4]{}, fog{}, u{}, v2{};
    PlaneF s{}, t{}, q{};
    uint32_t flat; // the colour of flat shading: the last vertex sent
    // Every pixel's depth lies within 32 bits, unclamped: the corners' lie in 1..2^32 - 2, a
    // pixel's is a mix of theirs, and the slopes rounded down move it by less than one.
    bool zFits;
    EdgeWalker walk[3];

    int64_t Dx(int px) const { return int64_t(px) * 16 - v[0]->x; }
    int64_t Dy(int py) const { return int64_t(py) * 16 - v[0]->y; }
    // Edge i at pixel (px, py), top-left bias included: the pixel is inside where all are >= 0.
    int64_t Edge(int i, int px, int py) const {
        const Vertex& o = *v[(i + 1) % 3];
        return a[i] * (int64_t(px) * 16 - o.x) + b[i] * (int64_t(py) * 16 - o.y) + bias[i];
    }
};

// The runs of a triangle's rows, from py0 down, one row at a time; a local copy of the set-up's
// walkers, which the compiler keeps in registers while the row's pixels are stored.
struct RowWalk {
    EdgeWalker w[3];
    int px0, px1;
    explicit RowWalk(const TriangleSetup& t) : w{t.walk[0], t.walk[1], t.walk[2]}, px0(t.px0), px1(t.px1) {}
    // This row's run, [x0, x1]: empty when x0 > x1.
    // Each edge only narrows the run, so the three are taken without branches: a row edge that
    // fails (side 0, q < 0) lowers the upper bound below px0, which empties the run as well.
    GS_ALWAYS_INLINE void Run(int& x0, int& x1) const {
        int64_t lo = px0, hi = px1;
        Narrow(w[0], lo, hi);
        Narrow(w[1], lo, hi);
        Narrow(w[2], lo, hi);
        x0 = int(lo);
        x1 = hi < lo ? int(lo) - 1 : int(hi);
    }
    GS_ALWAYS_INLINE void Narrow(const EdgeWalker& e, int64_t& lo, int64_t& hi) const {
        const int64_t from = e.side > 0 ? -e.q : lo;
        const int64_t to = e.side < 0 ? e.q : e.side == 0 && e.q < 0 ? int64_t(px0) - 1 : hi;
        lo = from > lo ? from : lo;
        hi = to < hi ? to : hi;
    }
    // Each walker by itself: as a loop over the three, the compiler pairs their words in vector
    // registers through memory, three times the instructions.
    GS_ALWAYS_INLINE void Next() {
        w[0].Next();
        w[1].Next();
        w[2].Next();
    }
};

// How a texture coordinate wraps on one axis of one level, as the sampler's Wrap: raised to lo,
// then lowered to hi (CLAMP, REGION_CLAMP) or masked ((c & andMask) | orBits: REPEAT, REGION_REPEAT).
struct WrapAxis {
    bool clamp;
    int32_t lo, hi;
    uint32_t andMask, orBits;
    // Both modes as one formula for lanes, and modulo the tables' 2048 entries:
    // ((min(max(c, laneLo), laneHi)) & laneAnd) | laneOr, the bounds open where the mode masks.
    int32_t laneLo, laneHi;
    uint32_t laneAnd, laneOr;
    int32_t Highest() const { return clamp ? hi : int32_t(andMask | orBits); }
};

// A textured triangle's texture as its spans read it: one level and filter for every pixel, the
// texel format with its CLUT looked up, and the address tables. A texel's address is
// (base + yo[y] + xo[x]) & mask, xo the table of its row's kind (PSMT8 and PSMT4 alternate two).
struct TriangleTexture {
    const TexelFormat* fmt;
    uint32_t highShift, highMask; // the CLUT index in a high-byte or high-nibble word
    uint32_t base, mask;
    const uint32_t* xo[2];
    const uint32_t* yo;
    int level;
    bool linear;
    WrapAxis wrapU, wrapV;
    uint32_t tfx, tcc;
    double tw, th; // the level-0 size in 1/16 texels, as S / Q and T / Q scale
};

// False when the triangle covers no pixel of the scissor (or has no area).
bool SetUpTriangle(const Draw& d, const Vertex* v0, const Vertex* v1, const Vertex* v2, TriangleSetup& t);

// Textured triangles on quick frames, eight pixels at a time, where every pixel samples the same
// level with the same filter (affine coordinates, a fixed LOD, or no mip levels) and the texels
// lie apart from the frame and depth the triangle writes, so that no pixel reads what another
// wrote; false (nothing drawn) for any other.
bool DrawTexturedLanes(const Draw& d, const TriangleSetup& t);

inline uint32_t ColourAt(int64_t p) {
    const int64_t c = p >> kColourBits;
    return uint32_t(c < 0 ? 0 : c > 255 ? 255 : c);
}
inline uint32_t ZAt(int64_t p) {
    const int64_t z = p >> kZBits;
    return z < 0 ? 0u : z > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(z);
}

} // namespace hw::gs::detail
