// Texture sampling: texel formats and CLUTs, wrap modes, nearest and bilinear filtering with the
// GS texel-centre convention, and the mip level choice.
#include "GsDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hw::gs::detail {
namespace {

using namespace gslayout;

uint32_t ClutColour(const Draw& d, uint32_t index) {
    bool four = d.tpsm == PSMT4 || d.tpsm == PSMT4HL || d.tpsm == PSMT4HH;
    if (d.cpsm == PSMCT32 || d.cpsm == PSMCT24) {
        uint32_t i = ((four ? (d.csa & 15) * 16 : 0) + index) & 255;
        return uint32_t(d.clut[i]) | uint32_t(d.clut[i + 256]) << 16;
    }
    uint32_t i = ((four ? d.csa * 16 : 0) + index) & 511;
    uint32_t c = d.clut[i];
    uint32_t rgb = Expand16(c) & 0xFFFFFF;
    return rgb | TexaAlphaOf(d.texa, rgb, (c & 0x8000) != 0) << 24;
}

uint32_t Texel(const Draw& d, int level, uint32_t x, uint32_t y) {
    uint32_t raw = d.texSurf[level].Read(x, y);
    switch (d.tpsm) {
    case PSMCT32: case PSMZ32: return raw;
    case PSMCT24: case PSMZ24: return raw | TexaAlphaOf(d.texa, raw, false) << 24;
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S: {
        uint32_t rgb = Expand16(raw) & 0xFFFFFF;
        return rgb | TexaAlphaOf(d.texa, rgb, (raw & 0x8000) != 0) << 24;
    }
    default: return ClutColour(d, raw);
    }
}

// REGION_CLAMP's bounds come from a register as they are: with MINU above MAXU every coordinate
// takes MAXU (raised to the minimum, then lowered to the maximum), where std::clamp would be
// undefined.
int Wrap(int c, int size, int mode, int minv, int maxv) {
    switch (mode) {
    case 0: return c & (size - 1);
    case 1: return std::clamp(c, 0, size - 1);
    case 2: return std::min(std::max(c, minv), maxv);
    default: return (c & minv) | maxv;
    }
}

uint32_t Fetch(const Draw& d, int level, int x, int y) {
    const TexLevel& lv = d.levels[level];
    x = Wrap(x, int(lv.w), d.wms, d.minu >> level, d.maxu >> level);
    y = Wrap(y, int(lv.h), d.wmt, d.minv >> level, d.maxv >> level);
    return Texel(d, level, uint32_t(x) & 2047, uint32_t(y) & 2047);
}

} // namespace

TexelFormat TexelFormatOf(const Draw& d, int level) {
    TexelFormat f;
    f.texa = d.texa;
    if (d.tpsm == PSMT8 || d.tpsm == PSMT4) {
        f.kind = d.tpsm == PSMT8 ? TexelFormat::T8 : TexelFormat::T4;
        f.swizzled = MakeSwizzledSurface(d.tpsm, d.levels[level].tbp, d.levels[level].tbw);
    } else if (!d.texSurf[level].xo) {
        return f;
    }
    switch (d.tpsm) {
    case PSMT8: case PSMT4: break;
    case PSMCT32: case PSMZ32: f.kind = TexelFormat::C32; break;
    case PSMCT24: case PSMZ24: f.kind = TexelFormat::C24; break;
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S: f.kind = TexelFormat::C16; break;
    case PSMT8H: f.kind = TexelFormat::High8; break;
    case PSMT4HL: f.kind = TexelFormat::High4L; break;
    case PSMT4HH: f.kind = TexelFormat::High4H; break;
    default: return f;
    }
    const uint32_t entries = f.kind == TexelFormat::High8 || f.kind == TexelFormat::T8   ? 256
                             : f.kind == TexelFormat::High4L || f.kind == TexelFormat::High4H || f.kind == TexelFormat::T4 ? 16
                                                                                                                          : 0;
    for (uint32_t i = 0; i < entries; ++i) f.palette[i] = ClutColour(d, i);
    return f;
}

namespace {

// The CLUT's halfwords a texel format's palette is made of, as ClutColour reads them: one or two
// ranges [from, from + n) (the second, for 32-bit entries, their high halves), none for formats
// without a CLUT. Comparing only these keeps a triangle from comparing a whole kilobyte.
struct ClutRanges {
    uint32_t from[2], n;
    int count;
};

ClutRanges ClutRangesOf(const Draw& d) {
    const bool four = d.tpsm == PSMT4 || d.tpsm == PSMT4HL || d.tpsm == PSMT4HH;
    const bool eight = d.tpsm == PSMT8 || d.tpsm == PSMT8H;
    if (!four && !eight) return {{0, 0}, 0, 0};
    if (d.cpsm == PSMCT32 || d.cpsm == PSMCT24) {
        const uint32_t o = four ? (d.csa & 15) * 16 : 0, n = four ? 16 : 256;
        return {{o, o + 256}, n, 2};
    }
    return {{four ? d.csa * 16 : 0, 0}, four ? 16u : 256u, 1};
}

} // namespace

