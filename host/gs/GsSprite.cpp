// Sprites: the clears, copies and passes that fill most of a frame. A sprite is drawn row by row;
// everything constant over it (the mip level and filter, which texture reads can skip wrapping,
// the texel format with its CLUT, whether the plain 32-bit write or a quick fragment applies) is
// decided once, and each row looks its addresses up once. Each pixel is still sampled and written before the next is sampled, as in the general
// path, so a texture that overlaps the frame reads exactly what the general path reads.
#include "GsDraw.h"
#include "GsSpriteLanes.h"

#include <algorithm>
#include <cmath>
#include <vector>

// A row shader runs once per pixel: inline it into each row loop rather than call it.
#if defined(__clang__)
// clang takes no GNU attribute after a lambda's mutable; its inliner manages without the hint.
#define GS_SHADE_INLINE
#else
#define GS_SHADE_INLINE __attribute__((always_inline))
#endif

namespace hw::gs::detail {
namespace {

using namespace gslayout;

// c0 + floor((p * 16 - e0) * dc / de) for p = p0, p0 + 1, ...: quotient and remainder stepped
// exactly (de > 0).
struct Stepper {
    int64_t q = 0, rem = 0, qStep = 0, rStep = 0, den = 1;
    Stepper(int64_t c0, int64_t dc, int64_t e0, int64_t de, int p0) {
        if (de <= 0) return;
        den = de;
        int64_t num = (int64_t(p0) * 16 - e0) * dc;
        q = c0 + FloorDiv(num, de);
        rem = num - FloorDiv(num, de) * de;
        qStep = FloorDiv(16 * dc, de);
        rStep = 16 * dc - qStep * de;
    }
    void Next() {
        q += qStep;
        rem += rStep;
        if (rem >= den) {
            rem -= den;
            ++q;
        }
    }
};

// Whether a stepped coordinate moves one texel a pixel, at texel centres when filtered (where
// bilinear weights fall on one texel).
bool OneTexelPerPixel(const Stepper& s, bool linear) {
    return s.qStep == 16 && s.rStep == 0 && (!linear || ((s.q - 8) & 15) == 0);
}

// Rows of [px0, px1] x [py0, py1] around the rectangle r that blocks drew: row(py, xa, xb).
template <class RowFn>
void RowsAround(int px0, int px1, int py0, int py1, const BlockRect& r, RowFn row) {
    const bool sides = px0 < r.x0 || r.x1 <= px1;
    for (int py = py0; py <= py1; ++py) {
        if (py >= r.y0 && py < r.y1) {
            // Rows the blocks drew whole are skipped at once.
            if (!sides) {
                py = r.y1 - 1;
                continue;
            }
            if (px0 < r.x0) row(py, px0, r.x0 - 1);
            if (r.x1 <= px1) row(py, r.x1, px1);
        } else {
            row(py, px0, px1);
        }
    }
}

// Z stores by format, chosen once per row rather than per pixel.
enum class ZStore { None, Z32, Z24, Other };

template <ZStore kZ>
inline void StoreZ(const Surface& zsf, uint32_t zRow, uint32_t x, uint32_t zs) {
    if constexpr (kZ == ZStore::Z32) {
        Store32(zsf.mem, zsf.AddrIn(zRow, x), zs);
    } else if constexpr (kZ == ZStore::Z24) {
        const uint32_t a = zsf.AddrIn(zRow, x);
        Store32(zsf.mem, a, (Load32(zsf.mem, a) & 0xFF000000u) | (zs & 0xFFFFFF));
    } else if constexpr (kZ == ZStore::Other) {
        zsf.WriteIn(zRow, x, zs);
    }
}

// A row of a plain sprite (see Draw::plain), in Fragment's order: read the frame, write Z, blend,
// write the frame.
template <ZStore kZ, bool kBlend, class Shade>
void PlainRow(const Draw& d, uint32_t fRow, uint32_t zRow, int px0, int px1, uint32_t z, Shade shade) {
    uint8_t* const mem = d.mem;
    const uint32_t* const fxo = d.frameSurf.xo;
    const Surface zsf = d.zSurf;
    const uint32_t zs = std::min(z, d.zmax), fbaBit = d.fba ? 0x80000000u : 0;
    const BlendEq eq = BlendOf(d);
    const bool pabe = d.pabe;
    for (int px = px0; px <= px1; ++px) {
        const uint32_t a = (fRow + fxo[px & 2047]) & (kLocalMemoryBytes - 1);
        const uint32_t col = shade();
        if constexpr (kBlend) {
            const uint32_t dst = Load32(mem, a);
            StoreZ<kZ>(zsf, zRow, uint32_t(px), zs);
            const uint32_t as = col >> 24;
            const uint32_t rgb = !pabe || (as & 0x80) ? BlendRgb(eq, col, dst) : col & 0xFFFFFF;
            Store32(mem, a, rgb | (as << 24) | fbaBit);
        } else {
            // Without blending the frame is written first, as the plain write always did.
            Store32(mem, a, col | fbaBit);
            StoreZ<kZ>(zsf, zRow, uint32_t(px), zs);
        }
    }
}

template <bool kBlend, class Shade>
void PlainRow(const Draw& d, uint32_t fRow, uint32_t zRow, int px0, int px1, uint32_t z, Shade shade) {
    const uint32_t zpsm = d.zSurf.psm;
    if (d.zmsk) PlainRow<ZStore::None, kBlend>(d, fRow, zRow, px0, px1, z, shade);
    else if (zpsm == PSMZ24 && d.zSurf.xo) PlainRow<ZStore::Z24, kBlend>(d, fRow, zRow, px0, px1, z, shade);
    else if (zpsm == PSMZ32 && d.zSurf.xo) PlainRow<ZStore::Z32, kBlend>(d, fRow, zRow, px0, px1, z, shade);
    else PlainRow<ZStore::Other, kBlend>(d, fRow, zRow, px0, px1, z, shade);
}

// A row of a quick sprite that is not plain (alpha test, 24-bit frame): each pixel through
// QuickFragment, with the row's addresses looked up once.
template <class Shade>
void QuickRow(const Draw& d, uint32_t fRow, uint32_t zRow, int px0, int px1, uint32_t z, Shade shade) {
    const QuickState q = QuickOf(d);
    const uint32_t* const fxo = d.frameSurf.xo;
    uint64_t written = 0;
    for (int px = px0; px <= px1; ++px) {
        const uint32_t fa = (fRow + fxo[px & 2047]) & (kLocalMemoryBytes - 1);
        written += QuickFragment(q, fa, q.zsf.AddrIn(zRow, uint32_t(px)), z, shade());
    }
    *d.pixels += written;
}

// One row of pixels px0..px1, each coloured by shade() just before it is written. Pixels are
// stored through bytes, which may alias anything, so what the loops read is copied to locals
// first (the shader too, with its texture stepper): otherwise the compiler reloads it from memory
// after every store.
template <class Shade>
void SpanRow(const Draw& d, int py, int px0, int px1, uint32_t z, uint8_t fog, Shade shade) {
    const uint32_t fRow = d.frameSurf.Row(uint32_t(py)), zRow = d.zSurf.Row(uint32_t(py));
    if (!d.plain) {
        if (d.quick) QuickRow(d, fRow, zRow, px0, px1, z, shade);
        else for (int px = px0; px <= px1; ++px) Fragment(d, px, fRow, zRow, z, shade(), fog);
        return;
    }
    if (d.simple) PlainRow<false>(d, fRow, zRow, px0, px1, z, shade);
    else PlainRow<true>(d, fRow, zRow, px0, px1, z, shade);
    *d.pixels += uint64_t(px1 - px0 + 1);
}

// A textured row at v (1/16 texels of level 0) whose texels are read straight from memory:
// footprints inside the texture from one or two texel rows, the rest through the general
// sampler. False when the row's footprint leaves the texture vertically.
template <TexelFormat::Kind kK, class CombineFn>
bool DirectRow(const Draw& d, const Lod& lod, const TexelFormat& fmt, int py, int px0, int px1, uint32_t col,
               uint32_t z, uint8_t fog, Stepper u, int32_t v, CombineFn combine) {
    const int level = lod.level;
    const Surface& sf = d.texSurf[level];
    const int w = int(d.levels[level].w), h = int(d.levels[level].h);
    const uint8_t* const mem = d.mem;
    constexpr bool kSwizzled = kK == TexelFormat::T8 || kK == TexelFormat::T4;
    const uint32_t mask = kSwizzled ? fmt.swizzled.mask : kLocalMemoryBytes - 1;
    // A texel row: its address and its x table.
    struct TexRow {
        uint32_t row;
        const uint32_t* xo;
    };
    auto rowAt = [&](int y) {
        if constexpr (kSwizzled) return TexRow{fmt.swizzled.Row(uint32_t(y)), fmt.swizzled.XoOf(uint32_t(y))};
        else return TexRow{sf.Row(uint32_t(y)), sf.xo};
    };
    auto texel = [=, &fmt](TexRow r, uint32_t x) {
        return DecodeTexel<kK>(fmt, mem, (r.row + r.xo[x & 2047]) & mask);
    };
    if (lod.linear) {
        const int32_t vv = (v >> level) - 8;
        const int y0 = vv >> 4, fv = vv & 15;
        if (y0 < 0 || y0 + 1 >= h) return false;
        // A texel of no weight is not read: drawing threads may be writing it.
        const TexRow r0 = rowAt(y0), r1 = fv ? rowAt(y0 + 1) : r0;
        SpanRow(d, py, px0, px1, z, fog, [u, level, w, v, r0, r1, fv, col, combine, texel, &d]() mutable GS_SHADE_INLINE {
            const int32_t uq = int32_t(u.q);
            const int32_t uu = (uq >> level) - 8;
            const int x0 = uu >> 4;
            u.Next();
            if (x0 < 0 || x0 + 1 >= w) return Combine(d, col, SampleLevel(d, level, uq, v, true));
            const uint32_t xa = uint32_t(x0), xb = (uu & 15) ? xa + 1 : xa;
            return combine(Lerp4(texel(r0, xa), texel(r0, xb), texel(r1, xa), texel(r1, xb), uu & 15, fv));
        });
        return true;
    }
    const int y = (v >> level) >> 4;
    if (y < 0 || y >= h) return false;
    const TexRow r = rowAt(y);
    SpanRow(d, py, px0, px1, z, fog, [u, level, w, v, r, col, combine, texel, &d]() mutable GS_SHADE_INLINE {
        const int32_t uq = int32_t(u.q);
        const int x = (uq >> level) >> 4;
        u.Next();
        if (x < 0 || x >= w) return Combine(d, col, SampleLevel(d, level, uq, v, false));
        return combine(texel(r, uint32_t(x)));
    });
    return true;
}

// A textured row at v (1/16 texels of level 0): straight reads where the format, the wrap modes
// and one level allow (fmt.kind is None otherwise), else the general sampler.
void TexturedRow(const Draw& d, const Lod& lod, const TexelFormat& fmt, int py, int px0, int px1, uint32_t col,
                 uint32_t z, uint8_t fog, Stepper u, int32_t v) {
    const uint32_t tfx = d.tfx, tcc = d.tcc;
    const TexCombine tc = gGeneralPathOnly ? TexCombine{TexCombine::General, 0} : CombineFor(d, col);
    auto combine = [tfx, tcc, tc, col](uint32_t t) {
        switch (tc.kind) {
        case TexCombine::Texel: return t;
        case TexCombine::FixedAlpha: return (t & 0xFFFFFF) | tc.alpha;
        case TexCombine::AlphaOnly: return CombineAlpha(tfx, tcc, col, t);
        default: return CombineWith(tfx, tcc, col, t);
        }
    };
    bool done = false;
    switch (fmt.kind) {
    case TexelFormat::C32: done = DirectRow<TexelFormat::C32>(d, lod, fmt, py, px0, px1, col, z, fog, u, v, combine); break;
    case TexelFormat::C24: done = DirectRow<TexelFormat::C24>(d, lod, fmt, py, px0, px1, col, z, fog, u, v, combine); break;
    case TexelFormat::C16: done = DirectRow<TexelFormat::C16>(d, lod, fmt, py, px0, px1, col, z, fog, u, v, combine); break;
    case TexelFormat::High8: done = DirectRow<TexelFormat::High8>(d, lod, fmt, py, px0, px1, col, z, fog, u, v, combine); break;
    case TexelFormat::High4L: done = DirectRow<TexelFormat::High4L>(d, lod, fmt, py, px0, px1, col, z, fog, u, v, combine); break;
    case TexelFormat::High4H: done = DirectRow<TexelFormat::High4H>(d, lod, fmt, py, px0, px1, col, z, fog, u, v, combine); break;
    case TexelFormat::T8: done = DirectRow<TexelFormat::T8>(d, lod, fmt, py, px0, px1, col, z, fog, u, v, combine); break;
    case TexelFormat::T4: done = DirectRow<TexelFormat::T4>(d, lod, fmt, py, px0, px1, col, z, fog, u, v, combine); break;
    case TexelFormat::None: break;
    }
    if (done) return;
    SpanRow(d, py, px0, px1, z, fog, [u, v, col, &lod, &d]() mutable GS_SHADE_INLINE {
        const int32_t uq = int32_t(u.q);
        u.Next();
        return Combine(d, col, SampleWith(d, lod, uq, v));
    });
}

} // namespace

TexCombine CombineFor(const Draw& d, uint32_t col) {
    const uint32_t fa = col >> 24;
    if (d.tfx == 1) return d.tcc ? TexCombine{TexCombine::Texel, 0} : TexCombine{TexCombine::FixedAlpha, fa << 24};
    if (d.tfx == 0 && (col & 0xFFFFFF) == 0x808080) {
        if (!d.tcc) return {TexCombine::FixedAlpha, fa << 24};
        if (fa == 0) return {TexCombine::FixedAlpha, 0};
        if (fa == 0x80) return {TexCombine::Texel, 0};
    }
    if (d.abe && !d.pabe && d.ba == d.bb && d.bd != 0) return {TexCombine::AlphaOnly, 0};
    return {TexCombine::General, 0};
}

SpriteGeometry SpriteGeometryOf(const Draw& d, const Vertex& a, const Vertex& b) {
    SpriteGeometry g;
    g.x0 = a.x;
    g.x1 = b.x;
    g.y0 = a.y;
    g.y1 = b.y;
    // Texture coordinates at each corner, in 1/16 texels.
    if (d.fst) {
        g.u0 = a.u; g.u1 = b.u; g.v0 = a.v; g.v1 = b.v;
    } else {
        const float tw = float(1u << d.tw) * 16.0f, th = float(1u << d.th) * 16.0f;
        g.u0 = TexelCoordinate(a.s / a.q * tw); g.u1 = TexelCoordinate(b.s / b.q * tw);
        g.v0 = TexelCoordinate(a.t / a.q * th); g.v1 = TexelCoordinate(b.t / b.q * th);
    }
    if (g.x0 > g.x1) { std::swap(g.x0, g.x1); std::swap(g.u0, g.u1); }
    if (g.y0 > g.y1) { std::swap(g.y0, g.y1); std::swap(g.v0, g.v1); }
    g.px0 = std::max(CeilDiv16(g.x0), d.sx0);
    g.px1 = std::min(CeilDiv16(g.x1) - 1, d.sx1);
    g.py0 = std::max(CeilDiv16(g.y0), d.sy0);
    g.py1 = std::min(CeilDiv16(g.y1) - 1, d.sy1);
    return g;
}

void DrawSprite(const Draw& d, const Vertex& a, const Vertex& b) {
    const SpriteGeometry g = SpriteGeometryOf(d, a, b);
    const int32_t x0 = g.x0, x1 = g.x1, y0 = g.y0, y1 = g.y1;
    const int64_t u0 = g.u0, u1 = g.u1, v0 = g.v0, v1 = g.v1;
    const int px0 = g.px0, px1 = g.px1, py0 = g.py0, py1 = g.py1;
    if (px0 > px1 || py0 > py1) return;
    const uint32_t col = b.rgba;
    const uint32_t z = b.z;
    BlockSprite blocks{px0, px1, py0, py1, col, z};
    if (!d.tme) {
        const BlockRect r = gGeneralPathOnly ? BlockRect{0, 0, 0, 0} : DrawSpriteBlocks(d, blocks);
        RowsAround(px0, px1, py0, py1, r, [&](int py, int xa, int xb) {
            SpanRow(d, py, xa, xb, z, b.fog, [col] { return col; });
        });
        return;
    }
    // The sprite has one Q, so one level of detail.
    const Lod lod = ResolveLod(d, b.q);
    // Texture coordinates step exactly as u0 + floor((p * 16 - x0) * du / dx), without a division
    // per pixel.
    const Stepper su(u0, u1 - u0, x0, x1 - x0, px0);
    Stepper sv(v0, v1 - v0, y0, y1 - y0, py0);
    // Texels are read straight from memory for one level, where repeat and clamp need no wrapping
    // inside the texture.
    static const TexelFormat kNone{};
    const TexelFormat& fmt =
        !gGeneralPathOnly && lod.blend < 0 && d.wms < 2 && d.wmt < 2 ? CachedTexelFormat(d, lod.level) : kNone;
    BlockRect r{0, 0, 0, 0};
    if (fmt.kind != TexelFormat::None && lod.level == 0 && OneTexelPerPixel(su, lod.linear) && OneTexelPerPixel(sv, lod.linear)) {
        // Bilinear filtering at texel centres weighs one texel only.
        const int64_t tx = (su.q - (lod.linear ? 8 : 0)) >> 4, ty = (sv.q - (lod.linear ? 8 : 0)) >> 4;
        if (tx >= 0 && ty >= 0 && tx + (px1 - px0) < int64_t(d.levels[0].w) && ty + (py1 - py0) < int64_t(d.levels[0].h)) {
            blocks.fmt = &fmt;
            blocks.ox = int(tx) - px0;
            blocks.oy = int(ty) - py0;
            blocks.combine = CombineFor(d, col);
            r = DrawSpriteBlocks(d, blocks);
        }
    }
    // Rows eight pixels at a time take every pixel's U from a table, the same on every row. A
    // drawing thread draws a full-screen pass band by band, in as many calls: the table of the
    // last call is kept while the sprite's columns are the same.
    struct UTable {
        std::vector<int32_t> u;
        int64_t u0 = 0, u1 = 0;
        int32_t x0 = 0, x1 = 0;
        int px0 = 0, px1 = -1;
    };
    static thread_local UTable uOfPixel;
    SpriteLanes lanes;
    bool useLanes = false;
    if (fmt.kind != TexelFormat::None) {
        const int ux0 = px0 & ~7;
        UTable& t = uOfPixel;
        if (t.u0 != u0 || t.u1 != u1 || t.x0 != x0 || t.x1 != x1 || t.px0 != px0 || t.px1 != px1) {
            t.u.resize(size_t(px1 - ux0 + 1 + 8));
            Stepper s = su;
            for (size_t i = 0; i < t.u.size(); ++i) {
                t.u[i] = int32_t(s.q);
                if (ux0 + int(i) >= px0) s.Next();
            }
            t.u0 = u0, t.u1 = u1, t.x0 = x0, t.x1 = x1, t.px0 = px0, t.px1 = px1;
        }
        const int32_t vLast = int32_t(Stepper(v0, v1 - v0, y0, y1 - y0, py1).q);
        useLanes = PrepareSpriteLanes(d, lod, fmt, col, z, px0, px1, py0, py1, t.u.data(), ux0, int32_t(sv.q), vLast, lanes);
    }
    if (useLanes && lanes.opaqueFiltered && (r.x0 >= r.x1 || r.y0 >= r.y1)) {
        // The rows go to the lanes in runs, each row's V from a table; a row they refuse goes
        // one pixel at a time.
        static thread_local std::vector<int32_t> vOfRow;
        vOfRow.resize(size_t(py1 - py0 + 1));
        for (int32_t& v : vOfRow) {
            v = int32_t(sv.q);
            sv.Next();
        }
        for (int py = py0; py <= py1; ++py) {
            py = DrawSpriteRowsLanes(lanes, py, py1, px0, px1, vOfRow.data() + (py - py0));
            if (py <= py1) TexturedRow(d, lod, fmt, py, px0, px1, col, z, b.fog, su, vOfRow[size_t(py - py0)]);
        }
        return;
    }
    const Stepper suRight = r.x1 <= px1 && r.x0 < r.x1 ? Stepper(u0, u1 - u0, x0, x1 - x0, r.x1) : su;
    const bool sides = px0 < r.x0 || r.x1 <= px1;
    for (int py = py0; py <= py1; ++py, sv.Next()) {
        if (!sides && py == r.y0 && r.y0 < r.y1) {
            // Rows the blocks drew whole are skipped at once, V taken where they end.
            py = r.y1;
            if (py > py1) break;
            sv = Stepper(v0, v1 - v0, y0, y1 - y0, py);
        }
        const int32_t v = int32_t(sv.q);
        auto row = [&](int xa, int xb, const Stepper& u) {
            if (!useLanes || !DrawSpriteRowLanes(lanes, py, xa, xb, v)) TexturedRow(d, lod, fmt, py, xa, xb, col, z, b.fog, u, v);
        };
        if (py >= r.y0 && py < r.y1) {
            if (px0 < r.x0) row(px0, r.x0 - 1, su);
            if (r.x1 <= px1) row(r.x1, px1, suRight);
        } else {
            row(px0, px1, su);
        }
    }
}

} // namespace hw::gs::detail
