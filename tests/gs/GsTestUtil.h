// Helpers for GS tests: packets of register writes, a standard drawing context, rectangles of
// local memory read in any format, and PNG dumps of actual and expected pictures on a mismatch.
#pragma once

#include "backend/Png.h"
#include "gs/GsDraw.h"
#include "gs/GsSimd.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/gslayout.h"
#include "hw/memory.h"
#include "hw/vu1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gstest {

using namespace gslayout;

// The frame buffer, Z buffer and display buffer the renderer uses.
constexpr uint32_t kFrameBlock = 0, kFrameWidth = 8;
constexpr uint32_t kZBlock = 0x1A00;
constexpr uint32_t kDisplayBlock = 0x1000, kDisplayWidth = 10;

// The low 64 bits of a GIF tag; the register descriptors are the high 64 bits.
inline uint64_t GifTag(uint32_t nloop, bool eop, uint32_t flg, uint32_t nreg, bool pre = false,
                       uint32_t prim = 0) {
    return uint64_t(nloop) | uint64_t(eop) << 15 | uint64_t(pre) << 46 | uint64_t(prim) << 47 |
           uint64_t(flg) << 58 | uint64_t(nreg & 15) << 60;
}

// An A+D packet built one register at a time, sent through a GIF path.
class Packet {
public:
    Packet& Ad(uint32_t reg, uint64_t value) {
        m_regs.push_back({reg, value});
        return *this;
    }
    std::vector<uint64_t> Build() const {
        std::vector<uint64_t> q;
        q.push_back(GifTag(uint32_t(m_regs.size()), true, 0, 1));
        q.push_back(0xE); // one register descriptor: A+D
        for (auto& [reg, value] : m_regs) {
            q.push_back(value);
            q.push_back(reg);
        }
        return q;
    }
    void Send(int path = 3) const {
        auto q = Build();
        hw::gif::Send(path, q.data(), q.size() / 2);
    }

private:
    std::vector<std::pair<uint32_t, uint64_t>> m_regs;
};

inline uint64_t Frame(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t fbmsk = 0) {
    return uint64_t(fbp) | uint64_t(fbw) << 16 | uint64_t(psm) << 24 | uint64_t(fbmsk) << 32;
}
inline uint64_t Zbuf(uint32_t zbp, uint32_t psm, bool zmsk) {
    return uint64_t(zbp) | uint64_t(psm & 0xF) << 24 | uint64_t(zmsk) << 32;
}
inline uint64_t Scissor(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    return uint64_t(x0) | uint64_t(x1) << 16 | uint64_t(y0) << 32 | uint64_t(y1) << 48;
}
inline uint64_t Xyz(int x16, int y16, uint32_t z) {
    return uint64_t(uint32_t(x16) & 0xFFFF) | uint64_t(uint32_t(y16) & 0xFFFF) << 16 | uint64_t(z) << 32;
}
inline uint64_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | uint64_t(a) << 24 | uint64_t(0x3F800000) << 32;
}
inline uint64_t Uv(uint32_t u, uint32_t v) { return u | uint64_t(v) << 16; }
inline uint64_t TestReg(bool ate, uint32_t atst, uint32_t aref, uint32_t afail, bool date, bool datm,
                     uint32_t ztst) {
    return uint64_t(ate) | atst << 1 | aref << 4 | afail << 12 | uint64_t(date) << 14 |
           uint64_t(datm) << 15 | uint64_t(1) << 16 | uint64_t(ztst) << 17;
}
inline uint64_t Alpha(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fix = 0) {
    return a | b << 2 | c << 4 | d << 6 | uint64_t(fix) << 32;
}
inline uint64_t Tex0(uint32_t tbp, uint32_t tbw, uint32_t psm, uint32_t tw, uint32_t th, bool tcc,
                     uint32_t tfx, uint32_t cbp = 0, uint32_t cpsm = 0, uint32_t csm = 0,
                     uint32_t csa = 0, uint32_t cld = 0) {
    return uint64_t(tbp) | uint64_t(tbw) << 14 | uint64_t(psm) << 20 | uint64_t(tw) << 26 |
           uint64_t(th) << 30 | uint64_t(tcc) << 34 | uint64_t(tfx) << 35 | uint64_t(cbp) << 37 |
           uint64_t(cpsm) << 51 | uint64_t(csm) << 55 | uint64_t(csa) << 56 | uint64_t(cld) << 61;
}
// TEX1: MMAG and MMIN. Here, not in each test file, as a unity build compiles the files as one.
const uint64_t kLinear = 0x60, kNearest = 0;

// Power-on state, then context 1 drawing into frame buffer 0 (512 x 512, 32-bit) with the Z24
// buffer at block 0x1A00, depth test "always", no blending.
inline void ResetAndSetUp() {
    hw::ResetClock();
    hw::ResetMainMemory();
    hw::dmac::Reset();
    hw::vu1::Reset();
    hw::gs::Reset();
    Packet()
        .Ad(hw::gs::FRAME_1, Frame(kFrameBlock / 32, kFrameWidth, PSMCT32))
        .Ad(hw::gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, false))
        .Ad(hw::gs::SCISSOR_1, Scissor(0, 511, 0, 511))
        .Ad(hw::gs::XYOFFSET_1, 0)
        .Ad(hw::gs::TEST_1, TestReg(false, 0, 0, 0, false, false, 1))
        .Ad(hw::gs::PRMODECONT, 1)
        .Ad(hw::gs::COLCLAMP, 1)
        .Ad(hw::gs::ALPHA_1, Alpha(0, 1, 0, 1))
        .Send();
}

