// Packets by content: texture uploads and the VRAM ring, splits, the per-frame and batch
// packets of VIF1, the GS set-up registers, 2D items and their DIRECT counts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsPackets.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Substance.h"
#include "RendererFixture.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "vu/VuContract.h"

namespace {

using kvtest::RendererTest;

// One partition with one clump, one texture and a one-texture substance and material, laid
// out as a relocated texture set would be, in main memory.
struct alignas(16) TextureSetFixture {
    // Pixels, packet and descriptors sit in one allocation, and the pointers between them are set
    // by MakeTextureSet, so the struct has to be filled in place and not copied afterwards.
    TexturePartition partition;
    alignas(16) Texture texture;
    alignas(16) Substance substance;
    alignas(16) Material material;
    alignas(16) uint64_t packet[2][2]; // PRIM then TEX0_1, as REGLIST
    // 16,384 bytes, or 1,024 quadwords: exactly the largest transfer in UploadTest's cases.
    // BigUploadTest needs more and points rawTexture at its own allocation.
    alignas(16) unsigned char pixels[64 * 64 * 4];
};

// Builds a set whose pointers are already resolved, with the texture, its clump and its partition
// referring to each other. tex0 is stored twice: in the texture, which describes the picture, and
// in the substance's packet, where the VRAM address is filled in later. The pixels are left
// unwritten, since most tests look at the reference to them and not at their content.
TextureSetFixture* MakeTextureSet(uint64_t tex0, uint8_t transferFormat, int bin) {
    auto* f = static_cast<TextureSetFixture*>(hw::StaticAlloc(sizeof(TextureSetFixture), 128, "texture set"));
    f->partition.bin = BinId{0, static_cast<uint8_t>(bin)};
    // A frame number far from the renderer's current one, so isUsedThisFrame answers no until
    // addPartition has been called for the partition.
    f->partition.frame = 0xFFFFFFFFu;
    f->partition.numClumps = 1;
    f->partition.clump[0].partition = &f->partition;
    f->texture.TEX0 = tex0;
    f->texture.rawTexture = f->pixels;
    f->texture.clump = &f->partition.clump[0];
    f->texture.previousInstance = 0xFFFFFFFFu;
    f->texture.vramOffset = 0;
    f->texture.transferFormat = transferFormat;
    // One loop of two registers, each named by a 4-bit descriptor. REGLIST packs two 64-bit values
    // in a quadword, so PRIM and TEX0_1 share packet[1] and the whole packet is 2 quadwords, the
    // size given to the substance below.
    gifTagRegList(f->packet[0], 1, 2, GS_PRIM | GS_TEX0_1 << 4, false);
    f->packet[1][0] = 0x156;
    f->packet[1][1] = tex0;
    f->substance.gifPacket.sizeInQuadWords = 2;
    f->substance.gifPacket.packet = reinterpret_cast<unsigned char*>(f->packet);
    f->substance.numTextureReferences = 1;
    f->substance.texture[0].texture = &f->texture;
    // The low 14 bits of TEX0 hold the texture base address. The mask confines the patch to them,
    // so format and size in the same 64-bit word survive when the partition gets its place in
    // VRAM.
    f->substance.texture[0].textureAddressDestination.destinationMask = 0x3FFF;
    f->substance.texture[0].textureAddressDestination.destination = &f->packet[1][1];
    f->material.numSubstances = 1;
    f->material.substance[0] = &f->substance;
    return f;
}

// Sizes are given as powers of two: tw 6 and th 6 mean 64 x 64. The base address and buffer width
// bits stay zero; the address is patched in when the substance is added.
uint64_t Tex0(uint32_t psm, uint32_t tw, uint32_t th) {
    return uint64_t(psm) << 20 | uint64_t(tw) << 26 | uint64_t(th) << 30;
}

class PacketTest : public RendererTest {
protected:
    // The base fixture comes first, then initialise_renderer, and only then is the building list
    // fetched, so that list points into the state the test is going to fill.
    void SetUp() override {
        RendererTest::SetUp();
        initialise_renderer(2);
        list = renderer_m().building;
    }
    DisplayList* list = nullptr;
};

// The ring spans 0x2A80 to 0x4000, which is 5,504 blocks, so each request of 2,752 takes half. The
// second ends exactly at 0x4000 and still fits, which pins the comparison as strictly greater; the
// third would run past the end and takes the first one's address again.
TEST_F(PacketTest, TheVramRingHandsOutHalvesAndWraps) {
    GifChainBin& bin = list->gifChain.bin[4];
    EXPECT_EQ(bin.vram_m[0], 0x2A80);
    EXPECT_EQ(bin.vram_m[2], 0x4000);
    EXPECT_EQ(textureBufferSize(), 5504);
    auto* blocks = static_cast<VramBlock*>(hw::StaticAlloc(3 * sizeof(VramBlock), 16, "blocks"));
    VramBlock &a = blocks[0], &b = blocks[1], &c = blocks[2];
    bin.getVram(&a, 2752);
    bin.getVram(&b, 2752);
    bin.getVram(&c, 2752);
    EXPECT_EQ(a.address_m, 0x2A80);
    EXPECT_EQ(b.address_m, 0x2A80 + 2752);
    EXPECT_EQ(c.address_m, 0x2A80) << "current + n > end wraps to the start";
    // The seed links to the newest block and that one to the block before it, so the list runs
    // from newest to oldest.
    EXPECT_EQ(bin.seed_m.next_m.get(), &c);
    EXPECT_EQ(c.next_m.get(), &b);
}

// A texture and the transfer expected for it: qwords is the length of the image data, dbw the
// destination buffer width in units of 64 pixels, rw and rh the transfer rectangle. tw and th are
// powers of two, as in Tex0.
struct UploadCase {
    const char* name;
    uint32_t psm, tw, th;
    uint8_t transferFormat;
    uint32_t qwords, dbw, rw, rh;
    bool expansion;
};

class UploadTest : public PacketTest, public testing::WithParamInterface<UploadCase> {};

// Follows the links behind the clump's first entry: a 6-quadword set-up packet, a reference to the
// texels and, for a quarter-size picture, a 16-quadword packet that expands it. The six quadwords
// are a GIF tag, four register writes and the IMAGE tag announcing the texels.
TEST_P(UploadTest, UploadPacketFields) {
    const UploadCase& c = GetParam();
    TextureSetFixture* f = MakeTextureSet(Tex0(c.psm, c.tw, c.th), c.transferFormat, 3);
    addPartition(&f->partition, &list->gifChain, renderer_m().frame);
    DmaChain* chain = list->gifChain.chain.get();
    DmaEntry* behind = f->partition.clump[0].firstEntry.get();
    addTexture(chain, behind, &f->texture, 0x3000, 0x2A60, nullptr);
    DmaEntry* upload = dmaEntryLink(behind);
    ASSERT_EQ(dmaEntryQwc(upload), 6u);
    // Read as 64-bit halves, quadword n is q[2n] and q[2n + 1]. For a register write the low half
    // is the value and the high half the register address, so q[2] goes to register 0x50 and q[8]
    // to 0x53.
    const uint64_t* q = static_cast<const uint64_t*>(dmaPacketData(upload));
    EXPECT_EQ(q[0], 4u | 1ull << 60);
    // A quarter-size picture is loaded behind the room its full size takes. Addresses count
    // 256-byte blocks: 128 x 128 texels of 8 bits fill 64 blocks, so the data goes to 0x3040 and
    // leaves 0x3000 for the expanded picture.
    uint32_t dest = c.expansion ? 0x3000 + (1u << c.tw) * (1u << c.th) / 256 : 0x3000;
    // The destination format field has 6 bits, so bit 0x40 of transferFormat, set in the two
    // expanded cases, must not reach the register.
    EXPECT_EQ(q[2], uint64_t(dest) << 32 | uint64_t(c.dbw) << 48 | uint64_t(c.transferFormat & 0x3F) << 56);
    EXPECT_EQ(q[3], 0x50u);
    EXPECT_EQ(q[6], c.rw | uint64_t(c.rh) << 32);
    EXPECT_EQ(q[8], 0u);
    EXPECT_EQ(q[9], 0x53u);
    EXPECT_EQ(q[10] & 0x7FFF, c.qwords);
    EXPECT_EQ((q[10] >> 58) & 3, 2u) << "IMAGE";
    DmaEntry* ref = dmaEntryLink(upload);
    EXPECT_EQ(dmaEntryId(ref), DMA_ID_REF);
    EXPECT_EQ(dmaEntryQwc(ref), c.qwords);
    DmaEntry* next = dmaEntryLink(ref);
    if (c.expansion) {
        ASSERT_EQ(dmaEntryQwc(next), 16u);
        const uint64_t* e = static_cast<const uint64_t*>(dmaPacketData(next));
        EXPECT_EQ(e[0] & 0x7FFF, 15u);
        EXPECT_EQ(e[2 * 5], 0x30002u);
        EXPECT_EQ(e[2 * 5 + 1], 0x48u);
        EXPECT_EQ(e[2 * 10], 0x316u);
        // Texel coordinates carry 4 fraction bits in a 14-bit field. 1024 << 4 is 0x4000 and would
        // be cut to 0, so the widest picture stops at 1023, which gives 0x3FF0.
        uint32_t w = (1u << c.tw) == 1024 ? 1023 : (1u << c.tw);
        EXPECT_EQ(e[2 * 13] & 0x3FFF, w << 4);
        EXPECT_EQ(e[2 * 15], 0x3360Du);
    } else {
        EXPECT_NE(dmaEntryQwc(next), 16u);
    }
}

// The lengths follow from the data sent: 64 x 64 at 4 bits is 2,048 bytes, 128 quadwords. A 128 x
// 128 picture of 8 bits sent as 64 x 64 of 32 bits keeps its 16,384 bytes, 1,024 quadwords. The
// 1024-wide case is there for the coordinate limit.
INSTANTIATE_TEST_SUITE_P(
    Formats, UploadTest,
    testing::Values(UploadCase{"Psmt4_64x64", 0x14, 6, 6, 0x14, 128, 2, 64, 64, false},
                    UploadCase{"Psmct32_32x16", 0x00, 5, 4, 0x00, 128, 1, 32, 16, false},
                    UploadCase{"Psmt8As32HalfSize", 0x13, 7, 7, 0x00, 1024, 1, 64, 64, false},
                    UploadCase{"Psmt8QuarterExpanded", 0x13, 7, 7, 0x40, 256, 2, 128, 32, true},
                    UploadCase{"Psmt8Quarter1024Wide", 0x13, 10, 4, 0x40, 256, 16, 1024, 4, true}),
    [](const testing::TestParamInfo<UploadCase>& i) { return i.param.name; });

// An instance's blend table goes in place of a marked colour table (mipFlags 128) of up to 256
// entries; a marked texture bigger than a table is sent from its own texels, so the transfer
// never reads past the caller's table.
TEST_F(PacketTest, ABlendTableStandsInOnlyForATableItCovers) {
    // A table of 256 entries of 32 bits is 1,024 bytes. 16 x 16 fills it exactly and 8 x 2 uses 64
    // bytes of it, while 32 x 32 would need 4,096.
    struct Case {
        const char* what;
        uint32_t tw, th;
        bool fromTable;
    } cases[] = {
        {"256 entries (16 x 16 of 32 bits)", 4, 4, true},
        {"16 entries (8 x 2)", 3, 1, true},
        {"a marked 32 x 32 texture, four tables' worth", 5, 5, false},
        {"a marked 64 x 64 texture", 6, 6, false},
    };
    auto* table = static_cast<unsigned char*>(hw::StaticAlloc(kBlendingClutBytes, 128, "blend table"));
    for (const Case& c : cases) {
        TextureSetFixture* f = MakeTextureSet(Tex0(0x00, c.tw, c.th), 0x00, 3);
        f->texture.mipFlags = 128;
        addPartition(&f->partition, &list->gifChain, renderer_m().frame);
        DmaEntry* behind = f->partition.clump[0].firstEntry.get();
        ASSERT_NE(addTexture(list->gifChain.chain.get(), behind, &f->texture, 0x3000, 0, table), nullptr) << c.what;
        // The first link is the set-up packet and the second the reference, whose address tells
        // which source was chosen.
        const DmaEntry* ref = dmaEntryLink(dmaEntryLink(behind));
        ASSERT_EQ(dmaEntryId(ref), DMA_ID_REF) << c.what;
        // The upper half of a DMA tag is the address, with its top bit selecting scratchpad
        // memory. That bit is masked off before comparing with a main memory address.
        const uint32_t from = static_cast<uint32_t>(ref->tag[0].tag >> 32) & 0x7FFFFFFFu;
        EXPECT_EQ(from, hw::ToGuest(c.fromTable ? table : f->pixels)) << c.what;
    }
}

// A texture bigger than one GIF tag can carry (its NLOOP is 15 bits, at most 32,767 quadwords)
// must still arrive whole: sent through the DMA channel and the GIF, every texel lands in GS
// memory where the transfer puts it. 32,768 quadwords is the first size one tag cannot carry;
// 65,536 is also more than one DMA reference can count.
struct BigUploadCase {
    // dbw is the row width in units of 64 pixels: 1024 texels give 16 and 512 give 8. It must
    // match tw, or the readback would look for rows in the wrong place.
    const char* name;
    uint32_t psm, tw, th, bytesPerTexel, dbw;
};

class BigUploadTest : public PacketTest, public testing::WithParamInterface<BigUploadCase> {};

// Runs the chain for real and reads GS memory back, so a transfer divided into several tags or
// references is judged by where the texels land and not by how it was divided.
TEST_P(BigUploadTest, EveryTexelArrivesInGsMemory) {
    const BigUploadCase& c = GetParam();
    const uint32_t w = 1u << c.tw, h = 1u << c.th, bytes = w * h * c.bytesPerTexel;
    TextureSetFixture* f = MakeTextureSet(Tex0(c.psm, c.tw, c.th), static_cast<uint8_t>(c.psm), 3);
    auto* pixels = static_cast<unsigned char*>(hw::StaticAlloc(bytes, 128, "big texture"));
    // A pattern that does not repeat with the row, the tag or the DMA reference length.
    for (uint32_t i = 0; i < bytes; ++i) pixels[i] = static_cast<unsigned char>(i * 7 + i / 251 + i / 65521);
    f->texture.rawTexture = pixels;
    addPartition(&f->partition, &list->gifChain, renderer_m().frame);
    DmaChain* chain = list->gifChain.chain.get();
    DmaEntry* first = f->partition.clump[0].firstEntry.get();
    // The larger picture is 1 MB, 4,096 blocks, so from 0x1000 it ends at 0x2000, well inside the
    // GS's 0x4000 blocks.
    const uint32_t block = 0x1000;
    DmaEntry* last = addTexture(chain, first, &f->texture, block, 0x2A60, nullptr);
    ASSERT_NE(last, nullptr);
    // The chain is cut behind the upload before it is started from the clump's first entry, so the
    // transfer has an end at the texture's last entry.
    splitDmaChainAt(chain, last);
    startDmaAt(chain, first, false);
    // The wait is bounded: a transfer that stalls fails the assertion below instead of hanging the
    // test run.
    int spins = 0;
    while (!isDmaFinished(chain) && spins < 1000) dmaWaitStep(spins);
    ASSERT_TRUE(isDmaFinished(chain));
    uint32_t wrong = 0, firstWrong = 0;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t at = (y * w + x) * c.bytesPerTexel;
            // Cleared first because an 8-bit texel copies in one byte; the other three have to be
            // zero to equal the value ReadPixel returns.
            uint32_t want = 0;
            std::memcpy(&want, pixels + at, c.bytesPerTexel);
            // The count is raised only on a mismatch, and its old value is 0 just once, so
            // firstWrong keeps the earliest bad texel.
            if (hw::gs::ReadPixel(c.psm, block, c.dbw, x, y) != want && wrong++ == 0) firstWrong = at;
        }
    }
    EXPECT_EQ(wrong, 0u) << "first wrong texel at byte " << firstWrong << " of " << bytes;
}

