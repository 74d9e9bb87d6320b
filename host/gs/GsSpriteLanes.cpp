#include "GsSpriteLanes.h"

#include "GsSimd.h"
#include "GsTriangle.h" // the column helpers share its depth and colour constants

#include <algorithm>
#include <utility>
#include <vector>

#if GS_HAVE_AVX2
#include <immintrin.h>
#endif

namespace hw::gs::detail {

#define GS_VEC_BODY "GsSpriteRow.inl"
#include "GsVecInstances.inl"
#undef GS_VEC_BODY

namespace {

// What PlanQuick makes of A = Cs, B = Cd, C = As, D = Cd.
bool IsSourceOver(const QuickPlan& p) {
    return p.shape == 1 && p.aCol == ~0u && p.aDst == 0 && p.bCol == 0 && p.bDst == ~0u && p.dCol == 0 &&
           p.dDst == ~0u && p.cCol == ~0u && p.cDst == 0 && p.cFix == 0;
}

// The texels a coordinate range reads at a level, [lo, hi]; the whole level where a footprint
// leaves it, since the sampler then wraps or clamps. A filtered footprint takes the next texel
// only with some weight: a range ending on a texel centre (the last strip of a shrink, at the
// buffer's right edge) reads nothing past it.
void TexelRange(int32_t a, int32_t b, int level, bool linear, int size, int& lo, int& hi) {
    const int32_t c = linear ? 8 : 0, ua = (a >> level) - c, ub = (b >> level) - c;
    lo = std::min(ua, ub) >> 4;
    hi = (std::max(ua, ub) + (linear ? 15 : 0)) >> 4;
    if (lo < 0 || hi >= size) {
        lo = 0;
        hi = size - 1;
    }
}

// The groups' columns of u (entries from ux0 to px1 + 8), as GroupColours would find them on
// every row: the same integer arithmetic, once per sprite.
const SpriteColumns* ColumnsOf(const int32_t* u, int ux0, int px1, int level, bool linear, int w) {
    static thread_local std::vector<SpriteColumns> groups;
    const size_t n = size_t((px1 - ux0) / 8 + 1);
    if (groups.size() < n) groups.resize(n);
    const int32_t top = linear ? w - 2 : w - 1;
    for (size_t k = 0; k < n; ++k) {
        SpriteColumns& g = groups[k];
        const int32_t* gu = u + 8 * k;
        int32_t uu[8];
        bool across = false;
        for (int i = 0; i < 8; ++i) {
            uu[i] = int32_t(uint32_t(gu[i] >> level) - (linear ? 8u : 0u));
            g.tx[i] = uu[i] >> 4;
            g.fu[i] = uint32_t(uu[i]) & 15u;
            g.outside[i] = g.tx[i] < 0 || g.tx[i] > top ? ~0u : 0u;
            across = across || g.fu[i] != 0;
        }
        g.t0 = g.tx[0];
        for (int i = 0; i < 8; ++i) g.d[i] = uint32_t(g.tx[i]) - uint32_t(g.t0);
        g.dealt = uu[7] >= uu[0] && g.d[7] < 8u && g.t0 >= 0 && g.t0 + 8 + 1 <= 2048;
        g.across = across;
        // What DealtTexels reads, where dealt: unfiltered, no lane takes a next column.
        g.g0 = g.t0 & ~7;
        uint32_t next[8];
        for (int i = 0; i < 8; ++i) next[i] = linear && g.fu[i] != 0 ? 1u : 0u;
        const uint32_t last = g.d[7] + next[7], off = uint32_t(g.t0 - g.g0);
        for (int i = 0; i < 8; ++i) {
            g.dn[i] = g.d[i] + next[i];
            g.e[i] = g.d[i] + off;
            g.en[i] = g.e[i] + next[i];
            g.within[i] = uint32_t(i) < last + 1 ? ~0u : 0u;
        }
        static constexpr int kLo[8] = {0, 0, 1, 1, 4, 4, 5, 5}, kHi[8] = {2, 2, 3, 3, 6, 6, 7, 7};
        for (int i = 0; i < 8; ++i) {
            g.wuLo[i] = 16u * 0x10001u + g.fu[kLo[i]] * (255u * 0x10001u);
            g.wuHi[i] = 16u * 0x10001u + g.fu[kHi[i]] * (255u * 0x10001u);
        }
        g.oneRead = last < 8u;
        g.oneColumn = off + last < 8u;
    }
    return groups.data();
}

// Whether every group over [px0, px1] has its columns dealt (SpriteColumns::dealt), no lane of
// the span leaving the texture.
bool DealtColumns(const SpriteColumns* groups, int ux0, int px0, int px1) {
    for (int gx = px0 & ~7; gx <= px1; gx += 8) {
        const SpriteColumns& g = groups[(gx - ux0) / 8];
        if (!g.dealt) return false;
        for (int i = 0; i < 8; ++i)
            if (gx + i >= px0 && gx + i <= px1 && g.outside[i]) return false;
    }
    return true;
}

} // namespace

bool PrepareSpriteLanes(const Draw& d, const Lod& lod, const TexelFormat& fmt, uint32_t col, uint32_t z, int px0,
                        int px1, int py0, int py1, const int32_t* u, int ux0, int32_t vFirst, int32_t vLast,
                        SpriteLanes& c) {
    using namespace gslayout;
    if (gGeneralPathOnly || !d.quick || fmt.kind == TexelFormat::None || lod.blend >= 0) return false;
    const QuickState q = QuickOf(d);
    if (q.zNever) return false;
    const bool zUsed = q.zWrite || q.zRead;
    if (zUsed && q.zsf.psm != PSMZ32 && q.zsf.psm != PSMZ24) return false;
    const int level = lod.level;
    const TexLevel& lv = d.levels[level];
    const Surface& tex = d.texSurf[level];
    const MemorySpan frame = SpanOf(d.frameSurf, px0, px1, py0, py1);
    int tx0, tx1, ty0, ty1;
    TexelRange(u[px0 - ux0], u[px1 - ux0], level, lod.linear, int(lv.w), tx0, tx1);
    TexelRange(vFirst, vLast, level, lod.linear, int(lv.h), ty0, ty1);
    const MemorySpan texture = SpanOf(tex, tx0, tx1, ty0, ty1);
    if (zUsed) {
        const MemorySpan depth = SpanOf(q.zsf, px0, px1, py0, py1);
        if (!Apart(frame, depth) || !Apart(texture, depth)) return false;
    }
    // The texture is the frame itself: the same words for the same coordinates, inside the width.
    const bool same = tex.xo && tex.xo == d.frameSurf.xo && tex.yo == d.frameSurf.yo && tex.base == d.frameSurf.base &&
                      px1 < int(d.fbw) * 64 && tx1 < int(d.fbw) * 64;
    if (!same && !Apart(frame, texture)) return false;
    c.d = &d;
    c.mem = d.mem;
    c.plan = PlanQuick(q);
    c.frame = d.frameSurf;
    c.depth = q.zsf;
    c.zUsed = zUsed;
    c.col = col;
    c.z = z;
    c.kind = fmt.kind;
    c.texa = fmt.texa;
    c.palette = fmt.palette;
    c.highShift = fmt.kind == TexelFormat::High4H ? 28 : 24;
    c.highMask = fmt.kind == TexelFormat::High8 ? 255 : 15;
    c.level = level;
    c.w = int(lv.w);
    c.h = int(lv.h);
    c.linear = lod.linear;
    c.texture = tex;
    c.swizzled = fmt.swizzled;
    c.mask = fmt.kind == TexelFormat::T8 || fmt.kind == TexelFormat::T4 ? fmt.swizzled.mask : kLocalMemoryBytes - 1;
    const TexCombine tc = CombineFor(d, col);
    c.combine = PlanCombine(tc, d.tfx, d.tcc, col);
    c.combineKind = tc.kind;
    c.tfx = d.tfx;
    c.tcc = d.tcc;
    c.u = u;
    c.ux0 = ux0;
    // The table is stepped from px0 on, 8 entries past px1 (the last group's lanes), always the
    // same way: its ends agree only where every entry does.
    c.uConst = u[px0 - ux0] == u[px1 - ux0 + 8];
    c.columns = ColumnsOf(u, ux0, px1, level, lod.linear, int(lv.w));
    c.sameBuffer = same;
    c.sourceOver = IsSourceOver(c.plan);
    // Depth is only written (no test reads it), so zUsed is zWrite.
    c.opaqueFiltered = c.plan.opaque && !c.plan.tested && c.zUsed == c.plan.zWrite && lod.linear && c.combine.masked &&
                       fmt.kind == TexelFormat::C32 && DealtColumns(c.columns, ux0, px0, px1);
    return true;
}

bool DrawSpriteRowLanes(const SpriteLanes& c, int py, int x0, int x1, int32_t v) {
    SpriteTexelRows rows{};
    rows.v = v;
    const bool swizzled = c.kind == TexelFormat::T8 || c.kind == TexelFormat::T4;
    auto at = [&](int y, uint32_t& row, const uint32_t*& xo) {
        if (swizzled) {
            row = c.swizzled.Row(uint32_t(y));
            xo = c.swizzled.XoOf(uint32_t(y));
        } else {
            row = c.texture.Row(uint32_t(y));
            xo = c.texture.xo;
        }
    };
    int y0, y1;
    if (c.linear) {
        const int32_t vv = (v >> c.level) - 8;
        y0 = vv >> 4;
        y1 = y0 + 1;
        rows.fv = uint32_t(vv & 15);
    } else {
        y0 = y1 = (v >> c.level) >> 4;
    }
    if (y0 < 0 || y1 >= c.h) return false;
    if (c.sameBuffer && (y0 == py || y1 == py)) return false;
    rows.y0 = uint32_t(y0);
    rows.y1 = uint32_t(rows.fv ? y1 : y0);
    at(y0, rows.row0, rows.xo0);
    // A texel row of no weight is not read: drawing threads may be writing it.
    if (rows.fv) at(y1, rows.row1, rows.xo1);
    else at(y0, rows.row1, rows.xo1);
    uint64_t written;
#if GS_HAVE_AVX2
    if (ActiveSimd() == Simd::Avx2) written = avx2::SpriteRow(c, rows, py, x0, x1);
    else written = sse2::SpriteRow(c, rows, py, x0, x1);
#else
    written = sse2::SpriteRow(c, rows, py, x0, x1);
#endif
    *c.d->pixels += written;
    return true;
}

int DrawSpriteRowsLanes(const SpriteLanes& c, int py, int pyLast, int x0, int x1, const int32_t* v) {
    int next;
#if GS_HAVE_AVX2
    if (ActiveSimd() == Simd::Avx2) next = avx2::OpaqueFilteredRows(c, py, pyLast, x0, x1, v);
    else next = sse2::OpaqueFilteredRows(c, py, pyLast, x0, x1, v);
#else
    next = sse2::OpaqueFilteredRows(c, py, pyLast, x0, x1, v);
#endif
    *c.d->pixels += uint64_t(next - py) * uint64_t(x1 - x0 + 1);
    return next;
}

} // namespace hw::gs::detail
