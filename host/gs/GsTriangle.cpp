// Triangles: the set-up of their edges and attribute planes, the per-pixel reference, and the
// spans that give its pixels faster, one pixel at a time or, on quick frames, eight at a time
// (GsTriangleLanes.h).
#include "GsTriangle.h"

#include "GsTriangleLanes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace hw::gs::detail {
namespace {

using namespace gslayout;

// floor(n * 2^bits / area) modulo 2^64, for |n| < 2^52. Where n * 2^bits fits 63 bits (the
// colours, fog and texture coordinates of any triangle), one division; else the whole part of
// n / area shifted, plus the remainder's share, which fits 64 bits before its division.
int64_t Slope(int64_t n, int64_t area, int bits) {
    const int64_t fits = int64_t(1) << (62 - bits);
    if (n < fits && n > -fits) return FloorDiv(n << bits, area);
    const int64_t whole = FloorDiv(n, area), rest = n - whole * area;
    return int64_t((uint64_t(whole) << bits) + uint64_t(FloorDiv(rest << bits, area)));
}

// Slope from the area's reciprocal, where n * 2^bits lies within 2^52 (a colour's or fog's
// sums always do, U's and V's for 14-bit coordinates, a depth's where the corners' depths
// weighted by the edges stay below 2^28, as a small triangle's mostly do): the quotient in
// doubles is then within 1/area of the true one (two roundings of 2^-53 each, exact for an area
// of 1), so that it never passes the integer above a quotient that is not whole, and its
// truncation lies within one of the floor: one remainder in integers corrects it either way. Without divisions or a branch on
// the sign each of a triangle's slopes costs less than one division.
GS_ALWAYS_INLINE int64_t SlopeBy(int64_t n, int64_t area, double inverse, int bits) {
    const int64_t limit = int64_t(1) << (52 - bits);
    if (n >= limit || n <= -limit) [[unlikely]] return Slope(n, area, bits);
    const int64_t scaled = n * (int64_t(1) << bits);
    const int64_t q = int64_t(double(scaled) * inverse);
    const int64_t rest = scaled - q * area;
    return q - (rest < 0) + (rest >= area);
}

// The plane through the corners' values (their own units, below 2^32), in fixed point of `bits`.
// Slopes are kept modulo 2^64: a sliver's may not fit, but its values inside do.
GS_ALWAYS_INLINE Plane PlaneBy(const TriangleSetup& t, int64_t c0, int64_t c1, int64_t c2, int bits, double inverse) {
    const int64_t sx = t.a[0] * c0 + t.a[1] * c1 + t.a[2] * c2, sy = t.b[0] * c0 + t.b[1] * c1 + t.b[2] * c2;
    return {int64_t(uint64_t(c0) << bits), SlopeBy(sx, t.area, inverse, bits), SlopeBy(sy, t.area, inverse, bits)};
}

PlaneF MakePlaneF(const TriangleSetup& t, const double c[3]) {
    const double area = double(t.area);
    return {c[0], (double(t.a[0]) * c[0] + double(t.a[1]) * c[1] + double(t.a[2]) * c[2]) / area,
            (double(t.b[0]) * c[0] + double(t.b[1]) * c[1] + double(t.b[2]) * c[2]) / area};
}

// The values of a pixel's planes, however they were reached.
struct PixelPlanes {
    int64_t z, colour[4], fog, u, v;
    double s, t, q;
};

// The pixel's depth, colour (textured) and fog, as the hardware takes them from its planes.
GS_ALWAYS_INLINE void Shade(const Draw& d, const TriangleSetup& t, const PixelPlanes& p, uint32_t& z, uint32_t& col,
                            uint8_t& fog) {
    z = ZAt(p.z);
    col = t.flat;
    if (d.iip)
        col = ColourAt(p.colour[0]) | ColourAt(p.colour[1]) << 8 | ColourAt(p.colour[2]) << 16 | ColourAt(p.colour[3]) << 24;
    fog = d.fge ? uint8_t(ColourAt(p.fog)) : 0;
    if (!d.tme) return;
    if (d.fst) {
        col = TexturedColour(d, col, int32_t(p.u >> kUvBits), int32_t(p.v >> kUvBits), 1.0f);
        return;
    }
    const float q = float(p.q);
    const double qq = q != 0.0f ? q : 1.0;
    const double tw = double(1u << d.tw) * 16.0, th = double(1u << d.th) * 16.0;
    col = TexturedColour(d, col, TexelCoordinate(p.s / qq * tw), TexelCoordinate(p.t / qq * th), q);
}

PixelPlanes PlanesAt(const TriangleSetup& t, int px, int py) {
    const int64_t dx = t.Dx(px), dy = t.Dy(py);
    PixelPlanes p{};
    p.z = t.z.At(dx, dy);
    for (int ch = 0; ch < 4; ++ch) p.colour[ch] = t.colour[ch].At(dx, dy);
    p.fog = t.fog.At(dx, dy);
    p.u = t.u.At(dx, dy);
    p.v = t.v2.At(dx, dy);
    p.s = t.s.At(double(dx), double(dy));
    p.t = t.t.At(double(dx), double(dy));
    p.q = t.q.At(double(dx), double(dy));
    return p;
}

// The reference: every pixel of the bounding box tested and evaluated afresh.
void DrawReference(const Draw& d, const TriangleSetup& t) {
    for (int py = t.py0; py <= t.py1; ++py) {
        const uint32_t fRow = d.frameSurf.Row(uint32_t(py)), zRow = d.zSurf.Row(uint32_t(py));
        for (int px = t.px0; px <= t.px1; ++px) {
            if (t.Edge(0, px, py) < 0 || t.Edge(1, px, py) < 0 || t.Edge(2, px, py) < 0) continue;
            uint32_t z, col;
            uint8_t fog;
            Shade(d, t, PlanesAt(t, px, py), z, col, fog);
            Fragment(d, px, fRow, zRow, z, col, fog);
        }
    }
}

// One pixel at a time along each row's run, the integer planes stepped.
void DrawRuns(const Draw& d, const TriangleSetup& t) {
    const QuickState quick = QuickOf(d);
    RowWalk walk(t);
    uint64_t written = 0;
    for (int py = t.py0; py <= t.py1; ++py, walk.Next()) {
        int x0, x1;
        walk.Run(x0, x1);
        if (x0 > x1) continue;
        const uint32_t fRow = d.frameSurf.Row(uint32_t(py)), zRow = d.zSurf.Row(uint32_t(py));
        PixelPlanes p = PlanesAt(t, x0, py);
        const double dy = double(t.Dy(py));
        const double sRow = dy * t.s.gy, tRow = dy * t.t.gy, qRow = dy * t.q.gy;
        for (int px = x0; px <= x1; ++px) {
            if (!d.fst) {
                const double dx = double(t.Dx(px));
                p.s = t.s.base + (dx * t.s.gx + sRow);
                p.t = t.t.base + (dx * t.t.gx + tRow);
                p.q = t.q.base + (dx * t.q.gx + qRow);
            }
            uint32_t z, col;
            uint8_t fog;
            Shade(d, t, p, z, col, fog);
            if (!d.quick) Fragment(d, px, fRow, zRow, z, col, fog);
            else if (QuickFragment(quick, d.frameSurf.AddrIn(fRow, uint32_t(px)), quick.zsf.AddrIn(zRow, uint32_t(px)), z, col))
                ++written;
            const auto step = [](int64_t& v, int64_t g) { v = int64_t(uint64_t(v) + 16 * uint64_t(g)); };
            step(p.z, t.z.gx);
            for (int ch = 0; ch < 4; ++ch) step(p.colour[ch], t.colour[ch].gx);
            step(p.fog, t.fog.gx);
            step(p.u, t.u.gx);
            step(p.v, t.v2.gx);
        }
    }
    *d.pixels += written;
}


// What the eight-lane paths decide of a Draw itself, whatever the triangle: its plan, whether its
// depth buffer is read or written and in a format the lanes take, and whether the frame and the
// depth lie apart over the whole scissor (then over any triangle inside it too, as a smaller
// rectangle's span of pages lies within a larger's). A model's triangles come in runs of one
// state, so this is kept on each thread while the registers' version is the same, with the
// shortcuts' switches that change without a new version (as the drawing threads' shared Draws).
struct LanesOfDraw {
    uint64_t version = 0;
    const uint8_t* mem = nullptr;
    bool quick = false;
    bool zNever, zUsed, zFormat, apartInScissor;
    QuickPlan plan;
    Surface zsf;
};

const LanesOfDraw& LanesFor(const Draw& d) {
    thread_local LanesOfDraw c;
    if (d.version != 0 && c.version == d.version && c.mem == d.mem && c.quick == d.quick) return c;
    const QuickState q = QuickOf(d);
    c.version = d.version;
    c.mem = d.mem;
    c.quick = d.quick;
    c.zNever = q.zNever;
    c.zUsed = q.zWrite || q.zRead;
    c.zFormat = q.zsf.psm == PSMZ32 || q.zsf.psm == PSMZ24;
    c.apartInScissor = c.zUsed && c.zFormat && Apart(SpanOf(d.frameSurf, d.sx0, d.sx1, d.sy0, d.sy1), SpanOf(q.zsf, d.sx0, d.sx1, d.sy0, d.sy1));
    c.plan = PlanQuick(q);
    c.zsf = q.zsf;
    return c;
}

// Untextured triangles on quick frames whose frame and depth are 32-bit words in memory apart
// from each other go eight pixels at a time.
bool DrawLanes(const Draw& d, const TriangleSetup& t) {
    if (!d.quick || d.tme) return false;
    const LanesOfDraw& l = LanesFor(d);
    if (l.zNever) return false;
    if (l.zUsed) {
        if (!l.zFormat) return false;
        if (!l.apartInScissor && !Apart(SpanOf(d.frameSurf, t.px0, t.px1, t.py0, t.py1), SpanOf(l.zsf, t.px0, t.px1, t.py0, t.py1)))
            return false;
    }
    const TriangleJob j{l.plan, d.mem, d.frameSurf, l.zsf, l.zUsed, &t, nullptr};
    uint64_t written;
#if GS_HAVE_AVX2
    if (ActiveSimd() == Simd::Avx2) written = avx2::UntexturedRows(j, d.iip);
    else written = sse2::UntexturedRows(j, d.iip);
#else
    written = sse2::UntexturedRows(j, d.iip);
#endif
    *d.pixels += written;
    return true;
}

WrapAxis WrapOf(int mode, int size, int minv, int maxv) {
    constexpr int32_t kOpenLo = INT32_MIN, kOpenHi = INT32_MAX;
    switch (mode) {
    case 0: return {false, 0, 0, uint32_t(size - 1), 0, kOpenLo, kOpenHi, uint32_t(size - 1) & 2047u, 0};
    case 1: return {true, 0, size - 1, 0, 0, 0, size - 1, 2047u, 0};
    case 2: return {true, minv, maxv, 0, 0, minv, maxv, 2047u, 0};
    default:
        return {false, 0, 0, uint32_t(minv), uint32_t(maxv), kOpenLo, kOpenHi, uint32_t(minv) & 2047u, uint32_t(maxv) & 2047u};
    }
}

} // namespace

