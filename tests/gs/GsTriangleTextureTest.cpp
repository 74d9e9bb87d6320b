// Textured triangles eight pixels at a time against the per-pixel reference: the same triangles,
// drawn over the same noise, must leave all 4 MiB of local memory and the pixel count identical,
// with each instruction set and on four drawing threads. A table of the states a play frame
// uses and of edge cases (coordinates beyond the window, Q of zero, sign and NaN, the smallest
// and largest textures, texture and CLUT at the end of local memory), then random states.
#include "GsTestUtil.h"

#include "gs/GsDraw.h"
#include "gs/GsSimd.h"
#include "gs/GsState.h"
#include "gs/GsTriangle.h"

#include <algorithm>
#include <limits>

namespace {

using namespace gstest;
namespace gs = hw::gs;
namespace detail = hw::gs::detail;

struct TexVertex {
    int x16, y16;
    uint32_t z, rgba;
    float s, t, q;
    uint32_t u, v;
};

struct TexCase {
    std::string name;
    std::vector<std::pair<uint32_t, uint64_t>> regs;
    uint64_t prim;
    std::vector<TexVertex> verts; // three per triangle
    bool lanes;                   // the eight-lane path takes every triangle
};

constexpr uint32_t kTriTexBlock = 0x2C00, kTriClutBlock = 0x3800; // past the depth buffer

uint64_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

void AddTriangles(Packet& p, const TexCase& c) {
    p.Ad(gs::PRIM, c.prim);
    for (const TexVertex& v : c.verts)
        p.Ad(gs::ST, FloatBits(v.s) | FloatBits(v.t) << 32)
            .Ad(gs::UV, Uv(v.u, v.v))
            .Ad(gs::RGBAQ, uint64_t(v.rgba) | FloatBits(v.q) << 32)
            .Ad(gs::XYZ2, Xyz(v.x16, v.y16, v.z));
}

void SendState(const TexCase& c) {
    Packet p;
    for (auto& [reg, value] : c.regs) p.Ad(reg, value);
    p.Send();
}

void Noise() {
    uint8_t* mem = gs::LocalMemory();
    uint32_t x = 0x9E3779B9u;
    for (uint32_t i = 0; i < kLocalMemoryBytes; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        mem[i] = uint8_t(x >> 24);
    }
}

// A CLUT of noise loaded from block kTriClutBlock: TEX0's CLD is 1 in every case.
std::pair<std::vector<uint8_t>, uint64_t> DrawOverNoise(const TexCase& c, bool generalOnly, detail::Simd simd, int threads) {
    detail::SetSimd(simd);
    gs::SetDrawingThreads(threads);
    ResetAndSetUp();
    Noise();
    detail::gGeneralPathOnly = generalOnly;
    Packet p;
    for (auto& [reg, value] : c.regs) p.Ad(reg, value);
    AddTriangles(p, c);
    p.Send();
    detail::gGeneralPathOnly = false;
    const uint8_t* mem = gs::LocalMemory(); // after the drawing threads
    std::pair<std::vector<uint8_t>, uint64_t> result{std::vector<uint8_t>(mem, mem + kLocalMemoryBytes), gs::PixelsWritten()};
    gs::SetDrawingThreads(1);
    return result;
}

// Whether the eight-lane path takes each of the case's triangles (drawn on the game's thread).
bool LanesTakeEveryTriangle(const TexCase& c) {
    gs::SetDrawingThreads(1);
    ResetAndSetUp();
    SendState(c);
    Packet prim;
    prim.Ad(gs::PRIM, c.prim).Send();
    const detail::Draw d = detail::Setup(detail::State());
    for (size_t i = 0; i + 2 < c.verts.size(); i += 3) {
        detail::Vertex v[3];
        for (int k = 0; k < 3; ++k) {
            const TexVertex& t = c.verts[i + size_t(k)];
            v[k].x = t.x16;
            v[k].y = t.y16;
            v[k].z = t.z;
            v[k].rgba = t.rgba;
            v[k].s = t.s;
            v[k].t = t.t;
            v[k].q = t.q;
            v[k].u = t.u;
            v[k].v = t.v;
        }
        detail::TriangleSetup setup;
        if (detail::SetUpTriangle(d, &v[0], &v[1], &v[2], setup) && !detail::DrawTexturedLanes(d, setup)) return false;
    }
    return true;
}

::testing::AssertionResult SameAsReference(const TexCase& c, bool withThreads) {
    const detail::Simd chosen = detail::ActiveSimd();
    const auto reference = DrawOverNoise(c, true, chosen, 1);
    std::vector<std::pair<detail::Simd, int>> runs;
    for (detail::Simd simd : SimdsHere()) runs.push_back({simd, 1});
    if (withThreads) runs.push_back({chosen, 4});
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (auto [simd, threads] : runs) {
        const auto fast = DrawOverNoise(c, false, simd, threads);
        const char* set = simd == detail::Simd::Avx2 ? "AVX2" : "SSE2";
        if (fast.second != reference.second) {
            result = ::testing::AssertionFailure() << set << ", " << threads << " thread(s): " << fast.second
                                                   << " pixels written, the reference " << reference.second;
            break;
        }
        const std::ptrdiff_t diff = FirstDifference(fast.first, reference.first);
        if (diff != -1) {
            result = ::testing::AssertionFailure() << set << ", " << threads << " thread(s): first difference at byte 0x"
                                                   << std::hex << diff;
            break;
        }
    }
    detail::SetSimd(chosen);
    return result;
}

// Six triangles over the picture: a fan of small ones, a wide one, one past the window's left and
// top, a sliver, one with its texture coordinates far outside the texture. S, T and Q are given
// as S/Q, T/Q and Q, as the renderer sends them.
std::vector<TexVertex> Triangles(float q0, float q1, float q2, uint32_t uvScale = 1) {
    struct P {
        int x, y;
        float s, t;
    };
    const P tris[][3] = {
        {{10 * 16 + 3, 12 * 16 + 5, 0.0f, 0.0f}, {60 * 16 + 9, 20 * 16, 1.0f, 0.1f}, {24 * 16, 70 * 16 + 14, 0.2f, 1.0f}},
        {{70 * 16, 15 * 16, 0.9f, 0.9f}, {130 * 16 + 7, 90 * 16 + 2, 0.1f, 0.5f}, {66 * 16 + 1, 60 * 16, 0.6f, 0.05f}},
        {{150 * 16, 30 * 16, -0.5f, 0.25f}, {420 * 16 + 11, 60 * 16, 2.5f, -1.0f}, {200 * 16, 200 * 16 + 3, 0.75f, 3.0f}},
        {{-300 * 16, -40 * 16, 0.0f, 0.0f}, {60 * 16 + 5, 110 * 16, 1.0f, 0.0f}, {15 * 16, 230 * 16 + 7, 0.0f, 1.0f}},
        {{300 * 16, 210 * 16, 0.0f, 0.0f}, {301 * 16 + 3, 500 * 16, 0.05f, 0.9f}, {303 * 16, 505 * 16 + 9, 0.1f, 1.0f}},
        {{400 * 16, 300 * 16, -40.0f, 700.0f}, {500 * 16 + 8, 330 * 16, 90.0f, -3.0f}, {430 * 16, 420 * 16, 1e6f, 2.0f}},
    };
    const float q[3] = {q0, q1, q2};
    const uint32_t rgba[3] = {0x80808080u, 0xC0A06040u, 0x30406080u};
    std::vector<TexVertex> out;
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) {
            const P& p = tris[i][k];
            const float qk = q[(i + k) % 3];
            const uint32_t u = uint32_t(std::clamp(p.s * 64.0f * 16.0f * float(uvScale), 0.0f, 16383.0f));
            const uint32_t v = uint32_t(std::clamp(p.t * 64.0f * 16.0f * float(uvScale), 0.0f, 16383.0f));
            out.push_back({p.x, p.y, 0x10000u + uint32_t(i * 0x3000 + k * 0x20000), rgba[(i + k) % 3], p.s * qk, p.t * qk, qk, u, v});
        }
    return out;
}

