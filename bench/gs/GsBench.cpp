// Fill rate of the GS stand-in (Mpixel/s, ns/pixel) for 32-pixel sprite strips, flat and
// bilinear textured, and for small triangles, flat and textured (perspective bilinear 32-bit,
// affine point-sampled CLUT); the time of a frame's fixed passes on the 512 x 512
// picture: clear, alpha clear, copy into the 640-wide display buffer and vertical shrink; and
// the full-screen passes of a play frame, one by one (depth inverted into a 24-bit view of the
// Z buffer, a 24-bit buffer filled and lit by additive triangles, its alpha taken into the
// picture's through a 24-bit texture, the picture darkened through its own alpha as a CLUT).
#include "hw/gs.h"
#include "hw/gslayout.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

namespace {

namespace gs = hw::gs;

struct Packet {
    std::vector<uint64_t> q{0, 0xE};
    Packet& Ad(uint32_t reg, uint64_t v) {
        q.push_back(v);
        q.push_back(reg);
        return *this;
    }
    void Send() {
        q[0] = uint64_t((q.size() - 2) / 2) | uint64_t(1) << 15 | uint64_t(1) << 60;
        hw::gif::Send(3, q.data(), q.size() / 2);
    }
};

// One iteration's drawing, in a function of its own so that callgrind counts its instructions
// apart from the set-up: its inclusive count over its calls, divided by px/iter, gives the
// instructions per written pixel.
__attribute__((noinline)) void DrawIteration(std::initializer_list<Packet*> packets) {
    for (Packet* p : packets) p->Send();
}

// The drawing once before it is counted, so that what the first draw of a format builds (its
// address tables) is not charged to the pixels of every iteration: the game builds them once a
// run. The barrier keeps the compiler from folding this function into DrawIteration.
__attribute__((noinline)) void WarmUp(std::initializer_list<Packet*> packets) {
    for (Packet* p : packets) p->Send();
    benchmark::ClobberMemory();
}

// Pixels written per iteration and the fill rate.
void CountPixels(benchmark::State& state, uint64_t before) {
    const double pixels = double(gs::PixelsWritten() - before);
    state.counters["Mpixel/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    state.counters["ns/pixel"] = benchmark::Counter(pixels / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["px/iter"] = pixels / double(state.iterations());
}

// Draws p once to warm up, then once an iteration, and counts the pixels.
void TimeDrawing(benchmark::State& state, Packet& p) {
    WarmUp({&p});
    const uint64_t before = gs::PixelsWritten();
    for (auto _ : state) DrawIteration({&p});
    CountPixels(state, before);
}

// The first 2 MiB of local memory as a ramp, so that tests and textures see varied values.
void RampMemory() {
    uint8_t* mem = gs::LocalMemory();
    for (uint32_t i = 0; i < 2u << 20; ++i) mem[i] = uint8_t(i * 7 + (i >> 11));
}

uint64_t Xyz(int x16, int y16, uint32_t z) {
    return uint64_t(uint32_t(x16) & 0xFFFF) | uint64_t(uint32_t(y16) & 0xFFFF) << 16 | uint64_t(z) << 32;
}

// The drawing environment of the game's picture: frame 0 (512 wide), Z24 at block 0x1A00,
// offset 1792.0 so that 2048 +- 256 covers the picture.
void DrawingEnvironment() {
    Packet()
        .Ad(gs::FRAME_1, 0x80000)
        .Ad(gs::ZBUF_1, 0x310000D0)
        .Ad(gs::SCISSOR_1, 0x1FF000001FF0000ull)
        .Ad(gs::XYOFFSET_1, 0x7000 | uint64_t(0x7000) << 32)
        .Ad(gs::PRMODECONT, 1)
        .Ad(gs::COLCLAMP, 1)
        .Ad(gs::TEST_1, 0x30000)
        .Ad(gs::ALPHA_1, 0x44)
        .Send();
}

// 16 strips of 32 pixels over (x0, y0)-(x0 + 512 * sx, y0 + h), textured from (u0, v0) when uv.
void Strips(Packet& p, int dstW, int h, int y0, bool uv, int v0, int v1, int srcStripW) {
    int stripW = dstW / 16;
    for (int i = 0; i < 16; ++i) {
        if (uv) p.Ad(gs::UV, uint64_t(i * srcStripW * 16 + 8) | uint64_t(v0) << 16);
        p.Ad(gs::XYZ2, Xyz(0x7000 + i * stripW * 16, 0x7000 + y0 * 16, 0));
        if (uv) p.Ad(gs::UV, uint64_t((i + 1) * srcStripW * 16 + 8) | uint64_t(v1) << 16);
        p.Ad(gs::XYZ2, Xyz(0x7000 + (i + 1) * stripW * 16, 0x7000 + (y0 + h) * 16, 0));
    }
}

void BM_SpriteStripsFlat(benchmark::State& state) {
    gs::Reset();
    DrawingEnvironment();
    Packet p;
    p.Ad(gs::PRIM, 6).Ad(gs::RGBAQ, 0x80402010);
    Strips(p, 512, 512, 0, false, 0, 0, 32);
    TimeDrawing(state, p);
}
BENCHMARK(BM_SpriteStripsFlat)->Unit(benchmark::kMillisecond);

void BM_SpriteStripsBilinear(benchmark::State& state) {
    gs::Reset();
    DrawingEnvironment();
    Packet p;
    p.Ad(gs::FRAME_1, 0xA0080)
        .Ad(gs::TEX0_1, 0x6A8020000ull)
        .Ad(gs::TEX1_1, 0x61)
        .Ad(gs::XYOFFSET_1, 0x7000 | uint64_t(0x7000) << 32)
        .Ad(gs::PRIM, 0x116)
        .Ad(gs::RGBAQ, 0x808080);
    Strips(p, 512, 512, 0, true, 8, 512 * 16 + 8, 32);
    TimeDrawing(state, p);
}
BENCHMARK(BM_SpriteStripsBilinear)->Unit(benchmark::kMillisecond);

void BM_SmallTriangles(benchmark::State& state) {
    gs::Reset();
    DrawingEnvironment();
    Packet p;
    p.Ad(gs::PRIM, 3 | 8).Ad(gs::TEST_1, 0x50000); // Gouraud, Z GEQUAL
    int n = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x, ++n) {
            int bx = 0x7000 + x * 16 * 16, by = 0x7000 + y * 16 * 16;
            p.Ad(gs::RGBAQ, 0x80000000u | uint32_t(x * 8)).Ad(gs::XYZ2, Xyz(bx, by, 100 + n));
            p.Ad(gs::RGBAQ, 0x80000000u | uint32_t(y * 8) << 8).Ad(gs::XYZ2, Xyz(bx + 12 * 16, by + 3 * 16, 100 + n));
            p.Ad(gs::RGBAQ, 0x80FF0000u).Ad(gs::XYZ2, Xyz(bx + 4 * 16, by + 12 * 16, 100 + n));
        }
    WarmUp({&p});
    const uint64_t before = gs::PixelsWritten();
    for (auto _ : state) DrawIteration({&p});
    CountPixels(state, before);
    state.counters["pixels/tri"] = state.counters["px/iter"] / n;
}
BENCHMARK(BM_SmallTriangles)->Unit(benchmark::kMillisecond);

// Textured triangles as a play frame's models draw them, depth tested and written, modulated by
// Gouraud colours: perspective texture coordinates into a 64 x 64 32-bit texture, bilinear; and
// affine ones into a 64 x 64 8-bit CLUT texture, point sampled and blended.
enum TexturedKind { kPerspectiveBilinear32, kAffineNearestClut8 };
// Past the depth buffer (blocks 0x1A00 to 0x2A00) and the CLUT, as a frame's textures lie: a
// texture inside the depth the triangles write is drawn one pixel at a time, in order.
constexpr uint64_t kTexBlock = 0x2C00;

void TexturedTriangles(benchmark::State& state, TexturedKind kind) {
    gs::Reset();
    DrawingEnvironment();
    uint8_t* mem = gs::LocalMemory();
    for (uint32_t i = 0; i < 64u * 64u * 4u; ++i) mem[kTexBlock * 256 + i] = uint8_t(i * 13 + (i >> 8));
    for (uint32_t i = 0; i < 256; ++i) gs::WritePixel(gslayout::PSMCT32, 0x2A60, 1, i & 15, i >> 4, 0x80000000u | i * 0x010305u);
    Packet p;
    if (kind == kPerspectiveBilinear32) {
        // TEX0: 64 wide, PSMCT32, 64 x 64, RGBA, MODULATE; TEX1: bilinear.
        p.Ad(gs::TEX0_1, kTexBlock | uint64_t(1) << 14 | uint64_t(6) << 26 | uint64_t(6) << 30 | uint64_t(1) << 34)
            .Ad(gs::TEX1_1, 0x60).Ad(gs::PRIM, 3 | 8 | 0x10).Ad(gs::TEST_1, 0x50000);
    } else {
        // TEX0: PSMT8 with a 32-bit CLUT loaded from block 0x2A60; TEX1: nearest; blended, affine.
        p.Ad(gs::TEX0_1, kTexBlock | uint64_t(2) << 14 | uint64_t(0x13) << 20 | uint64_t(6) << 26 | uint64_t(6) << 30 |
                             uint64_t(1) << 34 | uint64_t(0x2A60) << 37 | uint64_t(1) << 61)
            .Ad(gs::TEX1_1, 0).Ad(gs::PRIM, 3 | 8 | 0x10 | 0x40 | 0x100).Ad(gs::TEST_1, 0x50000);
    }
    auto stq = [](float s, float t, float q) {
        uint32_t a, b;
        s *= q, t *= q;
        __builtin_memcpy(&a, &s, 4);
        __builtin_memcpy(&b, &t, 4);
        return uint64_t(a) | uint64_t(b) << 32;
    };
    auto rgbaq = [](uint32_t rgba, float q) {
        uint32_t b;
        __builtin_memcpy(&b, &q, 4);
        return uint64_t(rgba) | uint64_t(b) << 32;
    };
    auto vertex = [&](float s, float t, float q, uint32_t rgba, uint64_t xyz) {
        if (kind == kAffineNearestClut8) p.Ad(gs::UV, uint64_t(s * 64 * 16) | uint64_t(t * 64 * 16) << 16);
        else p.Ad(gs::ST, stq(s, t, q));
        p.Ad(gs::RGBAQ, rgbaq(rgba, q)).Ad(gs::XYZ2, xyz);
    };
    int n = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x, ++n) {
            const int bx = 0x7000 + x * 32 * 16, by = 0x7000 + y * 32 * 16;
            vertex(0.0f, 0.0f, 1.0f, 0x80808080u, Xyz(bx, by, 1000 + n));
            vertex(1.0f, 0.1f, 0.8f, 0x80A06040u, Xyz(bx + 30 * 16, by + 5 * 16, 1000 + n));
            vertex(0.2f, 1.0f, 0.6f, 0x80406080u, Xyz(bx + 6 * 16, by + 28 * 16, 1000 + n));
        }
    WarmUp({&p});
    const uint64_t before = gs::PixelsWritten();
    for (auto _ : state) DrawIteration({&p});
    CountPixels(state, before);
    state.counters["pixels/tri"] = state.counters["px/iter"] / n;
}
BENCHMARK_CAPTURE(TexturedTriangles, PerspectiveBilinear32, kPerspectiveBilinear32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TexturedTriangles, AffineNearestClut8, kAffineNearestClut8)->Unit(benchmark::kMillisecond);

