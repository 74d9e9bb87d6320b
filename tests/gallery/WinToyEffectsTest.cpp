// The won-toy gallery over the level of the play it follows: a level with water (written by the
// level writer) loaded as the game world, the renderer started on the GS stand-in with the shared
// effects. The gallery makes the effects ready as the play does (the water's generated surface
// takes the place of the level's high-detail top model) and gives them back when it ends: the
// level's model has its own header again and the game heap holds what it held before.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RendererRig.h"

#include "Game/GameStateIds.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Game/InGameStates/WinToyState.h"
#include "Level/Level.h"
#include "Sfx/SfxDriver.h"
#include "Sfx/SfxWater.h"
#include "SystemSupport.h"
#include "System/Heap/Heap.h"
#include "System/System.h"
#include "hw/clock.h"
#include "level/LevelWriter.h"
#include "toyarc/ToyArcWriter.h"

namespace {

// Models 0 and 1: the water's high-detail top and bottom, one 40 x 40 quad each.
std::string WaterLevel() {
    std::ostringstream o;
    o << "colour 0 40 80 200\n";
    for (float y : {0.0f, -1.0f})
        o << "model 0 0 0 30 1\nface 0 -20 " << y << " -20 -20 " << y << " 20 20 " << y << " 20 20 " << y << " -20\n";
    o << "node - 0 0 0 1 0\n";
    o << "water 0 -1 1 -1\n"; // top A, top B, bottom A, bottom B
    return o.str();
}

class WinToyEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        kvtest::StartRendererOnGs(0);
        InitSfx();
        ASSERT_NE(gSfxWater, nullptr);
        std::vector<uint8_t> archive;
        std::string error;
        ASSERT_TRUE(kvtoyarc::WriteToyArchive(kvtoyarc::SampleArchive(), archive, error)) << error;
        m_disc = std::make_unique<kvtest::TempDisc>(std::vector<std::pair<std::string, std::vector<uint8_t>>>{
            {"MEDIA/PROPS.ARC", archive}, {"LEVELS/WATER.LVL", kvlevel::Write(kvlevel::Parse(WaterLevel()))}});
        CLevel& world = g_pSystem->m_GameWorld;
        ASSERT_TRUE(world.OpenLevel("Water.lvl"));
        for (int polls = 0; !world.OnUpdateRead() && polls < 100000; ++polls) hw::Idle();
        ASSERT_TRUE(world.AssertValid());
        ASSERT_NE(TopModel(), nullptr);
        std::memcpy(m_original.data(), TopModel(), m_original.size());
    }
    void TearDown() override {
        kvtest::UnwindStates();
        g_pSystem->m_GameWorld.DestroyLevel();
        m_disc.reset();
        ResetWinToyInfo();
        TerminateSfx();
    }
    static RendererModel* TopModel() {
        const LodModel* m = g_pSystem->m_GameWorld.GetModel(0);
        return m ? m->rendererModel() : nullptr;
    }
    bool TopModelIsTheLevels() const { return std::memcmp(TopModel(), m_original.data(), m_original.size()) == 0; }

    std::unique_ptr<kvtest::TempDisc> m_disc;
    std::array<unsigned char, CSfxWater::kSavedHeaderBytes> m_original{};
};

TEST_F(WinToyEffectsTest, TheGalleryMakesTheWaterReadyAndGivesItBackWhenItEnds) {
    const unsigned heapBefore = totalUsed;
    *GetWinToyInfo() = {-1, -1, 9, -1};
    SetGameState(GS_CWinToyState, nullptr, 0);
    g_pSystem->ManageGameState();
    ASSERT_TRUE(g_pCurrentState && g_pCurrentState->GetStateID() == GS_CWinToyState);
    auto* gallery = static_cast<CWinToyState*>(g_pCurrentState);
    EXPECT_NE(gSfxWater->m_pModifiableModel, nullptr) << "the water's surface is made";
    EXPECT_FALSE(TopModelIsTheLevels()) << "the level's top model draws the generated surface";
    gallery->OnUpdate();

    gallery->OnFocusState(GS_CInGameMenuState, 2);
    EXPECT_EQ(gallery->OnFinish(), 2u);
    g_bRemoveGameState = 0;
    EXPECT_EQ(gSfxWater->m_pModifiableModel, nullptr);
    EXPECT_EQ(gSfxWater->m_pRendererModel, nullptr);
    EXPECT_TRUE(TopModelIsTheLevels()) << "the level's model has its own header back";
    kvtest::UnwindStates();
    EXPECT_EQ(totalUsed, heapBefore) << "the heap holds what it held before";
}

} // namespace
