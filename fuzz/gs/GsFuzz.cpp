// GIF packets for the GS stand-in: register writes, primitives of every kind, transfers in both
// directions. The input's first byte chooses how the shortcuts draw (the instruction set, one to
// four drawing threads); the rest is quadwords sent through GIF path 3, as they are and XORed
// over a packet that sets up a small frame, uploads a texture and a CLUT and draws sprites and
// triangles (so that the shortcuts' checks see states close to the game's). Each stream is drawn
// twice, through the general per-pixel pipeline alone and with every shortcut, and must leave the
// same local memory and pixel count: any register state a packet can set is drawn inside local
// memory and gives the general pipeline's bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "gs/GsDraw.h"
#include "gs/GsSimd.h"
#include "hw/gs.h"
#include "hw/gslayout.h"

namespace {

namespace gs = hw::gs;

constexpr size_t kMaxInput = 1u << 16;

struct Stream {
    std::vector<uint64_t> q;
    void Tag(uint32_t nloop, uint32_t flg, uint32_t nreg, uint64_t regs, bool eop = false) {
        q.push_back(uint64_t(nloop) | uint64_t(eop) << 15 | uint64_t(flg) << 58 | uint64_t(nreg & 15) << 60);
        q.push_back(regs);
    }
    // One A+D write per quadword.
    void Ad(std::initializer_list<std::pair<uint32_t, uint64_t>> writes) {
        Tag(uint32_t(writes.size()), 0, 1, 0xE);
        for (const auto& [reg, value] : writes) {
            q.push_back(value);
            q.push_back(reg);
        }
    }
    // An IMAGE transfer of n quadwords into (bp, bw, psm) at (0, 0), w x h pixels.
    void Upload(uint32_t bp, uint32_t bw, uint32_t psm, uint32_t w, uint32_t h, uint32_t n, uint64_t seed) {
        Ad({{gs::BITBLTBUF, uint64_t(bp) << 32 | uint64_t(bw) << 48 | uint64_t(psm) << 56}, {gs::TRXPOS, 0},
            {gs::TRXREG, w | uint64_t(h) << 32}, {gs::TRXDIR, 0}});
        Tag(n, 2, 0, 0);
        for (uint32_t i = 0; i < 2 * n; ++i) q.push_back(seed * (i + 1) ^ (seed >> 7) * i);
    }
};

uint64_t Xyz(int x, int y, uint32_t z) { return uint64_t(uint32_t(x) & 0xFFFF) | uint64_t(uint32_t(y) & 0xFFFF) << 16 | uint64_t(z) << 32; }
uint64_t Uv(uint32_t u, uint32_t v) { return u | uint64_t(v) << 16; }
uint64_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
uint64_t St(float s, float t) { return Bits(s) | Bits(t) << 32; }
uint64_t RgbaQ(uint32_t rgba, float q) { return rgba | Bits(q) << 32; }

// A frame of 64 x 64 pixels with depth, a 16 x 16 32-bit texture and an 8-bit one with its CLUT,
// sprites one texel per pixel and scaled, a Gouraud strip with blending, textured triangles
// (perspective from the CLUT texture, affine and bilinear from the 32-bit one), and a read-back.
std::vector<uint8_t> Template() {
    using namespace gslayout;
    Stream s;
    s.Ad({{gs::FRAME_1, 0 | uint64_t(1) << 16}, {gs::ZBUF_1, 0x100 | uint64_t(PSMZ24 & 0xF) << 24},
          {gs::SCISSOR_1, 63 | uint64_t(63) << 48}, {gs::XYOFFSET_1, 0}, {gs::TEST_1, 0x5360D},
          {gs::ALPHA_1, 0x44}, {gs::PRMODECONT, 1}, {gs::COLCLAMP, 1}, {gs::TEXA, 0x800000007Full}});
    s.Upload(0x2000, 1, PSMCT32, 16, 16, 64, 0x9E3779B97F4A7C15ull);
    s.Upload(0x2100, 2, PSMT8, 16, 16, 16, 0xD1B54A32D192ED03ull);
    s.Upload(0x2200, 1, PSMCT32, 16, 16, 64, 0x94D049BB133111EBull);
    s.Ad({{gs::TEX0_1, 0x2000 | uint64_t(1) << 14 | uint64_t(4) << 26 | uint64_t(4) << 30 | uint64_t(1) << 34},
          {gs::TEX1_1, 0x60}, {gs::PRIM, 0x156}, {gs::RGBAQ, 0x80808080},
          {gs::UV, Uv(8, 8)}, {gs::XYZ2, Xyz(16 * 16, 8 * 16, 7)}, {gs::UV, Uv(16 * 16 + 8, 16 * 16 + 8)},
          {gs::XYZ2, Xyz(32 * 16, 24 * 16, 7)}, {gs::UV, Uv(0, 0)}, {gs::XYZ2, Xyz(34 * 16 + 5, 3 * 16, 9)},
          {gs::UV, Uv(16 * 16, 16 * 16)}, {gs::XYZ2, Xyz(60 * 16 + 3, 25 * 16 + 9, 9)}});
    s.Ad({{gs::TEX0_1, 0x2100 | uint64_t(2) << 14 | uint64_t(PSMT8) << 20 | uint64_t(4) << 26 | uint64_t(4) << 30 |
                           uint64_t(1) << 34 | uint64_t(1) << 35 | uint64_t(0x2200) << 37 | uint64_t(1) << 61},
          {gs::PRIM, 0x116}, {gs::UV, Uv(8, 8)}, {gs::XYZ2, Xyz(0, 36 * 16, 3)}, {gs::UV, Uv(256, 256)},
          {gs::XYZ2, Xyz(28 * 16, 60 * 16, 3)}});
    s.Ad({{gs::PRIM, 0x4C}, {gs::RGBAQ, 0x40FF2010}, {gs::XYZ2, Xyz(30 * 16, 30 * 16, 100)},
          {gs::RGBAQ, 0x8010F0A0}, {gs::XYZ2, Xyz(62 * 16, 33 * 16 + 3, 2000)},
          {gs::RGBAQ, 0xC0804020}, {gs::XYZ2, Xyz(35 * 16 + 9, 61 * 16, 0xFFFFFF)},
          {gs::RGBAQ, 0x20FFFFFF}, {gs::XYZ2, Xyz(63 * 16, 62 * 16, 50)}});
    s.Ad({{gs::PRIM, 0x1B}, {gs::ST, St(0.0f, 0.0f)}, {gs::RGBAQ, RgbaQ(0x80808080, 1.0f)}, {gs::XYZ2, Xyz(2 * 16 + 5, 40 * 16, 40)},
          {gs::ST, St(0.9f, 0.1f)}, {gs::RGBAQ, RgbaQ(0x40C08020, 0.5f)}, {gs::XYZ2, Xyz(50 * 16, 44 * 16 + 7, 4000)},
          {gs::ST, St(0.2f, 0.6f)}, {gs::RGBAQ, RgbaQ(0xFF2060A0, 0.25f)}, {gs::XYZ2, Xyz(20 * 16 + 3, 63 * 16, 90)}});
    s.Ad({{gs::TEX0_1, 0x2000 | uint64_t(1) << 14 | uint64_t(4) << 26 | uint64_t(4) << 30 | uint64_t(1) << 34},
          {gs::TEX1_1, 0x60}, {gs::PRIM, 0x15B}, {gs::UV, Uv(8, 8)}, {gs::XYZ2, Xyz(40 * 16, 2 * 16, 60)},
          {gs::UV, Uv(300, 40)}, {gs::XYZ2, Xyz(63 * 16 + 9, 20 * 16, 70)}, {gs::UV, Uv(100, 250)},
          {gs::XYZ2, Xyz(44 * 16, 30 * 16 + 5, 80)}});
    s.Ad({{gs::BITBLTBUF, 0 | uint64_t(1) << 16}, {gs::TRXPOS, 0}, {gs::TRXREG, 16 | uint64_t(4) << 32}, {gs::TRXDIR, 1}});
    std::vector<uint8_t> bytes(s.q.size() * 8);
    std::memcpy(bytes.data(), s.q.data(), bytes.size());
    return bytes;
}

// Draws the stream from power-on; returns the pixel count, local memory left in place.
uint64_t Draw(const std::vector<uint8_t>& stream, bool general, hw::gs::detail::Simd simd, int threads) {
    gs::Reset();
    hw::gs::detail::gGeneralPathOnly = general;
    hw::gs::detail::SetSimd(simd);
    gs::SetDrawingThreads(threads);
    hw::gif::Send(3, stream.data(), stream.size() / 16);
    const uint64_t pixels = gs::PixelsWritten(); // after the drawing threads
    hw::gs::detail::gGeneralPathOnly = false;
    return pixels;
}

void Check(const std::vector<uint8_t>& stream, hw::gs::detail::Simd simd, int threads) {
    if (stream.size() < 16) return;
    static std::vector<uint8_t> general(gslayout::kLocalMemoryBytes);
    const uint64_t generalPixels = Draw(stream, true, simd, 1);
    std::memcpy(general.data(), gs::LocalMemory(), general.size());
    const uint64_t fastPixels = Draw(stream, false, simd, threads);
    if (fastPixels != generalPixels || std::memcmp(general.data(), gs::LocalMemory(), general.size()) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    using hw::gs::detail::Simd;
    const Simd simd = (data[0] & 4) && hw::gs::detail::HaveAvx2() ? Simd::Avx2 : Simd::Sse2;
    const int threads = 1 + (data[0] & 3);
    std::vector<uint8_t> raw(data + 1, data + size);
    Check(raw, simd, threads);
    static const std::vector<uint8_t> base = Template();
    std::vector<uint8_t> over = base;
    for (size_t i = 0; i < raw.size() && i < over.size(); ++i) over[i] ^= raw[i];
    Check(over, simd, threads);
    return 0;
}
