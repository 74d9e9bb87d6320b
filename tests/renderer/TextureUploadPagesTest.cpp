// Where a texture upload lands in GS memory. A texture of 2^TW x 2^TH texels in its TEX0 format
// fills a known run of 8 KiB pages from its block, whatever format it is sent in: an 8-bit
// texture sent as 32-bit data of half its width and height (the 8-bit page is 128 x 64 texels,
// the 32-bit page 64 x 32 pixels, so each is the other's page) must fill exactly the pages the
// 8-bit texture reads. The transfer's buffer width decides where each row of pages goes, so a
// width taken from the texture instead of the transfer rectangle would skip a page per row.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "RendererFixture.h"
#include "hw/gs.h"
#include "hw/memory.h"

namespace {

constexpr uint32_t kPageBytes = 8192, kBlocksPerPage = 32;

struct alignas(16) UploadRecords {
    TexturePartition partition;
    alignas(16) Texture texture;
};

struct PagesCase {
    const char* name;
    uint32_t psm, tw, th;
    uint8_t transferFormat;
    uint32_t pages; // 8 KiB pages of the texture in its own format, from its block
};

class TextureUploadPagesTest : public kvtest::RendererTest, public testing::WithParamInterface<PagesCase> {};

TEST_P(TextureUploadPagesTest, AnUploadFillsTheTexturesOwnPagesAndNothingElse) {
    const PagesCase& c = GetParam();
    initialise_renderer(2);
    DisplayList* list = renderer_m().building;
    auto* r = static_cast<UploadRecords*>(hw::StaticAlloc(sizeof(UploadRecords), 128, "upload records"));
    const uint32_t bytes = c.pages * kPageBytes;
    auto* pixels = static_cast<unsigned char*>(hw::StaticAlloc(bytes, 128, "texels"));
    // Never 0, which is what GS memory holds after the reset: an unwritten byte stays 0.
    for (uint32_t i = 0; i < bytes; ++i) pixels[i] = static_cast<unsigned char>(i % 251 + 1);
    r->partition.bin = BinId{0, 3};
    r->partition.frame = 0xFFFFFFFFu;
    r->partition.numClumps = 1;
    r->partition.clump[0].partition = &r->partition;
    r->texture.TEX0 = uint64_t(c.psm) << 20 | uint64_t(c.tw) << 26 | uint64_t(c.th) << 30;
    r->texture.rawTexture = pixels;
    r->texture.clump = &r->partition.clump[0];
    r->texture.transferFormat = c.transferFormat;

    addPartition(&r->partition, &list->gifChain, renderer_m().frame);
    DmaChain* chain = list->gifChain.chain.get();
    DmaEntry* first = r->partition.clump[0].firstEntry.get();
    const uint32_t block = 0x1000;
    DmaEntry* last = addTexture(chain, first, &r->texture, static_cast<int>(block), 0, nullptr);
    ASSERT_NE(last, nullptr);
    splitDmaChainAt(chain, last);
    startDmaAt(chain, first, false);
    int spins = 0;
    while (!isDmaFinished(chain) && spins < 1000) dmaWaitStep(spins);
    ASSERT_TRUE(isDmaFinished(chain));

    // Two pages either side of the texture's stay as they were.
    const uint8_t* memory = hw::gs::LocalMemory();
    const uint32_t firstPage = block / kBlocksPerPage;
    for (uint32_t page = firstPage - 2; page < firstPage + c.pages + 2; ++page) {
        const bool own = page >= firstPage && page < firstPage + c.pages;
        uint32_t written = 0;
        for (uint32_t i = 0; i < kPageBytes; ++i) written += memory[page * kPageBytes + i] != 0;
        EXPECT_EQ(written, own ? kPageBytes : 0u) << "page " << page - firstPage << " from the texture's first";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TextureUploadPagesTest,
    testing::Values(PagesCase{"Psmct32_64x64", 0x00, 6, 6, 0x00, 2},
                    PagesCase{"Psmt4_128x128", 0x14, 7, 7, 0x14, 1},
                    PagesCase{"Psmt8_128x128_SentAs32BitHalfSize", 0x13, 7, 7, 0x00, 2},
                    PagesCase{"Psmt8_256x256_SentAs32BitHalfSize", 0x13, 8, 8, 0x00, 8},
                    PagesCase{"Psmt8_512x64_SentAs32BitHalfSize", 0x13, 9, 6, 0x00, 4}),
    [](const testing::TestParamInfo<PagesCase>& i) { return i.param.name; });

} // namespace
