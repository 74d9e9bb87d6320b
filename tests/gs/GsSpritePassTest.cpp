// The full-screen sprite passes drawn block by block and row by row (fills that keep some bits of
// each word, passes whose blocks are told apart by their pages, filtered strips ending on a texel
// centre at the buffer's edge) against the general per-pixel pipeline: drawn over the same noisy
// memory, all 4 MiB of local memory must come out identical, with each instruction set.
#include "GsTestUtil.h"

#include "gs/GsDraw.h"
#include "gs/GsSimd.h"

#include <algorithm>
#include <functional>

namespace {

using namespace gstest;
namespace gs = hw::gs;
namespace detail = hw::gs::detail;

constexpr uint32_t kSpriteClutBlock = 0x2A60;

// Full-screen strips as the renderer sends them, 16 of 32 pixels with the offset at 0, plus a
// sprite with fractional edges whose border rows and columns miss whole blocks.
void Strips(Packet& p, uint64_t prim, uint64_t rgba, bool uv) {
    p.Ad(gs::PRIM, prim).Ad(gs::RGBAQ, rgba);
    for (int i = 0; i < 16; ++i) {
        if (uv) p.Ad(gs::UV, Uv(uint32_t(i * 512 + 8), 8));
        p.Ad(gs::XYZ2, Xyz(i * 512, 0, 0x345678));
        if (uv) p.Ad(gs::UV, Uv(uint32_t(i * 512 + 520), 8200));
        p.Ad(gs::XYZ2, Xyz(i * 512 + 512, 8192, 0x345678));
    }
    if (uv) p.Ad(gs::UV, Uv(45 * 16 + 8, 19 * 16 + 8));
    p.Ad(gs::XYZ2, Xyz(37 * 16 + 5, 11 * 16 + 9, 0x345678));
    if (uv) p.Ad(gs::UV, Uv(199 * 16 + 8, 180 * 16 + 8));
    p.Ad(gs::XYZ2, Xyz(191 * 16 + 3, 172 * 16 + 15, 0x345678));
}

struct Pass {
    const char* name;
    std::function<void(Packet&)> draw;
};

// Flat passes without tests whose blending only picks: each word keeps some of its bits and
// takes the rest from the colour, depth and FBA; and passes whose frame, depth and texture are
// told apart by pages, or must not be.
const Pass kPasses[] = {
    {"ClearWithDepth24", [](Packet& p) { Strips(p, 6, Rgba(0x11, 0x22, 0x33, 0x44), false); }},
    {"ClearWithDepth32", [](Packet& p) {
         p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ32, false));
         Strips(p, 6, Rgba(0xFE, 0x01, 0x80, 0xC0), false);
     }},
    {"ClearDepthMaskedWithFba", [](Packet& p) {
         p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::FBA_1, 1);
         Strips(p, 6, Rgba(0x01, 0x02, 0x03, 0x04), false);
     }},
    {"AlphaClearKeepsColour", [](Packet& p) {
         p.Ad(gs::ALPHA_1, Alpha(1, 1, 2, 1, 0x80));
         Strips(p, 0x46, Rgba(0, 0, 0, 0xFF), false);
     }},
    {"BlackWhereTheEquationPicksZero", [](Packet& p) {
         p.Ad(gs::ALPHA_1, Alpha(0, 0, 1, 2));
         Strips(p, 0x46, Rgba(0x90, 0x91, 0x92, 0x17), false);
     }},
    {"PabeLeavesAHighAlphaColourBlended", [](Packet& p) {
         p.Ad(gs::ALPHA_1, Alpha(1, 1, 2, 1)).Ad(gs::PABE, 1);
         Strips(p, 0x46, Rgba(0x12, 0x34, 0x56, 0x90), false);
     }},
    {"PabeWritesALowAlphaColourUnblended", [](Packet& p) {
         p.Ad(gs::ALPHA_1, Alpha(1, 1, 2, 1)).Ad(gs::PABE, 1);
         Strips(p, 0x46, Rgba(0x12, 0x34, 0x56, 0x70), false);
     }},
    {"Fill24BitFrameKeepsTheTopByte", [](Packet& p) {
         p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT24)).Ad(gs::ALPHA_1, Alpha(0, 2, 2, 2, 0x80));
         Strips(p, 0x46, Rgba(0x80, 0, 0, 0), false);
     }},
    {"FillTheDepthBufferAsA24BitFrame", [](Packet& p) {
         p.Ad(gs::FRAME_1, Frame(kZBlock / 32, 8, PSMZ24)).Ad(gs::ZBUF_1, Zbuf(0, PSMZ32, true));
         Strips(p, 6, Rgba(0xAB, 0xCD, 0xEF, 0x12), false);
     }},
    {"DepthIsTheFrameItself", [](Packet& p) {
         // Frame and depth share their words: the depth write lands under the frame's.
         p.Ad(gs::ZBUF_1, Zbuf(0, PSMZ32, false));
         Strips(p, 6, Rgba(0x21, 0x43, 0x65, 0x87), false);
     }},
    {"DepthOverlapsTheFrameByHalf", [](Packet& p) {
         p.Ad(gs::ZBUF_1, Zbuf(8 * 32, PSMZ24, false));
         Strips(p, 6, Rgba(0x21, 0x43, 0x65, 0x87), false);
     }},
    {"FrameWiderThanItsBuffer", [](Packet& p) {
         // 256 pixels wide in a 128-wide buffer: pixel (x + 128, y) is pixel (x, y + 64).
         p.Ad(gs::FRAME_1, Frame(0, 2, PSMCT32)).Ad(gs::ALPHA_1, Alpha(1, 1, 2, 1));
         Strips(p, 0x46, Rgba(0x55, 0x66, 0x77, 0x88), false);
     }},
    {"DarkenThroughTheFramesOwnAlpha", [](Packet& p) {
         // The frame's top bytes index a CLUT whose alpha scales its colour; the test never passes.
         p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::TEST_1, TestReg(true, 0, 0, 3, false, false, 1))
             .Ad(gs::ALPHA_1, Alpha(1, 2, 0, 2))
             .Ad(gs::TEX0_1, Tex0(0, 8, PSMT8H, 9, 9, true, 1, kSpriteClutBlock, PSMCT32, 0, 0, 1))
             .Ad(gs::TEX1_1, 0x60);
         Strips(p, 0x156, Rgba(0, 0, 0, 0xFF), true);
     }},
    {"TextureIsTheFrameOneBlockDown", [](Packet& p) {
         // The same buffer, but each pixel reads the word eight rows below, which other blocks write.
         p.Ad(gs::TEX0_1, Tex0(0, 8, PSMCT32, 9, 9, true, 1)).Ad(gs::TEX1_1, 0).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         p.Ad(gs::PRIM, 0x156).Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80))
             .Ad(gs::UV, Uv(0, 8 * 16)).Ad(gs::XYZ2, Xyz(0, 0, 0)).Ad(gs::UV, Uv(256 * 16, 264 * 16))
             .Ad(gs::XYZ2, Xyz(256 * 16, 256 * 16, 0));
     }},
    {"AlphaFromDepthReadAs24BitTexture", [](Packet& p) {
         p.Ad(gs::TEXA, 0x802E).Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true))
             .Ad(gs::TEST_1, TestReg(true, 6, 0x17, 3, false, false, 1)).Ad(gs::ALPHA_1, Alpha(1, 1, 2, 1))
             .Ad(gs::TEX0_1, Tex0(kZBlock, 8, PSMCT24, 9, 9, true, 3)).Ad(gs::TEX1_1, 0x60).Ad(gs::CLAMP_1, 5);
         Strips(p, 0x156, Rgba(0x80, 0x80, 0x80, 0x80), true);
     }},
    {"TextureDepthWhileDepthIsWritten", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kZBlock, 8, PSMCT32, 9, 9, true, 1)).Ad(gs::TEX1_1, 0);
         Strips(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), true);
     }},
    {"StretchedOverItsOwnRows", [](Packet& p) {
         // Opaque and filtered, the texture the frame itself, each row stretched twice over from
         // its own texels (a group's pixels read what pixels before them in the group write):
         // at the row's texel centres, half a texel down (the row below weighs half) and half a
         // texel up (the row above does); then from the row below, and from the row above (an
         // even row reads the odd one under it, which reads the next even one: drawn together,
         // the pair would read what the other wrote).
         p.Ad(gs::TEX0_1, Tex0(0, 8, PSMCT32, 9, 9, true, 1)).Ad(gs::TEX1_1, 0x60).Ad(gs::PRIM, 0x116)
             .Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80));
         const int rows[] = {0, 100, 200, 300, 400}, down[] = {8, 16, 0, 24, -8};
         for (int i = 0; i < 5; ++i)
             p.Ad(gs::UV, Uv(8, uint32_t(rows[i] * 16 + down[i]))).Ad(gs::XYZ2, Xyz(0, rows[i] * 16, 0))
                 .Ad(gs::UV, Uv(8 + 128 * 16, uint32_t((rows[i] + 64) * 16 + down[i])))
                 .Ad(gs::XYZ2, Xyz(256 * 16, (rows[i] + 64) * 16, 0));
     }},
    {"ShrinkInPlaceToTheBuffersRightEdge", [](Packet& p) {
         // Rows averaged in pairs into the top half; the last strip's last pixels sit on the
         // centres of the buffer's last column, whose right neighbour has no weight.
         p.Ad(gs::TEX0_1, Tex0(0, 8, PSMCT32, 10, 10, true, 0)).Ad(gs::TEX1_1, 0x61).Ad(gs::PRIM, 0x156)
             .Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80));
         for (int i = 0; i < 16; ++i)
             p.Ad(gs::UV, Uv(uint32_t(i * 512 + 8), 16)).Ad(gs::XYZ2, Xyz(i * 512, 0, 0))
                 .Ad(gs::UV, Uv(uint32_t(i * 512 + 520), 513 * 16)).Ad(gs::XYZ2, Xyz(i * 512 + 512, 256 * 16, 0));
     }},
    {"ShrinkReadingPastTheBuffersRightEdge", [](Packet& p) {
         // A quarter texel off the centres: the last pixel weighs texel 512, the next page row's.
         p.Ad(gs::TEX0_1, Tex0(0, 8, PSMCT32, 10, 10, true, 0)).Ad(gs::TEX1_1, 0x61).Ad(gs::PRIM, 0x156)
             .Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80));
         for (int i = 0; i < 16; ++i)
             p.Ad(gs::UV, Uv(uint32_t(i * 512 + 12), 16)).Ad(gs::XYZ2, Xyz(i * 512, 0, 0))
                 .Ad(gs::UV, Uv(uint32_t(i * 512 + 524), 513 * 16)).Ad(gs::XYZ2, Xyz(i * 512 + 512, 256 * 16, 0));
     }},
};

