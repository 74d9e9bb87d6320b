// Drawing and the per-pixel pipeline, against values computed from the geometry and the
// register settings.
#include "GsTestUtil.h"

#include <algorithm>

using namespace gstest;
namespace gs = hw::gs;

namespace {

std::vector<uint32_t> Filled(size_t n, uint32_t v) { return std::vector<uint32_t>(n, v); }

size_t CountEqual(const std::vector<uint32_t>& v, uint32_t value) {
    return size_t(std::count(v.begin(), v.end(), value));
}

class GsPixel : public ::testing::Test {
protected:
    void SetUp() override { ResetAndSetUp(); }
};

TEST_F(GsPixel, ClearSetsEveryPixelAndZ) {
    Sprite(0, 0, 512, 512, Rgba(0x10, 0x20, 0x30, 0x40), 0);
    EXPECT_TRUE(RectIs("clear", PSMCT32, kFrameBlock, kFrameWidth, 0, 0, 512, 512, Filled(512 * 512, 0x40302010)));
    EXPECT_TRUE(RectIs("clear-z", PSMZ24, kZBlock, kFrameWidth, 0, 0, 512, 512, Filled(512 * 512, 0)));
}

TEST_F(GsPixel, RedSpriteCoversExactlyItsRectangle) {
    Sprite(0, 0, 32, 16, Rgba(255, 0, 0, 0x80));
    auto all = ReadRect(PSMCT32, kFrameBlock, kFrameWidth, 0, 0, 512, 512);
    EXPECT_EQ(CountEqual(all, 0x800000FF), 512u);
    EXPECT_TRUE(RectIs("red", PSMCT32, kFrameBlock, kFrameWidth, 0, 0, 32, 16, Filled(512, 0x800000FF)));
}

// Additive blending counts how often each pixel is drawn: strips and triangles that share edges
// must give exactly 1 everywhere.
TEST_F(GsPixel, SpriteStripsAndTrianglesTileWithoutOverlapOrGap) {
    Packet().Ad(gs::ALPHA_1, Alpha(0, 2, 2, 1, 0x80)).Send(); // Cs * 1 + Cd
    for (int i = 0; i < 16; ++i) Sprite(i * 32, 0, i * 32 + 32, 64, Rgba(1, 0, 0, 0), 0, 0x40);
    EXPECT_TRUE(RectIs("strips", PSMCT32, kFrameBlock, kFrameWidth, 0, 0, 512, 64, Filled(512 * 64, 1)));

    // Two triangles of a square with fractional corners, sharing the diagonal.
    const int x0 = 3 * 16 + 5, y0 = 70 * 16 + 9, x1 = 90 * 16 + 3, y1 = 130 * 16 + 12;
    Packet()
        .Ad(gs::PRIM, 3 | 0x40)
        .Ad(gs::RGBAQ, Rgba(0, 1, 0, 0))
        .Ad(gs::XYZ2, Xyz(x0, y0, 0)).Ad(gs::XYZ2, Xyz(x1, y0, 0)).Ad(gs::XYZ2, Xyz(x1, y1, 0))
        .Ad(gs::XYZ2, Xyz(x0, y0, 0)).Ad(gs::XYZ2, Xyz(x1, y1, 0)).Ad(gs::XYZ2, Xyz(x0, y1, 0))
        .Send();
    std::vector<uint32_t> expect(512 * 96, 0);
    for (int y = 64; y < 160; ++y)
        for (int x = 0; x < 512; ++x) {
            bool in = x * 16 >= x0 && x * 16 < x1 && y * 16 >= y0 && y * 16 < y1;
            expect[size_t(y - 64) * 512 + x] = in ? 0x100 : 0;
        }
    EXPECT_TRUE(RectIs("triangles", PSMCT32, kFrameBlock, kFrameWidth, 0, 64, 512, 96, expect));
}

TEST_F(GsPixel, FractionalSpriteEdgesFollowTheTopLeftRule) {
    // x from 0.5 to 2.5 covers the pixels whose corner lies inside: 1 and 2; y 0.0 to 1.0: row 0.
    Packet().Ad(gs::PRIM, 6).Ad(gs::RGBAQ, Rgba(9, 9, 9, 9))
        .Ad(gs::XYZ2, Xyz(8, 0, 0)).Ad(gs::XYZ2, Xyz(40, 16, 0)).Send();
    EXPECT_TRUE(RectIs("topleft", PSMCT32, kFrameBlock, kFrameWidth, 0, 0, 4, 2,
                       {0, 0x09090909, 0x09090909, 0, 0, 0, 0, 0}));
}

TEST_F(GsPixel, XyOffsetAndScissorClip) {
    Packet().Ad(gs::XYOFFSET_1, uint64_t(100 * 16) | uint64_t(200 * 16) << 32)
        .Ad(gs::SCISSOR_1, Scissor(2, 5, 1, 2)).Send();
    Sprite(100, 200, 110, 210, Rgba(1, 2, 3, 4));
    auto all = ReadRect(PSMCT32, kFrameBlock, kFrameWidth, 0, 0, 16, 16);
    std::vector<uint32_t> expect(256, 0);
    for (int y = 1; y <= 2; ++y)
        for (int x = 2; x <= 5; ++x) expect[size_t(y) * 16 + x] = 0x04030201;
    EXPECT_EQ(all, expect);
}

TEST_F(GsPixel, DepthTests) {
    struct Case { uint32_t ztst; uint32_t zFirst, zSecond; bool zmsk; uint32_t colour, z; };
    const Case cases[] = {
        {2, 100, 200, false, 2, 200}, // GEQUAL keeps the greater Z
        {2, 200, 100, false, 1, 200},
        {2, 150, 150, false, 2, 150}, // GEQUAL passes equal
        {3, 150, 150, false, 1, 150}, // GREATER does not
        {0, 100, 200, false, 1, 100}, // NEVER
        {1, 200, 100, false, 2, 100}, // ALWAYS
        {1, 200, 100, true, 2, 200},  // ZMSK: colour written, Z kept
        {1, 0, 0x12345678, false, 2, 0xFFFFFF}, // Z24 saturates
    };
    for (const auto& c : cases) {
        ResetAndSetUp();
        Sprite(0, 0, 4, 4, Rgba(1, 0, 0, 0), c.zFirst);
        Packet().Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, c.ztst))
            .Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, c.zmsk)).Send();
        Sprite(0, 0, 4, 4, Rgba(2, 0, 0, 0), c.zSecond);
        EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 1, 1), c.colour) << "ztst " << c.ztst << " " << c.zFirst << "/" << c.zSecond;
        EXPECT_EQ(gs::ReadPixel(PSMZ24, kZBlock, 8, 1, 1), c.z) << "ztst " << c.ztst;
    }
}