// The fixed passes of one frame, as the renderer's packets draw them.
void BM_FixedPassesFrame(benchmark::State& state) {
    gs::Reset();
    DrawingEnvironment();
    Packet clear, alphaClear, copy, shrink;
    clear.Ad(gs::TEST_1, 0x30000).Ad(gs::PRIM, 6).Ad(gs::RGBAQ, 0).Ad(gs::XYOFFSET_1, 0);
    for (int i = 0; i < 16; ++i)
        clear.Ad(gs::XYZ2, Xyz(i * 32 * 16, 0, 0)).Ad(gs::XYZ2, Xyz((i + 1) * 32 * 16, 512 * 16, 0));
    clear.Ad(gs::XYOFFSET_1, 0x7000 | uint64_t(0x7000) << 32);
    alphaClear.Ad(gs::TEST_1, 0x30000).Ad(gs::ALPHA_1, 0x8000000065ull).Ad(gs::PRIM, 0x46)
        .Ad(gs::RGBAQ, 0xFF000000u).Ad(gs::XYOFFSET_1, 0);
    for (int i = 0; i < 16; ++i)
        alphaClear.Ad(gs::XYZ2, Xyz(i * 32 * 16, 0, 0)).Ad(gs::XYZ2, Xyz((i + 1) * 32 * 16, 512 * 16, 0));
    alphaClear.Ad(gs::XYOFFSET_1, 0x7000 | uint64_t(0x7000) << 32).Ad(gs::ALPHA_1, 0x44);
    copy.Ad(gs::TEST_1, 0x30000).Ad(gs::FRAME_1, 0xA0080).Ad(gs::TEX0_1, 0x6A8020000ull).Ad(gs::TEX1_1, 0x61)
        .Ad(gs::SCISSOR_1, 0x00FF0000027F0000ull).Ad(gs::PRIM, 0x116).Ad(gs::RGBAQ, 0x808080);
    Strips(copy, 640, 256, 0, true, 8, 256 * 16 + 8, 32);
    copy.Ad(gs::FRAME_1, 0x80000).Ad(gs::SCISSOR_1, 0x1FF000001FF0000ull);
    shrink.Ad(gs::TEST_1, 0x30000).Ad(gs::TEX0_1, 0x6A8020000ull).Ad(gs::TEX1_1, 0x61).Ad(gs::PRIM, 0x116)
        .Ad(gs::RGBAQ, 0x808080);
    Strips(shrink, 512, 256, 0, true, 16, 513 * 16, 32);
    WarmUp({&clear, &alphaClear, &copy, &shrink});
    const uint64_t before = gs::PixelsWritten();
    for (auto _ : state) DrawIteration({&clear, &alphaClear, &copy, &shrink});
    CountPixels(state, before);
}
BENCHMARK(BM_FixedPassesFrame)->Unit(benchmark::kMillisecond);