const TexelFormat& CachedTexelFormat(const Draw& d, int level) {
    struct Cache {
        bool valid = false;
        uint32_t tpsm, cpsm, csa, tbp, tbw;
        uint64_t texa;
        uint16_t clut[512];
        TexelFormat fmt;
    };
    thread_local Cache c;
    const TexLevel& lv = d.levels[level];
    bool same = c.valid && c.tpsm == d.tpsm && c.cpsm == d.cpsm && c.csa == d.csa && c.tbp == lv.tbp &&
                c.tbw == lv.tbw && c.texa == d.texa;
    if (same) {
        const ClutRanges r = ClutRangesOf(d);
        for (int i = 0; i < r.count && same; ++i)
            same = std::memcmp(c.clut + r.from[i], d.clut + r.from[i], r.n * sizeof(uint16_t)) == 0;
    }
    if (!same) {
        c.fmt = TexelFormatOf(d, level);
        c.tpsm = d.tpsm;
        c.cpsm = d.cpsm;
        c.csa = d.csa;
        c.tbp = lv.tbp;
        c.tbw = lv.tbw;
        c.texa = d.texa;
        std::memcpy(c.clut, d.clut, sizeof c.clut);
        c.valid = true;
    }
    return c.fmt;
}

// u, v in 1/16 texels of level 0.
uint32_t SampleLevel(const Draw& d, int level, int32_t u, int32_t v, bool linear) {
    u >>= level;
    v >>= level;
    if (!linear) return Fetch(d, level, u >> 4, v >> 4);
    int32_t uu = u - 8, vv = v - 8;
    int x0 = uu >> 4, y0 = vv >> 4, fu = uu & 15, fv = vv & 15;
    // A texel of no weight is not read: drawing threads may be writing it.
    const int x1 = fu ? x0 + 1 : x0, y1 = fv ? y0 + 1 : y0;
    const TexLevel& lv = d.levels[level];
    const Surface& sf = d.texSurf[level];
    if (sf.xo && d.tpsm == PSMCT32 && d.wms < 2 && d.wmt < 2 && x0 >= 0 && y0 >= 0 &&
        x0 + 1 < int(lv.w) && y0 + 1 < int(lv.h)) {
        // The whole footprint is inside the texture: no wrapping, direct reads.
        uint32_t a = sf.Addr(uint32_t(x0), uint32_t(y0)), b = sf.Addr(uint32_t(x1), uint32_t(y0));
        uint32_t c = sf.Addr(uint32_t(x0), uint32_t(y1)), e = sf.Addr(uint32_t(x1), uint32_t(y1));
        return Lerp4(Load32(d.mem, a), Load32(d.mem, b), Load32(d.mem, c), Load32(d.mem, e), fu, fv);
    }
    return Lerp4(Fetch(d, level, x0, y0), Fetch(d, level, x1, y0), Fetch(d, level, x0, y1), Fetch(d, level, x1, y1), fu, fv);
}

Lod ResolveLod(const Draw& d, float q) {
    float lod = d.lodK;
    if (!d.lcm) {
        float invq = q != 0.0f ? 1.0f / std::fabs(q) : 1.0f;
        lod = std::log2(invq) * float(1 << d.lodL) + d.lodK;
    }
    // A q of almost nothing (or not a number) gives an infinite LOD: past the last level the
    // answer no longer changes, so it is clamped there before it becomes an integer.
    if (!(lod > 0.0f) || d.mxl == 0) return {0, d.mmag == 1, -1};
    lod = std::min(lod, float(d.mxl));
    switch (d.mmin) {
    case 0: return {0, false, -1};
    case 1: return {0, true, -1};
    case 2: case 4: return {std::min(int(lod + 0.5f), d.mxl), d.mmin == 4, -1};
    default: {
        int level = std::min(int(lod), d.mxl);
        bool linear = d.mmin == 5;
        if (level >= d.mxl) return {level, linear, -1};
        return {level, linear, int((lod - float(int(lod))) * 256.0f)};
    }
    }
}

uint32_t SampleWith(const Draw& d, const Lod& lod, int32_t u, int32_t v) {
    uint32_t a = SampleLevel(d, lod.level, u, v, lod.linear);
    if (lod.blend < 0) return a;
    uint32_t b = SampleLevel(d, lod.level + 1, u, v, lod.linear);
    const int f = lod.blend;
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        int ca = (a >> sh) & 255, cb = (b >> sh) & 255;
        out |= uint32_t((ca * (256 - f) + cb * f) >> 8) << sh;
    }
    return out;
}

} // namespace hw::gs::detail