TEST_F(GsPixel, AlphaTestFailModes) {
    // Frame holds 0x11223344 and Z 50; the fragment (alpha 0x20 fails GREATER 0x60) is
    // 0x20AABBCC at Z 90.
    struct Case { uint32_t afail; uint32_t frame, z; };
    const Case cases[] = {
        {0, 0x11223344, 50},  // KEEP
        {1, 0x20AABBCC, 50},  // FB_ONLY
        {2, 0x11223344, 90},  // ZB_ONLY
        {3, 0x11AABBCC, 50},  // RGB_ONLY keeps frame alpha
    };
    for (const auto& c : cases) {
        ResetAndSetUp();
        Sprite(0, 0, 2, 2, Rgba(0x44, 0x33, 0x22, 0x11), 50);
        Packet().Ad(gs::TEST_1, TestReg(true, 6, 0x60, c.afail, false, false, 1)).Send();
        Sprite(0, 0, 2, 2, Rgba(0xCC, 0xBB, 0xAA, 0x20), 90);
        EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 0), c.frame) << "afail " << c.afail;
        EXPECT_EQ(gs::ReadPixel(PSMZ24, kZBlock, 8, 0, 0), c.z) << "afail " << c.afail;
    }
    // Each comparison against a reference of 0x60.
    const bool expect[8][3] = {// alpha 0x5F, 0x60, 0x61
                               {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {1, 1, 0},
                               {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
    for (uint32_t atst = 0; atst < 8; ++atst)
        for (int k = 0; k < 3; ++k) {
            ResetAndSetUp();
            Packet().Ad(gs::TEST_1, TestReg(true, atst, 0x60, 0, false, false, 1)).Send();
            Sprite(0, 0, 1, 1, Rgba(1, 1, 1, 0x5F + k));
            EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 0) != 0, expect[atst][k]) << "atst " << atst << " k " << k;
        }
}