std::vector<std::pair<uint32_t, uint64_t>> State(uint64_t tex0, uint64_t tex1, std::vector<std::pair<uint32_t, uint64_t>> more = {}) {
    std::vector<std::pair<uint32_t, uint64_t>> r{{gs::TEX0_1, tex0}, {gs::TEX1_1, tex1}, {gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 2)}};
    r.insert(r.end(), more.begin(), more.end());
    return r;
}

const uint64_t kPerspectiveGouraud = 3 | 8 | 0x10, kAffineGouraud = 3 | 8 | 0x10 | 0x100;

std::vector<TexCase> TableCases() {
    const uint64_t c32 = Tex0(kTriTexBlock, 1, PSMCT32, 6, 6, true, 0);
    const uint64_t t8 = Tex0(kTriTexBlock, 2, PSMT8, 7, 6, true, 0, kTriClutBlock, PSMCT32, 0, 0, 1);
    const uint64_t t4 = Tex0(kTriTexBlock, 2, PSMT4, 7, 7, true, 0, kTriClutBlock, PSMCT16, 0, 5, 1);
    const uint64_t blend = Alpha(0, 1, 0, 1), fixedLod2 = 1 | 2 << 2 | 0x60 | uint64_t(2 * 16) << 32;
    const auto tri = [](float a, float b, float c) { return Triangles(a, b, c); };
    std::vector<TexCase> cases = {
        {"PerspectiveBilinearModulateDepthGequal", State(c32, kLinear), kPerspectiveGouraud, tri(1.0f, 0.8f, 0.6f), true},
        {"PerspectiveNearestDecalFlat", State(Tex0(kTriTexBlock, 1, PSMCT32, 6, 6, false, 1), kNearest), 3 | 0x10, tri(1.0f, 0.25f, 2.0f), true},
        {"AffineBilinearBlendedAlphaTested",
         State(c32, kLinear, {{gs::ALPHA_1, blend}, {gs::TEST_1, TestReg(true, 6, 0x40, 1, false, false, 3)}}),
         kAffineGouraud | 0x40, tri(1.0f, 1.0f, 1.0f), true},
        {"AffineNearestHighlightAndHighlight2", State(Tex0(kTriTexBlock, 1, PSMCT32, 6, 6, true, 2), kNearest), kAffineGouraud,
         tri(1.0f, 1.0f, 1.0f), true},
        {"Clut8Bilinear32BitClut", State(t8, kLinear), kPerspectiveGouraud, tri(1.0f, 0.5f, 0.7f), true},
        {"Clut4OffsetInto16BitClutBlended", State(t4, kNearest, {{gs::ALPHA_1, Alpha(0, 2, 2, 1, 0x80)}, {gs::TEXA, 0x8000000040ull}}),
         kPerspectiveGouraud | 0x40, tri(0.9f, 0.6f, 1.3f), true},
        {"Clut4BilinearRegionRepeat",
         State(Tex0(kTriTexBlock, 2, PSMT4, 7, 7, true, 0, kTriClutBlock, PSMCT32, 0, 3, 1), kLinear, {{gs::CLAMP_1, 3 | 3 << 2 | 0x1F << 4 | 0x20ull << 14 | 0x0Full << 24 | 0x40ull << 34}}),
         kPerspectiveGouraud, tri(1.0f, 0.8f, 0.6f), true},
        {"Texels24And16WithTexaAndBlackTransparent",
         State(Tex0(kTriTexBlock, 1, PSMCT24, 6, 6, true, 0), kLinear, {{gs::TEXA, 0x8000 | 0x70 | 0x3000000000ull}}), kPerspectiveGouraud,
         tri(1.0f, 0.8f, 0.6f), true},
        {"Texels16Clamped", State(Tex0(kTriTexBlock, 1, PSMCT16, 6, 6, true, 0), kLinear, {{gs::CLAMP_1, 1 | 1 << 2}, {gs::TEXA, 0x2000000010ull}}),
         kPerspectiveGouraud, tri(1.0f, 0.8f, 0.6f), true},
        {"RegionClampWithMinimumAboveMaximum",
         State(c32, kNearest, {{gs::CLAMP_1, 2 | 2 << 2 | 40 << 4 | 10ull << 14 | 50ull << 24 | 5ull << 34}}), kPerspectiveGouraud,
         tri(1.0f, 0.8f, 0.6f), true},
        {"HighByteAndNibbleClutTexels",
         State(Tex0(kTriTexBlock, 1, PSMT8H, 6, 6, true, 0, kTriClutBlock, PSMCT32, 0, 0, 1), kLinear), kPerspectiveGouraud,
         tri(1.0f, 0.8f, 0.6f), true},
        {"HighNibbleClut16", State(Tex0(kTriTexBlock, 1, PSMT4HH, 6, 6, true, 0, kTriClutBlock, PSMCT16, 0, 7, 1), kNearest),
         kAffineGouraud, tri(1.0f, 1.0f, 1.0f), true},
        {"FixedLodSecondLevelFromMipRegisters",
         State(c32, fixedLod2, {{gs::MIPTBP1_1, 0x2100 | 1ull << 14 | 0x2180ull << 20 | 1ull << 34}}), kPerspectiveGouraud,
         tri(1.0f, 0.8f, 0.6f), true},
        {"Frame24Depth32Written", State(c32, kLinear, {{gs::FRAME_1, Frame(0, 8, PSMCT24)}, {gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ32, false)},
                                                       {gs::ALPHA_1, blend}}),
         kPerspectiveGouraud | 0x40, tri(1.0f, 0.8f, 0.6f), true},
        {"ModulateKeepsTheVertexAlphaForBlending", State(Tex0(kTriTexBlock, 1, PSMCT32, 6, 6, false, 0), kLinear, {{gs::ALPHA_1, blend}}),
         kPerspectiveGouraud | 0x40, tri(1.0f, 0.8f, 0.6f), true},
        // Rows nearly as wide as the scissor allows, more of them and more pixels than one batch of
        // rows holds: the batches split between rows, and a row of 2048 colours still fits.
        {"RowsAcrossTheWholeWidthInBatches",
         State(c32, kLinear, {{gs::FRAME_1, Frame(0, 32, PSMCT32)}, {gs::SCISSOR_1, Scissor(0, 2047, 0, 2047)}}),
         kPerspectiveGouraud,
         {{5, 16 + 3, 0x10000, 0x80808080u, 0.0f, 0.0f, 1.0f, 0, 0},
          {2047 * 16 + 11, 20 * 16, 0x90000, 0xC0A06040u, 9.0f * 0.7f, 0.3f * 0.7f, 0.7f, 0, 0},
          {1000 * 16, 90 * 16 + 7, 0x50000, 0x30406080u, 4.0f * 1.2f, 1.0f * 1.2f, 1.2f, 0, 0}},
         true},
        // A square split along a diagonal through pixel centres, black at its ends: the colour
        // planes, their slopes rounded down, fall just below black on the diagonal's pixels,
        // which modulate by 0, not by a colour wrapped to 255. Deep enough to pass the depth test.
        {"GouraudBelowBlackOnADiagonalThroughPixelCentres", State(c32, kNearest), kAffineGouraud,
         {{40 * 16, 30 * 16, 0xFFFFFFF0u, 0, 0, 0, 1.0f, 0, 0},
          {60 * 16, 50 * 16, 0xFFFFFFF0u, 0, 0, 0, 1.0f, 900, 900},
          {60 * 16, 30 * 16, 0xFFFFFFF0u, 0x21C93F7Fu, 0, 0, 1.0f, 900, 0},
          {40 * 16, 30 * 16, 0xFFFFFFF0u, 0, 0, 0, 1.0f, 0, 0},
          {60 * 16, 50 * 16, 0xFFFFFFF0u, 0, 0, 0, 1.0f, 900, 900},
          {40 * 16, 50 * 16, 0xFFFFFFF0u, 0x21C93F7Fu, 0, 0, 1.0f, 0, 900}},
         true},
        {"QZeroNegativeAndTiny", State(c32, kLinear), kPerspectiveGouraud, tri(0.0f, -0.5f, 1e-30f), true},
        {"QNotANumber", State(c32, kNearest), kPerspectiveGouraud, tri(std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.5f), true},
        // S and T infinite with Q: each quotient of the infinite corner is NaN, its neighbours' infinite.
        {"QInfinite", State(c32, kLinear), kPerspectiveGouraud, tri(std::numeric_limits<float>::infinity(), 1.0f, 0.5f), true},
        {"SmallestTexture", State(Tex0(kTriTexBlock, 1, PSMCT32, 0, 0, true, 0), kLinear), kPerspectiveGouraud, tri(1.0f, 0.8f, 0.6f), true},
        // The frame moved up from the start of memory, where these textures wrap to.
        {"TextureAndClutAtTheEndOfMemory",
         State(Tex0(0x3FFF, 1, PSMT8, 6, 6, true, 0, 0x3FFF, PSMCT32, 0, 0, 1), kLinear, {{gs::FRAME_1, Frame(0x20, 8, PSMCT32)}}),
         kPerspectiveGouraud, tri(1.0f, 0.8f, 0.6f), true},
        {"Texture32WrappingPastTheEndOfMemory",
         State(Tex0(0x3FE0, 2, PSMCT32, 7, 7, true, 0), kLinear, {{gs::FRAME_1, Frame(0x20, 8, PSMCT32)}}), kAffineGouraud,
         tri(1.0f, 1.0f, 1.0f), true},
        // Taken by the per-pixel runs: a texture as large as memory, which the frame is inside, a
        // level for each pixel's Q, a blend of two levels, the texture inside the frame.
        {"LargestTextureSizeClamped", State(Tex0(kTriTexBlock, 16, PSMCT32, 15, 15, true, 0), kNearest), kAffineGouraud,
         Triangles(1.0f, 1.0f, 1.0f, 16), false},
        {"PerPixelLod", State(c32, 2 << 2 | 0x60 | 0x200, {}), kPerspectiveGouraud, tri(1.0f, 0.3f, 0.1f), false},
        {"TrilinearFixedLod", State(c32, 1 | 2 << 2 | 0x20 | 5 << 6 | 0x200 | uint64_t(8) << 32), kPerspectiveGouraud, tri(1.0f, 0.8f, 0.6f), false},
        {"TextureIsTheFrame", State(Tex0(0, 8, PSMCT32, 9, 9, true, 0), kLinear), kPerspectiveGouraud, tri(1.0f, 0.8f, 0.6f), false},
    };
    return cases;
}

