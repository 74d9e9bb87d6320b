// The rasterizer's shortcuts (sprite rows, plain writes, in-bounds bilinear reads, fixed texture
// combines, stepped triangle edges) against the general per-pixel pipeline: the same primitives,
// drawn over the same noisy memory, must leave all 4 MiB of local memory identical.
#include "GsTestUtil.h"

#include "gs/GsDraw.h"

#include <functional>

namespace {

using namespace gstest;
namespace gs = hw::gs;

struct Case {
    const char* name;
    std::function<void(Packet&)> draw;
};

// Textures at block 0x2000 (64 wide) and the frame's own top rows, over noise.
constexpr uint32_t kTexBlock = 0x2000;

void Sprites(Packet& p, uint64_t prim, uint64_t rgba, bool uv) {
    p.Ad(gs::PRIM, prim).Ad(gs::RGBAQ, rgba);
    // Strips, a sprite with fractional edges, one reversed and one crossing the scissor.
    const int boxes[][4] = {{0, 0, 32 * 16, 40 * 16}, {32 * 16, 0, 64 * 16, 40 * 16},
                            {70 * 16 + 5, 3 * 16 + 9, 101 * 16 + 3, 29 * 16 + 15},
                            {160 * 16, 90 * 16, 110 * 16, 50 * 16}, {480 * 16, 500 * 16, 530 * 16, 530 * 16}};
    for (auto& b : boxes) {
        if (uv) p.Ad(gs::UV, Uv(uint32_t(b[0] / 2 + 8), uint32_t(b[1] * 3 / 2 + 8)));
        p.Ad(gs::XYZ2, Xyz(b[0], b[1], 0x123456));
        if (uv) p.Ad(gs::UV, Uv(uint32_t(b[2] * 5 / 4 + 8), uint32_t(b[3] + 8)));
        p.Ad(gs::XYZ2, Xyz(b[2], b[3], 0x123456));
    }
}

void Triangles(Packet& p, uint64_t prim) {
    p.Ad(gs::PRIM, prim);
    for (int i = 0; i < 24; ++i) {
        int bx = (i % 6) * 70 * 16 + i * 3, by = (i / 6) * 90 * 16 + i * 7;
        p.Ad(gs::RGBAQ, Rgba(uint32_t(i * 10), 200, uint32_t(255 - i * 9), 0x40 + uint32_t(i)));
        p.Ad(gs::UV, Uv(uint32_t(i * 40), 16)).Ad(gs::XYZ2, Xyz(bx, by, 1000u + uint32_t(i) * 50000));
        p.Ad(gs::RGBAQ, Rgba(30, uint32_t(i * 9), 90, 0x80));
        p.Ad(gs::UV, Uv(900, uint32_t(i * 30))).Ad(gs::XYZ2, Xyz(bx + (i & 1 ? 60 : -20) * 16 + 5, by + 17 * 16, 90000));
        p.Ad(gs::RGBAQ, Rgba(250, 10, uint32_t(i), 0xC0));
        p.Ad(gs::UV, Uv(300, 700)).Ad(gs::XYZ2, Xyz(bx + 23 * 16, by + (i & 2 ? 80 : 40) * 16 + 11, 3000000));
    }
}

const uint64_t kZ24 = Zbuf(kZBlock / 32, PSMZ24, false);
const uint64_t kLinear = 0x60, kNearest = 0; // TEX1: MMAG and MMIN

const Case kCases[] = {
    {"FlatZ24", [](Packet& p) { Sprites(p, 6, Rgba(1, 2, 3, 4), false); }},
    {"FlatZMaskedFba", [](Packet& p) {
         p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::FBA_1, 1);
         Sprites(p, 6, Rgba(9, 8, 7, 6), false);
     }},
    {"FlatZ32", [](Packet& p) { p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ32, false)); Sprites(p, 6, Rgba(1, 2, 3, 0x90), false); }},
    {"FlatZ16", [](Packet& p) { p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ16S, false)); Sprites(p, 6, Rgba(1, 2, 3, 0x90), false); }},
    {"AlphaClear", [](Packet& p) { p.Ad(gs::ALPHA_1, Alpha(1, 1, 2, 1, 0x80)); Sprites(p, 0x46, Rgba(0, 0, 0, 0xFF), false); }},
    {"BlendOverWithPabe", [](Packet& p) {
         p.Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1)).Ad(gs::PABE, 1);
         Sprites(p, 0x46, Rgba(200, 100, 50, 0x90), false);
         Sprites(p, 0x46, Rgba(20, 10, 250, 0x30), false);
     }},
    {"AddWrapFix", [](Packet& p) {
         p.Ad(gs::ALPHA_1, Alpha(0, 2, 2, 1, 0x80)).Ad(gs::COLCLAMP, 0).Ad(gs::FBA_1, 1);
         Sprites(p, 0x46, Rgba(200, 100, 50, 0x10), false);
     }},
    {"BilinearRepeatFromNoise", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 0)).Ad(gs::TEX1_1, kLinear);
         Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0), true);
     }},
    {"BilinearClampModulate", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 0)).Ad(gs::TEX1_1, kLinear).Ad(gs::CLAMP_1, 5);
         Sprites(p, 0x116, Rgba(0x40, 0x90, 0xFF, 0x70), true);
     }},
    {"NearestTexelAlpha", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 0)).Ad(gs::TEX1_1, kNearest);
         Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), true);
     }},
    {"NearestDecalBlended", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, false, 1)).Ad(gs::TEX1_1, kNearest).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         Sprites(p, 0x156, Rgba(1, 2, 3, 0x60), true);
     }},
    {"HighlightFromBigTexture", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 4, PSMCT32, 8, 8, true, 2)).Ad(gs::TEX1_1, kLinear);
         Sprites(p, 0x116, Rgba(0x30, 0x80, 0x80, 0x20), true);
     }},
    {"TextureIsTheFrame", [](Packet& p) {
         // The shrink's shape: rows read from the buffer being written.
         p.Ad(gs::TEX0_1, Tex0(0, 8, PSMCT32, 9, 9, true, 0)).Ad(gs::TEX1_1, kLinear);
         p.Ad(gs::PRIM, 0x116).Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0));
         for (int i = 0; i < 16; ++i)
             p.Ad(gs::UV, Uv(uint32_t(i * 512 + 8), 16)).Ad(gs::XYZ2, Xyz(i * 512, 0, 0))
                 .Ad(gs::UV, Uv(uint32_t(i * 512 + 520), 513 * 16)).Ad(gs::XYZ2, Xyz(i * 512 + 512, 256 * 16, 0));
     }},
    {"Texture24BitGeneral", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT24, 6, 6, true, 0)).Ad(gs::TEX1_1, kLinear);
         Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), true);
     }},
    {"Frame16Bit", [](Packet& p) { p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT16)); Sprites(p, 6, Rgba(200, 100, 50, 0x80), false); }},
    {"DepthGreaterSprites", [](Packet& p) { p.Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 3)); Sprites(p, 6, Rgba(5, 6, 7, 8), false); }},
    {"GouraudTrianglesGequal", [](Packet& p) { p.Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 2)); Triangles(p, 3 | 8); }},
    {"BlendedTrianglesGreaterPabe", [](Packet& p) {
         p.Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 3)).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1)).Ad(gs::PABE, 1);
         Triangles(p, 3 | 8 | 0x40);
     }},
    {"TexturedTrianglesScissored", [](Packet& p) {
         p.Ad(gs::SCISSOR_1, Scissor(13, 300, 7, 200)).Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 0))
             .Ad(gs::TEX1_1, kLinear);
         Triangles(p, 3 | 8 | 0x10 | 0x100);
     }},
};