bool DrawTexturedLanes(const Draw& d, const TriangleSetup& t) {
    if (!d.quick || !d.tme) return false;
    const LanesOfDraw& l = LanesFor(d);
    if (l.zNever) return false;
    const bool zUsed = l.zUsed;
    if (zUsed && !l.zFormat) return false;
    if (!d.fst && !d.lcm && d.mxl > 0) return false; // the level follows each pixel's Q
    const Lod lod = ResolveLod(d, 1.0f);
    if (lod.blend >= 0) return false;
    const TexelFormat& fmt = CachedTexelFormat(d, lod.level);
    if (fmt.kind == TexelFormat::None) return false;
    const int level = lod.level;
    const TexLevel& lv = d.levels[level];
    TriangleTexture x;
    x.fmt = &fmt;
    x.highShift = fmt.kind == TexelFormat::High4H ? 28 : 24;
    x.highMask = fmt.kind == TexelFormat::High8 ? 255 : 15;
    if (fmt.kind == TexelFormat::T8 || fmt.kind == TexelFormat::T4) {
        x.base = fmt.swizzled.base;
        x.mask = fmt.swizzled.mask;
        x.xo[0] = fmt.swizzled.xo[0];
        x.xo[1] = fmt.swizzled.xo[1];
        x.yo = fmt.swizzled.yo;
    } else {
        const Surface& sf = d.texSurf[level];
        x.base = sf.base;
        x.mask = kLocalMemoryBytes - 1;
        x.xo[0] = x.xo[1] = sf.xo;
        x.yo = sf.yo;
    }
    x.level = level;
    x.linear = lod.linear;
    x.wrapU = WrapOf(d.wms, int(lv.w), d.minu >> level, d.maxu >> level);
    x.wrapV = WrapOf(d.wmt, int(lv.h), d.minv >> level, d.maxv >> level);
    x.tfx = d.tfx;
    x.tcc = d.tcc;
    x.tw = double(1u << d.tw) * 16.0;
    x.th = double(1u << d.th) * 16.0;
    const MemorySpan frame = SpanOf(d.frameSurf, t.px0, t.px1, t.py0, t.py1);
    const MemorySpan texture = SpanOf(d.texSurf[level], 0, std::min(x.wrapU.Highest(), 2047), 0, std::min(x.wrapV.Highest(), 2047));
    if (!Apart(frame, texture)) return false;
    if (zUsed) {
        const MemorySpan depth = SpanOf(l.zsf, t.px0, t.px1, t.py0, t.py1);
        if (!Apart(frame, depth) || !Apart(texture, depth)) return false;
    }
    const TriangleJob j{l.plan, d.mem, d.frameSurf, l.zsf, zUsed, &t, &x};
    const bool direct = fmt.kind == TexelFormat::C32 || fmt.kind == TexelFormat::C24 || fmt.kind == TexelFormat::C16;
    uint64_t written;
#if GS_HAVE_AVX2
    if (ActiveSimd() == Simd::Avx2)
        written = direct ? avx2::TexturedRowsDirect(j, d.iip, d.fst) : avx2::TexturedRowsIndexed(j, d.iip, d.fst);
    else
        written = direct ? sse2::TexturedRowsDirect(j, d.iip, d.fst) : sse2::TexturedRowsIndexed(j, d.iip, d.fst);
#else
    written = direct ? sse2::TexturedRowsDirect(j, d.iip, d.fst) : sse2::TexturedRowsIndexed(j, d.iip, d.fst);
#endif
    *d.pixels += written;
    return true;
}