// The play frame's passes, with the renderer's registers. The picture (frame 0) and the Z buffer
// hold a ramp, so that the tests and textures see varied values.
enum PlayPass { kInvertDepth, kFill24, kLight24, kAlphaFrom24, kDarkenByAlpha };

void PlayFramePass(benchmark::State& state, PlayPass pass) {
    gs::Reset();
    DrawingEnvironment();
    RampMemory();
    for (uint32_t i = 0; i < 256; ++i) gs::WritePixel(gslayout::PSMCT32, 0x2A60, 1, i & 15, i >> 4, i << 24 | i * 0x010101u);
    Packet p;
    p.Ad(gs::TEXA, 0x800000007Full).Ad(gs::XYOFFSET_1, 0);
    const uint64_t stripPrim[] = {0x46, 0x46, 0, 0x156, 0x156};
    switch (pass) {
    case kInvertDepth:
        p.Ad(gs::FRAME_1, 0x310800D0).Ad(gs::ZBUF_1, 0x1010000D0ull).Ad(gs::ALPHA_1, 0x80000000A4ull)
            .Ad(gs::RGBAQ, 0x00FFFFFF);
        break;
    case kFill24:
        p.Ad(gs::FRAME_1, 0x1080154).Ad(gs::ZBUF_1, 0x1010000D0ull).Ad(gs::ALPHA_1, 0x80000000A8ull)
            .Ad(gs::RGBAQ, 0x00000080);
        break;
    case kLight24: {
        // Additive light cones over the 24-bit buffer, tested against the depth.
        p.Ad(gs::FRAME_1, 0x1080154).Ad(gs::ZBUF_1, 0x1010000D0ull).Ad(gs::ALPHA_1, 0x8000000068ull)
            .Ad(gs::TEST_1, 0x50000).Ad(gs::PRIM, 0x44).Ad(gs::RGBAQ, 0x00000010);
        for (int i = 0; i < 12; ++i)
            p.Ad(gs::XYZ2, Xyz((i & 1 ? 40 : 470) * 16 + i * 5, (i * 46) * 16, 0x800000u + uint32_t(i) * 0x10000u));
        break;
    }
    case kAlphaFrom24:
        p.Ad(gs::TEX0_1, 0x1EA8122A80ull).Ad(gs::TEX1_1, 0x60).Ad(gs::CLAMP_1, 5).Ad(gs::ALPHA_1, 0x65)
            .Ad(gs::TEST_1, 0x3317D).Ad(gs::TEXA, 0x802E).Ad(gs::ZBUF_1, 0x1010000D0ull).Ad(gs::RGBAQ, 0x80808080u);
        break;
    case kDarkenByAlpha:
        p.Ad(gs::TEX0_1, 0x20054C0EA9B20000ull).Ad(gs::TEX1_1, 0x60).Ad(gs::ALPHA_1, 0x89).Ad(gs::TEST_1, 0x33001)
            .Ad(gs::ZBUF_1, 0x1010000D0ull).Ad(gs::RGBAQ, 0x00FFFFFF);
        break;
    }
    if (pass != kLight24) {
        p.Ad(gs::PRIM, stripPrim[pass]);
        for (int i = 0; i < 16; ++i) {
            p.Ad(gs::UV, uint64_t(i * 512 + 8) | uint64_t(8) << 16).Ad(gs::XYZ2, Xyz(i * 512, 0, 0));
            p.Ad(gs::UV, uint64_t(i * 512 + 520) | uint64_t(8200) << 16).Ad(gs::XYZ2, Xyz(i * 512 + 512, 8192, 0));
        }
    }
    p.Ad(gs::XYOFFSET_1, 0x7000 | uint64_t(0x7000) << 32);
    TimeDrawing(state, p);
}
BENCHMARK_CAPTURE(PlayFramePass, InvertDepth, kInvertDepth)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlayFramePass, Fill24, kFill24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlayFramePass, Light24, kLight24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlayFramePass, AlphaFrom24, kAlphaFrom24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlayFramePass, DarkenByAlpha, kDarkenByAlpha)->Unit(benchmark::kMillisecond);