// 1024 x 512 bytes is 524,288, or 32,768 quadwords, one more than a tag's 32,767. 512 x 512 of 4
// bytes is 65,536 quadwords, one more than the 65,535 that a reference's 16-bit count can hold.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BigUploadTest,
    testing::Values(BigUploadCase{"Psmt8_1024x512_OneQuadwordOverATag", 0x13, 10, 9, 1, 16},
                    BigUploadCase{"Psmct32_512x512_OverADmaReference", 0x00, 9, 9, 4, 8}),
    [](const testing::TestParamInfo<BigUploadCase>& i) { return i.param.name; });

// Two partitions in bins 0 and 1 are drawn in the order a, b, a. The third visit finds a already
// used this frame and adds only the substance, so its texels are sent once.
TEST_F(PacketTest, SplitsRunDummyThenPartitionPerBinAndAPartitionIsUploadedOnce) {
    TextureSetFixture* a = MakeTextureSet(Tex0(0x14, 6, 6), 0x14, 0);
    TextureSetFixture* b = MakeTextureSet(Tex0(0x14, 6, 6), 0x14, 1);
    unsigned frame = renderer_m().frame;
    for (TextureSetFixture* f : {a, b, a}) {
        if (!isUsedThisFrame(&f->partition, frame)) {
            addPartition(&f->partition, &list->gifChain, frame);
            addPartition(&f->partition, &list->vif1Chain);
        }
        addSubstance(&f->substance, &list->gifChain, 0.0f, nullptr);
        // The clump's first geometry cuts the chain after its textures.
        if (!f->partition.clump[0].split) split(&f->partition.clump[0], list->gifChain.chain.get());
    }
    finalise(&list->gifChain);
    setSplits(&list->gifChain, &list->gifChainSplits);
    const DmaEntry* dummy = dummyChain();
    // One dummy for each of the 21 bins plus one split per partition. The list therefore reads:
    // dummy of bin 0, a, dummy of bin 1, b, dummy of bin 2 and so on.
    ASSERT_EQ(list->gifChainSplits.numSplits, 21u + 2u);
    EXPECT_EQ(list->gifChainSplits.split[0].get(), dummy);
    EXPECT_EQ(list->gifChainSplits.split[1].get(), a->partition.clump[0].firstEntry.get());
    EXPECT_EQ(list->gifChainSplits.split[2].get(), dummy);
    EXPECT_EQ(list->gifChainSplits.split[3].get(), b->partition.clump[0].firstEntry.get());
    EXPECT_EQ(list->gifChainSplits.split[4].get(), dummy);
    // The partition's texture address was patched into the substance's TEX0.
    EXPECT_EQ(a->packet[1][1] & 0x3FFF, a->partition.address_m);
    // a's split: TEXFLUSH (FINISH), one upload and its reference, then the clump's empty packet.
    int uploads = 0;
    // Both reference tags count as an upload, as either can carry the texels. The walk stops at
    // the clump's last entry, so what follows in the chain is not counted.
    for (DmaEntry* e = a->partition.clump[0].firstEntry.get(); e; e = dmaEntryLink(e)) {
        if (dmaEntryId(e) == DMA_ID_REF || dmaEntryId(e) == DMA_ID_REFE) ++uploads;
        if (e == a->partition.clump[0].lastEntry.get()) {
            EXPECT_EQ(dmaEntryId(e), DMA_ID_END) << "the split ends with the EOP packet";
            break;
        }
    }
    EXPECT_EQ(uploads, 1);
}

