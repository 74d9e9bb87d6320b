// VIF1's UNPACK over every format it takes: each element widened (signed or not) into the
// quadword it lands in by the write cycle, with the row added or accumulated by the mode, and
// the fields a format does not carry left as they were. The expectations are worked out here
// from the formats' definitions, element by element. The data comes whole or split between two
// feeds (a DMA transfer may end inside it), and lands mid-memory or across its end.
#include <gtest/gtest.h>

#include "gs/Vif1.h"
#include "hw/dmac.h"
#include "hw/vu1.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Format {
    const char* name;
    uint32_t vn, vl; // components - 1; 0: 32-bit, 1: 16-bit, 2: 8-bit, 3: 5-5-5-1 colour
};

constexpr Format kFormats[] = {
    {"S-32", 0, 0}, {"S-16", 0, 1}, {"S-8", 0, 2},  {"V2-32", 1, 0}, {"V2-16", 1, 1}, {"V2-8", 1, 2},
    {"V3-32", 2, 0}, {"V3-16", 2, 1}, {"V3-8", 2, 2}, {"V4-32", 3, 0}, {"V4-16", 3, 1}, {"V4-8", 3, 2},
    {"V4-5", 3, 3},
};

struct Cycle {
    uint32_t cl, wl;
};
// Plain, skipping every fourth quadword, two of three, and a filling cycle (CL < WL), which is
// written one quadword after another.
constexpr Cycle kCycles[] = {{1, 1}, {4, 1}, {3, 2}, {1, 2}};

constexpr uint32_t kRow[4] = {0x4B000000u, 0x00001000u, 0xFFFFFFF0u, 7u};
constexpr uint32_t kUntouched = 0xA5A5A5A5u;

// The quadword fields element k of the stream gives, before the mode's addition; the count of
// fields written comes back.
uint32_t Fields(const Format& f, const std::vector<uint8_t>& bytes, uint32_t k, bool usn, uint32_t out[4]) {
    auto read = [&](size_t byte, uint32_t n) {
        uint32_t v = 0;
        for (uint32_t b = 0; b < n; ++b) v |= uint32_t(bytes[byte + b]) << (8 * b);
        return v;
    };
    if (f.vl == 3) {
        const uint32_t c = read(2 * size_t(k), 2);
        out[0] = (c & 31) * 8;
        out[1] = ((c >> 5) & 31) * 8;
        out[2] = ((c >> 10) & 31) * 8;
        out[3] = (c >> 15) ? 0x80 : 0;
        return 4;
    }
    const uint32_t bits = 32u >> f.vl, comps = f.vn + 1;
    for (uint32_t c = 0; c < comps; ++c) {
        uint32_t v = read((size_t(k) * comps + c) * (bits / 8), bits / 8);
        if (!usn && bits < 32 && (v >> (bits - 1)) != 0) v -= 1u << bits; // two's complement widening
        out[c] = v;
    }
    if (comps > 1) return comps;
    out[1] = out[2] = out[3] = out[0];
    return 4;
}

TEST(VifUnpack, EveryFormatSignModeAndWriteCycleLandsAsDefined) {
    std::mt19937 rng(11);
    for (const Format& f : kFormats)
        for (const Cycle& cycle : kCycles)
            for (bool usn : {false, true})
                for (uint32_t mode : {0u, 1u, 2u})
                    for (uint32_t addr : {100u, 1010u})
                        for (bool split : {false, true}) {
                    SCOPED_TRACE(std::string(f.name) + " cl " + std::to_string(cycle.cl) + " wl " + std::to_string(cycle.wl) +
                                 (usn ? " unsigned" : " signed") + " mode " + std::to_string(mode) + " at " +
                                 std::to_string(addr) + (split ? " split" : " whole"));
                    hw::vif1::Reset();
                    hw::vu1::Reset();
                    hw::vu1::Quadword* mem = hw::vu1::DataMemory();
                    for (uint32_t q = 0; q < hw::vu1::kDataQuadwords; ++q)
                        for (uint32_t& w : mem[q].u) w = kUntouched;
                    const uint32_t num = 37;
                    const uint32_t bits = f.vl == 3 ? 16 : (32u >> f.vl) * (f.vn + 1);
                    const uint32_t words = (num * bits + 31) / 32;
                    std::vector<uint8_t> bytes(4 * size_t(words));
                    for (uint8_t& b : bytes) b = uint8_t(rng());
                    std::vector<uint32_t> stream = {0x01000000u | cycle.wl << 8 | cycle.cl, 0x05000000u | mode, 0x30000000u};
                    stream.insert(stream.end(), kRow, kRow + 4);
                    const uint32_t cmd = 0x60 | f.vn << 2 | f.vl;
                    stream.push_back(cmd << 24 | num << 16 | (usn ? 0x4000u : 0u) | addr);
                    for (uint32_t w = 0; w < words; ++w) {
                        uint32_t v;
                        std::memcpy(&v, bytes.data() + 4 * w, 4);
                        stream.push_back(v);
                    }
                    // Split: the code and the first few data words, then the rest.
                    const size_t first = split ? stream.size() - words + std::min<uint32_t>(words - 1, 3) : stream.size();
                    ASSERT_EQ(hw::vif1::detail::Feed(stream.data(), first), first);
                    ASSERT_EQ(hw::vif1::detail::Feed(stream.data() + first, stream.size() - first), stream.size() - first);
                    ASSERT_FALSE(hw::vif1::detail::Busy());

                    std::vector<uint32_t> expected(size_t(hw::vu1::kDataQuadwords) * 4, kUntouched);
                    uint32_t row[4] = {kRow[0], kRow[1], kRow[2], kRow[3]};
                    for (uint32_t k = 0; k < num; ++k) {
                        const uint32_t q = (cycle.cl >= cycle.wl ? addr + k / cycle.wl * cycle.cl + k % cycle.wl : addr + k) %
                                           hw::vu1::kDataQuadwords;
                        uint32_t fields[4];
                        const uint32_t n = Fields(f, bytes, k, usn, fields);
                        for (uint32_t c = 0; c < n; ++c) {
                            uint32_t v = fields[c];
                            if (mode != 0) v += row[c];
                            if (mode == 2) row[c] = v;
                            expected[size_t(q) * 4 + c] = v;
                        }
                    }
                    for (uint32_t q = 0; q < hw::vu1::kDataQuadwords; ++q)
                        for (uint32_t c = 0; c < 4; ++c)
                            ASSERT_EQ(mem[q].u[c], expected[size_t(q) * 4 + c]) << "quadword " << q << " field " << c;
                    for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(hw::vif1::Row(int(c)), row[c]) << "row " << c;
                }
}

} // namespace
