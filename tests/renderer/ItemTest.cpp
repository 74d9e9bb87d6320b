// 2D items, substances, texture LOD and the camera figures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Renderer/Camera.h"
#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsPackets.h"
#include "Renderer/Substance.h"
#include "RendererFixture.h"
#include "hw/memory.h"

namespace {

using kvtest::RendererTest;

struct alignas(16) Overlay {
    TexturePartition partition;
    alignas(16) Texture texture;
    alignas(16) Substance substance;
    alignas(16) Material material;
    alignas(16) uint64_t packet[2][2];
    alignas(16) unsigned char pixels[32 * 32 * 4];
};

Overlay* MakeOverlay(int bin) {
    auto* o = static_cast<Overlay*>(hw::StaticAlloc(sizeof(Overlay), 128, "overlay"));
    o->partition.bin = BinId{0, static_cast<uint8_t>(bin)};
    o->partition.frame = 0xFFFFFFFFu;
    o->partition.numClumps = 1;
    o->partition.clump[0].partition = &o->partition;
    o->texture.TEX0 = 5ull << 26 | 5ull << 30; // 32 x 32, 32-bit
    o->texture.rawTexture = o->pixels;
    o->texture.clump = &o->partition.clump[0];
    o->texture.previousInstance = 0xFFFFFFFFu;
    gifTagRegList(o->packet[0], 1, 2, GS_PRIM | GS_TEX0_1 << 4, false);
    o->packet[1][0] = 0x156;
    o->packet[1][1] = o->texture.TEX0;
    o->substance.gifPacket.sizeInQuadWords = 2;
    o->substance.gifPacket.packet = reinterpret_cast<unsigned char*>(o->packet);
    o->substance.numTextureReferences = 1;
    o->substance.texture[0].texture = &o->texture;
    o->substance.texture[0].textureAddressDestination.destinationMask = 0x3FFF;
    o->substance.texture[0].textureAddressDestination.destination = &o->packet[1][1];
    o->material.numSubstances = 1;
    o->material.substance[0] = &o->substance;
    return o;
}

class ItemTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        initialise_renderer(2);
        list = renderer_m().building;
    }
    DisplayList* list = nullptr;
};

XYZ At(int x, int y) { return XYZ{static_cast<int16_t>(x), static_cast<int16_t>(y), 0}; }

int CountUploads(DisplayList* l) {
    int n = 0;
    for (int b = 0; b < 21; ++b)
        for (DmaEntry* e = l->gifChain.bin[b].bin_m.get(); e; e = dmaEntryLink(e)) {
            if (dmaEntryId(e) == DMA_ID_NEXT && dmaEntryQwc(e) == 6) ++n;
            if (dmaEntryId(e) == DMA_ID_END || dmaEntryId(e) == DMA_ID_REFE) break;
            if (b < 20 && e == l->gifChain.bin[b + 1].bin_m.get()) break;
        }
    return n;
}

TEST_F(ItemTest, UserCoordinatesScaleToTheDrawingArea) {
    struct Case {
        int x, y, bin;
        bool snap;
        uint32_t gx, gy;
    } cases[] = {
        {640 * 16, 448 * 16, 5, false, 0x7000 + 512 * 16, 0x7000 + 512 * 16},
        {640 * 16, 448 * 16, 13, false, 0x7000 + 512 * 16, 0x7000 + 256 * 16},
        {0, 100 * 16 + 8, 5, false, 0x7000, 0x7000 + (1608 * 512) / 448},
        {0, 101 * 16, 14, true, 0x7000, 0x7000 + ((1616 * 512 / 448) / 2) / 16 * 16},
    };
    for (const Case& c : cases) {
        renderer_m().notWobblyText = c.snap;
        uint64_t v = gsCoordsFromUserCoords(At(c.x, c.y), true, c.bin);
        EXPECT_EQ(v & 0xFFFF, c.gx) << c.x << "," << c.y << " bin " << c.bin;
        EXPECT_EQ((v >> 16) & 0xFFFF, c.gy) << c.x << "," << c.y << " bin " << c.bin;
    }
    renderer_m().notWobblyText = false;
}

