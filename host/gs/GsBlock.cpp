// Sprites of quick frames drawn block by block: the full-screen passes of a play frame (clears,
// depth inverted into a 24-bit view, fills, the alpha taken from a 24-bit texture, the picture
// darkened through its own alpha) cover whole 8 x 8 blocks, whose 64 words lie together in
// memory in the same order in every 32-bit format. A block's frame, depth and texel words are
// then read and written eight at a time, without address tables.
//
// The general pipeline draws row by row; blocks give its pixels only when no pixel's write can
// reach another pixel's read. So the sprite's frame, depth and texel blocks are collected first,
// and blocks are drawn only when the frame's blocks are all different, the depth blocks are all
// different and apart from the frame's, and each texel block is apart from both unless it is the
// very frame block of its pixels (a pass reading each pixel's own word before writing it).
#include "GsPlan.h"
#include "GsSimd.h"

#include <utility>

#if GS_HAVE_AVX2
#include <immintrin.h>
#endif

namespace hw::gs::detail {
namespace {

using namespace gslayout;

// One bit for each block of local memory.
struct BlockSet {
    uint64_t bits[(kBlockMask + 1) / 64] = {};
    bool Test(uint32_t b) const { return (bits[b >> 6] >> (b & 63)) & 1; }
    void Set(uint32_t b) { bits[b >> 6] |= uint64_t(1) << (b & 63); }
};

uint32_t BlockOf(const Surface& sf, int x, int y) { return sf.Addr(uint32_t(x), uint32_t(y)) >> 8; }

// Whether the 8 x 8 blocks of a surface's rectangle are all different, known without listing
// them: a format of such blocks, a rectangle inside the buffer's width (where the layout gives
// each pixel a word of its own) whose pages do not wrap round memory. `span` gets its pages.
bool DistinctBlocks(const Surface& sf, int x0, int x1, int y0, int y1, MemorySpan& span) {
    const Geometry g = GeometryOf(sf.psm);
    span = SpanOf(sf, x0, x1, y0, y1);
    return sf.xo && g.blockW == 8 && g.blockH == 8 && x1 < int(sf.bw) * 64 && span.length != 0;
}

// Whether every pixel block's texel block is its own frame block: the texture is the frame read in
// place (its format's tables, told apart by format, give the same blocks).
bool TexelsInPlace(const Surface& f, const Surface& t, const BlockSprite& s, int x0, int x1, int y0, int y1) {
    if (s.ox != 0 || s.oy != 0 || !t.xo || t.base != f.base) return false;
    for (int x = x0; x <= x1; x += 8)
        if (t.xo[x & 2047] != f.xo[x & 2047]) return false;
    for (int y = y0; y <= y1; y += 8)
        if (t.yo[y & 2047] != f.yo[y & 2047]) return false;
    return true;
}

// BlocksIndependent for the passes that fill a frame: the frame's blocks all different, the
// depth's and the texture's pages apart from the frame's and from each other, or the texture the
// very frame read in place. False where that cannot be told from the pages.
bool BlocksApartByPages(const Draw& d, const BlockSprite& s, bool zUsed) {
    const int x0 = s.x0 & ~7, x1 = s.x1 | 7, y0 = s.y0 & ~7, y1 = s.y1 | 7;
    MemorySpan frame, depth{0, 0};
    if (!DistinctBlocks(d.frameSurf, x0, x1, y0, y1, frame)) return false;
    if (zUsed && (!DistinctBlocks(d.zSurf, x0, x1, y0, y1, depth) || !Apart(frame, depth))) return false;
    if (!s.fmt) return true;
    const Surface& t = d.texSurf[0];
    const MemorySpan texels = SpanOf(t, x0 + s.ox, x1 + s.ox, y0 + s.oy, y1 + s.oy);
    if (zUsed && !Apart(depth, texels)) return false;
    return Apart(frame, texels) || TexelsInPlace(d.frameSurf, t, s, x0, x1, y0, y1);
}

// Whether drawing the blocks of [x0, x1] x [y0, y1] (whole or in part) in any order gives the
// general pipeline's memory.
bool BlocksIndependent(const Draw& d, const BlockSprite& s, bool zUsed) {
    if (BlocksApartByPages(d, s, zUsed)) return true;
    static thread_local BlockSet frame, depth;
    frame = BlockSet{};
    depth = BlockSet{};
    const int bx0 = s.x0 >> 3, bx1 = s.x1 >> 3, by0 = s.y0 >> 3, by1 = s.y1 >> 3;
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx) {
            const uint32_t b = BlockOf(d.frameSurf, bx * 8, by * 8);
            if (frame.Test(b)) return false;
            frame.Set(b);
        }
    if (zUsed)
        for (int by = by0; by <= by1; ++by)
            for (int bx = bx0; bx <= bx1; ++bx) {
                const uint32_t b = BlockOf(d.zSurf, bx * 8, by * 8);
                if (frame.Test(b) || depth.Test(b)) return false;
                depth.Set(b);
            }
    if (s.fmt)
        for (int by = by0; by <= by1; ++by)
            for (int bx = bx0; bx <= bx1; ++bx) {
                const uint32_t b = BlockOf(d.texSurf[0], bx * 8 + s.ox, by * 8 + s.oy);
                if (depth.Test(b)) return false;
                if (frame.Test(b) && b != BlockOf(d.frameSurf, bx * 8, by * 8)) return false;
            }
    return true;
}

// What a textured block's colours need.
struct BlockTexture {
    TexelFormat::Kind kind;
    uint64_t texa;
    const uint32_t* palette;
    CombinePlan combine;
    TexCombine::Kind combineKind;
    uint32_t tfx, tcc, col;
};

struct BlockJob {
    QuickPlan plan;
    uint8_t* mem;
    Surface frame, depth, texels;
    int bx0, bx1, by0, by1; // whole blocks, in blocks, [bx0, bx1) x [by0, by1)
    int ox, oy;
    bool zUsed;
    uint32_t col, z;
    const BlockTexture* texture; // null: the flat colour
};

} // namespace

