// The front end over the graphics stand-in: initial state, pacing, service passes, the first
// pictures, the watchdog and cancelRendering.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "Renderer/GsPackets.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Substance.h"
#include "RendererFixture.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "vu/VuContract.h"

namespace {

using kvtest::kPsmct32;
using kvtest::kPsmz24;
using kvtest::RendererTest;

class FrameTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        defaultBackgroundColour_g = 0x00302010;
        initialise_renderer(2);
        setRenderingGame(true);
    }
    void TearDown() override {
        hw::dmac::SetChannel1Hang(false);
        defaultBackgroundColour_g = 0;
    }
    // Waits until the list being sent has gone through VIF1.
    void waitForTransfer() {
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        ASSERT_TRUE(isFinished(&renderer_m().sending->vif1Chain));
    }
    // Closes the frame being built and sends it: the next frame's start swaps the lists.
    void drawFrame() {
        startFrame_renderer();
        startFrame_renderer();
        waitForTransfer();
    }
    static uint32_t pixel(int x, int y) { return hw::gs::ReadPixel(kPsmct32, 0, 8, x, y); }
};

// A 16-quadword routine-0 packet drawing an untextured sprite (x0..x1, y0..y1 in pixels).
struct SpritePacket {
    alignas(16) uint64_t q[6][2];
};
SpritePacket* MakeSpritePacket(uint32_t rgba, int x0, int y0, int x1, int y1) {
    auto* p = static_cast<SpritePacket*>(hw::StaticAlloc(sizeof(SpritePacket), 16, "sprite"));
    gifTagAD(p->q[0], 5, true);
    auto xyz = [](int x, int y) { return uint64_t(0x7000 + 16 * x) | uint64_t(0x7000 + 16 * y) << 16; };
    gifAD(p->q[1], 0, GS_PRIM, 6);
    gifAD(p->q[1], 1, GS_RGBAQ, rgba);
    gifAD(p->q[1], 2, GS_XYZ2, xyz(x0, y0));
    gifAD(p->q[1], 3, GS_XYZ2, xyz(x1, y1));
    gifAD(p->q[1], 4, GS_TEXFLUSH, 0);
    return p;
}

TEST_F(FrameTest, InitialisationSetsTheDocumentedState) {
    const Renderer& r = renderer_m();
    const uint32_t order[21] = {2, 6, 8, 11, 17, 5, 7, 12, 10, 13, 18, 19, 20, 3, 4, 0, 1, 16, 15, 14, 9};
    EXPECT_EQ(std::memcmp(r.binOrder, order, sizeof order), 0);
    EXPECT_FLOAT_EQ(r.grow[0], 1.0001f);
    EXPECT_FLOAT_EQ(r.grow[3], 1.0f);
    EXPECT_FLOAT_EQ(lightColours_g[0][0], 0.1f);
    EXPECT_FLOAT_EQ(lightColours_g[1][2], 0.9f);
    EXPECT_EQ(rendererStatics()->dummyGif[0], 0x1000000000008000ull);
    EXPECT_EQ(rendererStatics()->dummyGif[1], 0xFu);
    EXPECT_EQ(contextRestorer.vuDataSize, 15u);
    EXPECT_EQ(contextRestorer.gifPacketSize, 6u);
    unsigned char* base = rendererStatics()->rendererDMA;
    EXPECT_EQ(reinterpret_cast<unsigned char*>(r.displayList[0].gifChain.chain.get()), base);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(r.displayList[1].gifChain.chain.get()), base + 491520);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(r.displayList[0].vif1Chain.chain.get()), base + 983040);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(r.displayList[1].vif1Chain.chain.get()), base + 1871872);
    EXPECT_EQ(spareBuffer_g, base + 1347584);
    EXPECT_EQ(r.mipMapKAdj, 0);
    EXPECT_FALSE(r.notWobblyText);
}

TEST_F(FrameTest, FrameStartWaitsForTwoBlanksAndReturnsOneWhenNotRenderingTheGame) {
    startFrame_renderer();
    uint64_t before = hw::VBlankCount();
    EXPECT_EQ(startFrame_renderer(), 2);
    EXPECT_EQ(hw::VBlankCount() - before, 2u);
    setRenderingGame(false);
    before = hw::VBlankCount();
    EXPECT_EQ(startFrame_renderer(), 1);
    EXPECT_EQ(hw::VBlankCount(), before);
}

