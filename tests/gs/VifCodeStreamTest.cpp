// VIF1's codes with data words (STROW, STCOL, DIRECT) and without, with and without the interrupt
// bit, wherever the transfers that bring them are cut: a code whose words have all arrived runs
// at once, one cut short gathers the rest from the next transfer, and both leave the same row,
// the same GS registers and the same stalls.
#include <gtest/gtest.h>

#include "gs/Vif1.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/vu1.h"

#include <string>
#include <vector>

namespace {

namespace gs = hw::gs;

constexpr uint32_t kIrq = 0x80000000u;
constexpr uint32_t kRowA[4] = {1, 2, 3, 4}, kRowB[4] = {0x4B000000u, 0xFFFFFFFFu, 0, 0x80000000u};

void Words(std::vector<uint32_t>& s, std::initializer_list<uint32_t> w) { s.insert(s.end(), w); }

// A DIRECT of a GIF packet whose A+D quadwords write each (register, value).
void Direct(std::vector<uint32_t>& s, uint32_t irq, std::initializer_list<std::pair<uint32_t, uint64_t>> writes) {
    const uint32_t nloop = uint32_t(writes.size());
    Words(s, {irq | 0x50000000u | (nloop + 1)});
    const uint64_t tag = nloop | 1ull << 15 | 1ull << 60; // EOP, PACKED, one register a loop
    Words(s, {uint32_t(tag), uint32_t(tag >> 32), 0xE, 0});
    for (const auto& [reg, value] : writes) Words(s, {uint32_t(value), uint32_t(value >> 32), reg, 0});
}

std::vector<uint32_t> Stream() {
    std::vector<uint32_t> s;
    Words(s, {0x01000401u, 0x05000001u}); // STCYCL, STMOD
    Words(s, {0x30000000u, kRowA[0], kRowA[1], kRowA[2], kRowA[3]});
    Direct(s, 0, {{gs::TEXA, 0x1111}, {gs::FOGCOL, 0x2222}});
    Words(s, {0x31000000u, 5, 6, 7, 8, kIrq | 0x00000000u}); // STCOL, then a NOP that stalls
    Direct(s, kIrq, {{gs::TEXA, 0x3333}});
    Words(s, {kIrq | 0x30000000u, kRowB[0], kRowB[1], kRowB[2], kRowB[3]});
    Direct(s, 0, {{gs::FOGCOL, 0x4444}, {gs::DTHE, 1}, {gs::PABE, 1}});
    return s;
}

struct Outcome {
    uint32_t row[4];
    uint64_t texa, fogcol, dthe, pabe;
    int stalls;
    uint32_t errors;
    bool busy;
};

// Feeds the stream in transfers that end at the given cuts, resuming VIF1 after each stall as
// its interrupt handler would.
Outcome FeedInTransfers(const std::vector<uint32_t>& stream, const std::vector<size_t>& cuts) {
    hw::vif1::Reset();
    hw::vu1::Reset();
    hw::gif::ResetPaths();
    for (uint32_t reg : {gs::TEXA, gs::FOGCOL, gs::DTHE, gs::PABE}) gs::WriteRegister(reg, 0);
    Outcome o{};
    size_t at = 0;
    for (size_t c = 0; c <= cuts.size(); ++c) {
        const size_t end = c < cuts.size() ? cuts[c] : stream.size();
        while (at < end) {
            at += hw::vif1::detail::Feed(stream.data() + at, end - at);
            if (hw::vif1::Stalled()) {
                EXPECT_TRUE(hw::vif1::detail::TakeInterrupt());
                ++o.stalls;
                hw::vif1::detail::WriteFbrst(8);
            }
        }
    }
    for (int i = 0; i < 4; ++i) o.row[i] = hw::vif1::Row(i);
    o.texa = gs::RegisterValue(gs::TEXA);
    o.fogcol = gs::RegisterValue(gs::FOGCOL);
    o.dthe = gs::RegisterValue(gs::DTHE);
    o.pabe = gs::RegisterValue(gs::PABE);
    o.errors = hw::vif1::Errors();
    o.busy = hw::vif1::detail::Busy();
    return o;
}

void ExpectTheStreamsEnd(const Outcome& o) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(o.row[i], kRowB[i]) << "row " << i;
    EXPECT_EQ(o.texa, 0x3333u);
    EXPECT_EQ(o.fogcol, 0x4444u);
    EXPECT_EQ(o.dthe, 1u);
    EXPECT_EQ(o.pabe, 1u);
    EXPECT_EQ(o.stalls, 3);
    EXPECT_EQ(o.errors, 0u);
    EXPECT_FALSE(o.busy);
}

TEST(VifCodeStream, CodesRunTheSameWhereverTheTransfersEnd) {
    const std::vector<uint32_t> stream = Stream();
    {
        SCOPED_TRACE("whole");
        ExpectTheStreamsEnd(FeedInTransfers(stream, {}));
    }
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE("cut after word " + std::to_string(cut));
        ExpectTheStreamsEnd(FeedInTransfers(stream, {cut}));
    }
    std::vector<size_t> everyWord;
    for (size_t w = 1; w < stream.size(); ++w) everyWord.push_back(w);
    SCOPED_TRACE("a word a transfer");
    ExpectTheStreamsEnd(FeedInTransfers(stream, everyWord));
}

// A stall mid-stream leaves the row of the last STROW run, not of one still to come.
TEST(VifCodeStream, AStallStopsBeforeTheNextCode) {
    const std::vector<uint32_t> stream = Stream();
    hw::vif1::Reset();
    hw::gif::ResetPaths();
    gs::WriteRegister(gs::TEXA, 0);
    const size_t fed = hw::vif1::detail::Feed(stream.data(), stream.size());
    ASSERT_TRUE(hw::vif1::Stalled());
    EXPECT_EQ(fed, 2 + 5 + 13 + 5 + 1u); // up to the stalling NOP
    for (int i = 0; i < 4; ++i) EXPECT_EQ(hw::vif1::Row(i), kRowA[i]);
    EXPECT_EQ(gs::RegisterValue(gs::TEXA), 0x1111u);
}

} // namespace