TEST_F(GsPixel, DestinationAlphaTest) {
    for (bool datm : {false, true}) {
        ResetAndSetUp();
        Sprite(0, 0, 1, 1, Rgba(0, 0, 0, 0x80)); // bit 31 set
        Sprite(1, 0, 2, 1, Rgba(0, 0, 0, 0x7F)); // bit 31 clear
        Packet().Ad(gs::TEST_1, TestReg(false, 0, 0, 0, true, datm, 1)).Send();
        Sprite(0, 0, 2, 1, Rgba(5, 5, 5, 5));
        EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 0), datm ? 0x05050505u : 0x80000000u);
        EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 1, 0), datm ? 0x7F000000u : 0x05050505u);
    }
}

TEST_F(GsPixel, BlendFormulas) {
    // Cs = (200, 100, 10), As = 0x40; Cd = (50, 150, 250), Ad = 0x80; FIX = 0x20.
    struct Case { uint64_t alpha; uint32_t r, g, b; };
    auto f = [](int a, int b, int c, int d) {
        return uint32_t(std::clamp(((a - b) * c >> 7) + d, 0, 255));
    };
    const Case cases[] = {
        {0x44, f(200, 50, 0x40, 50), f(100, 150, 0x40, 150), f(10, 250, 0x40, 250)}, // (Cs-Cd)As+Cd
        {0x8000000065ull, 50, 150, 250},                                              // (Cd-Cd)*FIX+Cd: colour kept
        {Alpha(0, 1, 2, 2, 0x80), f(200, 50, 128, 0), f(100, 150, 128, 0), f(10, 250, 128, 0)}, // (Cs-Cd)
        {Alpha(0, 2, 2, 2, 0x80), 200, 100, 10},                                      // Cs
        {Alpha(0, 2, 2, 1, 0x80), 250, 250, 255},                     // Cs + Cd, clamped
        {Alpha(1, 0, 2, 2, 0x80), 0, 50, 240},                                        // (Cd-Cs)
        {Alpha(1, 1, 2, 1, 0), 50, 150, 250},                                         // (Cd-Cd)*0 + Cd
        {Alpha(1, 2, 0, 2), f(50, 0, 0x40, 0), f(150, 0, 0x40, 0), f(250, 0, 0x40, 0)}, // Cd*As
        {Alpha(0, 1, 1, 1), f(200, 50, 0x80, 50), f(100, 150, 0x80, 150), f(10, 250, 0x80, 250)}, // by Ad
        {Alpha(0, 1, 2, 1, 0x20), f(200, 50, 0x20, 50), f(100, 150, 0x20, 150), f(10, 250, 0x20, 250)}, // by FIX
    };
    for (const auto& c : cases) {
        ResetAndSetUp();
        Sprite(0, 0, 1, 1, Rgba(50, 150, 250, 0x80));
        Packet().Ad(gs::ALPHA_1, c.alpha).Send();
        Sprite(0, 0, 1, 1, Rgba(200, 100, 10, 0x40), 0, 0x40);
        uint32_t expect = c.r | c.g << 8 | c.b << 16 | 0x40u << 24;
        EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 0), expect) << std::hex << "alpha 0x" << c.alpha;
    }
}