// Which service models a closed frame carries, bin by bin: the two shadow passes always, the
// shrink and the lighting only under instances of the game's own.
TEST_F(FrameTest, EveryFrameGetsTheShadowPassesAndOnlyAFrameWithInstancesTheShrinkAndLighting) {
    SpritePacket* p = MakeSpritePacket(0x800000FF, 0, 0, 32, 16);
    VuInstanceGifPacket packet{6, hw::GPtr<unsigned char>::FromGuest(hw::ToGuest(p))};
    GSSetter setter(packet, 5);
    auto partitionOf = [](RendererModel* m) -> VramBlock* {
        return m->buffer[0].geometry->textureClump->partition.get();
    };
    const Renderer& r = renderer_m();
    for (bool withInstance : {false, true}) {
        drawFrame();
        while (*startFramePending) hw::Idle();
        startRendererDMA(); // the lists swap: the list being built is a fresh one
        const DisplayList* l = r.building;
        if (withInstance) addDummyInstance_renderer(setter.getRendererModel(), nullptr);
        startFrame_renderer();
        // Stored bins 2 and 20 through the bin order: the volumes' bin, which the pre-shadow
        // pass opens, and the next, where the stencil and lighting follow.
        std::vector<std::vector<VramBlock*>> want(21);
        if (withInstance) want[5] = {partitionOf(setter.getRendererModel())};
        want[r.binOrder[2]] = {partitionOf(r.preShadowModel)};
        want[r.binOrder[20]] = {partitionOf(r.postShadowModel)};
        if (withInstance) {
            want[17] = {partitionOf(r.shrinkerModel)};
            // Partitions run in the reverse of their first use: the lighting came first.
            want[r.binOrder[20]] = {partitionOf(r.postShadowModel), partitionOf(r.lightingModel)};
        }
        for (int b = 0; b < 21; ++b) {
            std::vector<VramBlock*> got;
            // The dummy partition heads every bin.
            for (VramBlock* v = l->gifChain.bin[b].seed_m.next_m.get()->next_m.get(); v; v = v->next_m.get())
                got.push_back(v);
            EXPECT_EQ(got, want[b]) << "bin " << b << (withInstance ? " with" : " without") << " an instance";
        }
    }
}

TEST_F(FrameTest, AModelThatIsNeverDrawnAddsNothingAndIsNotCounted) {
    RendererModel* m = renderer_m().shrinkerModel;
    uint16_t flags = m->objectFlags;
    m->objectFlags |= MODEL_FLAG_NEVER_DRAWN;
    int usedBefore = renderer_m().building->vif1Chain.chain->used;
    addDummyInstance_renderer(m, nullptr);
    EXPECT_EQ(addedInstances, 0);
    EXPECT_EQ(renderer_m().building->vif1Chain.chain->used, usedBefore);
    m->objectFlags = flags;
}

TEST_F(FrameTest, DistancesCheatsAndTheFrameCounter) {
    shadowDrawDistance_g = pedDrawDistance_g = 100.0f;
    setDrawDistance(200.0f);
    EXPECT_EQ(shadowDrawDistance_g, 100.0f);
    setDrawDistance(50.0f);
    EXPECT_EQ(shadowDrawDistance_g, 50.0f);
    EXPECT_EQ(pedDrawDistance_g, 50.0f);
    setRendererCheats(5);
    EXPECT_TRUE(renderer_m().cheats.wireframe);
    EXPECT_FALSE(renderer_m().cheats.vozove2);
    EXPECT_TRUE(renderer_m().cheats.clippedGreen);
    setRendererCheats(0);
    uint32_t frame = renderer_m().frame;
    drawFrame();
    EXPECT_EQ(renderer_m().frame, frame + 1);
}

