// The rasterizer's shortcuts (sprite rows, plain writes, quick fragments for alpha-tested and
// 24-bit frames, straight texel reads of every format with address tables, fixed and alpha-only
// texture combines, sprites drawn block by block eight pixels at a time, stepped triangle edges)
// against the general per-pixel pipeline: the same primitives, drawn over the same noisy memory,
// must leave all 4 MiB of local memory identical, with each instruction set the spans can use,
// and drawn by bands of rows on four threads.
#include "GsTestUtil.h"

#include "gs/GsDraw.h"
#include "gs/GsDrawingStats.h"
#include "gs/GsSimd.h"

#include <functional>

namespace {

using namespace gstest;
namespace gs = hw::gs;

using Case = DrawCase;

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

// A square split along its diagonal, which passes through pixel centres, black at the diagonal's
// ends and a colour beyond whose slopes are not whole in fixed point: rounded down, the planes
// fall just below black on the diagonal's pixels, which must clamp to 0, not wrap to 255.
void DiagonalThroughPixelCentres(Packet& p, uint64_t prim) {
    p.Ad(gs::PRIM, prim);
    const int x0 = 40 * 16, y0 = 30 * 16, side = 20 * 16;
    const int corner[2][2] = {{x0 + side, y0}, {x0, y0 + side}};
    for (const auto& c : corner)
        p.Ad(gs::RGBAQ, 0).Ad(gs::XYZ2, Xyz(x0, y0, 5000))
            .Ad(gs::RGBAQ, 0).Ad(gs::XYZ2, Xyz(x0 + side, y0 + side, 5000))
            .Ad(gs::RGBAQ, Rgba(127, 63, 201, 33)).Ad(gs::XYZ2, Xyz(c[0], c[1], 5000));
}

// Long thin triangles with steep colours and depths from 0 to the top of 32 bits, wide ones,
// and one beyond the window's left and top edges; then the same with depths from 1 to one below
// the top, the widest whose pixels' depths are taken unclamped.
void Slivers(Packet& p, uint64_t prim) {
    p.Ad(gs::PRIM, prim);
    const int v[][3][2] = {{{0, 0}, {400 * 16, 3 * 16 + 1}, {400 * 16 + 1, 5 * 16}},
                           {{20 * 16, 0}, {21 * 16 + 1, 300 * 16}, {20 * 16 + 3, 310 * 16}},
                           {{5 * 16 + 3, 7 * 16 + 9}, {500 * 16 + 11, 40 * 16}, {90 * 16, 450 * 16 + 5}},
                           {{-300 * 16, -20 * 16}, {60 * 16 + 9, 33 * 16}, {10 * 16, 90 * 16 + 2}}};
    const uint32_t depths[2][3] = {{0, 0xFFFFFFFF, 0x7FFF0000}, {1, 0xFFFFFFFE, 0x7FFF0000}};
    for (const auto& z : depths)
        for (int t = 0; t < 4; ++t)
            for (int k = 0; k < 3; ++k)
                p.Ad(gs::RGBAQ, Rgba(uint32_t(k * 120), uint32_t(255 - t * 60), uint32_t(t * 80), uint32_t(0x30 + k * 0x40)))
                    .Ad(gs::XYZ2, Xyz(v[t][k][0], v[t][k][1], z[(k + t) % 3]));
}

const uint64_t kZ24 = Zbuf(kZBlock / 32, PSMZ24, false);
constexpr uint32_t kClutBlock = 0x3000;

// TEXA: TA0 for texels without alpha, TA1 for 16-bit texels with the top bit, AEM making black
// transparent.
uint64_t Texa(uint32_t ta0, bool aem, uint32_t ta1) { return ta0 | uint64_t(aem) << 15 | uint64_t(ta1) << 32; }

// Blackens every third texel of a texture's 24 low bits (by default the 64-wide one's), so that
// AEM has black to find.
void BlackTexels(uint32_t psm, uint32_t block = kTexBlock, uint32_t bw = 1, uint32_t w = 64, uint32_t h = 64) {
    uint8_t* mem = gs::LocalMemory();
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = y % 3; x < w; x += 3) hw::gs::detail::WritePixel(mem, psm, block, bw, x, y, 0);
}

// Every alpha test and failure mode, one sprite each, textured from 32-bit noise so that the
// source alpha both passes and fails; depth written, so that the modes that keep it show. The
// sprites scale their texture a little, or (oneToOne) map one texel to each pixel and cover whole
// blocks.
void AlphaTestTable(Packet& p, uint32_t frameAlphaBlend, bool oneToOne = false) {
    p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 0)).Ad(gs::TEX1_1, kNearest);
    for (uint32_t atst = 0; atst < 8; ++atst)
        for (uint32_t afail = 0; afail < 4; ++afail) {
            const int x = int(atst) * 60 + (oneToOne ? 5 : 3), y = int(afail) * 70 + 5;
            const int w = oneToOne ? 56 : 57;
            p.Ad(gs::TEST_1, TestReg(true, atst, 0x80, afail, false, false, 1))
                .Ad(gs::PRIM, 0x116 | frameAlphaBlend).Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80))
                .Ad(gs::UV, Uv(8, 8)).Ad(gs::XYZ2, Xyz(x * 16, y * 16, 0x4000 + atst))
                .Ad(gs::UV, Uv(uint32_t(w) * 16 + 8, 61 * 16 + 8))
                .Ad(gs::XYZ2, Xyz((x + w) * 16 + (oneToOne ? 0 : 7), (y + 61) * 16, 0x4000 + atst));
        }
}

// Sprites mapping one texel to each pixel, texel (x + dx, y + dy) for pixel (x, y), at texel
// centres when filtered (centred): aligned and unaligned to blocks, inside and across the
// texture's edge.
void OneToOneSprites(Packet& p, uint64_t prim, uint64_t rgba, int dx, int dy, bool centred) {
    p.Ad(gs::PRIM, prim).Ad(gs::RGBAQ, rgba);
    const int boxes[][4] = {{0, 0, 48, 40}, {64, 8, 120, 56}, {131, 3, 170, 61}, {200, 16, 264, 72}, {300, 100, 340, 140}};
    const int c = centred ? 8 : 0;
    for (auto& b : boxes) {
        p.Ad(gs::UV, Uv(uint32_t((b[0] + dx) * 16 + c), uint32_t((b[1] + dy) * 16 + c))).Ad(gs::XYZ2, Xyz(b[0] * 16, b[1] * 16, 0x2345));
        p.Ad(gs::UV, Uv(uint32_t((b[2] + dx) * 16 + c), uint32_t((b[3] + dy) * 16 + c))).Ad(gs::XYZ2, Xyz(b[2] * 16, b[3] * 16, 0x2345));
    }
}

// Every blend equation (A, B, C, D) at three fixed factors (the top one, 0xFF, near twice 1.0),
// with and without clamping, one 16 x 16 sprite each over the noise.
void EveryBlendEquation(Packet& p, uint32_t fpsm) {
    p.Ad(gs::FRAME_1, Frame(0, 8, fpsm)).Ad(gs::PRIM, 0x46).Ad(gs::RGBAQ, Rgba(0xC0, 0x35, 0x80, 0x70));
    int i = 0;
    for (uint32_t fix : {0x80u, 0x33u, 0xFFu})
        for (uint32_t clamp = 0; clamp < 2; ++clamp, p.Ad(gs::COLCLAMP, clamp))
            for (uint32_t e = 0; e < 81; ++e, ++i) {
                const int x = (i % 32) * 16, y = (i / 32) * 16;
                p.Ad(gs::ALPHA_1, Alpha(e % 3, e / 3 % 3, e / 9 % 3, e / 27, fix))
                    .Ad(gs::XYZ2, Xyz(x * 16, y * 16, 7)).Ad(gs::XYZ2, Xyz((x + 16) * 16, (y + 16) * 16, 7));
            }
}

// Passes that only add or subtract bytes (a factor of 1.0 without D or without B), as a play
// frame darkens and brightens its picture, depth masked: the frame minus the colour, the colour
// or zero minus the frame, the colour or the frame added to the frame, each clamped and wrapping,
// in colours whose alpha leaves PABE's blending on and turns it off. The sprites' edges lie
// inside blocks, and the last crosses the scissor.
void BytesAddedOrSubtracted(Packet& p, uint32_t fpsm) {
    p.Ad(gs::FRAME_1, Frame(0, 8, fpsm)).Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::PRIM, 0x46);
    const uint64_t equations[] = {Alpha(1, 0, 2, 2, 0x80), Alpha(0, 1, 2, 2, 0x80), Alpha(2, 1, 2, 2, 0x80),
                                  Alpha(0, 2, 2, 1, 0x80), Alpha(1, 2, 2, 1, 0x80), Alpha(1, 2, 2, 0, 0x80)};
    int i = 0;
    for (uint64_t e : equations)
        for (uint32_t clamp = 0; clamp < 2; ++clamp)
            for (uint32_t alpha : {0x30u, 0xB0u}) {
                const int x = (i % 6) * 84 + 3, y = (i / 6) * 60 + 5;
                const int w = i == 23 ? 120 : 61, h = 45 + i % 3;
                p.Ad(gs::COLCLAMP, clamp).Ad(gs::ALPHA_1, e).Ad(gs::RGBAQ, Rgba(0xC0, 0x35, 0x80 + uint32_t(i), alpha))
                    .Ad(gs::XYZ2, Xyz(x * 16 + 5, y * 16 + 9, 7)).Ad(gs::XYZ2, Xyz((x + w) * 16 + 3, (y + h) * 16, 7));
                ++i;
            }
}

// Passes like a play frame's, in strips 32 pixels wide: a blended fill, a 2:1 copy of the frame
// into a buffer, a fill over what the copy read, the buffer stretched back over the frame, a fill
// and a second copy of it into another buffer, then a transfer into the first buffer and a CLUT loaded from
// the second, drawn with. Each pass reads rows that other bands wrote (or writes rows they read),
// so threads must draw it in order after what came before; the transfer must come after the passes
// that read its blocks, and the CLUT load wait for the copy that wrote its own.
// A blended fill of the frame's rows 0 to y1 in strips 32 pixels wide.
void FillStrips(Packet& p, int y1, uint32_t r) {
    p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT32)).Ad(gs::PRIM, 0x46).Ad(gs::RGBAQ, Rgba(r, 60, 30, 0x50));
    for (int x = 0; x < 512; x += 32) p.Ad(gs::XYZ2, Xyz(x * 16, 0, 5)).Ad(gs::XYZ2, Xyz((x + 32) * 16, y1 * 16, 5));
}