TEST_F(GsPixel, ColourClampOrWrapAndPerPixelBlendEnable) {
    for (uint32_t colclamp : {0u, 1u}) {
        ResetAndSetUp();
        Sprite(0, 0, 1, 1, Rgba(200, 10, 0, 0));
        Packet().Ad(gs::COLCLAMP, colclamp).Ad(gs::ALPHA_1, Alpha(0, 2, 2, 1, 0x80)).Send();
        Sprite(0, 0, 1, 1, Rgba(100, 5, 0, 0x80), 0, 0x40); // Cs + Cd
        EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 0) & 0xFFFFFF, colclamp ? 0x00000FFFu : ((300 & 0xFF) | 15 << 8));
    }
    // PABE: only fragments with alpha bit 7 set blend.
    ResetAndSetUp();
    Sprite(0, 0, 2, 1, Rgba(10, 10, 10, 0));
    Packet().Ad(gs::PABE, 1).Ad(gs::ALPHA_1, Alpha(0, 2, 2, 1, 0x80)).Send();
    Sprite(0, 0, 1, 1, Rgba(1, 1, 1, 0x80), 0, 0x40);
    Sprite(1, 0, 2, 1, Rgba(1, 1, 1, 0x7F), 0, 0x40);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 0), 0x800B0B0Bu);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 1, 0), 0x7F010101u);
}

TEST_F(GsPixel, FbaMaskAnd24BitFrames) {
    Packet().Ad(gs::FBA_1, 1).Send();
    Sprite(0, 0, 1, 1, Rgba(1, 2, 3, 0x10));
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 0), 0x90030201u);

    ResetAndSetUp();
    Sprite(0, 0, 1, 1, Rgba(0x11, 0x22, 0x33, 0x44));
    Packet().Ad(gs::FRAME_1, Frame(0, 8, PSMCT32, 0xFF00FF00)).Send();
    Sprite(0, 0, 1, 1, Rgba(0xAA, 0xBB, 0xCC, 0xDD));
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 0), 0x44CC22AAu);

    // A 24-bit frame keeps the word's top byte.
    ResetAndSetUp();
    Sprite(0, 0, 1, 1, Rgba(0, 0, 0, 0x5A));
    Packet().Ad(gs::FRAME_1, Frame(0, 8, PSMCT24)).Send();
    Sprite(0, 0, 1, 1, Rgba(7, 8, 9, 0xFF));
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 0, 0), 0x5A090807u);

    // 16-bit frames store 5:5:5:1.
    ResetAndSetUp();
    Packet().Ad(gs::FRAME_1, Frame(0, 8, PSMCT16)).Send();
    Sprite(0, 0, 1, 1, Rgba(0xF8, 0x08, 0x80, 0x80));
    EXPECT_EQ(gs::ReadPixel(PSMCT16, 0, 8, 0, 0), 0x1Fu | 1u << 5 | 16u << 10 | 0x8000u);
}

// The Z buffer drawn as a 24-bit colour frame: inverting it twice (Cv = (0xFF - Cd)) gives back
// every Z value bit for bit, although the colour and Z formats order their blocks differently.
TEST_F(GsPixel, ZBufferAliasedAsA24BitFrameSurvivesDoubleInversion) {
    std::vector<uint32_t> z(256 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            z[y * 256 + x] = (x * 0x10101u + y * 0x3F00u) & 0xFFFFFF;
            gs::WritePixel(PSMZ24, kZBlock, 4, x, y, z[y * 256 + x]);
            gs::WritePixel(PSMCT32, kZBlock, 4, x, y, gs::ReadPixel(PSMCT32, kZBlock, 4, x, y) | 0xA5000000u);
        }
    auto tops = ReadRect(PSMCT32, kZBlock, 4, 0, 0, 256, 64);
    Packet().Ad(gs::FRAME_1, Frame(kZBlock / 32, 4, PSMCT24)).Ad(gs::ZBUF_1, Zbuf(0, PSMZ24, true))
        .Ad(gs::ALPHA_1, Alpha(0, 1, 2, 2, 0x80)).Send();
    Sprite(0, 0, 256, 64, Rgba(255, 255, 255, 0x80), 0, 0x40);
    std::vector<uint32_t> inverted(z.size());
    for (size_t i = 0; i < z.size(); ++i) inverted[i] = 0xFFFFFF - z[i];
    EXPECT_TRUE(RectIs("zinvert", PSMZ24, kZBlock, 4, 0, 0, 256, 64, inverted));
    Sprite(0, 0, 256, 64, Rgba(255, 255, 255, 0x80), 0, 0x40);
    EXPECT_TRUE(RectIs("zrestored", PSMZ24, kZBlock, 4, 0, 0, 256, 64, z));
    EXPECT_EQ(ReadRect(PSMCT32, kZBlock, 4, 0, 0, 256, 64), tops);
}