// Together with a dummy for each of the 21 bins, these partitions ask for 1,221 splits, well past
// the 1,000 the list takes. The surplus has to be dropped with a message.
TEST_F(PacketTest, MoreSplitsThanTheListHoldsStopAtTheLimit) {
    // 1,200 one-clump partitions whose clumps each end a split.
    std::vector<TexturePartition*> parts;
    for (int i = 0; i < 1200; ++i) {
        auto* p = static_cast<TexturePartition*>(hw::StaticAlloc(sizeof(TexturePartition), 16, "p"));
        p->bin = BinId{0, static_cast<uint8_t>(i % 21)};
        p->numClumps = 1;
        p->clump[0].partition = p;
        p->clump[0].split = 1;
        p->frame = 0xFFFFFFFFu;
        addPartition(p, &list->gifChain, renderer_m().frame);
        // Set again after addPartition, so that setSplits finds the clump marked whatever that
        // call did to the flag.
        p->clump[0].split = 1;
    }
    // A marker laid directly behind the last entry; an entry written one place too far would
    // change it.
    uint32_t guard = 0xA5A5A5A5u;
    std::memcpy(reinterpret_cast<unsigned char*>(&list->gifChainSplits.split[kMaxGifSplits]), &guard, 4);
    testing::internal::CaptureStdout();
    setSplits(&list->gifChain, &list->gifChainSplits);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(list->gifChainSplits.numSplits, 1000u);
    EXPECT_NE(out.find("GIF split list full"), std::string::npos);
    uint32_t after;
    std::memcpy(&after, reinterpret_cast<unsigned char*>(&list->gifChainSplits.split[kMaxGifSplits]), 4);
    EXPECT_EQ(after, guard) << "nothing written past the list";
}