// A 2:1 copy of the frame's top 512 x 256 into a 256 x 128 buffer at block `into`, in strips:
// each band of the copy reads rows that other bands of the frame wrote.
void CopyFrameHalf(Packet& p, uint32_t into) {
    p.Ad(gs::FRAME_1, Frame(into / 32, 4, PSMCT32)).Ad(gs::TEX0_1, Tex0(0, 8, PSMCT32, 9, 9, true, 1))
        .Ad(gs::TEX1_1, kLinear).Ad(gs::PRIM, 0x116).Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80));
    for (int x = 0; x < 256; x += 32)
        p.Ad(gs::UV, Uv(uint32_t(x * 32), 0)).Ad(gs::XYZ2, Xyz(x * 16, 0, 5))
            .Ad(gs::UV, Uv(uint32_t((x + 32) * 32), 256 * 16)).Ad(gs::XYZ2, Xyz((x + 32) * 16, 128 * 16, 5));
}

void PassesThroughEachOthersRows(Packet& p) {
    const uint32_t half = kTexBlock, other = kTexBlock + 0x400; // 256 x 128 each
    auto fill = [&](int y1, uint32_t r) { FillStrips(p, y1, r); };
    auto copyHalf = [&](uint32_t into) { CopyFrameHalf(p, into); };
    p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
    fill(256, 200);
    copyHalf(half);
    fill(256, 20);
    p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT32)).Ad(gs::TEX0_1, Tex0(half, 4, PSMCT32, 8, 7, true, 1)).Ad(gs::TEX1_1, kLinear)
        .Ad(gs::PRIM, 0x116);
    for (int x = 0; x < 512; x += 32)
        p.Ad(gs::UV, Uv(uint32_t(x * 8), 0)).Ad(gs::XYZ2, Xyz(x * 16, 256 * 16, 5))
            .Ad(gs::UV, Uv(uint32_t((x + 32) * 8), 128 * 16)).Ad(gs::XYZ2, Xyz((x + 32) * 16, 512 * 16, 5));
    fill(256, 120);
    copyHalf(other);
    // Larger than a CLUT, so that it goes into the queue rather than waiting for the passes.
    p.Ad(gs::BITBLTBUF, uint64_t(half) << 32 | uint64_t(4) << 48).Ad(gs::TRXPOS, 0)
        .Ad(gs::TRXREG, 32 | uint64_t(16) << 32).Ad(gs::TRXDIR, 0);
    for (uint64_t i = 0; i < 256; ++i) p.Ad(gs::HWREG, 0x0F1E2D3C4B5A6978ull * (i + 3));
    p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT32))
        .Ad(gs::TEX0_1, Tex0(half, 4, PSMT8, 8, 7, true, 1, other, PSMCT32, 0, 0, 1)).Ad(gs::TEX1_1, kNearest);
    OneToOneSprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), 0, 0, false);
}

// A sprite reads a 32-bit texture at the CLUT's blocks; the passes after it are behind a barrier;
// then 256 colours are sent into those blocks and loaded as the CLUT of an 8-bit texture drawn
// one texel to a pixel.
void ClutSentIntoBlocksAnEarlierPassRead(Packet& p) {
    p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
    p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT32)).Ad(gs::TEX0_1, Tex0(kClutBlock, 1, PSMCT32, 4, 4, true, 1))
        .Ad(gs::TEX1_1, kNearest).Ad(gs::PRIM, 0x156).Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80))
        .Ad(gs::UV, Uv(8, 8)).Ad(gs::XYZ2, Xyz(300 * 16, 300 * 16, 5))
        .Ad(gs::UV, Uv(16 * 16 - 8, 16 * 16 - 8)).Ad(gs::XYZ2, Xyz(364 * 16, 364 * 16, 5));
    FillStrips(p, 256, 200);
    CopyFrameHalf(p, kTexBlock + 0x400);
    p.Ad(gs::BITBLTBUF, uint64_t(kClutBlock) << 32 | uint64_t(1) << 48).Ad(gs::TRXPOS, 0)
        .Ad(gs::TRXREG, 16 | uint64_t(16) << 32).Ad(gs::TRXDIR, 0);
    for (uint64_t i = 0; i < 128; ++i) p.Ad(gs::HWREG, 0x1B2C3D4E5F607182ull * (i + 5));
    p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT32))
        .Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMT8, 6, 6, true, 1, kClutBlock, PSMCT32, 0, 0, 1)).Ad(gs::TEX1_1, kNearest);
    OneToOneSprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), 0, 0, false);
}

// Colours sent to the CLUT's blocks: a w x h transfer at (x, y) of a buffer one unit wide, in a
// 32- or 16-bit format, its words from `seed`.
void SendColours(Packet& p, uint32_t block, uint32_t psm, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint64_t seed) {
    p.Ad(gs::BITBLTBUF, uint64_t(block) << 32 | uint64_t(1) << 48 | uint64_t(psm) << 56)
        .Ad(gs::TRXPOS, uint64_t(x) << 32 | uint64_t(y) << 48).Ad(gs::TRXREG, w | uint64_t(h) << 32).Ad(gs::TRXDIR, 0);
    const uint32_t bytes = w * h * (psm == PSMCT32 ? 4 : 2);
    for (uint64_t i = 0; i < bytes / 8; ++i) p.Ad(gs::HWREG, seed * (i + 7));
}

// The play frame's CLUTs: passes draw into a buffer, and colours are then sent into its blocks and
// loaded, while the passes are still queued. The CLUT is `psm`, sent w x h (16 x 16 for an 8-bit
// texture, 8 x 2 for a 4-bit one, or a row for CSM2), then `between` runs before the texture is
// drawn with it one texel to a pixel.
constexpr uint32_t kPassBuffer = kTexBlock + 0x400;
void ClutSentIntoWhatPassesDrew(Packet& p, uint32_t texPsm, uint32_t psm, uint32_t csm,
                                const std::function<void(Packet&)>& between = {}) {
    p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
    FillStrips(p, 256, 90);
    CopyFrameHalf(p, kPassBuffer);
    const bool row = csm != 0, four = texPsm == PSMT4;
    if (row) {
        // CSM2: the colours are a row of the buffer at (TEXCLUT's offset), 16-bit.
        p.Ad(gs::TEXCLUT, 1 | uint64_t(2) << 6 | uint64_t(3) << 12);
        SendColours(p, kPassBuffer, psm, 32, 3, four ? 16 : 256, 1, 0x2B3C4D5E6F708192ull);
    } else {
        SendColours(p, kPassBuffer, psm, 0, 0, four ? 8 : 16, four ? 2 : 16, 0x1B2C3D4E5F607182ull);
    }
    if (between) between(p);
    p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT32))
        .Ad(gs::TEX0_1, Tex0(kTexBlock, four ? 2 : 1, texPsm, 6, 6, true, 1, kPassBuffer, psm, csm, 0, 1))
        .Ad(gs::TEX1_1, kNearest);
    OneToOneSprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), 0, 0, false);
}

// A texture drawn with in one band only (rows 40 to 60, the second band's), then sent again while
// that sprite is queued, four times (the workers take turns writing transfers), then drawn with
// across the bands.
void TextureSentWhereOneBandRead(Packet& p) {
    for (uint64_t k = 0; k < 4; ++k) {
        p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 0)).Ad(gs::TEX1_1, kNearest).Ad(gs::PRIM, 0x116)
            .Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80))
            .Ad(gs::UV, Uv(8, 8)).Ad(gs::XYZ2, Xyz(10 * 16, 40 * 16, 5))
            .Ad(gs::UV, Uv(60 * 16 + 8, 20 * 16 + 8)).Ad(gs::XYZ2, Xyz(70 * 16, 60 * 16, 5));
        p.Ad(gs::BITBLTBUF, uint64_t(kTexBlock) << 32 | uint64_t(1) << 48).Ad(gs::TRXPOS, 0)
            .Ad(gs::TRXREG, 64 | uint64_t(32) << 32).Ad(gs::TRXDIR, 0);
        for (uint64_t i = 0; i < 1024; ++i) p.Ad(gs::HWREG, 0x0123456789ABCDEFull * (i + 11 + k));
    }
    OneToOneSprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), 0, 0, false);
}

// Worker 0 draws a texture over and over (64 blended fills of band 0's rows), workers 1 and 2
// then meet in the frame (band 2 reads what band 1 drew: a new segment), and worker 3 reads the
// texture: behind the new segment, it must still wait for worker 0, whose claim lies in the
// segment before.
void ReadsWhatAnEarlierSegmentWrote(Packet& p) {
    p.Ad(gs::FRAME_1, Frame(kPassBuffer / 32, 1, PSMCT32)).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1)).Ad(gs::PRIM, 0x46);
    for (uint32_t i = 0; i < 64; ++i)
        p.Ad(gs::RGBAQ, Rgba(i * 4, 255 - i * 3, (i * 7) & 255, 0x40)).Ad(gs::XYZ2, Xyz(0, 0, 5))
            .Ad(gs::XYZ2, Xyz(64 * 16, 32 * 16, 5));
    p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT32)).Ad(gs::PRIM, 6).Ad(gs::RGBAQ, Rgba(10, 20, 30, 40))
        .Ad(gs::XYZ2, Xyz(0, 32 * 16, 5)).Ad(gs::XYZ2, Xyz(128 * 16, 64 * 16, 5));
    p.Ad(gs::TEX0_1, Tex0(0, 8, PSMCT32, 9, 9, true, 1)).Ad(gs::TEX1_1, kNearest).Ad(gs::PRIM, 0x116)
        .Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80))
        .Ad(gs::UV, Uv(0, 32 * 16)).Ad(gs::XYZ2, Xyz(0, 64 * 16, 5))
        .Ad(gs::UV, Uv(128 * 16, 64 * 16)).Ad(gs::XYZ2, Xyz(128 * 16, 96 * 16, 5));
    p.Ad(gs::TEX0_1, Tex0(kPassBuffer, 1, PSMCT32, 6, 5, true, 1)).Ad(gs::PRIM, 0x116)
        .Ad(gs::UV, Uv(0, 0)).Ad(gs::XYZ2, Xyz(0, 96 * 16, 5))
        .Ad(gs::UV, Uv(64 * 16, 32 * 16)).Ad(gs::XYZ2, Xyz(64 * 16, 128 * 16, 5));
}