// The play frame's stretches of one buffer into another, textured from the picture (frame 0,
// 512 x 512 32-bit) with bilinear filtering unless said: widened by 5/4 in 16 strips 40 pixels wide
// (each texel row read by one row of pixels), magnified about 3.3 times as one sprite, halved in
// height in 16 strips 32 pixels wide, and one texel stretched over a 435 x 158 panel, point sampled.
enum Stretch { kWiden, kMagnify, kHalveRows, kOneTexel };

void StretchPass(benchmark::State& state, Stretch stretch) {
    gs::Reset();
    DrawingEnvironment();
    RampMemory();
    auto uv = [](int u, int v) { return uint64_t(uint32_t(u)) | uint64_t(uint32_t(v)) << 16; };
    // TEX0: the picture, 512 wide, 512 x 512, colour and alpha, decal; FRAME: 640 wide at block
    // 0x2A00, past the Z buffer, which is not written.
    const uint64_t picture = 0ull | 8ull << 14 | 9ull << 26 | 9ull << 30 | 1ull << 34 | 1ull << 35;
    const uint64_t wide = 0x150 | 10ull << 16;
    Packet p;
    p.Ad(gs::XYOFFSET_1, 0).Ad(gs::SCISSOR_1, 639ull << 16 | 511ull << 48).Ad(gs::ZBUF_1, 0x1010000D0ull).Ad(gs::ALPHA_1, 0x44)
        .Ad(gs::TEX0_1, picture).Ad(gs::TEX1_1, stretch == kOneTexel ? 0 : 0x60).Ad(gs::PRIM, 0x116).Ad(gs::RGBAQ, 0x80808080u);
    switch (stretch) {
    case kWiden:
        p.Ad(gs::FRAME_1, wide);
        for (int i = 0; i < 16; ++i)
            p.Ad(gs::UV, uv(i * 512 + 8, 8)).Ad(gs::XYZ2, Xyz(i * 640, 0, 0))
                .Ad(gs::UV, uv(i * 512 + 520, 256 * 16 + 8)).Ad(gs::XYZ2, Xyz(i * 640 + 640, 256 * 16, 0));
        break;
    case kMagnify:
        p.Ad(gs::FRAME_1, wide).Ad(gs::UV, uv(8, 8)).Ad(gs::XYZ2, Xyz(0, 0, 0))
            .Ad(gs::UV, uv(192 * 16 + 8, 134 * 16 + 8)).Ad(gs::XYZ2, Xyz(640 * 16, 448 * 16, 0));
        break;
    case kHalveRows:
        p.Ad(gs::FRAME_1, 0x150 | 8ull << 16);
        for (int i = 0; i < 16; ++i)
            p.Ad(gs::UV, uv(i * 512 + 8, 16)).Ad(gs::XYZ2, Xyz(i * 512, 0, 0))
                .Ad(gs::UV, uv(i * 512 + 520, 512 * 16 + 16)).Ad(gs::XYZ2, Xyz(i * 512 + 512, 256 * 16, 0));
        break;
    case kOneTexel:
        p.Ad(gs::FRAME_1, wide).Ad(gs::UV, uv(8, 16)).Ad(gs::XYZ2, Xyz(38 * 16, 50 * 16, 0))
            .Ad(gs::UV, uv(8, 16)).Ad(gs::XYZ2, Xyz((38 + 435) * 16, (50 + 158) * 16, 0));
        break;
    }
    p.Ad(gs::XYOFFSET_1, 0x7000 | uint64_t(0x7000) << 32).Ad(gs::SCISSOR_1, 0x1FF000001FF0000ull);
    TimeDrawing(state, p);
}
BENCHMARK_CAPTURE(StretchPass, Widen, kWiden)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StretchPass, Magnify, kMagnify)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StretchPass, HalveRows, kHalveRows)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StretchPass, OneTexel, kOneTexel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