// Draws the pass over fixed noise (and a CLUT of varied alpha) and returns local memory and the
// pixels written.
std::pair<std::vector<uint8_t>, uint64_t> DrawOverNoise(const Pass& pass, bool generalOnly, detail::Simd simd) {
    detail::SetSimd(simd);
    ResetAndSetUp();
    uint8_t* mem = gs::LocalMemory();
    uint32_t x = 0x9E3779B9u;
    for (uint32_t i = 0; i < kLocalMemoryBytes; ++i) {
        x ^= x << 13; x ^= x >> 17; x ^= x << 5;
        mem[i] = uint8_t(x >> 24);
    }
    for (uint32_t i = 0; i < 256; ++i) gs::WritePixel(PSMCT32, kSpriteClutBlock, 1, i & 15, i >> 4, i << 24 | i * 0x010101u);
    detail::gGeneralPathOnly = generalOnly;
    Packet p;
    pass.draw(p);
    p.Send();
    detail::gGeneralPathOnly = false;
    mem = gs::LocalMemory();
    return {std::vector<uint8_t>(mem, mem + kLocalMemoryBytes), gs::PixelsWritten()};
}

TEST(GsSpritePass, BlocksAndRowsLeaveTheGeneralPipelinesMemory) {
    const detail::Simd chosen = detail::ActiveSimd();
    std::vector<detail::Simd> simds{detail::Simd::Sse2};
    if (detail::HaveAvx2()) simds.push_back(detail::Simd::Avx2);
    for (const Pass& pass : kPasses) {
        SCOPED_TRACE(pass.name);
        const auto general = DrawOverNoise(pass, true, chosen);
        EXPECT_GT(general.second, 0u);
        for (detail::Simd simd : simds) {
            SCOPED_TRACE(simd == detail::Simd::Avx2 ? "AVX2" : "SSE2");
            const auto fast = DrawOverNoise(pass, false, simd);
            EXPECT_EQ(fast.second, general.second);
            const std::ptrdiff_t diff = FirstDifference(fast.first, general.first);
            EXPECT_EQ(diff, -1) << "first difference at byte 0x" << std::hex << diff;
        }
    }
    detail::SetSimd(chosen);
}

} // namespace