TEST_F(GsPixel, GouraudTriangleInterpolatesAndFlatUsesTheLastVertex) {
    Packet()
        .Ad(gs::PRIM, 3)
        .Ad(gs::RGBAQ, Rgba(10, 0, 0, 0)).Ad(gs::XYZ2, Xyz(0, 0, 0))
        .Ad(gs::RGBAQ, Rgba(20, 0, 0, 0)).Ad(gs::XYZ2, Xyz(64 * 16, 0, 0))
        .Ad(gs::RGBAQ, Rgba(30, 0, 0, 0)).Ad(gs::XYZ2, Xyz(0, 64 * 16, 0))
        .Send();
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 5, 5), 30u);
    Packet()
        .Ad(gs::PRIM, 3 | 8)
        .Ad(gs::RGBAQ, Rgba(0, 0, 0, 0)).Ad(gs::XYZ2, Xyz(100 * 16, 0, 0))
        .Ad(gs::RGBAQ, Rgba(128, 0, 0, 0)).Ad(gs::XYZ2, Xyz(228 * 16, 0, 0))
        .Ad(gs::RGBAQ, Rgba(0, 0, 0, 0)).Ad(gs::XYZ2, Xyz(100 * 16, 128 * 16, 0))
        .Send();
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 100 + 64, 0), 64u);
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 100 + 32, 10), 32u);
}