TEST_F(FrameTest, AFrameOfServicePassesOnlyShowsTheBackgroundColour) {
    clearFrameBuffer();
    drawFrame();
    drawFrame();
    int wrong = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if ((pixel(x, y) & 0xFFFFFF) != 0x302010) ++wrong;
    EXPECT_EQ(wrong, 0);
    // The display buffer has the top half stretched to 640 pixels: a flat colour stays flat.
    int wrongShown = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 640; ++x)
            if ((hw::gs::ReadPixel(kPsmct32, 0x1000, 10, x, y) & 0xFFFFFF) != 0x302010) ++wrongShown;
    EXPECT_EQ(wrongShown, 0);
}

TEST_F(FrameTest, ARoutineZeroSpriteLeavesExactlyItsRectangle) {
    SpritePacket* p = MakeSpritePacket(0x800000FF, 0, 0, 32, 16); // red, alpha 0x80
    VuInstanceGifPacket packet{6, hw::GPtr<unsigned char>::FromGuest(hw::ToGuest(p))};
    GSSetter setter(packet, 5);
    clearFrameBuffer();
    startFrame_renderer(); // the list being built is the next to go
    addDummyInstance_renderer(setter.getRendererModel(), nullptr);
    drawFrame();
    // A frame with instances ends with the shrink pass, which halves the picture vertically
    // (line pairs averaged): the 32 x 16 sprite becomes 32 x 8.
    int red = 0, background = 0, other = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t c = pixel(x, y) & 0xFFFFFF;
            bool inside = x < 32 && y < 8;
            if (c == 0x0000FF && inside) ++red;
            else if (c == 0x302010 && !inside) ++background;
            else ++other;
        }
    EXPECT_EQ(red, 256);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(hw::dmac::ChannelError(1), "");
    EXPECT_EQ(hw::dmac::ChannelError(2), "");
    EXPECT_EQ(hw::vif1::Errors(), 0u);
    EXPECT_EQ(background, 64 * 64 - 256);
}

// An overlay texture of 32 x 32 texels whose colour encodes the texel's place.
struct alignas(16) OverlaySet {
    TexturePartition partition;
    alignas(16) Texture texture;
    alignas(16) Substance substance;
    alignas(16) Material material;
    alignas(16) uint64_t packet[2][2];
    alignas(16) uint32_t pixels[32 * 32];
};

TEST_F(FrameTest, ATexturedSpriteAppearsWhereTheUserCoordinatesPutIt) {
    auto* o = static_cast<OverlaySet*>(hw::StaticAlloc(sizeof(OverlaySet), 128, "overlay"));
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u) o->pixels[32 * v + u] = uint32_t(u * 8) | uint32_t(v * 8) << 8 | 0x55u << 16;
    o->partition.bin = BinId{0, 5};
    o->partition.frame = 0xFFFFFFFFu;
    o->partition.numClumps = 1;
    o->partition.clump[0].partition = &o->partition;
    o->texture.TEX0 = 1ull << 14 | 5ull << 26 | 5ull << 30; // TBW 1, PSMCT32, 32 x 32, RGB only
    o->texture.rawTexture = reinterpret_cast<unsigned char*>(o->pixels);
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

    // User (50, 35) .. (90, 63) on the 640 x 448 screen is pixels (40, 40) .. (72, 72).
    auto at = [](int x, int y) { return XYZ{int16_t(x * 16), int16_t(y * 16), 0}; };
    Sprite sp{&o->material, RGBA{128, 128, 128, 128}, {{UV{0, 0}, at(50, 35)}, {UV{512, 512}, at(90, 63)}}};
    clearFrameBuffer();
    startFrame_renderer();
    addSprite_renderer(&sp);
    drawFrame();
    // The GS samples a pixel at its top-left corner and texels have their centres at +0.5, so
    // with UV 0 at the sprite's left edge each pixel falls between texels u - 1 and u (the
    // texture repeats) and the frame's bilinear filter (TEX1_1 0x61) gives their average.
    auto channel = [](int t) { return uint32_t((((t + 31) % 32) * 8 + t * 8) / 2); };
    int wrong = 0;
    for (int y = 30; y < 82; ++y)
        for (int x = 30; x < 82; ++x) {
            bool inside = x >= 40 && x < 72 && y >= 40 && y < 72;
            uint32_t expect = inside ? channel(x - 40) | channel(y - 40) << 8 | 0x55u << 16 : 0x302010u;
            if ((pixel(x, y) & 0xFFFFFF) != expect) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    // Every split was sent by the VIF1 interrupts, each re-arming the watchdog.
    const GifChainSplits& splits = renderer_m().sending->gifChainSplits;
    EXPECT_GT(splits.numSplits, 21u);
    EXPECT_EQ(splits.nextSplit, splits.numSplits);
}