TEST_F(ItemTest, SpritePacketsCarryTheSubstanceAndTheirRealLength) {
    Overlay* o = MakeOverlay(14);
    Sprite s{&o->material, RGBA{10, 20, 30, 128}, {{UV{0, 0}, At(0, 0)}, {UV{512, 512}, At(320, 224)}}};
    addSprite(list, &s, renderer_m().frame);
    DmaEntry* e = o->partition.clump[0].geometry.get();
    // Substance 2 quadwords + 10 of the sprite's own: the DIRECT count is the packet's length.
    EXPECT_EQ(dmaEntryVif(e)[1], 0x50000000u | 12);
    EXPECT_EQ(dmaEntryQwc(e), 12u);
    const uint64_t* q = static_cast<const uint64_t*>(dmaPacketData(e));
    EXPECT_EQ(q[0] & 0x7FFF, 3u);
    EXPECT_EQ(q[2], 0x5360Du);
    EXPECT_EQ(q[2 * 4], o->packet[0][0]) << "the substance packet follows the set-up";
    const uint64_t* r = q + 2 * 6;
    EXPECT_EQ((r[0] >> 58) & 3, 1u) << "REGLIST";
    EXPECT_EQ(r[1], 0x53531u);
    EXPECT_EQ(r[2] & 0xFFFFFFFF, 0x801E140Au);
    EXPECT_EQ((r[6] & 0xFFFF), 0x7000u + (320 * 512 / 640));
    EXPECT_EQ(q[2 * 10] & 0x8000, 0x8000u) << "the last tag ends the packet";
    EXPECT_EQ(q[2 * 11], 0x44u);
    // The clump was split: the interrupt that sends the next textures precedes the sprite.
    EXPECT_TRUE(o->partition.clump[0].split);
}

TEST_F(ItemTest, QuadsSendTheSubstanceAndDrawAStrip) {
    Overlay* o = MakeOverlay(5);
    Quad quad{&o->material, RGBA{1, 2, 3, 4}, {}};
    for (int i = 0; i < 4; ++i) quad.vertex[i] = SpriteVertex{UV{0, 0}, At(16 * i, 16 * i)};
    addQuad(list, &quad, renderer_m().frame);
    DmaEntry* e = o->partition.clump[0].geometry.get();
    EXPECT_EQ(dmaEntryVif(e)[1], 0x50000000u | (2 + 8));
    const uint64_t* q = static_cast<const uint64_t*>(dmaPacketData(e));
    EXPECT_EQ(q[0], o->packet[0][0]) << "the substance's packet (TEX0, PRIM) comes first";
    const uint64_t* r = q + 2 * 2;
    EXPECT_EQ((r[0] >> 60) & 15, 10u);
    EXPECT_EQ(r[2] & 7, 4u) << "triangle strip";
    EXPECT_EQ(r[2 * 6 + 2], 0x44u);

    ColourfulQuad cq{&o->material, {}};
    addColourfulQuad(list, &cq, renderer_m().frame);
    e = o->partition.clump[0].geometry.get();
    EXPECT_EQ(dmaEntryVif(e)[1], 0x50000000u | (2 + 10));
}

TEST_F(ItemTest, TwoSpritesOfOneMaterialShareOneUploadAndOverlaysCanBeOff) {
    Overlay* o = MakeOverlay(14);
    Sprite s{&o->material, RGBA{}, {{UV{0, 0}, At(0, 0)}, {UV{16, 16}, At(16, 16)}}};
    addSprite(list, &s, renderer_m().frame);
    addSprite(list, &s, renderer_m().frame);
    EXPECT_EQ(CountUploads(list), 1);
    enableOverlays = false;
    int used = list->vif1Chain.chain->used;
    addSprite_renderer(&s);
    EXPECT_EQ(list->vif1Chain.chain->used, used);
    enableOverlays = true;
}

TEST_F(ItemTest, SubstanceStampsOnceAndCulledMipmapsGetTheirPacket) {
    Overlay* o = MakeOverlay(3);
    addPartition(&o->partition, &list->gifChain, renderer_m().frame);
    o->substance.numCulledMipmaps = 0x82; // 2 culled levels; bit 7 is not part of the count
    int before = list->gifChain.chain->used;
    addSubstance(&o->substance, &list->gifChain, 0.0f, nullptr);
    int once = list->gifChain.chain->used - before;
    EXPECT_EQ(once, (9 * 2 + 5 + 1) + (6 + 1) + 2) << "mip packet, upload packet, pixel reference";
    addSubstance(&o->substance, &list->gifChain, 0.0f, nullptr);
    EXPECT_EQ(list->gifChain.chain->used - before, once);
}

TEST_F(ItemTest, SetBitFieldKeepsTheOtherBits) {
    auto* word = static_cast<uint64_t*>(hw::StaticAlloc(16, 16, "word"));
    BitFieldAddress* f = static_cast<BitFieldAddress*>(hw::StaticAlloc(sizeof(BitFieldAddress), 16, "field"));
    *word = 0xFFFF0000FFFF0000ull;
    f->destination = word;
    f->destinationMask = 0x3FFFull << 37;
    f->shift = 37;
    _setBitField(f, 0x2A80);
    EXPECT_EQ(*word, (0xFFFF0000FFFF0000ull & ~(0x3FFFull << 37)) | 0x2A80ull << 37);
    f->destinationMask = 0;
    _setBitField(f, 0x1234);
    EXPECT_EQ(*word, (0xFFFF0000FFFF0000ull & ~(0x3FFFull << 37)) | 0x2A80ull << 37);
}