// A triangle's colour and depth at each pixel it covers, against the planes through its corners
// computed here in long double: at most the exact value and less than one unit below it, give or
// take the slopes' rounding (down, once per triangle, to 1/2^20 of a colour step per 1/16 pixel:
// under 1/16 over the whole window), exactly the corners' value where they agree, and never
// beyond the corners' range, also for slivers whose slopes are huge and for depths at both ends
// of 32 bits.
TEST_F(GsPixel, TrianglePlanesFollowTheirCornersWithinOneUnit) {
    struct Corner { int x16, y16; uint32_t r, a, z; };
    struct Case { const char* name; Corner c[3]; };
    const Case cases[] = {
        {"wide", {{5 * 16 + 3, 7 * 16 + 9, 0, 0x80, 0}, {300 * 16 + 11, 40 * 16, 255, 0x80, 0x00FFFFFF}, {90 * 16, 250 * 16 + 5, 17, 0x80, 0x800000}}},
        {"same colour", {{10 * 16, 10 * 16, 93, 0x41, 5000}, {200 * 16 + 7, 30 * 16, 93, 0x41, 5000}, {40 * 16, 190 * 16 + 15, 93, 0x41, 5000}}},
        {"sliver", {{0, 0, 0, 0, 0}, {400 * 16, 3 * 16 + 1, 255, 255, 0xFFFFFFFF}, {400 * 16 + 1, 5 * 16, 0, 255, 0}}},
        {"steep sliver", {{20 * 16, 0, 255, 0, 0xFFFFFFFF}, {21 * 16 + 1, 300 * 16, 0, 255, 0}, {20 * 16 + 3, 310 * 16, 255, 0, 0xFFFFFFFF}}},
        {"small", {{3 * 16 + 8, 3 * 16 + 8, 255, 0, 7}, {6 * 16, 3 * 16 + 8, 0, 255, 9}, {3 * 16 + 8, 6 * 16, 128, 128, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAndSetUp();
        Packet p;
        p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ32, false)).Ad(gs::PRIM, 3 | 8);
        for (const Corner& k : c.c) p.Ad(gs::RGBAQ, Rgba(k.r, 1, 0, k.a)).Ad(gs::XYZ2, Xyz(k.x16, k.y16, k.z));
        p.Send();
        // Plane values by Cramer's rule, from the corners' offsets.
        using L = long double;
        const L x0 = c.c[0].x16, y0 = c.c[0].y16, ax = c.c[1].x16 - x0, ay = c.c[1].y16 - y0;
        const L bx = c.c[2].x16 - x0, by = c.c[2].y16 - y0, det = ax * by - ay * bx;
        auto plane = [&](L v0, L v1, L v2, int px, int py) {
            const L dx = px * 16 - x0, dy = py * 16 - y0;
            const L s = (dx * by - dy * bx) / det, t = (ax * dy - ay * dx) / det;
            return v0 + s * (v1 - v0) + t * (v2 - v0);
        };
        auto check = [&](const char* what, uint32_t got, L exact, uint32_t lo, uint32_t hi, int px, int py) {
            const bool same = lo == hi;
            const bool ok = same ? got == lo : got >= lo && got <= hi && L(got) <= exact + 1e-9L && L(got) > exact - 1.0625L;
            EXPECT_TRUE(ok) << what << " at (" << px << ", " << py << "): " << got << ", plane " << double(exact);
            return ok;
        };
        int covered = 0, failures = 0;
        for (int py = 0; py < 512 && failures < 5; ++py)
            for (int px = 0; px < 512 && failures < 5; ++px) {
                const uint32_t pixel = gs::ReadPixel(PSMCT32, 0, 8, uint32_t(px), uint32_t(py));
                if ((pixel >> 8 & 255) != 1) continue; // green 1 marks the triangle's pixels
                ++covered;
                auto range = [&](uint32_t Corner::*f, uint32_t& lo, uint32_t& hi) {
                    lo = std::min({c.c[0].*f, c.c[1].*f, c.c[2].*f});
                    hi = std::max({c.c[0].*f, c.c[1].*f, c.c[2].*f});
                };
                uint32_t lo, hi;
                range(&Corner::r, lo, hi);
                failures += !check("red", pixel & 255, plane(c.c[0].r, c.c[1].r, c.c[2].r, px, py), lo, hi, px, py);
                range(&Corner::a, lo, hi);
                failures += !check("alpha", pixel >> 24, plane(c.c[0].a, c.c[1].a, c.c[2].a, px, py), lo, hi, px, py);
                range(&Corner::z, lo, hi);
                failures += !check("depth", gs::ReadPixel(PSMZ32, kZBlock, 8, uint32_t(px), uint32_t(py)),
                                   plane(c.c[0].z, c.c[1].z, c.c[2].z, px, py), lo, hi, px, py);
            }
        EXPECT_GT(covered, 0);
    }
}

TEST_F(GsPixel, StripsAndFansShareVerticesAndAdcSkipsTheKick) {
    Packet().Ad(gs::ALPHA_1, Alpha(0, 2, 2, 1, 0x80)).Send();
    // A strip of four vertices is two triangles covering a 16 x 16 square once.
    Packet()
        .Ad(gs::PRIM, 4 | 0x40).Ad(gs::RGBAQ, Rgba(1, 0, 0, 0))
        .Ad(gs::XYZ2, Xyz(0, 0, 0)).Ad(gs::XYZ2, Xyz(256, 0, 0))
        .Ad(gs::XYZ2, Xyz(0, 256, 0)).Ad(gs::XYZ2, Xyz(256, 256, 0)).Send();
    EXPECT_TRUE(RectIs("strip", PSMCT32, 0, 8, 0, 0, 16, 16, Filled(256, 1)));
    // The same with the third vertex sent without a kick draws only the second triangle.
    ResetAndSetUp();
    Packet()
        .Ad(gs::PRIM, 4).Ad(gs::RGBAQ, Rgba(1, 0, 0, 0))
        .Ad(gs::XYZ2, Xyz(0, 0, 0)).Ad(gs::XYZ2, Xyz(256, 0, 0))
        .Ad(gs::XYZ3, Xyz(0, 256, 0)).Ad(gs::XYZ2, Xyz(256, 256, 0)).Send();
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 1, 0), 0u);   // above the diagonal: first triangle, skipped
    EXPECT_EQ(gs::ReadPixel(PSMCT32, 0, 8, 14, 14), 1u); // below: second triangle
}

} // namespace