// Draws the case over fixed noise and returns the whole local memory and the pixel count.
std::pair<std::vector<uint8_t>, uint64_t> DrawOverNoise(const Case& c, bool generalOnly) {
    ResetAndSetUp();
    uint8_t* mem = gs::LocalMemory();
    uint32_t x = 0x12345678u;
    for (uint32_t i = 0; i < kLocalMemoryBytes; ++i) {
        x ^= x << 13; x ^= x >> 17; x ^= x << 5;
        mem[i] = uint8_t(x >> 24);
    }
    hw::gs::detail::gGeneralPathOnly = generalOnly;
    Packet p;
    c.draw(p);
    p.Send();
    hw::gs::detail::gGeneralPathOnly = false;
    return {std::vector<uint8_t>(mem, mem + kLocalMemoryBytes), gs::PixelsWritten()};
}

TEST(GsFastPath, ShortcutsLeaveTheGeneralPipelinesMemory) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto fast = DrawOverNoise(c, false);
        auto general = DrawOverNoise(c, true);
        EXPECT_EQ(fast.second, general.second);
        auto diff = std::mismatch(fast.first.begin(), fast.first.end(), general.first.begin());
        EXPECT_TRUE(diff.first == fast.first.end())
            << "first difference at byte 0x" << std::hex << (diff.first - fast.first.begin());
        // The case drew something, or it would prove nothing.
        EXPECT_GT(fast.second, 0u);
    }
}

} // namespace