// The bin heads carry no data: the VIF code rides in the DMA tag's own upper half. 0x93 is FLUSHA,
// 0x13, with the interrupt bit 0x80 set.
TEST_F(PacketTest, EveryVifBinStartsWithAnInterruptingFlushAndTexFlushWritesFinish) {
    finalise(&list->vif1Chain);
    for (int b = 0; b < 21; ++b) {
        DmaEntry* head = dmaEntryLink(list->vif1Chain.bin[b].get());
        EXPECT_EQ(dmaEntryQwc(head), 0u);
        EXPECT_EQ(dmaEntryVif(head)[1], 0x93000000u) << "bin " << b;
    }
    // After the GIF tag come two register writes, 0x3F for TEXFLUSH and 0x61 for FINISH. The dummy
    // chain writes FINISH too, so a bin without textures still signals its end like a real split.
    DmaEntry* t = addTexFlush(list->gifChain.chain.get(), nullptr);
    const uint64_t* q = static_cast<const uint64_t*>(dmaPacketData(t));
    EXPECT_EQ(q[0], 2u | 1ull << 60);
    EXPECT_EQ(q[3], 0x3Fu);
    EXPECT_EQ(q[5], 0x61u);
    const uint64_t* d = reinterpret_cast<const uint64_t*>(dummyChain());
    EXPECT_EQ(d[0], 2u | uint64_t(DMA_ID_END) << 24) << "END with two quadwords";
    EXPECT_EQ(d[5], 0x61u);
    EXPECT_EQ(d[4], 1u);
}

