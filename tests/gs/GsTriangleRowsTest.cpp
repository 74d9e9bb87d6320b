// Untextured triangles' rows eight pixels at a time against the general per-pixel pipeline: the
// same triangles, drawn over the same noise, must leave all 4 MiB of local memory and the pixel
// count identical, with each instruction set and on four drawing threads (whose bands start a
// triangle's rows anywhere). The cases aim at the rows' loops: cut-outs in every state their
// loops fix at compile time, triangles of one pixel or none, slivers, scissor edges, edges through
// pixel centres (the top-left rule), tall triangles whose rows are walked in several chunks, rows
// about a triangle's middle corner (where the walk changes its pair of edges), and
// the states beside the fixed ones (masks, other depth and alpha tests) that take other loops.
#include "GsTestUtil.h"

#include "gs/GsDraw.h"
#include "gs/GsSimd.h"

#include <algorithm>
#include <functional>

namespace {

using namespace gstest;
namespace gs = hw::gs;

using RowsCase = DrawCase;

struct RowCorner {
    int x16, y16;
    uint32_t z, rgba;
};

void SendTriangle(Packet& p, const RowCorner& a, const RowCorner& b, const RowCorner& c) {
    for (const RowCorner& v : {a, b, c}) p.Ad(gs::RGBAQ, uint64_t(v.rgba) | uint64_t(0x3F800000) << 32).Ad(gs::XYZ2, Xyz(v.x16, v.y16, v.z));
}

// Small Gouraud triangles of 0 to about 14 pixels across, anywhere in 480 x 400, at any sub-pixel
// offset, with alphas either side of 0x60 and depths either side of the noise's: most rows are a
// group or two, often with lanes of the other row of a pair only. prim as sent (shading, blending).
void SmallTriangles(Packet& p, uint64_t prim, uint32_t seed, int count = 48) {
    p.Ad(gs::PRIM, prim);
    uint32_t x = seed;
    for (int i = 0; i < count; ++i) {
        const int cx = int(NextNoise(x) % (480 * 16)), cy = int(NextNoise(x) % (400 * 16)), size = 1 + int(NextNoise(x) % (14 * 16));
        RowCorner v[3];
        for (RowCorner& c : v) {
            c.x16 = cx + int(NextNoise(x) % uint32_t(size)) - size / 2;
            c.y16 = cy + int(NextNoise(x) % uint32_t(size)) - size / 2;
            c.z = NextNoise(x);
            c.rgba = (NextNoise(x) & 0x00FFFFFFu) | (0x40u + NextNoise(x) % 0x40u) << 24;
        }
        SendTriangle(p, v[0], v[1], v[2]);
    }
}

// One-pixel and empty triangles, and slivers one pixel high, wide or across.
void TinyTrianglesAndSlivers(Packet& p, uint64_t prim) {
    p.Ad(gs::PRIM, prim);
    const uint32_t c0 = 0x70102030u, c1 = 0x50F0E0D0u, c2 = 0x8040A060u;
    for (int i = 0; i < 16; ++i) {
        const int x = 20 + i * 13, y = 30 + (i % 5) * 7;
        // Around pixel (x, y)'s centre, then the same moved by i sixteenths: one pixel or none.
        SendTriangle(p, {x * 16 - 8, y * 16 - 8, 0xFFF100, c0}, {x * 16 + 9, y * 16 - 8, 0xFFF200, c1}, {x * 16, y * 16 + 9, 0xFFF300, c2});
        SendTriangle(p, {x * 16 + i, y * 16 + 40 * 16 + i, 0xFFF100, c0}, {x * 16 + 7 + i, y * 16 + 40 * 16 + i, 0xFFF200, c1},
                 {x * 16 + i, y * 16 + 40 * 16 + 7 + i, 0xFFF300, c2});
    }
    // Slivers: one row across, one column down, and a long diagonal a fraction of a pixel wide.
    SendTriangle(p, {10 * 16 + 3, 200 * 16 - 2, 0xF01000, c0}, {300 * 16 + 5, 200 * 16 + 3, 0x800000, c1}, {11 * 16, 200 * 16 + 5, 0xFFFFFF, c2});
    SendTriangle(p, {400 * 16 - 3, 10 * 16 + 1, 0xF01000, c0}, {400 * 16 + 4, 11 * 16, 0x800000, c1}, {400 * 16 + 2, 390 * 16 + 7, 0xFFFFFF, c2});
    SendTriangle(p, {20 * 16, 220 * 16, 0xF01000, c0}, {420 * 16 + 5, 380 * 16, 0x800000, c1}, {420 * 16, 380 * 16 + 9, 0xFFFFFF, c2});
    SendTriangle(p, {430 * 16, 20 * 16, 0xFFFF05, c2}, {470 * 16 + 1, 390 * 16, 0xFFFF09, c0}, {470 * 16, 390 * 16, 0xFFFF07, c1});
}

// Quads split along their diagonals with every corner on a pixel centre (the top-left rule
// decides each edge's pixels), in both windings and both diagonals, of odd and even heights.
// These and the helpers below lie deep enough to pass most depth tests over the noise.
void QuadsOnPixelCentres(Packet& p, uint64_t prim) {
    p.Ad(gs::PRIM, prim);
    for (int i = 0; i < 12; ++i) {
        const int x0 = 8 + i * 37, y0 = 250 + (i & 3) * 3, x1 = x0 + 5 + i * 2, y1 = y0 + 3 + i * 9;
        const RowCorner a{x0 * 16, y0 * 16, 0xFFFF00, 0x60FF0000u}, b{x1 * 16, y0 * 16, 0xFFFF00, 0x7000FF00u};
        const RowCorner c{x1 * 16, y1 * 16, 0xFFFF00, 0x800000FFu}, d{x0 * 16, y1 * 16, 0xFFFF00, 0x5FFFFFFFu};
        if (i & 1) {
            SendTriangle(p, a, b, c);
            SendTriangle(p, a, d, c);
        } else {
            SendTriangle(p, b, a, d);
            SendTriangle(p, b, c, d);
        }
    }
}

// Triangles crossing each edge of a scissor whose edges are odd and even, and tall ones whose
// rows are walked in several chunks, from odd and even first rows.
void ScissoredAndTall(Packet& p, uint64_t prim) {
    p.Ad(gs::SCISSOR_1, Scissor(37, 300, 21, 250)).Ad(gs::PRIM, prim);
    const uint32_t c0 = 0x90FF8000u, c1 = 0x3000FF80u, c2 = 0x708000FFu;
    SendTriangle(p, {30 * 16, 10 * 16, 0xF00100, c0}, {120 * 16 + 7, 30 * 16, 0xFF9000, c1}, {36 * 16, 90 * 16 + 3, 0xF80700, c2});
    SendTriangle(p, {280 * 16, 200 * 16, 0xF00100, c0}, {330 * 16 + 7, 240 * 16, 0xFF9000, c1}, {290 * 16, 270 * 16 + 3, 0xF80700, c2});
    SendTriangle(p, {100 * 16 + 5, 15 * 16 + 9, 0xF00100, c0}, {200 * 16, 19 * 16, 0xFF9000, c1}, {150 * 16, 21 * 16 + 1, 0xF80700, c2});
    SendTriangle(p, {-50 * 16, -40 * 16, 0xF00100, c0}, {400 * 16, 260 * 16 + 15, 0xFF9000, c1}, {38 * 16 - 1, 300 * 16, 0xF80700, c2});
    p.Ad(gs::SCISSOR_1, Scissor(0, 511, 0, 511));
    for (int i = 0; i < 4; ++i) {
        const int x = 320 + i * 45, y = 3 + i * 17 + (i & 1);
        SendTriangle(p, {x * 16 + 3, y * 16 + 11, 0xF00010, c0}, {(x + 40) * 16, (y + 60) * 16, 0xFFFF00, c1},
                 {(x + 9) * 16 + 7, (y + 380 - i * 7) * 16 + 5, 0xF23456, c2});
    }
}

// Triangles whose middle corner (in y) lies on a pixel centre, or on a row of them off centre,
// or beside a level top or bottom edge, in all six orders of their corners (both windings, each
// corner first): the rows above the middle corner lie between the edges from the top corner,
// those below between the edges to the bottom one, and the middle corner's row between all three.
// Then the same again over a scissor whose top row lies two rows above the middle corner's row
// down to two below, as drawing threads' bands start a triangle anywhere.
void MiddleCornerRows(Packet& p, uint64_t prim) {
    struct Shape {
        int x[3], y[3];
    };
    static constexpr Shape kShapes[] = {
        {{0, 96, 16}, {0, 64, 160}},    // on a centre, right of the long edge
        {{64, -32, 48}, {0, 80, 176}},  // on a centre, left
        {{8, 101, 20}, {3, 80, 170}},   // on a row of centres, between two of them
        {{0, 128, 48}, {0, 0, 112}},    // a level top edge
        {{48, 0, 128}, {0, 112, 112}},  // a level bottom edge
        {{5, 90, 33}, {7, 71, 150}},    // no corner on a row of centres
    };
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const uint32_t colours[3] = {0x70FF2010u, 0x5010F0E0u, 0x80C040A0u};
    p.Ad(gs::PRIM, prim);
    for (int scissored = 0; scissored < 2; ++scissored) {
        if (scissored) p.Ad(gs::SCISSOR_1, Scissor(0, 511, 200, 511));
        int n = 0;
        for (const Shape& s : kShapes)
            for (const auto& order : kOrders) {
                const int midY = std::max(std::min(s.y[0], s.y[1]), std::min(std::max(s.y[0], s.y[1]), s.y[2]));
                const int ox = (20 + (n % 16) * 28) * 16;
                const int oy = scissored ? (200 + n % 5 - 2) * 16 - midY : (16 + (n / 16) * 14) * 16;
                RowCorner v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = {ox + s.x[order[k]], oy + s.y[order[k]], 0xFFFF00u + uint32_t(k), colours[order[k]]};
                SendTriangle(p, v[0], v[1], v[2]);
                ++n;
            }
    }
    p.Ad(gs::SCISSOR_1, Scissor(0, 511, 0, 511));
}

// Cut-outs as a play frame draws them (alpha tested, depth tested and written, the colour
// picked) in one state: AFAIL, the depth buffer's format and the depth test.
void CutOutState(Packet& p, uint32_t afail, uint32_t zpsm, uint32_t ztst, uint32_t atst = 6) {
    p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, zpsm, false)).Ad(gs::TEST_1, TestReg(true, atst, 0x60, afail, false, false, ztst));
}