bool SetUpTriangle(const Draw& d, const Vertex* v0, const Vertex* v1, const Vertex* v2, TriangleSetup& t) {
    auto edge = [](const Vertex& a, const Vertex& b, int64_t px, int64_t py) {
        return int64_t(b.x - a.x) * (py - a.y) - int64_t(b.y - a.y) * (px - a.x);
    };
    t.flat = v2->rgba; // flat shading takes the colour of the last vertex sent
    int64_t area = edge(*v0, *v1, v2->x, v2->y);
    if (area == 0) return false;
    if (area < 0) {
        std::swap(v1, v2);
        area = -area;
    }
    t.v[0] = v0;
    t.v[1] = v1;
    t.v[2] = v2;
    t.area = area;
    // Edge i is opposite vertex i: from v[i + 1] to v[i + 2]. Unrolled, the indices modulo 3
    // are constants.
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const Vertex& a = *t.v[(i + 1) % 3];
        const Vertex& b = *t.v[(i + 2) % 3];
        t.a[i] = -int64_t(b.y - a.y);
        t.b[i] = int64_t(b.x - a.x);
        const bool topLeft = t.a[i] > 0 || (t.a[i] == 0 && t.b[i] > 0);
        t.bias[i] = topLeft ? 0 : -1;
    }
    const int minx = std::min({v0->x, v1->x, v2->x}), maxx = std::max({v0->x, v1->x, v2->x});
    const int miny = std::min({v0->y, v1->y, v2->y}), maxy = std::max({v0->y, v1->y, v2->y});
    t.px0 = std::max(CeilDiv16(minx), d.sx0);
    t.px1 = std::min(maxx >> 4, d.sx1);
    t.py0 = std::max(CeilDiv16(miny), d.sy0);
    t.py1 = std::min(maxy >> 4, d.sy1);
    if (t.px0 > t.px1 || t.py0 > t.py1) return false;

    // Only the planes the triangle uses; the others are zero.
    const Vertex &w0 = *t.v[0], &w1 = *t.v[1], &w2 = *t.v[2];
    const double inverse = 1.0 / double(area);
    t.z = PlaneBy(t, w0.z, w1.z, w2.z, kZBits, inverse);
    t.zFits = std::min({w0.z, w1.z, w2.z}) >= 1 && std::max({w0.z, w1.z, w2.z}) <= 0xFFFFFFFEu;
    for (int ch = 0; ch < 4; ++ch) {
        const int sh = ch * 8;
        t.colour[ch] = d.iip ? PlaneBy(t, (w0.rgba >> sh) & 255, (w1.rgba >> sh) & 255, (w2.rgba >> sh) & 255, kColourBits, inverse)
                             : Plane{};
    }
    t.fog = d.fge ? PlaneBy(t, w0.fog, w1.fog, w2.fog, kColourBits, inverse) : Plane{};
    const bool affine = d.tme && d.fst, perspective = d.tme && !d.fst;
    t.u = affine ? PlaneBy(t, w0.u, w1.u, w2.u, kUvBits, inverse) : Plane{};
    t.v2 = affine ? PlaneBy(t, w0.v, w1.v, w2.v, kUvBits, inverse) : Plane{};
    if (perspective) {
        const double s[3] = {w0.s, w1.s, w2.s}, tt[3] = {w0.t, w1.t, w2.t}, q[3] = {w0.q, w1.q, w2.q};
        t.s = MakePlaneF(t, s);
        t.t = MakePlaneF(t, tt);
        t.q = MakePlaneF(t, q);
    } else {
        t.s = t.t = t.q = PlaneF{};
    }

    // Each edge's bound on the first row: along the row the edge is 16 a px + k.
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const Vertex& o = *t.v[(i + 1) % 3];
        EdgeWalker& w = t.walk[i];
        const int64_t k = -t.a[i] * o.x + t.b[i] * (int64_t(t.py0) * 16 - o.y) + t.bias[i];
        w.side = t.a[i] > 0 ? 1 : t.a[i] < 0 ? -1 : 0;
        if (w.side == 0) {
            w.q = k;
            w.dq = 16 * t.b[i];
            w.r = w.dr = 0;
            w.den = 1;
            continue;
        }
        w.den = 16 * (t.a[i] > 0 ? t.a[i] : -t.a[i]);
        w.q = FloorDiv(k, w.den);
        w.r = k - w.q * w.den;
        w.dq = FloorDiv(16 * t.b[i], w.den);
        w.dr = 16 * t.b[i] - w.dq * w.den;
    }
    return true;
}

void DrawTriangle(const Draw& d, const Vertex* v0, const Vertex* v1, const Vertex* v2) {
    TriangleSetup t;
    if (!SetUpTriangle(d, v0, v1, v2, t)) return;
    if (gGeneralPathOnly) DrawReference(d, t);
    else if (!DrawLanes(d, t) && !DrawTexturedLanes(d, t)) DrawRuns(d, t);
}

} // namespace hw::gs::detail