// The UNPACK word loads 0x30, or 48, quadwords at address 0, and instance blocks are placed from
// 48 on. BASE 0x100 and OFFSET 0x180 put the two geometry buffers at 256 and 640, filling the
// 1,024 quadwords of VU1 memory.
TEST_F(PacketTest, PerFramePacketLayout) {
    const PerFrameVifPacket& p = list->vuFrameData;
    EXPECT_EQ(p.stcycl, 0x01000404u);
    EXPECT_EQ(p.nops[0], 0u);
    EXPECT_EQ(p.unpack, 0x6C300000u);
    const uint64_t* r = reinterpret_cast<const uint64_t*>(p.restoreData);
    EXPECT_EQ(r[0], 5u | 1ull << 15 | 1ull << 60);
    const uint64_t expect[5][2] = {{0x44, 0x42}, {0, 0x08}, {0x61, 0x14}, {0, 0x4A}, {0x40007F, 0x3B}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r[2 + 2 * i], expect[i][0]);
        EXPECT_EQ(r[3 + 2 * i], expect[i][1]);
    }
    EXPECT_EQ(p.mscal, 0x1400004Eu);
    EXPECT_EQ(p.base, 0x03000100u);
    EXPECT_EQ(p.offset, 0x02000180u);
    EXPECT_EQ(p.nop, 0u);
}