// Sprites whose rows read a texel or less a pixel, as a play frame's passes stretch their
// buffers, each row's pixels from a column or two of texels: one texel to a pixel at and off texel
// centres (where the last pixel of a group filters in a ninth column), 32 texels over 40 pixels, a
// stretch of over three, two rows to one, one column across the whole sprite, U running
// backwards, and a stretch past the texture's right edge; starting between groups of eight.
// Coordinates in 1/16: x0, y0, x1, y1 of the pixels, then u0, v0, u1, v1 of the texels.
void StretchedSprites(Packet& p, uint64_t prim, uint64_t rgba, uint32_t z = 0x2345) {
    const int boxes[][8] = {{3 * 16, 2 * 16, 45 * 16, 20 * 16, 8, 8, 8 + 42 * 16, 8 + 18 * 16},
                            {50 * 16 + 7, 2 * 16, 93 * 16 + 7, 20 * 16, 13, 11, 13 + 43 * 16, 11 + 18 * 16},
                            {100 * 16, 0, 140 * 16, 60 * 16, 8, 8, 8 + 32 * 16, 8 + 60 * 16},
                            {145 * 16 + 3, 30 * 16, 345 * 16 + 3, 130 * 16, 8, 8, 8 + 60 * 16, 8 + 30 * 16},
                            {350 * 16, 0, 382 * 16, 30 * 16, 8, 16, 8 + 32 * 16, 16 + 60 * 16},
                            {390 * 16 + 9, 40 * 16, 490 * 16, 90 * 16, 8 + 5 * 16 + 3, 8, 8 + 5 * 16 + 3, 8 + 40 * 16},
                            {0, 140 * 16, 40 * 16, 180 * 16, 8 + 40 * 16, 8, 8, 8 + 40 * 16},
                            {50 * 16, 140 * 16, 110 * 16, 180 * 16, 8 + 30 * 16, 8, 8 + 90 * 16, 8 + 40 * 16}};
    p.Ad(gs::PRIM, prim).Ad(gs::RGBAQ, rgba);
    for (const auto& b : boxes)
        p.Ad(gs::UV, Uv(uint32_t(b[4]), uint32_t(b[5]))).Ad(gs::XYZ2, Xyz(b[0], b[1], z))
            .Ad(gs::UV, Uv(uint32_t(b[6]), uint32_t(b[7]))).Ad(gs::XYZ2, Xyz(b[2], b[3], z));
}