TEST_F(FrameTest, TheAlphaClearKeepsThePictureAndSetsAlpha) {
    // Fill the frame with a pattern of colours with alpha 0, then send the alpha clear.
    for (int y = 0; y < 512; y += 7)
        for (int x = 0; x < 512; x += 5) hw::gs::WritePixel(kPsmct32, 0, 8, x, y, (x * 131 + y * 7) & 0xFFFFFF);
    clearFrameBufferAlpha_gs();
    int wrong = 0;
    for (int y = 0; y < 512; y += 7)
        for (int x = 0; x < 512; x += 5)
            if (pixel(x, y) != (0xFF000000u | ((x * 131 + y * 7) & 0xFFFFFF))) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(hw::gs::ReadPixel(kPsmz24, 0x1A00, 8, 100, 100), 0u);
}

TEST_F(FrameTest, TheWatchdogCancelsAHungTransferAndBothListsGetTheServiceDummies) {
    drawFrame();
    startFrame_renderer();
    startFrame_renderer(); // starts the transfer...
    hw::dmac::SetChannel1Hang(true); // ...which now never ends
    testing::internal::CaptureStdout();
    for (int i = 0; i < 12 && !cancellingRenderer; ++i) hw::Idle();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(cancellingRenderer);
    EXPECT_FALSE(*startFramePending);
    hw::dmac::SetChannel1Hang(false);
    auto partitionOf = [](RendererModel* m) -> VramBlock* {
        return m->buffer[0].geometry->textureClump->partition.get();
    };
    for (const DisplayList& l : renderer_m().displayList) {
        // The two passes' bin: stored bin 20 through the bin order.
        const uint32_t passes = renderer_m().binOrder[20];
        std::vector<VramBlock*> bin20;
        int others = 0;
        for (uint32_t b = 0; b < 21; ++b)
            for (VramBlock* v = l.gifChain.bin[b].seed_m.next_m.get(); v; v = v->next_m.get())
                if (b == passes) bin20.push_back(v);
                else ++others;
        EXPECT_EQ(others, 0);
        EXPECT_EQ(bin20, (std::vector<VramBlock*>{partitionOf(renderer_m().postShadowModel),
                                                  partitionOf(renderer_m().lightingModel)}));
    }
    // The game goes on: the next frames are drawn.
    startFrame_renderer();
    drawFrame();
    EXPECT_FALSE(cancellingRenderer);
}

TEST_F(FrameTest, TheFramesCameraReachesVectorUnitOneAndContextBlocksSwitchAndRestoreIt) {
    // The camera of frame k travels ahead of frame k's instances.
    MAm4 camera = MAm4::CreateIdentity();
    camera[3] = MAv4(1, 2, 3, 1);
    setPerFrameData_renderer(3.14159265f / 3.0f, &camera, MAv4(0.25f, 0.5f, 0.75f, 0), MAv4(1, 1, 1, 0),
                             MAv4(0, -1, 0, 0));
    SpritePacket* p = MakeSpritePacket(0x80000000, 0, 0, 1, 1);
    VuInstanceGifPacket packet{6, hw::GPtr<unsigned char>::FromGuest(hw::ToGuest(p))};
    GSSetter setter(packet, 5);
    startFrame_renderer();
    // A tinted dummy: its context block writes the tint colours at quadwords 15-16 (the ambient
    // in 0-128 units, stored in the routines' 0-1); the restore block puts the camera (0-14) back
    // and the frame's own lights (15-16) with it, so no later instance is drawn tinted.
    InstanceData data;
    setDummyInstance(&data);
    alignas(16) float colours[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    alignas(16) uint64_t test[2][2];
    gifTagAD(test[0], 1, true);
    gifAD(test[1], 0, 0x3D, 0x5360D);
    ContextInstanceData context = {colours, 2, test, 2};
    setContextInstance(&data, &context);
    addInstance_renderer(setter.getRendererModel(), &data);
    drawFrame();
    const hw::vu1::Quadword* vu = hw::vu1::DataMemory();
    EXPECT_EQ(vu[vu::kWorldToCamera + 3].f[2], 3.0f);
    EXPECT_NEAR(vu[vu::kCameraToScreen].f[0], -443.405f, 0.01f);
    const float frameAmbient[4] = {0.25f, 0.5f, 0.75f, 0.0f}, frameColour[4] = {1, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vu[vu::kAmbient].f[i], frameAmbient[i]) << "the frame's ambient is back, component " << i;
        EXPECT_EQ(vu[vu::kLightColour].f[i], frameColour[i]) << "the frame's light colour is back, component " << i;
    }
    EXPECT_EQ(hw::gs::RegisterValue(0x3D), 0x5360Du) << "the switch's GIF packet was sent";
    EXPECT_EQ(hw::gs::RegisterValue(hw::gs::TEST_1), 0x5360Du) << "and the restore's";
}