// A model of one buffer over a fixture's material, with a little raw geometry.
RendererModel* MakeModel(TextureSetFixture* f) {
    struct alignas(16) M {
        RendererModel model;
        uint32_t pad;
        GeometryBuffer geometry;
        alignas(16) unsigned char raw[64];
    };
    auto* m = static_cast<M*>(hw::StaticAlloc(sizeof(M), 128, "model"));
    // Different from the instance scale of 1 used by the tests, so the product of the two shows up
    // in the instance block.
    m->model.scale = {2.0f, 2.0f, 2.0f, 1.0f};
    m->model.numBuffers = 1;
    m->model.buffer[0].geometry = &m->geometry;
    m->model.buffer[0].material = &f->material;
    m->geometry.rawGeometry = m->raw;
    m->geometry.quadwordSize = 4;
    m->geometry.textureClump = &f->partition.clump[0];
    // A frame that is not the current one, so the first instance opens a batch instead of joining
    // one left from before.
    m->geometry.previousInstance.frame = 0xFFFFFFFFu;
    return &m->model;
}

// A batch sends its geometry once, by reference, however many instances it holds. The number of
// references to the raw data is therefore the number of batches.
int CountRefsTo(DmaEntry* from, const void* data) {
    int n = 0;
    for (DmaEntry* e = from; e; e = dmaEntryLink(e))
        if (dmaEntryId(e) == DMA_ID_REF && uint32_t(e->tag[0].tag >> 32) == hw::ToGuest(data)) ++n;
    return n;
}