TEST(GsTriangleTexture, LanesLeaveTheReferencesMemory) {
    for (const TexCase& c : TableCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LanesTakeEveryTriangle(c), c.lanes);
        EXPECT_TRUE(SameAsReference(c, true));
    }
}

// Random register states and triangles: any frame, depth, test, blend, texture format, size,
// position, wrap, filter and LOD a packet can set, and coordinates anywhere the registers reach.
TEST(GsTriangleTexture, RandomStatesLeaveTheReferencesMemory) {
    uint64_t x = 0x2545F4914F6CDD1Dull;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    const auto pick = [&next](uint64_t n) { return next() % n; };
    const uint32_t texturePsms[] = {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMT8, PSMT4, PSMT8H, PSMT4HL, PSMT4HH};
    const uint32_t framePsms[] = {PSMCT32, PSMCT32, PSMCT24, PSMCT16};
    const uint32_t depthPsms[] = {PSMZ24, PSMZ32, PSMZ16};
    const uint32_t texBlocks[] = {kTriTexBlock, 0x3FFF, 0x3FC0, 0x2A40, 0x1A00, 0x2000};
    int lanes = 0;
    for (int n = 0; n < 120; ++n) {
        TexCase c;
        c.name = "random " + std::to_string(n);
        const uint32_t tpsm = texturePsms[pick(9)];
        const uint32_t tw = uint32_t(pick(100) < 80 ? 3 + pick(5) : pick(16)), th = uint32_t(pick(100) < 80 ? 3 + pick(5) : pick(16));
        c.regs = {
            {gs::FRAME_1, Frame(0, 8, framePsms[pick(4)])},
            {gs::ZBUF_1, Zbuf(kZBlock / 32, depthPsms[pick(3)], pick(4) == 0)},
            {gs::TEST_1, TestReg(pick(3) == 0, uint32_t(pick(8)), uint32_t(pick(256)), uint32_t(pick(4)), false, false, uint32_t(pick(4)))},
            {gs::ALPHA_1, Alpha(uint32_t(pick(3)), uint32_t(pick(3)), uint32_t(pick(3)), uint32_t(pick(3)), uint32_t(pick(256)))},
            {gs::PABE, pick(4) == 0},
            {gs::COLCLAMP, pick(2)},
            {gs::TEXA, next() & 0xFF000080FFull},
            {gs::CLAMP_1, next() & 0xFFFFFFFFFFFull},
            {gs::TEX0_1, Tex0(texBlocks[pick(6)], uint32_t(pick(5)), tpsm, tw, th, pick(2), uint32_t(pick(4)),
                              pick(2) ? kTriClutBlock : 0x3FFF, pick(2) ? PSMCT32 : PSMCT16, 0, uint32_t(pick(32)), 1)},
            {gs::TEX1_1, (next() & 0x3FD) | (next() & 0xFFFull) << 32 | (next() & 3) << 19},
            {gs::MIPTBP1_1, next() & 0xFFFFFFFFFFFFFull},
        };
        c.prim = 3 | 0x10 | (pick(2) ? 8 : 0) | (pick(2) ? 0x40 : 0) | (pick(2) ? 0x100 : 0);
        const int spread = pick(4) == 0 ? 2000 : 200;
        const int cx = int(pick(560)) - 20, cy = int(pick(560)) - 20;
        for (int k = 0; k < 9; ++k) {
            const float q = pick(10) == 0 ? 0.0f : (pick(8) == 0 ? -1.0f : 1.0f) * float(1 + pick(1000)) / 500.0f;
            const float s = (float(pick(4000)) - 1000.0f) / 1000.0f, t = (float(pick(4000)) - 1000.0f) / 1000.0f;
            c.verts.push_back({(cx + int(pick(uint64_t(spread))) - spread / 2) * 16 + int(pick(16)),
                               (cy + int(pick(uint64_t(spread))) - spread / 2) * 16 + int(pick(16)), uint32_t(next()),
                               uint32_t(next()), s * q, t * q, q, uint32_t(pick(16384)), uint32_t(pick(16384))});
        }
        SCOPED_TRACE(c.name);
        lanes += LanesTakeEveryTriangle(c);
        EXPECT_TRUE(SameAsReference(c, n % 8 == 0));
    }
    // The random states reach the lanes often enough to test them.
    EXPECT_GT(lanes, 10);
}

} // namespace