// A pass halving the frame's rows in place, in strips 32 pixels wide as a play frame draws it:
// each strip reads rows of its own target below those it writes, so threads cut it in columns.
void FrameHalvedInPlaceInStrips(Packet& p) {
    p.Ad(gs::TEX0_1, Tex0(0, 8, PSMCT32, 9, 9, true, 0)).Ad(gs::TEX1_1, kLinear).Ad(gs::PRIM, 0x156)
        .Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80));
    for (int x = 0; x < 512; x += 32)
        p.Ad(gs::UV, Uv(uint32_t(x * 16 + 8), 16)).Ad(gs::XYZ2, Xyz(x * 16, 0, 5))
            .Ad(gs::UV, Uv(uint32_t((x + 32) * 16 + 8), 16 + 256 * 16)).Ad(gs::XYZ2, Xyz((x + 32) * 16, 128 * 16, 5));
}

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
    {"RegionClampAndRepeat24", [](Packet& p) {
         // Region modes wrap inside the texture too: the straight reads must not take them.
         const uint64_t regionClamp = 2 | 2 << 2 | 5 << 4 | 40 << 14 | uint64_t(3) << 24 | uint64_t(50) << 34;
         const uint64_t regionRepeat = 3 | 3 << 2 | 0x1F << 4 | 8 << 14 | uint64_t(0x0F) << 24 | uint64_t(0x20) << 34;
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT24, 6, 6, true, 1)).Ad(gs::TEX1_1, kLinear).Ad(gs::CLAMP_1, regionClamp);
         Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), true);
         p.Ad(gs::CLAMP_1, regionRepeat).Ad(gs::TEX1_1, kNearest).Ad(gs::PRIM, 0x116)
             .Ad(gs::UV, Uv(0, 0)).Ad(gs::XYZ2, Xyz(200 * 16, 300 * 16, 0)).Ad(gs::UV, Uv(900, 700)).Ad(gs::XYZ2, Xyz(300 * 16, 400 * 16, 0));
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
    {"TextureIsTheFrameReadBehindOnEachRow", [](Packet& p) {
         // Each pixel reads the pixel three to its left on its own row, which that row has just
         // written; and a stretch that reads rows above and below.
         p.Ad(gs::TEX0_1, Tex0(0, 8, PSMCT32, 9, 9, true, 0)).Ad(gs::TEX1_1, kNearest).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         p.Ad(gs::PRIM, 0x156).Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80))
             .Ad(gs::UV, Uv(37 * 16, 20 * 16)).Ad(gs::XYZ2, Xyz(40 * 16, 20 * 16, 0))
             .Ad(gs::UV, Uv(297 * 16, 60 * 16)).Ad(gs::XYZ2, Xyz(300 * 16, 60 * 16, 0));
         p.Ad(gs::TEX1_1, kLinear)
             .Ad(gs::UV, Uv(10 * 16 + 8, 90 * 16 + 8)).Ad(gs::XYZ2, Xyz(0, 100 * 16, 0))
             .Ad(gs::UV, Uv(400 * 16 + 8, 210 * 16 + 8)).Ad(gs::XYZ2, Xyz(420 * 16, 200 * 16, 0));
     }},
    {"Texture24BitGeneral", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT24, 6, 6, true, 0)).Ad(gs::TEX1_1, kLinear);
         Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), true);
     }},
    {"AlphaTestsEveryModeFrame32", [](Packet& p) { AlphaTestTable(p, 0); }},
    {"AlphaTestsEveryModeBlended", [](Packet& p) { AlphaTestTable(p, 0x40); }},
    {"AlphaTestsEveryModeFrame24", [](Packet& p) { p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT24)); AlphaTestTable(p, 0x40); }},
    {"AlphaFromTexture24Highlight", [](Packet& p) {
         // A depth-like 24-bit texture's alpha into the frame's: the colour is kept (A = B,
         // D = destination), black texels fail the test and leave the pixel.
         BlackTexels(PSMCT24);
         p.Ad(gs::TEXA, Texa(0x70, true, 0)).Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true))
             .Ad(gs::TEST_1, TestReg(true, 6, 0x17, 3, false, false, 1)).Ad(gs::ALPHA_1, Alpha(1, 1, 2, 1))
             .Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT24, 6, 6, true, 3)).Ad(gs::TEX1_1, kLinear).Ad(gs::CLAMP_1, 5);
         Sprites(p, 0x156, Rgba(0x80, 0x80, 0x80, 0x80), true);
     }},
    {"Texture24NearestModulateNoAem", [](Packet& p) {
         p.Ad(gs::TEXA, Texa(0x33, false, 0)).Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMZ24, 6, 6, true, 0)).Ad(gs::TEX1_1, kNearest);
         Sprites(p, 0x116, Rgba(0x20, 0x90, 0xF0, 0x81), true);
     }},
    {"Texture16BilinearClampTexa", [](Packet& p) {
         BlackTexels(PSMCT16);
         p.Ad(gs::TEXA, Texa(0x10, true, 0xC0)).Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT16, 6, 6, true, 0))
             .Ad(gs::TEX1_1, kLinear).Ad(gs::CLAMP_1, 5);
         Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), true);
     }},
    {"Texture16SNearestDecalBlended", [](Packet& p) {
         p.Ad(gs::TEXA, Texa(0x50, false, 0x90)).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1))
             .Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT16S, 6, 6, true, 1)).Ad(gs::TEX1_1, kNearest);
         Sprites(p, 0x156, Rgba(1, 2, 3, 0x60), true);
     }},
    {"ClutHighByteDarkensTheFrame", [](Packet& p) {
         // The frame's own top bytes index a 32-bit CLUT whose alpha scales the frame's colour;
         // the test never passes, so only RGB is written.
         p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::TEST_1, TestReg(true, 0, 0, 3, false, false, 1))
             .Ad(gs::ALPHA_1, Alpha(1, 2, 0, 2))
             .Ad(gs::TEX0_1, Tex0(0, 8, PSMT8H, 9, 9, true, 1, kClutBlock, PSMCT32, 0, 0, 1)).Ad(gs::TEX1_1, kLinear);
         Sprites(p, 0x156, Rgba(0, 0, 0, 0xFF), true);
     }},
    {"ClutHigh4LowNearest16BitClut", [](Packet& p) {
         p.Ad(gs::TEXA, Texa(0x22, true, 0xA0))
             .Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMT4HL, 6, 6, true, 0, kClutBlock, PSMCT16, 0, 5, 1)).Ad(gs::TEX1_1, kNearest);
         Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), true);
     }},
    {"ClutHigh4HighBilinearRepeat", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMT4HH, 6, 6, false, 2, kClutBlock, PSMCT32, 0, 3, 1)).Ad(gs::TEX1_1, kLinear);
         Sprites(p, 0x116, Rgba(0x40, 0x80, 0xC0, 0x30), true);
     }},
    {"AlphaOnlyWhereBlendGivesBlack", [](Packet& p) {
         // A = B with black as D needs only the texture function's alpha.
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 0)).Ad(gs::TEX1_1, kLinear).Ad(gs::ALPHA_1, Alpha(2, 2, 0, 2));
         Sprites(p, 0x156, Rgba(0x10, 0x20, 0x30, 0x50), true);
     }},
    {"SourceColourWherePabeLeavesPixelsUnblended", [](Packet& p) {
         // A = B with the source's colour as D, under PABE: the colour is needed.
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 0)).Ad(gs::TEX1_1, kLinear)
             .Ad(gs::ALPHA_1, Alpha(1, 1, 0, 0)).Ad(gs::PABE, 1);
         Sprites(p, 0x156, Rgba(0x90, 0x20, 0x30, 0xC0), true);
     }},
    {"Frame24OverItsOwnDepth32", [](Packet& p) {
         // The depth write changes the frame word's top byte between the frame's read and write.
         p.Ad(gs::FRAME_1, Frame(0, 8, PSMZ24)).Ad(gs::ZBUF_1, Zbuf(0, PSMZ32, false)).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         Sprites(p, 0x46, Rgba(0x10, 0x90, 0x30, 0x50), false);
     }},
    {"Clut8BilinearClampBlended", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 2, PSMT8, 6, 6, true, 0, kClutBlock, PSMCT32, 0, 0, 1)).Ad(gs::TEX1_1, kLinear)
             .Ad(gs::CLAMP_1, 5).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         Sprites(p, 0x156, Rgba(0x80, 0x80, 0x80, 0x80), true);
     }},
    {"Clut8NearestRepeatWideTexture16BitClut", [](Packet& p) {
         p.Ad(gs::TEXA, Texa(0x44, true, 0x99))
             .Ad(gs::TEX0_1, Tex0(kTexBlock, 4, PSMT8, 8, 5, true, 0, kClutBlock, PSMCT16, 0, 0, 1)).Ad(gs::TEX1_1, kNearest);
         Sprites(p, 0x116, Rgba(0x30, 0x80, 0xA0, 0x80), true);
     }},
    {"Clut4BilinearRepeatOffsetClut", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 2, PSMT4, 6, 6, true, 1, kClutBlock, PSMCT32, 0, 7, 1)).Ad(gs::TEX1_1, kLinear);
         Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), true);
     }},
    {"Clut4NearestClampOddBufferWidth", [](Packet& p) {
         p.Ad(gs::TEXA, Texa(0x12, false, 0x88))
             .Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMT4, 6, 6, false, 0, kClutBlock, PSMCT16S, 0, 21, 1)).Ad(gs::TEX1_1, kNearest)
             .Ad(gs::CLAMP_1, 5);
         Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x40), true);
     }},
    {"ClutReloadedBetweenSpritesOfOneTexture", [](Packet& p) {
         // The same texture registers twice with the CLUT loaded from elsewhere in between: the
         // second sprites must take the new colours, read from the entries the CLUT offset picks
         // (4-bit texels, 32-bit entries at CSA 9) or the first 256 (8-bit texels, 16-bit entries).
         for (uint32_t cbp : {kClutBlock, kClutBlock + 0x40}) {
             p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMT4, 6, 6, true, 1, cbp, PSMCT32, 0, 9, 1)).Ad(gs::TEX1_1, kNearest);
             Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), true);
         }
         for (uint32_t cbp : {kClutBlock, kClutBlock + 0x80}) {
             p.Ad(gs::TEX0_1, Tex0(kTexBlock, 2, PSMT8, 6, 6, true, 1, cbp, PSMCT16, 0, 0, 1)).Ad(gs::TEX1_1, kLinear);
             Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), true);
         }
     }},
    {"DepthInvertedInto24BitFrame", [](Packet& p) {
         // The Z buffer drawn as a 24-bit frame: white minus depth.
         p.Ad(gs::FRAME_1, Frame(kZBlock / 32, 8, PSMZ24)).Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true))
             .Ad(gs::ALPHA_1, Alpha(0, 1, 2, 2, 0x80));
         Sprites(p, 0x46, Rgba(0xFF, 0xFF, 0xFF, 0), false);
     }},
    {"Fill24BitFrameThroughBlend", [](Packet& p) {
         p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT24)).Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true))
             .Ad(gs::ALPHA_1, Alpha(0, 2, 2, 2, 0x80));
         Sprites(p, 0x46, Rgba(0x80, 0, 0, 0), false);
     }},
    {"BlendByAlphaOf24BitFrame", [](Packet& p) {
         // The frame has no alpha: blending by the destination's reads 0x80, not the word's top byte.
         p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT24)).Ad(gs::ALPHA_1, Alpha(0, 1, 1, 1));
         Sprites(p, 0x46, Rgba(0xF0, 0x08, 0x70, 0x20), false);
     }},
    {"Texture24IsThe24BitFrame", [](Packet& p) {
         p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT24)).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1)).Ad(gs::TEXA, Texa(0x60, true, 0))
             .Ad(gs::TEX0_1, Tex0(0, 8, PSMCT24, 9, 9, true, 0)).Ad(gs::TEX1_1, kLinear);
         Sprites(p, 0x156, Rgba(0x80, 0x80, 0x80, 0x80), true);
     }},
    {"BlocksEveryBlendEquation", [](Packet& p) { EveryBlendEquation(p, PSMCT32); }},
    {"BlocksEveryBlendEquationFrame24WithPabe", [](Packet& p) { p.Ad(gs::PABE, 1); EveryBlendEquation(p, PSMCT24); }},
    {"BlocksAddingOrSubtractingBytes", [](Packet& p) { BytesAddedOrSubtracted(p, PSMCT32); }},
    {"BlocksAddingOrSubtractingBytesWithFba", [](Packet& p) { p.Ad(gs::FBA_1, 1); BytesAddedOrSubtracted(p, PSMCT32); }},
    {"BlocksAddingOrSubtractingBytesFrame24WithPabe", [](Packet& p) { p.Ad(gs::PABE, 1); BytesAddedOrSubtracted(p, PSMCT24); }},
    {"BlocksAddingOrSubtractingBytesWithPabeAndFba", [](Packet& p) {
         p.Ad(gs::PABE, 1).Ad(gs::FBA_1, 1);
         BytesAddedOrSubtracted(p, PSMCT32);
     }},
    {"BlocksEveryAlphaTestOneToOne", [](Packet& p) { AlphaTestTable(p, 0x40, true); }},
    {"BlocksOneToOneBilinearModulateBlended", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 0)).Ad(gs::TEX1_1, kLinear).Ad(gs::CLAMP_1, 5);
         OneToOneSprites(p, 0x156, Rgba(0x40, 0x90, 0xFF, 0x70), -64, 8, true);
         OneToOneSprites(p, 0x156, Rgba(0x40, 0x90, 0xFF, 0x70), -200, -8, true);
     }},
    {"BlocksOneToOneNearestBetweenCentres", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, false, 1)).Ad(gs::TEX1_1, kNearest).Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 3));
         OneToOneSprites(p, 0x116, Rgba(0x10, 0x20, 0x30, 0x44), 0, -16, false);
     }},
    {"BlocksAlphaFromDepthAs24BitTexture", [](Packet& p) {
         // The play frame's pass: the depth buffer read as a 24-bit texture whose black is
         // transparent; the colour is kept and only alpha above the reference is written.
         p.Ad(gs::TEXA, Texa(0x70, true, 0)).Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true))
             .Ad(gs::TEST_1, TestReg(true, 6, 0x17, 3, false, false, 1)).Ad(gs::ALPHA_1, Alpha(1, 1, 2, 1))
             .Ad(gs::TEX0_1, Tex0(kZBlock, 8, PSMCT24, 9, 9, true, 3)).Ad(gs::TEX1_1, kLinear).Ad(gs::CLAMP_1, 5);
         BlackTexels(PSMCT24);
         OneToOneSprites(p, 0x156, Rgba(0x80, 0x80, 0x80, 0x80), 0, 0, true);
     }},
    {"BlocksAlphaFromDepthThroughEveryTextureFunction", [](Packet& p) {
         // The same pass through each texture function, with and without the texture's alpha and
         // AEM, a band of whole blocks each: the texels' alpha is TA0, or 0 on black depth, which
         // the functions that modulate or add mix with the vertex alpha, straddling the reference.
         struct Variant {
             uint32_t tfx;
             bool tcc, aem;
             uint32_t ta0;
         };
         const Variant variants[] = {{0, true, true, 0x70}, {0, true, false, 0x1C}, {2, true, true, 0x05},
                                     {2, true, false, 0x60}, {1, true, true, 0x40}, {3, true, false, 0x16},
                                     {1, false, true, 0x50}, {0, false, false, 0x50}};
         BlackTexels(PSMCT24, kZBlock, 8, 512, 512);
         p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::TEST_1, TestReg(true, 6, 0x17, 3, false, false, 1))
             .Ad(gs::ALPHA_1, Alpha(1, 1, 2, 1)).Ad(gs::TEX1_1, kLinear).Ad(gs::CLAMP_1, 5)
             .Ad(gs::PRIM, 0x156).Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x30));
         int y = 0;
         for (const Variant& v : variants) {
             p.Ad(gs::TEXA, Texa(v.ta0, v.aem, 0)).Ad(gs::TEX0_1, Tex0(kZBlock, 8, PSMCT24, 9, 9, v.tcc, v.tfx));
             p.Ad(gs::UV, Uv(8, uint32_t(y * 16 + 8))).Ad(gs::XYZ2, Xyz(0, y * 16, 0x2345));
             p.Ad(gs::UV, Uv(136 * 16 + 8, uint32_t((y + 56) * 16 + 8))).Ad(gs::XYZ2, Xyz(136 * 16, (y + 56) * 16, 0x2345));
             y += 64;
         }
     }},
    {"BlocksDarkenThePictureThroughItsOwnAlpha", [](Packet& p) {
         // Each pixel's alpha indexes a CLUT whose alpha scales the pixel's colour: the texture is
         // the frame itself, read and written in place.
         p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::TEST_1, TestReg(true, 0, 0, 3, false, false, 1))
             .Ad(gs::ALPHA_1, Alpha(1, 2, 0, 2))
             .Ad(gs::TEX0_1, Tex0(0, 8, PSMT8H, 9, 9, true, 1, kClutBlock, PSMCT32, 0, 0, 1)).Ad(gs::TEX1_1, kLinear);
         OneToOneSprites(p, 0x156, Rgba(0, 0, 0, 0xFF), 0, 0, true);
     }},
    {"BlocksClut4HighNibblesInPlace", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(0, 8, PSMT4HH, 9, 9, false, 0, kClutBlock, PSMCT32, 0, 2, 1)).Ad(gs::TEX1_1, kNearest)
             .Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         OneToOneSprites(p, 0x156, Rgba(0x50, 0x80, 0xA0, 0x80), 0, 0, false);
         p.Ad(gs::TEX0_1, Tex0(0, 8, PSMT4HL, 9, 9, true, 0, kClutBlock, PSMCT32, 0, 5, 1));
         OneToOneSprites(p, 0x156, Rgba(0x50, 0x80, 0xA0, 0x80), 0, 0, false);
     }},
    {"BlocksTextureIsTheFrameOneBlockAway", [](Packet& p) {
         // Each pixel reads the pixel a block below or to the right, which other blocks of the
         // same sprite write: only the general pipeline's row order gives its picture.
         p.Ad(gs::TEX0_1, Tex0(0, 8, PSMCT32, 9, 9, true, 0)).Ad(gs::TEX1_1, kNearest).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         OneToOneSprites(p, 0x156, Rgba(0x80, 0x80, 0x80, 0x80), 0, 8, false);
         OneToOneSprites(p, 0x156, Rgba(0x80, 0x80, 0x80, 0x80), 8, 0, false);
     }},
    {"BlocksDepthTextureWhileDepthIsWritten", [](Packet& p) {
         // Each pixel reads the depth a block below its own while the sprite writes depth.
         p.Ad(gs::TEX0_1, Tex0(kZBlock, 8, PSMCT24, 9, 9, true, 1)).Ad(gs::TEX1_1, kNearest);
         OneToOneSprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), 0, 8, false);
     }},
    {"BlocksFrameWiderThanItsBuffer", [](Packet& p) {
         // A 64-pixel-wide buffer: pixel (x + 64, y) is pixel (x, y + 32), so the sprite's blocks
         // meet again, and with a texel of its own for each pixel only row order gives the result.
         p.Ad(gs::FRAME_1, Frame(0, 1, PSMCT32)).Ad(gs::ALPHA_1, Alpha(0, 1, 1, 1))
             .Ad(gs::TEX0_1, Tex0(kTexBlock, 4, PSMCT32, 8, 8, true, 1)).Ad(gs::TEX1_1, kNearest).Ad(gs::PRIM, 0x156)
             .Ad(gs::UV, Uv(4 * 16, 3 * 16)).Ad(gs::XYZ2, Xyz(4 * 16, 3 * 16, 0))
             .Ad(gs::UV, Uv(200 * 16, 97 * 16)).Ad(gs::XYZ2, Xyz(200 * 16, 97 * 16, 0));
     }},
    {"BandsReadWhatOtherBandsDrew", [](Packet& p) {
         // A band's sprite reads texels that sprites of lower bands drew just before.
         p.Ad(gs::PRIM, 6).Ad(gs::RGBAQ, Rgba(0x11, 0x22, 0x33, 0x44))
             .Ad(gs::XYZ2, Xyz(0, 40 * 16, 0)).Ad(gs::XYZ2, Xyz(200 * 16, 300 * 16, 0));
         p.Ad(gs::TEX0_1, Tex0(0, 8, PSMCT32, 9, 9, true, 0)).Ad(gs::TEX1_1, kLinear).Ad(gs::PRIM, 0x156)
             .Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80))
             .Ad(gs::UV, Uv(8, 200 * 16 + 8)).Ad(gs::XYZ2, Xyz(210 * 16, 0, 0))
             .Ad(gs::UV, Uv(150 * 16 + 8, 290 * 16 + 8)).Ad(gs::XYZ2, Xyz(500 * 16, 90 * 16, 0));
     }},
    {"StripsHalveTheFrameInPlace", [](Packet& p) {
         // The play frame's shrink: strips 32 pixels wide each average pairs of the frame's own
         // rows into its top half, reading rows below those they write. Threads share such a
         // sprite by columns where each pixel reads only its own column (texel centres across),
         // and draw it whole where the filter also reads the next column (a quarter texel off).
         p.Ad(gs::TEX0_1, Tex0(0, 8, PSMCT32, 10, 10, true, 0)).Ad(gs::TEX1_1, kLinear).Ad(gs::PRIM, 0x156)
             .Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80));
         for (int off : {8, 12})
             for (int i = 0; i < 16; ++i)
                 p.Ad(gs::UV, Uv(uint32_t(i * 32 * 16 + off), 16)).Ad(gs::XYZ2, Xyz(i * 32 * 16, 0, 0))
                     .Ad(gs::UV, Uv(uint32_t((i + 1) * 32 * 16 + off), 513 * 16))
                     .Ad(gs::XYZ2, Xyz((i + 1) * 32 * 16, 256 * 16, 0));
     }},
    {"TextureRewrittenBetweenSprites", [](Packet& p) {
         // A sprite reads a texture that a transfer then overwrites before the next sprite.
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 0)).Ad(gs::TEX1_1, kNearest);
         Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), true);
         p.Ad(gs::BITBLTBUF, uint64_t(kTexBlock) << 32 | uint64_t(1) << 48).Ad(gs::TRXPOS, 0)
             .Ad(gs::TRXREG, 16 | uint64_t(16) << 32).Ad(gs::TRXDIR, 0);
         for (uint64_t i = 0; i < 128; ++i) p.Ad(gs::HWREG, 0x0123456789ABCDEFull * (i + 1));
         OneToOneSprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), -64, 8, false);
     }},
    {"TransferInPiecesAroundASprite", [](Packet& p) {
         // Sprites read a texture; a 24-bit transfer into it, its pixels split between register
         // writes, arrives in two pieces (the first ending inside a pixel) with a sprite drawn
         // between them, then sprites read the texture again.
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT24, 6, 6, true, 0)).Ad(gs::TEX1_1, kNearest);
         Sprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), true);
         p.Ad(gs::BITBLTBUF, uint64_t(kTexBlock) << 32 | uint64_t(1) << 48 | uint64_t(PSMCT24) << 56)
             .Ad(gs::TRXPOS, uint64_t(5) << 32 | uint64_t(3) << 48).Ad(gs::TRXREG, 40 | uint64_t(20) << 32).Ad(gs::TRXDIR, 0);
         auto data = [&](uint64_t from, uint64_t to) {
             for (uint64_t i = from; i < to; ++i) p.Ad(gs::HWREG, 0x0123456789ABCDEFull * (i + 1));
         };
         data(0, 151);
         p.Ad(gs::PRIM, 6).Ad(gs::RGBAQ, Rgba(1, 2, 3, 4)).Ad(gs::XYZ2, Xyz(300 * 16, 10 * 16, 0))
             .Ad(gs::XYZ2, Xyz(340 * 16, 50 * 16, 0));
         data(151, 300);
         OneToOneSprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80), -64, 8, false);
     }},
    {"PassesThroughEachOthersRows", PassesThroughEachOthersRows},
    {"TextureSentWhereOneBandRead", TextureSentWhereOneBandRead},
    {"ClutSentIntoBlocksAnEarlierPassRead", ClutSentIntoBlocksAnEarlierPassRead},
    {"Clut32SentIntoWhatPassesDrew", [](Packet& p) { ClutSentIntoWhatPassesDrew(p, PSMT8, PSMCT32, 0); }},
    {"Clut16SentIntoWhatPassesDrew", [](Packet& p) { ClutSentIntoWhatPassesDrew(p, PSMT8, PSMCT16, 0); }},
    {"Clut4BitSentIntoWhatPassesDrew", [](Packet& p) { ClutSentIntoWhatPassesDrew(p, PSMT4, PSMCT32, 0); }},
    {"ClutRowSentIntoWhatPassesDrew", [](Packet& p) { ClutSentIntoWhatPassesDrew(p, PSMT8, PSMCT16, 1); }},
    {"ClutSentThenDrawnOver", [](Packet& p) {
         // A sprite over the colours sent: the CLUT is what it drew.
         ClutSentIntoWhatPassesDrew(p, PSMT8, PSMCT32, 0, [](Packet& q) {
             q.Ad(gs::FRAME_1, Frame(kPassBuffer / 32, 1, PSMCT32)).Ad(gs::PRIM, 6).Ad(gs::RGBAQ, Rgba(9, 99, 199, 0x33))
                 .Ad(gs::XYZ2, Xyz(4 * 16, 5 * 16, 5)).Ad(gs::XYZ2, Xyz(12 * 16, 9 * 16, 5));
         });
     }},
    {"ClutSentThenPartlySentAgain", [](Packet& p) {
         // Sixteen colours sent over the corner of the 256: the CLUT holds both.
         ClutSentIntoWhatPassesDrew(p, PSMT8, PSMCT32, 0, [](Packet& q) {
             SendColours(q, kPassBuffer, PSMCT32, 0, 0, 8, 2, 0x0A1B2C3D4E5F6071ull);
         });
     }},
    {"ClutSentThenCopiedOver", [](Packet& p) {
         // A copy from local memory over the colours sent, once passes behind a barrier are queued
         // after them (the copy waits only for the work before it): the CLUT is the copy's.
         ClutSentIntoWhatPassesDrew(p, PSMT8, PSMCT32, 0, [](Packet& q) {
             FillStrips(q, 256, 40);
             CopyFrameHalf(q, kTexBlock + 0x800);
             q.Ad(gs::BITBLTBUF, uint64_t(kTexBlock) | uint64_t(1) << 16 | uint64_t(kPassBuffer) << 32 | uint64_t(1) << 48)
                 .Ad(gs::TRXPOS, uint64_t(3) << 32 | uint64_t(1) << 48).Ad(gs::TRXREG, 8 | uint64_t(8) << 32).Ad(gs::TRXDIR, 2);
         });
     }},
    {"AdditiveTrianglesInto24BitFrameGequal", [](Packet& p) {
         p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT24)).Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true))
             .Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 2)).Ad(gs::ALPHA_1, Alpha(0, 2, 2, 1, 0x80));
         Triangles(p, 4 | 0x40);
     }},
    {"AdditiveTrianglesFlatAndGouraudWrappingInto24BitFrameGreater", [](Packet& p) {
         // As the lights add themselves up without the colour clamp: sums past 255 wrap.
         p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT24)).Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::COLCLAMP, 0)
             .Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 3)).Ad(gs::ALPHA_1, Alpha(0, 2, 2, 1, 0x80));
         Triangles(p, 4 | 0x40);
         Triangles(p, 4 | 8 | 0x40);
     }},
    {"AdditiveFlatTrianglesClampedGreaterAndWrappingGequal", [](Packet& p) {
         // The clamp and the depth test's two kinds in the combinations the others leave out,
         // each over the depths of the same triangles, which GEQUAL passes and GREATER fails.
         p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT24)).Ad(gs::ALPHA_1, Alpha(0, 2, 2, 1, 0x80));
         for (uint32_t ztst : {3u, 2u}) {
             p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, false)).Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 1));
             Triangles(p, 4);
             p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, ztst))
                 .Ad(gs::COLCLAMP, ztst == 3 ? 1 : 0);
             Triangles(p, 4 | 0x40);
         }
     }},
    {"AdditiveTrianglesDestinationPlusSourceInto32BitFrameWithFba", [](Packet& p) {
         // The sum takes the source's alpha, with FBA's bit, in a 32-bit frame.
         p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true)).Ad(gs::FBA_1, 1)
             .Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 2)).Ad(gs::ALPHA_1, Alpha(1, 2, 2, 0, 0x80));
         Triangles(p, 4 | 0x40);
         Triangles(p, 4 | 8 | 0x40);
     }},
    {"CutOutTrianglesFlatAndGouraudEveryAlphaFailMode", [](Packet& p) {
         // Alpha tested against the triangles' alphas (0x40 to 0xC0), depth tested and written,
         // the colour picked: the source's, or with blending whose A and B are one the
         // destination's. Each mode starts from a depth of zero, which the triangles pass, and
         // a frame in one colour.
         for (uint32_t afail = 0; afail < 4; ++afail) {
             p.Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 1)).Ad(gs::PRIM, 6).Ad(gs::RGBAQ, Rgba(7, 77, 177, 0x55))
                 .Ad(gs::XYZ2, Xyz(0, 0, 0)).Ad(gs::XYZ2, Xyz(512 * 16, 512 * 16, 0));
             p.Ad(gs::TEST_1, TestReg(true, afail & 1 ? 6 : 5, 0x60 + afail * 8, afail, false, false, afail & 2 ? 3 : 2));
             Triangles(p, afail & 1 ? 3 : 3 | 8);
             p.Ad(gs::ALPHA_1, Alpha(1, 1, 0, 1));
             Triangles(p, afail & 1 ? 3 | 8 | 0x40 : 3 | 0x40);
         }
     }},
    {"AlphaTestedGouraudTrianglesGequal", [](Packet& p) {
         p.Ad(gs::TEST_1, TestReg(true, 6, 0x60, 3, false, false, 2)).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         Triangles(p, 3 | 8 | 0x40);
     }},
    {"SliverTrianglesOverDepth32", [](Packet& p) {
         p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ32, false)).Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 2));
         Slivers(p, 3 | 8);
     }},
    {"SliverTrianglesFlatBlendedDepth24Greater", [](Packet& p) {
         p.Ad(gs::TEST_1, TestReg(true, 5, 0x50, 1, false, false, 3)).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         Slivers(p, 3 | 0x40);
     }},
    {"Frame16Bit", [](Packet& p) { p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT16)); Sprites(p, 6, Rgba(200, 100, 50, 0x80), false); }},
    {"DepthGreaterSprites", [](Packet& p) { p.Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 3)); Sprites(p, 6, Rgba(5, 6, 7, 8), false); }},
    {"GouraudTrianglesGequal", [](Packet& p) { p.Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 2)); Triangles(p, 3 | 8); }},
    {"GouraudBelowBlackOnADiagonalThroughPixelCentres", [](Packet& p) { DiagonalThroughPixelCentres(p, 3 | 8); }},
    {"BlendedTrianglesGreaterPabe", [](Packet& p) {
         p.Ad(gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 3)).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1)).Ad(gs::PABE, 1);
         Triangles(p, 3 | 8 | 0x40);
     }},
    {"ManyStatesPastTheQueue", [](Packet& p) {
         // Over a thousand small blended triangles across the bands, two in three with a blend
         // factor of its own, all queued at once: more states than the threads' queue has room for
         // commands, so a state the workers still read must not be given to a later primitive.
         p.Ad(gs::PRIM, 3 | 0x40);
         for (int i = 0; i < 1200; ++i) {
             if (i % 3 != 2) p.Ad(gs::ALPHA_1, Alpha(0, 1, 2, 1, uint32_t(i * 7) & 0xFF));
             const int x = (i * 37) % 470, y = (i * 53) % 460;
             p.Ad(gs::RGBAQ, Rgba(uint32_t(i) & 255, 255 - (uint32_t(i) & 255), 90, 0x80))
                 .Ad(gs::XYZ2, Xyz(x * 16, y * 16, 5)).Ad(gs::XYZ2, Xyz((x + 30) * 16 + 5, (y + 8) * 16, 5))
                 .Ad(gs::XYZ2, Xyz((x + 9) * 16, (y + 44) * 16 + 3, 5));
         }
     }},
    {"TexturedTrianglesScissored", [](Packet& p) {
         p.Ad(gs::SCISSOR_1, Scissor(13, 300, 7, 200)).Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 0))
             .Ad(gs::TEX1_1, kLinear);
         Triangles(p, 3 | 8 | 0x10 | 0x100);
     }},
    {"ReadsWhatAnEarlierSegmentWrote", ReadsWhatAnEarlierSegmentWrote},
    {"StretchedFiltered32", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 1)).Ad(gs::TEX1_1, kLinear);
         StretchedSprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80));
     }},
    {"StretchedFilteredOpaqueOverZ24MaskedAndZ32Scissored", [](Packet& p) {
         // Unblended, untested, filtered 32-bit texels written as they are (decal, and modulate
         // by 0x80 grey with the vertex's alpha), groups reading one or two texel columns, the
         // row below with and without weight: over a 24-bit depth that keeps the noise's top
         // byte, a masked one over noise of its own (page 120, below the frame's rows drawn and
         // the other depth), then a 32-bit one scissored to odd columns and rows and clamped.
         const uint64_t depths[] = {Zbuf(kZBlock / 32, PSMZ24, false), Zbuf(120, PSMZ24, true),
                                    Zbuf(kZBlock / 32, PSMZ32, false)};
         for (int k = 0; k < 3; ++k) {
             p.Ad(gs::ZBUF_1, depths[k]).Ad(gs::TEX1_1, kLinear)
                 .Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, k != 1, k == 1 ? 0 : 1));
             if (k == 2) p.Ad(gs::SCISSOR_1, Scissor(53, 371, 5, 157)).Ad(gs::CLAMP_1, 5);
             StretchedSprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x31));
         }
     }},
    {"StretchedFilteredOpaqueDeeperThanTheDepthHolds", [](Packet& p) {
         // The same opaque filtered sprites at a depth past 24 bits: a 24-bit depth takes the most
         // it holds (0xFFFFFF) under the noise's kept top byte, not the depth's low 24 bits; a
         // 32-bit one the depth itself. Each depth has its own buffer (page 120 below the frame's
         // rows drawn): over the same words, the 32-bit pass would write every depth the 24-bit
         // one left, and a 24-bit depth stored unclamped would not show.
         const uint32_t pages[] = {kZBlock / 32, 120};
         const uint32_t formats[] = {PSMZ24, PSMZ32};
         for (int k = 0; k < 2; ++k) {
             p.Ad(gs::ZBUF_1, Zbuf(pages[k], formats[k], false)).Ad(gs::TEX1_1, kLinear)
                 .Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 1));
             StretchedSprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x31), 0x89ABCDEFu);
         }
     }},
    {"StretchedNearest32ModulateBlended", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 0)).Ad(gs::TEX1_1, kNearest).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         StretchedSprites(p, 0x156, Rgba(0x40, 0x90, 0xFF, 0x70));
     }},
    {"StretchedSourceOverClampedAndWrappedTestedAndNot", [](Packet& p) {
         // Source over destination by the texels' own alphas, many past 0x80, whose blend
         // overshoots: clamped and wrapped, nearest and filtered, without tests, with an alpha
         // test keeping the colour of pixels that fail, and depth tested; then into a 24-bit frame
         // with PABE and FBA, where alphas from 0x80 on blend and the others are written as they are.
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 1)).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1))
             .Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, false));
         const uint64_t tests[] = {TestReg(false, 0, 0, 0, false, false, 1), TestReg(true, 5, 0x60, 1, false, false, 1),
                                   TestReg(false, 0, 0, 0, false, false, 2)};
         for (int k = 0; k < 8; ++k) {
             if (k == 6) p.Ad(gs::FRAME_1, Frame(0, 8, PSMCT24)).Ad(gs::PABE, 1).Ad(gs::FBA_1, 1);
             p.Ad(gs::COLCLAMP, uint64_t(k & 1)).Ad(gs::TEX1_1, k & 2 ? kLinear : kNearest).Ad(gs::TEST_1, tests[k / 2 % 3]);
             StretchedSprites(p, 0x156, Rgba(0x80, 0x80, 0x80, 0x80));
         }
     }},
    {"StretchedPickedAlphaAndDepthTested", [](Packet& p) {
         // Without blending, or blending that picks the frame's colour, with an alpha test whose
         // failures keep what each mode keeps, depth tested over noise at a depth that passes
         // about half of it: greater and greater-or-equal over 24 and 32 bits, and no depth at all,
         // nearest and filtered, decal and modulate.
         p.Ad(gs::ALPHA_1, Alpha(1, 1, 0, 1));
         struct Variant {
             uint64_t prim;
             uint32_t tfx, afail, ztst, zpsm;
             bool zmsk;
             uint64_t tex1;
             uint32_t z;
         };
         const Variant variants[] = {{0x116, 0, 0, 2, PSMZ24, false, kNearest, 0x800000},
                                     {0x116, 1, 1, 3, PSMZ32, false, kLinear, 0x80000000u},
                                     {0x156, 0, 2, 2, PSMZ32, false, kNearest, 0x80000000u},
                                     {0x116, 1, 3, 3, PSMZ24, false, kNearest, 0x800000},
                                     {0x116, 0, 1, 1, PSMZ24, true, kLinear, 0x800000}};
         for (const Variant& v : variants) {
             p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, v.tfx)).Ad(gs::TEX1_1, v.tex1)
                 .Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, v.zpsm, v.zmsk))
                 .Ad(gs::TEST_1, TestReg(true, 6, 0x60, v.afail, false, false, v.ztst));
             StretchedSprites(p, v.prim, Rgba(0x70, 0x90, 0xB0, 0x80), v.z);
         }
     }},
    {"StretchedFiltered24Highlight", [](Packet& p) {
         p.Ad(gs::TEXA, Texa(0x60, true, 0)).Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT24, 6, 6, true, 3)).Ad(gs::TEX1_1, kLinear)
             .Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1)).Ad(gs::CLAMP_1, 5);
         BlackTexels(PSMCT24);
         StretchedSprites(p, 0x156, Rgba(0x30, 0x80, 0xA0, 0x80));
     }},
    {"StretchedFilteredClut8", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 2, PSMT8, 6, 6, true, 0, kClutBlock, PSMCT32, 0, 0, 1)).Ad(gs::TEX1_1, kLinear)
             .Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         StretchedSprites(p, 0x156, Rgba(0x80, 0x80, 0x80, 0x80));
     }},
    {"StretchedFilteredClut8SourceOverDepthTested", [](Packet& p) {
         // Source over destination from 8-bit texels filtered through a CLUT whose alphas run
         // from 0 to 0xFF (0, 0x80 and above among them), depth tested over noise at a depth
         // that passes about half of it: decal and modulate, repeat and clamp, greater and
         // greater-or-equal over 24 and 32 bits, frame and depth masks, an alpha test, a scissor
         // to odd columns and rows, and the test left at always with the vertex's alpha in place
         // of the texels'.
         uint8_t* mem = gs::LocalMemory();
         static constexpr uint32_t kAlphas[] = {0x00, 0x80, 0xFF, 0x7F, 0x81, 0x01, 0xC0, 0x40};
         for (uint32_t y = 0; y < 16; ++y)
             for (uint32_t x = 0; x < 16; ++x) {
                 const uint32_t rgb = hw::gs::detail::ReadPixel(mem, PSMCT32, kClutBlock, 1, x, y) & 0xFFFFFFu;
                 hw::gs::detail::WritePixel(mem, PSMCT32, kClutBlock, 1, x, y, rgb | kAlphas[(x + 3 * y) % 8] << 24);
             }
         p.Ad(gs::TEX1_1, kLinear).Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         struct Variant {
             uint32_t tfx, clamp, ztst, zpsm;
             bool tcc, zmsk, alphaTest, scissored;
             uint32_t fbmsk, z;
         };
         const Variant variants[] = {{0, 0, 2, PSMZ24, true, false, false, false, 0, 0x800000},
                                     {1, 5, 3, PSMZ32, true, true, false, false, 0xF0F00Fu, 0x80000000u},
                                     {0, 5, 2, PSMZ24, true, false, true, true, 0, 0x7FFFFF},
                                     {1, 0, 1, PSMZ24, false, false, false, false, 0, 0x800000}};
         for (const Variant& v : variants) {
             p.Ad(gs::TEX0_1, Tex0(kTexBlock, 2, PSMT8, 6, 6, v.tcc, v.tfx, kClutBlock, PSMCT32, 0, 0, 1))
                 .Ad(gs::CLAMP_1, v.clamp).Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, v.zpsm, v.zmsk))
                 .Ad(gs::FRAME_1, Frame(0, 8, PSMCT32, v.fbmsk))
                 .Ad(gs::TEST_1, TestReg(v.alphaTest, 6, 0x60, 1, false, false, v.ztst))
                 .Ad(gs::SCISSOR_1, v.scissored ? Scissor(53, 371, 5, 157) : Scissor(0, 511, 0, 511));
             StretchedSprites(p, 0x156, Rgba(0x80, 0x60, 0xA0, 0x80), v.z);
         }
     }},
    {"StretchedFilteredClut4And16", [](Packet& p) {
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 2, PSMT4, 6, 6, true, 0, kClutBlock, PSMCT32, 0, 0, 1)).Ad(gs::TEX1_1, kLinear);
         StretchedSprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80));
         p.Ad(gs::TEXA, Texa(0x20, false, 0xE0)).Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT16, 6, 6, true, 0));
         StretchedSprites(p, 0x116, Rgba(0x80, 0x80, 0x80, 0x80));
     }},
    {"StretchedFilteredClutInHighBitsOfWords", [](Packet& p) {
         // The CLUT indexed by each 32-bit word's top byte, then by its top and its fourth nibble,
         // each blended over the one before by the noisy CLUT's alpha, so that every pass shows.
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMT8H, 6, 6, true, 0, kClutBlock, PSMCT32, 0, 0, 1)).Ad(gs::TEX1_1, kLinear)
             .Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1));
         StretchedSprites(p, 0x156, Rgba(0x80, 0x80, 0x80, 0x80));
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMT4HH, 6, 6, true, 0, kClutBlock, PSMCT32, 0, 3, 1));
         StretchedSprites(p, 0x156, Rgba(0x80, 0x80, 0x80, 0x80));
         p.Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMT4HL, 6, 6, true, 0, kClutBlock, PSMCT32, 0, 5, 1));
         StretchedSprites(p, 0x156, Rgba(0x80, 0x80, 0x80, 0x80));
     }},
    {"FrameHalvedInPlaceInStrips", FrameHalvedInPlaceInStrips},
};

