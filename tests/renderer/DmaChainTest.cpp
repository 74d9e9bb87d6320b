// Chains: insertion order, splitting and the transfer of each piece, the overflow refusal.
#include <gtest/gtest.h>

#include <vector>

#include "Renderer/DmaChain.h"
#include "Renderer/FrontEnd.h"
#include "RendererFixture.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "vu/Microcode.h"

namespace {

using kvtest::RendererTest;

// A chain in simulated memory, ready for packets: the DmaChain header sits at the start of the
// buffer and its entries share the rest, so `qwords` counts both. The extra quadword lies just
// past the size given to initialiseDmaChain, so a write past the end changes it.
struct ChainBuffer {
    explicit ChainBuffer(int qwords, int channel = 2) : qwords(qwords) {
        // One extra quadword past the buffer as a sentinel.
        base = static_cast<unsigned char*>(hw::StaticAlloc(16 * (qwords + 1), 16, "test chain"));
        chain = reinterpret_cast<DmaChain*>(base);
        initialiseDmaChain(chain, channel, qwords);
    }
    uint64_t& sentinel() { return *reinterpret_cast<uint64_t*>(base + 16 * qwords); }
    int qwords;
    unsigned char* base;
    DmaChain* chain;
};

// Walks the chain from its first entry the way the controller would, collecting packets' first
// data words (each test packet stores its label there), until an END/REFE.
std::vector<uint32_t> Labels(DmaEntry* first) {
    // Only NEXT and END packets carry their data inline, so entries by reference or call add no
    // label, and neither does a packet without data, such as a bin anchor. END stops the walk
    // before its link is followed.
    std::vector<uint32_t> out;
    for (DmaEntry* e = first; e;) {
        uint8_t id = dmaEntryId(e);
        if (id == DMA_ID_NEXT || id == DMA_ID_END) {
            if (dmaEntryQwc(e)) out.push_back(*static_cast<uint32_t*>(dmaPacketData(e)));
            if (id == DMA_ID_END) break;
        }
        e = dmaEntryLink(e);
    }
    return out;
}

// Needs room in the chain: addDmaPacket returns null when the packet doesn't fit, and the label is
// written straight through its result.
DmaEntry* Labelled(DmaChain* chain, DmaEntry* behind, uint32_t label) {
    DmaEntry* e = addDmaPacket(chain, behind, 1);
    *static_cast<uint32_t*>(dmaPacketData(e)) = label;
    return e;
}

TEST_F(RendererTest, AnchorsAddedBackwardsComeOutInBinOrderAndPacketsBehindOneAnchorReverse) {
    ChainBuffer b(128);
    DmaEntry* anchors[21];
    // With no entry to go behind, each anchor goes to the front of the chain, so adding 20 down to
    // 0 leaves anchor 0 first.
    for (int i = 20; i >= 0; --i) anchors[i] = addBin(b.chain, nullptr);
    for (int i = 0; i < 21; ++i) *static_cast<uint32_t*>(dmaPacketData(Labelled(b.chain, anchors[i], 0))) = 100 + i;
    Labelled(b.chain, anchors[3], 1);
    Labelled(b.chain, anchors[3], 2);
    std::vector<uint32_t> labels = Labels(b.chain->currentSplit.firstEntry.get());
    ASSERT_EQ(labels.size(), 23u);
    // The two packets behind anchor 3 come after it, the later first, then the packet that was
    // behind anchor 3 before them.
    std::vector<uint32_t> expect;
    for (int i = 0; i < 21; ++i) {
        if (i == 3) { expect.push_back(2); expect.push_back(1); expect.push_back(103); continue; }
        expect.push_back(100 + i);
    }
    EXPECT_EQ(labels, expect);
}

TEST_F(RendererTest, EntryFormatsCarryTheirIdsSizesAndLinks) {
    ChainBuffer b(32);
    unsigned char* d = static_cast<unsigned char*>(hw::StaticAlloc(64, 16, "data"));
    DmaEntry* p = addDmaPacket(b.chain, nullptr, 3);
    DmaEntry* r = addDmaDataByRef(b.chain, p, d, 4);
    DmaEntry* c = addDmaDataByCall(b.chain, r, reinterpret_cast<_sceDmaTag*>(d));
    // A packet takes its tag plus its data, 1 + 3 quadwords; a reference or call takes 2 however
    // much data it points at.
    EXPECT_EQ(b.chain->used, 4 + 2 + 2);
    // The upper half is masked off because a NEXT tag holds the address of the following entry
    // there. In the two tags below, that field holds the address of the data instead.
    EXPECT_EQ(p->tag[0].tag & 0xFFFFFFFF, 0x20000003u);
    EXPECT_EQ(r->tag[0].tag, 0x30000004ull | static_cast<uint64_t>(hw::ToGuest(d)) << 32);
    EXPECT_EQ(c->tag[0].tag, 0x50000000ull | static_cast<uint64_t>(hw::ToGuest(d)) << 32);
    EXPECT_EQ(dmaEntryLink(p), r);
    EXPECT_EQ(dmaEntryLink(r), c);
    EXPECT_EQ(dmaEntryLink(c), nullptr);
    EXPECT_EQ(b.chain->currentSplit.lastEntry.get(), c);
}

TEST_F(RendererTest, StartWithNothingUsedStartsNothing) {
    ChainBuffer b(16);
    startDma(b.chain);
    EXPECT_EQ(b.chain->running, 0);
    // An empty chain has to count as finished, or a caller waiting on it would never leave its
    // loop.
    EXPECT_TRUE(isDmaFinished(b.chain));
    EXPECT_EQ(hw::Read32(hw::D2_CHCR), 0u);
}

TEST_F(RendererTest, AChainSplitTwiceIsSentInThreePiecesAndRestartEndsAfterTheLast) {
    ChainBuffer b(64);
    // Each piece writes its number into FOGCOL through an A+D packet; after each piece the GS
    // holds that piece's number.
    auto piece = [&](uint64_t value) {
        // lastEntry is read afresh on each call, so the packet joins whichever piece is open since
        // the last splitDmaChain.
        DmaEntry* e = addDmaPacket(b.chain, b.chain->currentSplit.lastEntry.get(), 2);
        uint64_t* q = static_cast<uint64_t*>(dmaPacketData(e));
        // A GIF tag for one loop (bit 0), end of packet (bit 15) and one register (bit 60); the
        // descriptor 0xE in the next word selects A+D, which takes the value first and then the
        // register's address.
        q[0] = 1 | 1ull << 15 | 1ull << 60;
        q[1] = 0xE;
        q[2] = value;
        q[3] = hw::gs::FOGCOL;
    };
    piece(1);
    splitDmaChain(b.chain);
    piece(2);
    splitDmaChain(b.chain);
    piece(3);
    startDma(b.chain);
    std::vector<uint64_t> sent;
    // Each piece must finish before restartDma sends the next. It returns false once none is left,
    // here on the third pass; the guard bounds the loop should it never do so.
    for (int guard = 0; guard < 5; ++guard) {
        while (!isDmaFinished(b.chain)) hw::Idle();
        sent.push_back(hw::gs::RegisterValue(hw::gs::FOGCOL));
        if (!restartDma(b.chain, false)) break;
    }
    EXPECT_EQ(sent, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(b.chain->nextSplitToSend.get(), nullptr);
    EXPECT_EQ(hw::Read32(hw::D2_CHCR) & 0xFFFF, 0x005u) << "started as 0x105, STR cleared at the end";
    EXPECT_EQ(hw::dmac::ChannelError(2), "");
}

TEST_F(RendererTest, OverflowIsRefusedAtTheAddNeverWrittenPastTheBufferAndTheChainIsNotSent) {
    ChainBuffer b(8); // the header takes 3, so 5 quadwords of entries
    b.sentinel() = 0x1122334455667788ull;
    EXPECT_EQ(b.chain->maxQWords, 5);
    ASSERT_NE(addDmaPacket(b.chain, nullptr, 3), nullptr);
    EXPECT_EQ(addDmaPacket(b.chain, nullptr, 1), nullptr) << "4 + 2 quadwords exceed the 5 left";
    EXPECT_EQ(addDmaDataByRef(b.chain, nullptr, nullptr, 1), nullptr);
    // A packet without data is a lone tag: 4 quadwords are used, so it takes the fifth and last.
    // The refused adds before it consumed nothing.
    EXPECT_NE(addDmaPacket(b.chain, nullptr, 0), nullptr) << "the last quadword still fits";
    EXPECT_EQ(b.sentinel(), 0x1122334455667788ull);
    EXPECT_EQ(b.chain->used, 5);
    testing::internal::CaptureStdout();
    // The chain is refused as a whole, although the entries that were accepted fit in the buffer.
    startDma(b.chain);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n\nDMA chain overflow!\n\n\n");
    EXPECT_EQ(b.chain->running, 0);
    EXPECT_EQ(hw::Read32(hw::D2_CHCR), 0u);
}

TEST_F(RendererTest, ChannelOneChainsTransferTagsWithTheirVifCodes) {
    ChainBuffer b(16, 1);
    DmaEntry* e = addDmaPacket(b.chain, nullptr, 1);
    // The second VIF code is the last word of the tag's quadword, so the packet's data follows it
    // directly and supplies the four words STROW expects.
    dmaEntryVif(e)[1] = 0x30000000; // STROW, its four words in the packet
    uint32_t* row = static_cast<uint32_t*>(dmaPacketData(e));
    row[0] = 11; row[1] = 22; row[2] = 33; row[3] = 44;
    startDma(b.chain);
    while (!isDmaFinished(b.chain)) hw::Idle();
    // 0x040 is the tag transfer bit, which sends the VIF codes in the tag along with the data;
    // channel 2 above ends at 0x005 without it.
    EXPECT_EQ(hw::Read32(hw::D1_CHCR) & 0xFFFF, 0x045u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(hw::vif1::Row(i), 11u * (i + 1));
}

TEST_F(RendererTest, MicrocodeUploadIsACallOfEightMpgBlocks) {
    const uint32_t* w = static_cast<const uint32_t*>(vuCodeImage());
    EXPECT_EQ(w[0], 904u | 1u << 28) << "one CNT packet";
    // Walk the VIF codes of the image as VIF1 would.
    uint32_t at = 4, blocks = 0, bytes = 0;
    // Starts past the tag's own quadword (4 words) and covers the 904 quadwords it announces.
    while (at < 4 + 4 * 904) {
        uint32_t code = w[at++];
        if ((code >> 24) != 0x4A) continue;
        uint32_t n = (code >> 16) & 0xFF;
        // A count of 0 in an MPG code means 256 instructions. Each is 8 bytes, or two words, hence
        // the steps of `bytes` and `at`; the code's low half is the load address in units of 8
        // bytes.
        n = n ? n : 256;
        EXPECT_EQ((code & 0xFFFF) * 8, bytes) << "each block loads after the previous";
        EXPECT_EQ(at % 2, 0u) << "the code words start 64-bit aligned";
        ++blocks;
        bytes += 8 * n;
        at += 2 * n;
    }
    EXPECT_EQ(at, 4u + 4 * 904);
    EXPECT_EQ(blocks, 8u);
    // 0x3840 bytes are 1800 instructions, more than seven full blocks of 256 (1792) can hold, so
    // an eighth is needed.
    EXPECT_EQ(bytes, 0x3840u);
    // The quadword after the packet's data is the next tag; RET hands control back to the chain
    // that called the image.
    EXPECT_EQ(w[4 * 905] >> 28, 6u) << "RET";
    uploadVU1Code(static_cast<_sceDmaTag*>(const_cast<void*>(vuCodeImage())));
    EXPECT_EQ(hw::dmac::ChannelError(1), "");
    EXPECT_EQ(hw::vif1::Errors(), 0u);
    // No idling is needed before this check: the transfer is over when uploadVU1Code returns.
    EXPECT_FALSE(hw::dmac::ChannelRunning(1));
}

} // namespace