const RowsCase kRowsCases[] = {
    {"GouraudCutOutsEveryFailModeDepthFormatAndDepthTest", [](Packet& p) {
         for (uint32_t afail = 0; afail < 4; ++afail)
             for (uint32_t zpsm : {PSMZ24, PSMZ32})
                 for (uint32_t ztst : {2u, 3u}) {
                     CutOutState(p, afail, zpsm, ztst);
                     SmallTriangles(p, 3 | 8, 0x9E3779B9u * (afail * 4 + (zpsm & 1) * 2 + ztst), 24);
                 }
     }},
    {"GouraudCutOutsEveryAlphaTest", [](Packet& p) {
         for (uint32_t atst = 0; atst < 8; ++atst) {
             CutOutState(p, 3, PSMZ24, 2, atst);
             SmallTriangles(p, 3 | 8, 0x51ED270Bu + atst, 24);
         }
     }},
    {"GouraudCutOutsBlendedToTheSourceOrDestination", [](Packet& p) {
         // A blend whose A and B are the same picks D: the source's colour, or the destination's.
         CutOutState(p, 3, PSMZ24, 2);
         p.Ad(gs::ALPHA_1, Alpha(1, 1, 0, 0));
         SmallTriangles(p, 3 | 8 | 0x40, 0x2545F491u);
         p.Ad(gs::ALPHA_1, Alpha(0, 0, 0, 1));
         SmallTriangles(p, 3 | 8 | 0x40, 0x4F6CDD1Du);
     }},
    {"CutOutsTinySliversAndCentres", [](Packet& p) {
         for (uint32_t afail : {0u, 3u}) {
             CutOutState(p, afail, PSMZ24, 2);
             TinyTrianglesAndSlivers(p, 3 | 8);
             QuadsOnPixelCentres(p, afail ? 3 : 3 | 8);
         }
     }},
    {"CutOutsScissoredAndTall", [](Packet& p) {
         CutOutState(p, 3, PSMZ24, 2);
         ScissoredAndTall(p, 3 | 8);
         CutOutState(p, 1, PSMZ32, 3);
         ScissoredAndTall(p, 3);
     }},
    {"DepthTestedOpaqueAndBlendedTinyScissoredAndTall", [](Packet& p) {
         p.Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 2));
         TinyTrianglesAndSlivers(p, 3 | 8);
         QuadsOnPixelCentres(p, 3);
         ScissoredAndTall(p, 3 | 8);
         p.Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         SmallTriangles(p, 3 | 8 | 0x40, 0x7F4A7C15u);
     }},
    {"AdditiveLightsTinyScissoredAndTall", [](Packet& p) {
         // Depth read and tested, not written; source plus destination, flat and Gouraud.
         p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 2))
             .Ad(gs::ALPHA_1, Alpha(0, 2, 2, 1, 0x80));
         TinyTrianglesAndSlivers(p, 3 | 0x40);
         ScissoredAndTall(p, 3 | 0x40);
         QuadsOnPixelCentres(p, 3 | 8 | 0x40);
     }},
    {"CutOutsAndFlatOpaqueRowsAboutTheMiddleCorner", [](Packet& p) {
         CutOutState(p, 3, PSMZ24, 2);
         MiddleCornerRows(p, 3 | 8);
         p.Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 2));
         MiddleCornerRows(p, 3);
     }},
    {"MasksAndUnwrittenDepthOverCutOuts", [](Packet& p) {
         // Frame bits masked, and the depth buffer read but not written: the general loops.
         p.Ad(gs::FRAME_1, Frame(kFrameBlock / 32, kFrameWidth, PSMCT32, 0xF0F000FFu));
         CutOutState(p, 3, PSMZ24, 2);
         SmallTriangles(p, 3 | 8, 0x3C6EF372u);
         p.Ad(gs::FRAME_1, Frame(kFrameBlock / 32, kFrameWidth, PSMCT32)).Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true));
         SmallTriangles(p, 3 | 8, 0xA54FF53Au);
     }},
};

TEST(GsTriangleRows, RowsLeaveTheGeneralPipelinesMemory) {
    const hw::gs::detail::Simd chosen = hw::gs::detail::ActiveSimd();
    for (const RowsCase& c : kRowsCases) {
        SCOPED_TRACE(c.name);
        const auto general = DrawOverNoise(c.draw, true, chosen, 1);
        EXPECT_GT(general.second, 0u); // the case drew something, or it would prove nothing
        for (hw::gs::detail::Simd simd : SimdsHere())
            for (int threads : {1, 4}) {
                SCOPED_TRACE(simd == hw::gs::detail::Simd::Avx2 ? "AVX2" : "SSE2");
                SCOPED_TRACE(threads == 1 ? "one thread" : "four threads");
                const auto fast = DrawOverNoise(c.draw, false, simd, threads);
                EXPECT_EQ(fast.second, general.second);
                const std::ptrdiff_t diff = FirstDifference(fast.first, general.first);
                EXPECT_EQ(diff, -1) << "first difference at byte 0x" << std::hex << diff;
            }
    }
    hw::gs::detail::SetSimd(chosen);
}

} // namespace