// Two plain instances share one geometry reference and an ITOP of 2; the character instance then
// forces a second reference. The size count starts again with each batch, which is why it ends at
// 16 and not at 36.
TEST_F(PacketTest, InstancesOfOneModelShareABatchUntilTheLimitOrAPreprocess) {
    TextureSetFixture* f = MakeTextureSet(Tex0(0x14, 6, 6), 0x14, 6);
    RendererModel* model = MakeModel(f);
    MAm4 m = MAm4::CreateIdentity();
    MAv4 s(1, 1, 1, 1);
    InstanceData d;
    setNormalInstance(&d, &m, &s, 0.0f, false);
    addInstance(list, model, &d, renderer_m().frame);
    setNormalInstance(&d, &m, &s, 0.0f, false);
    addInstance(list, model, &d, renderer_m().frame);
    GeometryBuffer* g = model->buffer[0].geometry.get();
    DmaEntry* head = list->vif1Chain.bin[0].get();
    EXPECT_EQ(CountRefsTo(head, g->rawGeometry.get()), 1);
    EXPECT_EQ(*g->previousInstance.ITOP.get(), 0x04000002u);
    // Routine 6 with a 2-quadword substance packet: 2 + 8 per instance.
    EXPECT_EQ(g->instanceDataSize, 20);
    DmaEntry* first = g->previousInstance.tag.get();
    EXPECT_EQ(dmaEntryVif(first)[0], 0x10000000u) << "FLUSHE";
    EXPECT_EQ(dmaEntryVif(first)[1], 0x6C0A0030u) << "UNPACK V4-32 of 10 at 48";
    DmaEntry* second = dmaEntryLink(first);
    EXPECT_EQ(dmaEntryVif(second)[1], 0x6C0A003Au) << "behind the first, at 48 + 10";
    const uint32_t* block = static_cast<const uint32_t*>(dmaPacketData(first));
    EXPECT_EQ(block[0], 6u | 0x8000u) << "no context switch";
    // The block opens with one header quadword and 16 more words, so the scale is the sixth
    // quadword. With an instance scale of 1 and a model scale of 2, 2.0002 is expected.
    EXPECT_EQ(block[3], 10u);
    float scale[4];
    std::memcpy(scale, block + 4 + 16, 16);
    EXPECT_FLOAT_EQ(scale[0], 1.0f * 2.0f * 1.0001f) << "instance x model x grow";
    // The clump's first batch: the routine packet stalls for the next texture split.
    DmaEntry* routine = dmaEntryLink(second);
    EXPECT_EQ(dmaEntryVif(routine)[1], 0x14000054u);
    const uint32_t* rq = static_cast<const uint32_t*>(dmaPacketData(routine));
    EXPECT_EQ(rq[0], 0x17000000u);
    EXPECT_EQ(rq[2], 0x93000000u);
    EXPECT_EQ(dmaEntryId(dmaEntryLink(routine)), DMA_ID_REF);

    // A character instance (preprocess 4) opens its own batch.
    MAm4* mats[1] = {&m};
    setNormalInstance(&d, &m, &s, 0.0f, false);
    setCharacterInstance(&d, mats, 1);
    addInstance(list, model, &d, renderer_m().frame);
    EXPECT_EQ(CountRefsTo(head, g->rawGeometry.get()), 2);
    EXPECT_EQ(g->instanceDataSize, 6 + 10);
}

// Instance data starts at quadword 48 of VU memory and the geometry buffers at 256, which leaves
// 208 between them. A larger batch would run into the first buffer. The 21st instance goes into a
// new batch, whose size is then just its own 10.
TEST_F(PacketTest, ABatchClosesAt208Quadwords) {
    TextureSetFixture* f = MakeTextureSet(Tex0(0x14, 6, 6), 0x14, 6);
    RendererModel* model = MakeModel(f);
    MAm4 m = MAm4::CreateIdentity();
    MAv4 s(1, 1, 1, 1);
    InstanceData d;
    for (int i = 0; i < 21; ++i) { // 20 x 10 = 200 fit; the 21st would make 210
        setNormalInstance(&d, &m, &s, 0.0f, false);
        addInstance(list, model, &d, renderer_m().frame);
    }
    GeometryBuffer* g = model->buffer[0].geometry.get();
    EXPECT_EQ(CountRefsTo(list->vif1Chain.bin[0].get(), g->rawGeometry.get()), 2);
    EXPECT_EQ(g->instanceDataSize, 10);
}

// One context instance becomes three blocks: the context switch, the draw and the restore. The
// fourth word of each header is the block's length in quadwords, so the next block is found 3 and
// then 5 quadwords further on.
TEST_F(PacketTest, ContextBlocksCarryTheirDataAndPacket) {
    TextureSetFixture* f = MakeTextureSet(Tex0(0x14, 6, 6), 0x14, 6);
    RendererModel* model = MakeModel(f);
    InstanceData d;
    setDummyInstance(&d);
    ContextInstanceData c = {nullptr, 0, nullptr, 0};
    setContextInstance(&d, &c);
    addInstance(list, model, &d, renderer_m().frame);
    GeometryBuffer* g = model->buffer[0].geometry.get();
    const uint32_t* q = static_cast<const uint32_t*>(dmaPacketData(g->previousInstance.tag.get()));
    EXPECT_EQ(q[0], 22u);
    EXPECT_EQ(q[3], 0u + 1 + 2) << "no VU data, the 1-quadword dummy GIF tag";
    const uint32_t* draw = q + 4 * 3;
    EXPECT_EQ(draw[0], 0u) << "routine 0 with a context switch";
    EXPECT_EQ(draw[3], 2u + 3);
    const uint32_t* restore = draw + 4 * 5;
    EXPECT_EQ(restore[0], 22u);
    EXPECT_EQ(restore[3], 15u + 6 + 2);
    EXPECT_EQ(restore[4], 15u);
    // ITOP counts blocks here, not instances. Its immediate is 10 bits wide, so the mask drops the
    // command byte.
    EXPECT_EQ(*g->previousInstance.ITOP.get() & 0x3FF, 3u);
}

