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

#include <climits>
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
// SetUpTriangle sets every field (no default values: zeroing a triangle's set-up before it is
// made costs a small triangle as much as some of its pixels).
struct EdgeWalker {
    int side;         // 1 lower bound (-q), -1 upper bound (q), 0 the whole row (q = K)
    int64_t q, r;     // floor(K / den) and the remainder
    int64_t dq, dr, den;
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
    // Every plane is set, those the triangle does not use to zero.
    Plane z, colour[4], fog, u, v2;
    PlaneF s, t, q;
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

// Edge i's walker at row py, its quotient and remainder found afresh (its steps are the row's
// own): how SetUpTriangle starts each edge on the first row.
inline EdgeWalker WalkerAt(const TriangleSetup& t, int i, int py) {
    EdgeWalker w = t.walk[i];
    const Vertex& o = *t.v[(i + 1) % 3];
    const int64_t k = -t.a[i] * o.x + t.b[i] * (int64_t(py) * 16 - o.y) + t.bias[i];
    if (w.side == 0) {
        w.q = k;
        return w;
    }
    w.q = FloorDiv(k, w.den);
    w.r = k - w.q * w.den;
    return w;
}

// The runs of a triangle's rows, from py0 down, one row at a time, stepping two edges a row, not
// three: above its middle vertex a row lies between the two edges from the top vertex, below it
// between the two to the bottom vertex, and the third edge, whose line crosses the row outside
// the triangle, passes every pixel between them. Only the row through the middle vertex itself
// (a pixel centre may lie on two edges there, and the top-left rule of each decides) takes all
// three, once. The two walkers are a local copy, which the compiler keeps in registers while the
// row's pixels are stored; the rare rows where they change are an event of Next.
struct RowWalk {
    EdgeWalker l, u;     // the rows' left bound (side 1) and right bound (side -1)
    int64_t lo0, hi0;    // px0 and px1, or on the middle vertex's row its run by all three edges
    int row, event;      // the current row, and the next at which the walk changes
    int li = 0, ui = 0;  // the edges l and u walk
    int px0, px1;
    int oppTop, oppBottom, firstBottom, exactRow;
    const TriangleSetup* t;
    explicit RowWalk(const TriangleSetup& s)
        : lo0(s.px0), hi0(s.px1), row(s.py0), px0(s.px0), px1(s.px1), t(&s) {
        int top = 0, bottom = 0;
        for (int i = 1; i < 3; ++i) {
            if (s.v[i]->y < s.v[top]->y) top = i;
            if (s.v[i]->y >= s.v[bottom]->y) bottom = i;
        }
        const int mid = 3 - top - bottom;
        oppTop = top;       // edge i lies opposite vertex i: the edge from the middle to the bottom
        oppBottom = bottom; // and the one from the top to the middle
        const int yM = s.v[mid]->y;
        const int midRow = int(FloorDiv(yM, 16));
        const bool exact = int64_t(midRow) * 16 == yM;
        exactRow = exact ? midRow : INT32_MIN;
        // The bottom pair from the middle vertex's row when a pixel centre row passes through it,
        // unless its edge from the middle vertex is level (then there is no row below).
        firstBottom = exact && s.v[mid]->y != s.v[bottom]->y ? midRow : midRow + 1;
        if (row >= firstBottom) Pair(oppTop, s.walk[oppTop], 3 - oppTop - oppBottom, s.walk[3 - oppTop - oppBottom]);
        else Pair(oppBottom, s.walk[oppBottom], 3 - oppTop - oppBottom, s.walk[3 - oppTop - oppBottom]);
        if (row == exactRow) Exact();
        SetEvent();
    }
    // This row's run, [x0, x1]: empty when x0 > x1.
    GS_ALWAYS_INLINE void Run(int& x0, int& x1) const {
        const int64_t from = -l.q, to = u.q;
        const int64_t lo = from > lo0 ? from : lo0, hi = to < hi0 ? to : hi0;
        x0 = int(lo);
        x1 = hi < lo ? int(lo) - 1 : int(hi);
    }
    // Each walker by itself: as a loop, the compiler pairs their words in vector registers
    // through memory, more instructions.
    GS_ALWAYS_INLINE void Next() {
        l.Next();
        u.Next();
        if (++row == event) [[unlikely]] Event();
    }
private:
    // Copies in: either may be l or u, which this assigns.
    void Pair(int i, EdgeWalker wi, int j, EdgeWalker wj) {
        const bool iLeft = wi.side > 0;
        l = iLeft ? wi : wj;
        u = iLeft ? wj : wi;
        li = iLeft ? i : j;
        ui = iLeft ? j : i;
    }
    void SetEvent() {
        event = INT32_MAX;
        for (const int at : {firstBottom, exactRow, exactRow + 1})
            if (at > row && at < event) event = at;
    }
    // The row through the middle vertex: the pair's run narrowed by the third edge too.
    void Exact() {
        const EdgeWalker third = WalkerAt(*t, 3 - li - ui, row);
        int64_t lo = px0, hi = px1;
        const EdgeWalker* const edges[3] = {&l, &u, &third};
        for (const EdgeWalker* e : edges) {
            const int64_t from = e->side > 0 ? -e->q : lo;
            const int64_t to = e->side < 0 ? e->q : e->side == 0 && e->q < 0 ? int64_t(px0) - 1 : hi;
            lo = from > lo ? from : lo;
            hi = to < hi ? to : hi;
        }
        lo0 = lo;
        hi0 = hi;
    }
    void Event() {
        if (row == firstBottom) {
            // The edge from the top to the middle gives way to the one from the middle down.
            const EdgeWalker fresh = WalkerAt(*t, oppTop, row);
            if (fresh.side != 0) {
                if (li == oppBottom) Pair(oppTop, fresh, ui, u);
                else Pair(oppTop, fresh, li, l);
            }
        }
        lo0 = px0;
        hi0 = px1;
        if (row == exactRow) Exact();
        SetEvent();
    }
};

// A row's run of pixels [x0, end); an empty row's is {kNoRun, -kNoRun}, so that two rows'
// runs together span from the lesser x0 to the greater end whether either is empty or not.
constexpr int32_t kNoRun = 1 << 28;
struct RowRun {
    int32_t x0, end;
};

// The walk of a triangle's rows by all three edges, each stepped every row, as the reference
// tests them, for the eight-lane rows (GsTriangleSpan.inl, which steps the three as lanes of
// one vector). A small triangle's rows cost less so than RowWalk's two edges a row and its
// changes about the middle corner, which take divisions; a tall triangle's third step a row is
// little beside its pixels. Lane 0 is an edge that bounds the run from the left, lane 1 one that
// bounds it from the right (the edges' a sum to zero: there is one of each) and lane 2 the
// third, as `side` says; lane 3 repeats lane 0. Each lane is an EdgeWalker with dq + 1 kept.
struct RunWalk {
    alignas(32) int64_t q[4], r[4], dq1[4], dr[4], den[4];
    int side;
    int32_t px0, px1;
    explicit RunWalk(const TriangleSetup& t) : px0(t.px0), px1(t.px1) {
        const int s0 = t.walk[0].side, s1 = t.walk[1].side;
        const int left = s0 > 0 ? 0 : s1 > 0 ? 1 : 2, right = s0 < 0 ? 0 : s1 < 0 ? 1 : 2;
        const EdgeWalker* const lanes[4] = {&t.walk[left], &t.walk[right], &t.walk[3 - left - right], &t.walk[left]};
        for (int i = 0; i < 4; ++i) {
            q[i] = lanes[i]->q;
            r[i] = lanes[i]->r;
            dq1[i] = lanes[i]->dq + 1;
            dr[i] = lanes[i]->dr;
            den[i] = lanes[i]->den;
        }
        side = lanes[2]->side;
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