// The drawing statistics before and after a packet is sent on four (or `threads`) drawing threads.
// The workers see the packet only once it is all queued, so that what the queue had to keep apart
// does not depend on how far they got meanwhile (on a loaded machine they were sometimes past an
// earlier segment, and a read of it waited for nothing).
std::pair<gs::DrawingStats, gs::DrawingStats> SentOnFourThreads(const std::function<void(Packet&)>& draw, int threads = 4) {
    gs::SetDrawingThreads(threads);
    ResetAndSetUp();
    const gs::DrawingStats before = gs::DrawingStatsNow();
    hw::gs::detail::gPublishOnlyToWait = true;
    Packet p;
    draw(p);
    p.Send();
    const gs::DrawingStats after = gs::DrawingStatsNow();
    hw::gs::detail::gPublishOnlyToWait = false;
    gs::SetDrawingThreads(1);
    return {before, after};
}

// The passes above keep four threads apart by new segments of claims, where a worker's part
// waits for the workers whose earlier parts it meets, never drawing on the game's thread, and the
// transfer into blocks they read goes into the queue behind them: the table's comparison shows
// their pixels right, this that the case takes those paths.
TEST(GsFastPath, ChainedPassesWaitForEachOtherAndQueueTheTransferBehindThem) {
    const auto [before, after] = SentOnFourThreads(PassesThroughEachOthersRows);
    // Before the first copy, the fill over what it read, and the second copy.
    EXPECT_GE(after.segments - before.segments, 3u);
    EXPECT_GE(after.waitingCommands - before.waitingCommands, 3u);
    EXPECT_EQ(after.transfersQueued - before.transfersQueued, 1u);
    EXPECT_EQ(after.drawnHere - before.drawnHere, 0u);
}