#define GS_VEC_BODY "GsBlockLoop.inl"
#include "GsVecInstances.inl"
#undef GS_VEC_BODY

BlockRect DrawSpriteBlocks(const Draw& d, const BlockSprite& s) {
    const BlockRect none{0, 0, 0, 0};
    if (!d.quick || QuickOf(d).zNever) return none;
    const int bx0 = (s.x0 + 7) >> 3, bx1 = (s.x1 + 1) >> 3, by0 = (s.y0 + 7) >> 3, by1 = (s.y1 + 1) >> 3;
    if (bx0 >= bx1 || by0 >= by1) return none;
    const QuickState q = QuickOf(d);
    const uint32_t zpsm = q.zsf.psm;
    const bool zUsed = q.zWrite || q.zRead;
    if (zUsed && zpsm != PSMZ32 && zpsm != PSMZ24) return none;
    if (s.fmt) {
        switch (s.fmt->kind) {
        case TexelFormat::C32: case TexelFormat::C24: case TexelFormat::High8: case TexelFormat::High4L:
        case TexelFormat::High4H: break;
        default: return none;
        }
        if ((s.ox & 7) || (s.oy & 7)) return none;
    }
    if (!BlocksIndependent(d, s, zUsed)) return none;
    BlockTexture texture{};
    if (s.fmt)
        texture = {s.fmt->kind, s.fmt->texa, s.fmt->palette, PlanCombine(s.combine, d.tfx, d.tcc, s.col),
                   s.combine.kind, d.tfx, d.tcc, s.col};
    const BlockJob j{PlanQuick(q), d.mem, d.frameSurf, d.zSurf, d.texSurf[0], bx0, bx1, by0, by1, s.ox, s.oy,
                     zUsed, s.col, s.z, s.fmt ? &texture : nullptr};
    uint64_t written = 0;
#if GS_HAVE_AVX2
    if (ActiveSimd() == Simd::Avx2) written = avx2::Blocks(j);
    else written = sse2::Blocks(j);
#else
    written = sse2::Blocks(j);
#endif
    *d.pixels += written;
    return {bx0 * 8, bx1 * 8, by0 * 8, by1 * 8};
}

} // namespace hw::gs::detail