// Pins the exact register values. The display word is taken apart into position, horizontal
// magnification and size; width and height are stored less one, so 2559 stands for 2,560 clocks
// and 510 for 511 lines.
TEST_F(PacketTest, GsSetUpRegisterValues) {
    const uint64_t* p0 = gsDisplayPrivRegs(0);
    const uint64_t* p1 = gsDisplayPrivRegs(1);
    EXPECT_EQ(p0[0], 0x66u);
    EXPECT_EQ(p1[0], 0x8067u);
    EXPECT_EQ(p0[1], 3u);
    EXPECT_EQ(p0[2], 0x1480u);
    EXPECT_EQ(p1[4], 0x80000001480ull);
    uint64_t display = p0[3];
    EXPECT_EQ(display & 0xFFF, 748u);
    EXPECT_EQ((display >> 12) & 0x7FF, 50u);
    EXPECT_EQ((display >> 23) & 0xF, 3u);
    EXPECT_EQ((display >> 32) & 0xFFF, 2559u);
    EXPECT_EQ((display >> 44) & 0x7FF, 510u);
    // Index 0 and 1 are the GIF tag, so the pairs begin at 2. The scissor value for 0x40 runs from
    // 0 to 0x1FF on both axes, matching a 512 x 512 frame.
    const uint64_t* d = gsFramebufferRegs();
    const uint64_t expect[8][2] = {{0x80000, 0x4C}, {0x310000D0, 0x4E}, {0x1FF000001FF0000ull, 0x40}, {1, 0x1A},
                                   {1, 0x46},       {0, 0x45},          {0x5360D, 0x47},             {0, 0x49}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(d[2 + 2 * i], expect[i][0]) << i;
        EXPECT_EQ(d[3 + 2 * i], expect[i][1]) << i;
    }
    const uint64_t* c = gsFramebufferClearRegs();
    EXPECT_EQ(c[0] & 0x7FFF, 40u);
    // The blend value 0x65 takes the destination colour for both terms of the difference and adds
    // the destination colour, so the picture's colour comes out unchanged while the alpha of 0xFF
    // is written.
    const uint64_t* a = gsFramebufferAlphaClearRegs();
    EXPECT_EQ(a[2 * 2], 0x8000000065ull);
    EXPECT_EQ(a[2 * 3], 0x46u) << "the alpha clear blends, or it would wipe the picture";
    EXPECT_EQ(a[2 * 4], 0xFF000000u);
    const uint64_t* z = gsZbufferClearRegs();
    EXPECT_EQ(z[2], 0x110u | 8u << 16);
    EXPECT_EQ(gsFramebufferCopyRegs()[0] & 0x7FFF, 74u);
    EXPECT_EQ(gsFramebufferShrinkRegs()[0] & 0x7FFF, 74u);
}

TEST_F(PacketTest, LightingClutEntriesAtTheirSwizzledPlaces) {
    lightingParams[0] = 0.0f;
    lightingParams[1] = 1.0f;
    lightingParams[2] = 1.0f;
    fillLightingClut(MAv4(0.0f, 0.0f, 0.0f, 0.0f));
    // Six quadwords of upload set-up come before the entries, the same count as in a texture's
    // upload packet. Each entry is 32 bits.
    const uint32_t* clut = reinterpret_cast<const uint32_t*>(lightingCLUTLoaderRegs() + 2 * 6);
    for (int i = 0; i < 256; ++i) {
        // The GS stores a 256-entry table with bits 3 and 4 of the index exchanged: entry 8 sits
        // at 16, entry 16 at 8, and entry 24 stays where it is.
        int pos = (i & 0xE7) | (i & 8) << 1 | (i & 16) >> 1;
        // With a black colour only the top byte is set. It climbs to 127 and starts again halfway,
        // so entry 200 holds 72.
        EXPECT_EQ(clut[pos], uint32_t(i & 127) << 24) << i;
    }
}

} // namespace
