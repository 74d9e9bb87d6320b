// Freeing a texture set the renderer has drawn with: the game's states free their sprite sets
// between two frames, while the frame closed last still holds the sets' sprites, reads their
// texels and links each bin's partition list through the sets' partition records. Two sets'
// sprites share a bin; one set is given back and its block overwritten as the heap would reuse it.
#include <gtest/gtest.h>

#include "RendererFixture.h"
#include "RendererRig.h"

#include <cstring>
#include <string>
#include <vector>

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Substance.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/gs.h"
#include "tsc/TscWriter.h"

namespace {

using kvtest::kBackground;

constexpr uint32_t kColourA = 0x2060C0, kColourB = 0xA0C040;

struct SpriteSet {
    std::vector<uint8_t> bytes;
    SCompiledTsdHeader* header = nullptr;
};

// A set of one 16 x 16 texture of one colour, drawn as sprites in the field bin.
SpriteSet MakeSet(uint32_t colour) {
    tsc::SetDesc desc;
    desc.bin = tsc::kFieldBin;
    tsc::Image img;
    img.width = img.height = 16;
    img.pixels.assign(256, 0x80000000u | colour);
    desc.textures.push_back({img, tsc::Format::CT32});
    tsc::SubstanceDesc sub;
    sub.texture = 0;
    sub.sprite = true;
    desc.substances.push_back(sub);
    desc.materials.push_back({0, 0, {0}});
    SpriteSet s;
    std::string error;
    EXPECT_TRUE(tsc::WriteTsc(desc, s.bytes, error)) << error;
    auto* block = static_cast<uint8_t*>(HeapAllocate(unsigned(s.bytes.size()), 128));
    std::memcpy(block, s.bytes.data(), s.bytes.size());
    s.header = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(block), unsigned(s.bytes.size()));
    EXPECT_NE(s.header, nullptr) << tscLastError();
    return s;
}

XYZ AtPixel(int x, int y) { return XYZ{static_cast<int16_t>(16 * x), static_cast<int16_t>(16 * y), 0}; }

Sprite SpriteOf(const SpriteSet& s, int x0, int y0, int x1, int y1) {
    return Sprite{materialFromTsc(s.header, 0), RGBA{128, 128, 128, 128},
                  {{UV{0, 0}, AtPixel(x0, y0)}, {UV{256, 256}, AtPixel(x1, y1)}}};
}

// The pixels the field bin's sprite covers on the 512 x 512 frame.
int Area(const Sprite& s) {
    const int bin = renderer_m().binOrder[tsc::kFieldBin];
    const uint64_t a = gsCoordsFromUserCoords(s.vertex[0].xyz, true, bin);
    const uint64_t b = gsCoordsFromUserCoords(s.vertex[1].xyz, true, bin);
    return int(((b & 0xFFFF) - (a & 0xFFFF)) / 16) * int((((b >> 16) & 0xFFFF) - ((a >> 16) & 0xFFFF)) / 16);
}

int Count(uint32_t colour) {
    int n = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) n += (hw::gs::ReadPixel(0, 0, 8, x, y) & 0xFFFFFF) == colour;
    return n;
}

bool Links(const DisplayList& list, const VramBlock* partition) {
    for (const GifChainBin& bin : list.gifChain.bin)
        for (const VramBlock* v = bin.seed_m.next_m.get(); v; v = v->next_m.get())
            if (v == partition) return true;
    return false;
}

class TextureSetReleaseTest : public ::testing::Test {
protected:
    void SetUp() override { kvtest::StartRendererOnGs(kBackground); }
    void TearDown() override { defaultBackgroundColour_g = 0; }
};

TEST_F(TextureSetReleaseTest, ASetFreedAfterItsLastFrameLeavesThatFrameAndTheOtherSetsSpritesWhole) {
    SpriteSet a = MakeSet(kColourA), b = MakeSet(kColourB);
    const Sprite spriteA = SpriteOf(a, 32, 32, 192, 160), spriteB = SpriteOf(b, 320, 200, 480, 320);
    // B first, then A: A's partition heads the bin's list and links on to B's.
    clearFrameBuffer();
    startFrame_renderer();
    addSprite_renderer(&spriteB);
    addSprite_renderer(&spriteA);
    startFrame_renderer();
    const TexturePartition* partitionA = tsp(a.header)->clump[0]->partition.get();
    ASSERT_TRUE(*startFramePending) << "the frame with both sprites is closed and waits to be sent";
    ASSERT_TRUE(Links(*renderer_m().building, partitionA));

    releaseTscFromRenderer(a.header);
    EXPECT_FALSE(*startFramePending) << "the closed frame has been sent";
    EXPECT_TRUE(isFinished(&renderer_m().sending->vif1Chain)) << "and its transfer is done";
    for (const DisplayList& list : renderer_m().displayList) {
        EXPECT_FALSE(Links(list, partitionA)) << "no bin leads into the set any more";
    }
    // The heap hands the block out again and its new owner fills it.
    std::memset(a.header, 0, a.bytes.size());
    HeapFree(a.header);

    // The next frames draw on; the frame with both sprites came out whole.
    startFrame_renderer();
    for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
    const int areaA = Area(spriteA), areaB = Area(spriteB);
    ASSERT_GT(areaA, 5000);
    EXPECT_GE(Count(kColourA), areaA * 9 / 10);
    EXPECT_GE(Count(kColourB), areaB * 9 / 10);
}

TEST_F(TextureSetReleaseTest, OnlyTheSetsPartitionsLeaveTheBinsOfAChain) {
    SpriteSet a = MakeSet(kColourA), b = MakeSet(kColourB);
    // A sprite of each set and one more of A: one bin list with a dummy, A and B.
    const Sprite s1 = SpriteOf(a, 0, 0, 16, 16), s2 = SpriteOf(b, 32, 0, 48, 16), s3 = SpriteOf(a, 64, 0, 80, 16);
    addSprite_renderer(&s1);
    addSprite_renderer(&s2);
    addSprite_renderer(&s3);
    DisplayList& list = *renderer_m().building;
    finalise(&list.gifChain);
    const int bin = renderer_m().binOrder[tsc::kFieldBin];
    auto blocks = [&] {
        std::vector<const VramBlock*> v;
        for (const VramBlock* p = list.gifChain.bin[bin].seed_m.next_m.get(); p; p = p->next_m.get()) v.push_back(p);
        return v;
    };
    const VramBlock* partitionA = tsp(a.header)->clump[0]->partition.get();
    const VramBlock* partitionB = tsp(b.header)->clump[0]->partition.get();
    const VramBlock* dummy = dummyPartition(bin);
    ASSERT_EQ(blocks(), (std::vector<const VramBlock*>{dummy, partitionB, partitionA}));
    releaseTscFromGifChain(a.header, &list.gifChain);
    EXPECT_EQ(blocks(), (std::vector<const VramBlock*>{dummy, partitionB}));
    releaseTscFromGifChain(a.header, &list.gifChain); // twice changes nothing
    releaseTscFromGifChain(b.header, &list.gifChain);
    EXPECT_EQ(blocks(), (std::vector<const VramBlock*>{dummy}));
    for (int i = 0; i < kNumBins; ++i) {
        if (i == bin) continue;
        EXPECT_EQ(list.gifChain.bin[i].seed_m.next_m.get(), dummyPartition(i)) << "bin " << i;
    }
}

} // namespace