TEST_F(FrameTest, AFrameThatOverflowsItsChainIsNotSentAndTheGameGoesOn) {
    SpritePacket* p = MakeSpritePacket(0x800000FF, 0, 0, 32, 16);
    VuInstanceGifPacket packet{6, hw::GPtr<unsigned char>::FromGuest(hw::ToGuest(p))};
    GSSetter setter(packet, 5);
    clearFrameBuffer();
    startFrame_renderer();
    while (*startFramePending) hw::Idle();
    startRendererDMA(); // the lists swap: the frame being built is now the one to fill
    // Leave room for a few quadwords only: the instance is refused, nothing is overwritten.
    DmaChain* vif = renderer_m().building->vif1Chain.chain.get();
    int max = vif->maxQWords;
    vif->maxQWords = vif->used + 4;
    addDummyInstance_renderer(setter.getRendererModel(), nullptr);
    EXPECT_EQ(vif->overflow, 1);
    EXPECT_LE(vif->used, vif->maxQWords);
    vif->maxQWords = max;
    testing::internal::CaptureStdout();
    drawFrame();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\n\n\nDMA chain overflow!\n\n\n"), std::string::npos);
    EXPECT_EQ(pixel(0, 0) & 0xFFFFFF, 0x302010u) << "the overflowing frame drew nothing";
    // The following frames are sent normally.
    addDummyInstance_renderer(setter.getRendererModel(), nullptr);
    drawFrame();
    EXPECT_EQ(pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(FrameTest, AnInstanceWaitsForTheBlankThatReleasesTheClosedFrame) {
    startFrame_renderer();
    ASSERT_TRUE(*startFramePending);
    uint64_t before = hw::VBlankCount();
    uint32_t frame = renderer_m().frame;
    addDummyInstance_renderer(renderer_m().shrinkerModel, nullptr);
    EXPECT_GE(hw::VBlankCount(), before + 1);
    EXPECT_FALSE(*startFramePending);
    EXPECT_EQ(renderer_m().frame, frame + 1) << "the lists swapped and the closed one went out";
}

TEST_F(FrameTest, TheWireframeCheatClearsEveryFrame) {
    SpritePacket* p = MakeSpritePacket(0x800000FF, 0, 0, 32, 16);
    VuInstanceGifPacket packet{6, hw::GPtr<unsigned char>::FromGuest(hw::ToGuest(p))};
    GSSetter setter(packet, 5);
    startFrame_renderer();
    addDummyInstance_renderer(setter.getRendererModel(), nullptr);
    drawFrame();
    ASSERT_EQ(pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    drawFrame();
    EXPECT_EQ(pixel(0, 0) & 0xFFFFFF, 0x0000FFu) << "without a request only Z and alpha are cleared";
    setRendererCheats(1);
    drawFrame();
    drawFrame();
    EXPECT_EQ(pixel(0, 0) & 0xFFFFFF, 0x302010u);
    setRendererCheats(0);
}

TEST_F(FrameTest, InstanceSettersChooseTheRoutines) {
    MAm4 m = MAm4::CreateIdentity();
    InstanceData d;
    setNormalInstance(&d, &m, nullptr, 1.0f, true);
    EXPECT_EQ(d.preprocessRoutine, -1);
    EXPECT_EQ(d.drawingRoutine, 8);
    setNormalInstance(&d, &m, nullptr, 1.0f, false);
    EXPECT_EQ(d.drawingRoutine, 6);
    setMorphingInstance(&d, 0.25f);
    EXPECT_EQ(d.drawingRoutine, 24) << "the non-clipping morph routine";
    EXPECT_EQ(d.preprocessRoutine, -1);
    setNormalInstance(&d, &m, nullptr, 1.0f, true);
    setMorphingInstance(&d, 0.25f);
    EXPECT_EQ(d.drawingRoutine, 8);
    EXPECT_EQ(d.preprocessRoutine, 2);
    // The environment-map pass over a filled record: the routines, and nothing of the record
    // before it survives.
    for (bool clip : {true, false}) {
        const MAv4 scale(2.0f, 3.0f, 4.0f, 1.0f);
        setEnvMapInstance(&d, &m, &scale, 5.0f, clip);
        EXPECT_EQ(d.drawingRoutine, clip ? 12 : 10);
        EXPECT_EQ(d.preprocessRoutine, -1);
        EXPECT_EQ(d.drawingInfo.instanceToWorld, &m);
        EXPECT_EQ(d.drawingInfo.scale[1], 3.0f);
        EXPECT_EQ(d.closestZ, 5.0f);
    }
    MAm4* mats[2] = {&m, &m};
    setCharacterInstance(&d, mats, 2);
    EXPECT_EQ(d.preprocessRoutine, 4);
    setDummyInstance(&d);
    EXPECT_EQ(d.drawingRoutine, 0);
    EXPECT_FALSE(d.contextSwitch);
    ContextInstanceData noPacket = {nullptr, 0, nullptr, 0};
    setContextInstance(&d, &noPacket);
    EXPECT_TRUE(d.contextSwitch);
    EXPECT_EQ(d.contextSwitchInfo.gifPacket, rendererStatics()->dummyGif);
    EXPECT_EQ(d.contextSwitchInfo.gifPacketSize, 1u);
    EXPECT_EQ(d.contextRestoreInfo.vuDataSize, 15u);
    EXPECT_EQ(d.contextRestoreInfo.gifPacketSize, 6u);
    // Sizes per routine: the substance packet plus the routine's record.
    struct { int routine; uint32_t size; } sizes[] = {{0, 5}, {6, 10}, {8, 13}, {10, 14}, {12, 15},
                                                      {14, 17}, {18, 5}, {20, 13}, {24, 9}};
    VuInstanceGifPacket gif{2, {}};
    for (const auto& c : sizes) {
        setDummyInstance(&d);
        d.drawingRoutine = c.routine;
        finaliseInstance(&d, &gif);
        EXPECT_EQ(d.drawingInstanceDataSize, c.size) << "routine " << c.routine;
    }
}

TEST_F(FrameTest, SetGsRegisterRewritesEverySubstanceThatHasTheRegister) {
    SpritePacket* p = MakeSpritePacket(0x800000FF, 0, 0, 32, 16);
    VuInstanceGifPacket packet{6, hw::GPtr<unsigned char>::FromGuest(hw::ToGuest(p))};
    GSSetter setter(packet, 5);
    Material* m = getMaterialFromModel(setter.getRendererModel(), 0);
    EXPECT_EQ(findRegister(&p->q[0][0], 6, GS_RGBAQ), 2);
    EXPECT_EQ(findRegister(&p->q[0][0], 6, GS_TEST_1), -1);
    setGSRegister(m, GS_RGBAQ, 0x80FF0000);
    EXPECT_EQ(p->q[2][0], 0x80FF0000u);
    // A material without the register is reported once, on one line, however often it is asked.
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 3; ++frame) setGSRegister(m, GS_TEST_1, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to change register 0x47 in 1 of 1 passes of a material\n");
}

} // namespace