TEST_F(ItemTest, TextureLodLevels) {
    auto tex1 = [](uint64_t mxl, uint64_t k) { return mxl << 2 | k << 32; };
    // K = 0xFF0 gives d = 16 and m = 256 >> 1 = 128, so v = (128 z) >> 8 = z / 2.
    struct {
        uint64_t tex1;
        float z;
        int level;
    } cases[] = {
        {tex1(6, 0xFF0), -1.0f, 0},     // behind the camera
        {tex1(6, 0xFF0) | 1, 64.0f, 0}, // fixed LOD (LCM)
        {tex1(6, 0xFF0), 0.0f, 0},      // v = 0: -1, raised to 0
        {tex1(6, 0xFF0), 1.0f, 0},      // v = 0
        {tex1(6, 0xFF0), 4.0f, 1},      // v = 2
        {tex1(6, 0xFF0), 64.0f, 5},     // v = 32
        {tex1(2, 0xFF0), 64.0f, 2},     // never above MXL
        {tex1(6, 0xFFF), 64.0f, 5},     // d = 1: m = 256 - (256 >> 5) = 248, v = 62
        {tex1(6, 0), 1e6f, 0},          // K = 0: d = 4096, m = 0
        {tex1(6, 0xFE8), 64.0f, 4},     // d = 24: m = 128 - (8 x 128 >> 5) = 96, v = 24
    };
    for (const auto& c : cases) EXPECT_EQ(textureLodLevel(c.tex1, c.z), c.level) << std::hex << c.tex1 << " z " << c.z;
}

// The LOD patch of a substance's TEX1: K follows the frame's field of view, and an instance
// whose closest point already needs the coarsest level gets a fixed LOD there.
TEST_F(ItemTest, Tex1PatchFollowsTheFieldOfViewAndDistance) {
    constexpr uint64_t kFilters = 0x60 | 0x140; // MMAG linear, MMIN linear-mip-nearest: kept
    auto tex1 = [](uint64_t mxl, uint64_t k) { return kFilters | mxl << 2 | k << 32; };
    struct {
        uint64_t authored;
        float z;
        int kAdj;
        uint64_t patched;
    } cases[] = {
        {tex1(6, 0xFF0), 4.0f, 0, tex1(6, 0xFF0)},           // level 1 of 6: as authored
        {tex1(6, 0xFF0), 4.0f, 3, tex1(6, 0xFF3)},           // a wider view: coarser by 3/16
        {tex1(6, 0xFF0), 4.0f, -16, tex1(6, 0xFE0)},         // a narrower view: a level finer
        {tex1(6, 0x010), 4.0f, -0x30, tex1(6, 0xFE0)},       // K crosses 0 as a signed value
        {tex1(6, 0x7FE), 4.0f, 5, tex1(6, 0x7FF)},           // K stops at its largest value
        {tex1(6, 0xFF0), 1000.0f, 0, tex1(6, 0x060) | 1},    // level 8 at the closest point: fixed at 6
        {tex1(6, 0xFF0), 130.0f, 0, tex1(6, 0x060) | 1},     // v = 65: level 6 exactly
        {tex1(6, 0xFF0), 120.0f, 0, tex1(6, 0xFF0)},         // v = 60: level 5
        {tex1(0, 0xFF0), 1000.0f, 0, tex1(0, 0xFF0)},        // no mip levels: never fixed
        {tex1(6, 0xFE0) | 1, 1000.0f, 2, tex1(6, 0xFE2) | 1}, // authored fixed LOD: only K moves
        {tex1(6, 0xFF0), -5.0f, 0, tex1(6, 0xFF0)},          // reaches behind the near plane
    };
    for (const auto& c : cases)
        EXPECT_EQ(lodPatchedTex1(c.authored, c.z, c.kAdj), c.patched)
            << std::hex << c.authored << " z " << c.z << " adj " << std::dec << c.kAdj;
}