// A texture sent where only one worker's queued part reads it is written by that worker, after
// that part, whichever worker's turn it was: no new segment for it, only one before the sprites
// across the bands that read it.
TEST(GsFastPath, TextureSentWhereOneWorkerReadIsWrittenByThatWorker) {
    const auto [before, after] = SentOnFourThreads(TextureSentWhereOneBandRead);
    EXPECT_EQ(after.transfersQueued - before.transfersQueued, 4u);
    EXPECT_EQ(after.segments - before.segments, 1u);
    EXPECT_EQ(after.drawnHere - before.drawnHere, 0u);
}

// Only the parts that meet in the frame start a new segment; the read of the texture worker 0
// drew in the segment before waits for that worker without one.
TEST(GsFastPath, AReadOfWhatAnEarlierSegmentWroteStartsNoSegment) {
    const auto [before, after] = SentOnFourThreads(ReadsWhatAnEarlierSegmentWrote);
    EXPECT_EQ(after.segments - before.segments, 1u);
    EXPECT_GE(after.waitingCommands - before.waitingCommands, 1u);
    EXPECT_EQ(after.drawnHere - before.drawnHere, 0u);
}

// A CLUT's colours sent into blocks that queued work reads or writes go into the queue, and the
// CLUT load that follows takes the colours as they were sent rather than waiting for a worker to
// write them; where queued work writes those blocks after them, it waits. The table's comparison
// shows the pixels right, this that each case takes its path.
TEST(GsFastPath, ClutSentBehindQueuedWorkIsLoadedFromWhatWasSent) {
    struct Path {
        const char* name;
        std::function<void(Packet&)> draw;
        bool waits; // for queued work before the CLUT is read, rather than taking what was sent
    };
    const Path paths[] = {
        {"into blocks an earlier pass read", ClutSentIntoBlocksAnEarlierPassRead, false},
        {"into what passes drew", [](Packet& p) { ClutSentIntoWhatPassesDrew(p, PSMT8, PSMCT32, 0); }, false},
        {"as a row of 16-bit colours", [](Packet& p) { ClutSentIntoWhatPassesDrew(p, PSMT8, PSMCT16, 1); }, false},
        {"then drawn over", [](Packet& p) {
             ClutSentIntoWhatPassesDrew(p, PSMT8, PSMCT32, 0, [](Packet& q) {
                 q.Ad(gs::FRAME_1, Frame(kPassBuffer / 32, 1, PSMCT32)).Ad(gs::PRIM, 6).Ad(gs::RGBAQ, Rgba(9, 99, 199, 0x33))
                     .Ad(gs::XYZ2, Xyz(4 * 16, 5 * 16, 5)).Ad(gs::XYZ2, Xyz(12 * 16, 9 * 16, 5));
             });
         }, true},
        {"then partly sent again", [](Packet& p) {
             ClutSentIntoWhatPassesDrew(p, PSMT8, PSMCT32, 0, [](Packet& q) {
                 SendColours(q, kPassBuffer, PSMCT32, 0, 0, 8, 2, 0x0A1B2C3D4E5F6071ull);
             });
         }, true},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        const auto [before, after] = SentOnFourThreads(path.draw);
        EXPECT_GE(after.transfersQueued - before.transfersQueued, 1u);
        EXPECT_EQ(after.readsFromSent - before.readsFromSent, path.waits ? 0u : 1u);
        EXPECT_EQ(after.drawnHere - before.drawnHere, 0u);
    }
}