inline void RunHardware() {
    for (int i = 0; i < 4; ++i) hw::Idle();
}

// The first byte at which two memories differ, or -1 where they are the same. The same memories,
// the common case, cost one memcmp: a byte loop over 4 MB of local memory is slow in the
// unoptimised, sanitized test code.
template <class Bytes>
std::ptrdiff_t FirstDifference(const Bytes& a, const Bytes& b) {
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0) return -1;
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
}

// The instruction sets this processor can run.
inline std::vector<hw::gs::detail::Simd> SimdsHere() {
    using hw::gs::detail::Simd;
    if (hw::gs::detail::HaveAvx2()) return {Simd::Sse2, Simd::Avx2};
    return {Simd::Sse2};
}

// A sprite in pixel coordinates (x1, y1 exclusive) with a flat colour.
inline void Sprite(int x0, int y0, int x1, int y1, uint64_t rgba, uint32_t z = 0, uint32_t primExtra = 0) {
    Packet()
        .Ad(hw::gs::PRIM, 6 | primExtra)
        .Ad(hw::gs::RGBAQ, rgba)
        .Ad(hw::gs::XYZ2, Xyz(x0 * 16, y0 * 16, z))
        .Ad(hw::gs::XYZ2, Xyz(x1 * 16, y1 * 16, z))
        .Send();
}

inline std::vector<uint32_t> ReadRect(uint32_t psm, uint32_t bp, uint32_t bw, int x, int y, int w, int h) {
    std::vector<uint32_t> out(size_t(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out[size_t(j) * w + i] = hw::gs::ReadPixel(psm, bp, bw, uint32_t(x + i), uint32_t(y + j));
    return out;
}

inline std::string OutputDir() {
    const char* bin = std::getenv("KV_BINARY_DIR");
    std::filesystem::path dir = (bin ? std::filesystem::path(bin) : std::filesystem::temp_directory_path()) / "test-output" / "gs";
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Pixel values as a viewable picture: 32-bit values as colours, narrower ones as grey levels.
inline std::vector<uint32_t> Viewable(const std::vector<uint32_t>& v, uint32_t psm) {
    std::vector<uint32_t> out(v.size());
    uint32_t bits = GeometryOf(psm).bitsPerPixel;
    for (size_t i = 0; i < v.size(); ++i) {
        if (bits >= 24) out[i] = v[i] | 0xFF000000u;
        else {
            uint32_t g = bits == 16 ? (v[i] >> 8) & 0xFF : bits == 8 ? v[i] : v[i] * 17;
            out[i] = 0xFF000000u | g | g << 8 | g << 16;
        }
    }
    return out;
}

// Compares a rectangle of local memory with the expected values; on a mismatch writes
// <name>-actual.png and <name>-expected.png to the test output folder.
inline ::testing::AssertionResult RectIs(const std::string& name, uint32_t psm, uint32_t bp, uint32_t bw,
                                         int x, int y, int w, int h, const std::vector<uint32_t>& expected) {
    auto actual = ReadRect(psm, bp, bw, x, y, w, h);
    size_t bad = 0, first = 0;
    for (size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i] && bad++ == 0) first = i;
    if (bad == 0) return ::testing::AssertionSuccess();
    std::string dir = OutputDir();
    backend::WritePng(dir + "/" + name + "-actual.png", w, h, Viewable(actual, psm));
    backend::WritePng(dir + "/" + name + "-expected.png", w, h, Viewable(expected, psm));
    char buf[200];
    std::snprintf(buf, sizeof buf, "%zu pixels differ; first at (%d, %d): 0x%08X, expected 0x%08X; PNGs in %s",
                  bad, x + int(first % w), y + int(first / w), actual[first], expected[first], dir.c_str());
    return ::testing::AssertionFailure() << buf;
}

// A named drawing, a row of the tables that compare the shortcuts with the general path.
struct DrawCase {
    const char* name;
    std::function<void(Packet&)> draw;
};

// The next value of a xorshift sequence: noise that is the same on every run.
inline uint32_t NextNoise(uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Draws what `draw` sends over fixed noise, on the general per-pixel path only or with every
// shortcut, with one instruction set and thread count, and returns the whole local memory and the
// pixel count: a shortcut must leave both exactly as the general path does.
inline std::pair<std::vector<uint8_t>, uint64_t> DrawOverNoise(const std::function<void(Packet&)>& draw, bool generalOnly,
                                                               hw::gs::detail::Simd simd, int threads = 1) {
    hw::gs::detail::SetSimd(simd);
    hw::gs::SetDrawingThreads(threads);
    ResetAndSetUp();
    uint8_t* mem = hw::gs::LocalMemory();
    uint32_t x = 0x12345678u;
    for (uint32_t i = 0; i < kLocalMemoryBytes; ++i) mem[i] = uint8_t(NextNoise(x) >> 24);
    hw::gs::detail::gGeneralPathOnly = generalOnly;
    Packet p;
    draw(p);
    p.Send();
    mem = hw::gs::LocalMemory(); // after the drawing threads, which read the switch as they draw
    hw::gs::detail::gGeneralPathOnly = false;
    std::pair<std::vector<uint8_t>, uint64_t> result{std::vector<uint8_t>(mem, mem + kLocalMemoryBytes), hw::gs::PixelsWritten()};
    hw::gs::SetDrawingThreads(1);
    return result;
}

} // namespace gstest