TEST_F(ItemTest, Tex1IsPatchedFromTheAuthoredWordEveryFrameAndCanBeUndone) {
    Overlay* o = MakeOverlay(3);
    auto* word = static_cast<uint64_t*>(hw::StaticAlloc(16, 16, "tex1"));
    const uint64_t authored = 0x60 | 6 << 2 | 0xFF0ull << 32;
    *word = authored;
    o->substance.gifPacketTEX1 = word;
    saveAuthoredTex1(&o->substance);
    auto enter = [&](float closestZ) {
        renderer_m().frame += 1; // a substance is patched once per frame
        addPartition(&o->partition, &list->gifChain, renderer_m().frame);
        addSubstance(&o->substance, &list->gifChain, closestZ, nullptr);
        return *word;
    };
    renderer_m().mipMapKAdj = 0;
    EXPECT_EQ(enter(1000.0f), lodPatchedTex1(authored, 1000.0f, 0));
    EXPECT_EQ(*word & 1, 1u) << "far away: fixed at the coarsest level";
    // Patched on top of the fixed word, the next frame would keep the fixed LOD for good.
    EXPECT_EQ(enter(4.0f), authored);
    renderer_m().mipMapKAdj = 4;
    EXPECT_EQ(enter(4.0f), authored + (4ull << 32));
    EXPECT_EQ(enter(4.0f), authored + (4ull << 32)) << "the adjustment is not applied twice";
    EXPECT_EQ(authoredTex1(&o->substance), authored);
    restoreAuthoredTex1(&o->substance);
    EXPECT_EQ(*word, authored);
}

TEST_F(ItemTest, CameraFigures) {
    EXPECT_FLOAT_EQ(getZNear(), 0.314159f);
    EXPECT_EQ(mipMapKAdjFromFov(3.14159265f / 3.0f), 0);
    EXPECT_GT(mipMapKAdjFromFov(2.0f), 0);
    MAm4 c;
    calculateCameraToScreen(&c, 3.14159265f / 3.0f, 4.0f / 3.0f, 512, 512);
    EXPECT_NEAR(c[0][0], -443.405f, 0.01f);
    EXPECT_NEAR(c[1][1], -443.405f * 4.0f / 3.0f, 0.02f);
    EXPECT_EQ(c[2][0], 2048.0f);
    EXPECT_EQ(c[2][3], 1.0f);
    auto screenZ = [&](float depth) {
        MAv4 p = transformPoint(c, MAv4(0, 0, depth, 1));
        return p[2] / p[3];
    };
    EXPECT_NEAR(screenZ(getZNear()), 524288.0f, 1.0f);
    EXPECT_NEAR(screenZ(8000.0f), 0.5f, 0.01f);
    // A point on the axis lands at the centre; one to the right (+x) at a smaller GS x.
    MAv4 p = transformPoint(c, MAv4(1, 0, 10, 1));
    EXPECT_NEAR(p[0] / p[3], 2048.0f - 44.3405f, 0.01f);

    // The camera position of a translated, rotated camera.
    MAm4 w = MAm4::CreateIdentity();
    w[0] = MAv4(0, 0, -1, 0); // rotate 90 degrees about y
    w[2] = MAv4(1, 0, 0, 0);
    w[3] = MAv4(3, -2, 5, 1);
    MAv4 pos = getCameraPosition(&w);
    MAv4 back = transformPoint(w, pos);
    EXPECT_NEAR(back[0], 0.0f, 1e-5f);
    EXPECT_NEAR(back[1], 0.0f, 1e-5f);
    EXPECT_NEAR(back[2], 0.0f, 1e-5f);
    EXPECT_EQ(pos[3], 1.0f);
}

TEST_F(ItemTest, ClippingIsStrictAndClosestZCanBeNegative) {
    MAm4 id = MAm4::CreateIdentity();
    setPerFrameData_renderer(3.14159265f / 3.0f, &id, MAv4(1, 1, 1, 1), MAv4(1, 1, 1, 1), MAv4(0, -1, 0, 0));
    MAv4 one(1, 1, 1, 1);
    float closest = 0.0f;
    BoundingSphere inFront{{0, 0, 100}, 1.0f, {}, {}};
    EXPECT_FALSE(isClipped_renderer(id, one, inFront, &closest));
    EXPECT_NEAR(closest, 100.0f - getZNear() - 1.0f, 1e-3f);
    // Exactly radius inside the near plane counts as clipped.
    BoundingSphere touching{{0, 0, getZNear() + 2.0f}, 2.0f, {}, {}};
    EXPECT_TRUE(isClipped_renderer(id, one, touching, &closest));
    BoundingSphere behind{{0, 0, 0.1f}, 1.0f, {}, {}};
    EXPECT_TRUE(isClipped_renderer(id, one, behind, &closest));
    EXPECT_LT(closest, 0.0f);
    // Culling: far to the side is culled, straight ahead is not.
    EXPECT_FALSE(isCulled_renderer(id, one, inFront));
    BoundingSphere aside{{1000, 0, 10}, 1.0f, {}, {}};
    EXPECT_TRUE(isCulled_renderer(id, one, aside));
}

} // namespace