// Strips narrower than a slice for each worker are cut in two: the slices' workers must follow
// the strips across the frame, or one worker of three draws none of the pass.
TEST(GsFastPath, NarrowStripsCutInSlicesShareThePassBetweenEveryWorker) {
    const auto [before, after] = SentOnFourThreads(FrameHalvedInPlaceInStrips, 3);
    EXPECT_EQ(after.sliced - before.sliced, 16u);
    uint64_t least = ~uint64_t(0), most = 0;
    for (int i = 0; i < 3; ++i) {
        const uint64_t drawn = after.workerPixels[i] - before.workerPixels[i];
        least = std::min(least, drawn);
        most = std::max(most, drawn);
    }
    // 32 slices of 16 x 128 pixels: 11, 11 and 10 of them.
    EXPECT_EQ(least, 10u * 16 * 128);
    EXPECT_EQ(most, 11u * 16 * 128);
}

// More queued commands than the queue has slots, and more texture bytes sent behind the drawing
// that reads them than the game's thread keeps for the workers: a blended pass over the frame
// keeps the workers behind while thousands of small sprites fill the queue, then sixteen
// 256 x 256 textures (4 MiB in all) are each sent over the one before while a sprite across the
// bands still reads it, and drawn with. What a slot held (a transfer's data, a CLUT) must outlive
// every command queued in it, however far the workers are behind, and the game's thread waits
// for the oldest transfers to be written before it keeps more.
void TexturesPastTheQueuesBounds(Packet& p) {
    constexpr uint32_t kBigTexture = 0x3400;
    p.Ad(gs::ALPHA_1, Alpha(0, 1, 0, 1)).Ad(gs::PRIM, 0x46).Ad(gs::RGBAQ, Rgba(90, 30, 200, 0x50))
        .Ad(gs::XYZ2, Xyz(0, 0, 5)).Ad(gs::XYZ2, Xyz(512 * 16, 512 * 16, 5));
    p.Ad(gs::PRIM, 6);
    for (uint32_t i = 0; i < 4500; ++i) {
        const int x = int(i * 37 % 500), y = int(i * 53 % 500);
        p.Ad(gs::RGBAQ, Rgba(i & 255, (i >> 3) & 255, 77, 0x80)).Ad(gs::XYZ2, Xyz(x * 16, y * 16, 5))
            .Ad(gs::XYZ2, Xyz((x + 3) * 16, (y + 2) * 16, 5));
    }
    for (uint64_t k = 0; k < 16; ++k) {
        p.Ad(gs::TEX0_1, Tex0(kBigTexture, 4, PSMCT32, 8, 8, true, 1)).Ad(gs::TEX1_1, kNearest).Ad(gs::PRIM, 0x116)
            .Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80)).Ad(gs::UV, Uv(8, 8)).Ad(gs::XYZ2, Xyz(int(k) * 16 * 16, 0, 5))
            .Ad(gs::UV, Uv(255 * 16 + 8, 255 * 16 + 8)).Ad(gs::XYZ2, Xyz((int(k) * 16 + 200) * 16, 512 * 16, 5));
        p.Ad(gs::BITBLTBUF, uint64_t(kBigTexture) << 32 | uint64_t(4) << 48).Ad(gs::TRXPOS, 0)
            .Ad(gs::TRXREG, 256 | uint64_t(256) << 32).Ad(gs::TRXDIR, 0);
        for (uint64_t i = 0; i < 256 * 256 / 2; ++i) p.Ad(gs::HWREG, 0x0F1E2D3C4B5A6978ull * (i + 3 + k));
    }
}

TEST(GsFastPath, TexturesPastTheQueuesBoundsDrawAsOnOneThread) {
    const Case c{"TexturesPastTheQueuesBounds", TexturesPastTheQueuesBounds};
    const hw::gs::detail::Simd simd = hw::gs::detail::ActiveSimd();
    const auto one = DrawOverNoise(c.draw, false, simd, 1);
    const auto four = DrawOverNoise(c.draw, false, simd, 4);
    EXPECT_EQ(four.second, one.second);
    const std::ptrdiff_t diff = FirstDifference(four.first, one.first);
    EXPECT_EQ(diff, -1) << "first difference at byte 0x" << std::hex << diff;
}

// An opaque, untested, bilinear-filtered sprite stretched over a 32-bit texture (the sprite rows'
// own loop for it on 24- and 32-bit depths) at depths either side of what each depth format holds:
// every pixel it covers stores the depth clamped to the format's most (0xFFFF, 0xFFFFFF or
// 0xFFFFFFFF), a 24-bit depth under the word's top byte as it was, and the pixels round it keep
// the noise. The rule is worked out here from the depth and the noise, not taken from a drawing.
TEST(GsFastPath, OpaqueFilteredSpritesStoreTheirDepthClampedToTheFormat) {
    struct Format {
        const char* name;
        uint32_t zpsm, most;
    };
    const Format formats[] = {{"PSMZ16", PSMZ16, 0xFFFFu}, {"PSMZ16S", PSMZ16S, 0xFFFFu},
                              {"PSMZ24", PSMZ24, 0xFFFFFFu}, {"PSMZ32", PSMZ32, 0xFFFFFFFFu}};
    // 200 x 50 pixels from 60 x 30 texels from the first texel centre: every footprint inside the
    // texture, not a texel per pixel.
    const int x0 = 40, y0 = 10, x1 = 240, y1 = 60;
    const auto noise = DrawOverNoise([](Packet&) {}, true, hw::gs::detail::ActiveSimd()).first;
    const hw::gs::detail::Simd chosen = hw::gs::detail::ActiveSimd();
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const uint32_t depths[] = {f.most - 1, f.most, f.most == 0xFFFFFFFFu ? f.most : f.most + 1, 0x89ABCDEFu};
        for (uint32_t z : depths) {
            SCOPED_TRACE(testing::Message() << "depth 0x" << std::hex << z);
            auto draw = [&](Packet& p) {
                p.Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, f.zpsm, false)).Ad(gs::TEX1_1, kLinear)
                    .Ad(gs::TEX0_1, Tex0(kTexBlock, 1, PSMCT32, 6, 6, true, 1)).Ad(gs::PRIM, 0x116)
                    .Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80)).Ad(gs::UV, Uv(8, 8)).Ad(gs::XYZ2, Xyz(x0 * 16, y0 * 16, z))
                    .Ad(gs::UV, Uv(8 + 60 * 16, 8 + 30 * 16)).Ad(gs::XYZ2, Xyz(x1 * 16, y1 * 16, z));
            };
            const uint32_t stored = std::min(z, f.most);
            for (hw::gs::detail::Simd simd : SimdsHere()) for (int threads : {1, 4}) {
                SCOPED_TRACE(simd == hw::gs::detail::Simd::Avx2 ? "AVX2" : "SSE2");
                SCOPED_TRACE(threads == 1 ? "one thread" : "four threads");
                const auto mem = DrawOverNoise(draw, false, simd, threads).first;
                int wrong = 0, firstX = -1, firstY = -1;
                uint32_t got = 0, want = 0;
                for (int y = y0 - 1; y <= y1; ++y)
                    for (int x = x0 - 1; x <= x1; ++x) {
                        const uint32_t a = PixelAddress(f.zpsm, uint32_t(x), uint32_t(y), kZBlock, kFrameWidth);
                        const bool wide = f.most > 0xFFFFu;
                        using hw::gs::detail::Load16, hw::gs::detail::Load32;
                        const uint32_t now = wide ? Load32(mem.data(), a) : Load16(mem.data(), a);
                        const uint32_t before = wide ? Load32(noise.data(), a) : Load16(noise.data(), a);
                        const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                        const uint32_t expected = !inside ? before : f.zpsm == PSMZ24 ? (before & 0xFF000000u) | stored : stored;
                        if (now != expected && wrong++ == 0) firstX = x, firstY = y, got = now, want = expected;
                    }
                EXPECT_EQ(wrong, 0) << "first at (" << firstX << ", " << firstY << "): 0x" << std::hex << got
                                    << ", the rule gives 0x" << want;
            }
        }
    }
    hw::gs::detail::SetSimd(chosen);
}

TEST(GsFastPath, ShortcutsLeaveTheGeneralPipelinesMemory) {
    const hw::gs::detail::Simd chosen = hw::gs::detail::ActiveSimd();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto general = DrawOverNoise(c.draw, true, chosen);
        // The case drew something, or it would prove nothing.
        EXPECT_GT(general.second, 0u);
        for (hw::gs::detail::Simd simd : SimdsHere()) for (int threads : {1, 4}) {
            SCOPED_TRACE(simd == hw::gs::detail::Simd::Avx2 ? "AVX2" : "SSE2");
            SCOPED_TRACE(threads == 1 ? "one thread" : "four threads");
            auto fast = DrawOverNoise(c.draw, false, simd, threads);
            EXPECT_EQ(fast.second, general.second);
            const std::ptrdiff_t diff = FirstDifference(fast.first, general.first);
            EXPECT_EQ(diff, -1) << "first difference at byte 0x" << std::hex << diff;
        }
    }
    hw::gs::detail::SetSimd(chosen);
}

} // namespace
