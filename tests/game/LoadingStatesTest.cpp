// The loading states and the loading screen: which picture a chain of loads shows, the spinning
// frame, a level read retried until it starts, and fly-by and mission loads that fail or finish.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Game/GameStateIds.h"
#include "Game/InGameStates/LevelLoadingScreen.h"
#include "Game/InGameStates/LoadGameState.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "mps/MpsWriter.h"
#include "Renderer/FrontEnd.h"
#include "System/IMG.h"
#include "System/ImgFormat.h"
#include "System/Input.h"
#include "SystemSupport.h"
#include "hw/trace.h"
#include "level/LevelWriter.h"
#include "tsc/TscWriter.h"

namespace {

std::vector<uint8_t> Picture(uint32_t side, uint32_t colour, tsc::Format format = tsc::Format::CT32) {
    tsc::SetDesc desc;
    tsc::TextureDesc texture;
    texture.format = format;
    texture.image.width = texture.image.height = side;
    texture.image.pixels.assign(side * side, colour);
    desc.textures.push_back(texture);
    desc.substances.push_back({});
    desc.substances[0].texture = 0;
    desc.materials.push_back({0, 0, {0}});
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tsc::WriteTsc(desc, bytes, error)) << error;
    return bytes;
}

std::vector<uint8_t> SampleLevel() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/levels/London.txt");
    std::stringstream text;
    text << in.rdbuf();
    return kvlevel::Write(kvlevel::Parse(text.str()));
}

class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        initialise_renderer(2);
        cLoadingScreen.Shutdown();
        cLoadingScreen.m_lastLevel = 0;
        gs_LevelList.SetLevel(2);
        gs_LevelList.SetMission(0);
    }
    void TearDown() override {
        kvtest::UnwindStates();
        cLoadingScreen.Shutdown();
        gs_LevelList.SetLevel(0);
        hw::trace::Enable(false);
    }
    static void Use(kvtest::TempDisc&) { ASSERT_TRUE(IMGCheckArchive(IMG_ARCHIVE_DISC_NAME)); }
    // Pushes `id` and runs its updates until it asks to go; the updates run, or -1 after limit.
    static int Run(DWORD id, int limit) {
        SetGameState(id, nullptr, 0);
        g_pSystem->ManageGameState();
        if (!g_pCurrentState || g_pCurrentState->m_dwID != id) return 0;
        for (int i = 1; i <= limit; ++i) {
            g_pSystem->UpdateASyncOperation(); // as the main loop does before the state's update
            g_pCurrentState->OnUpdate();
            if (g_bRemoveGameState) return i;
        }
        return -1;
    }
};

TEST_F(LoadingTest, APictureAndItsAnimationAreSetUpOnceForAChainOfLoads) {
    kvtest::TempDisc disc({{"MEDIA/LOADING/2LOAD.TSC", Picture(64, 0xFF0000FF)}, {"MEDIA/LOADING/LANIM.TSC", Picture(32, 0xFF00FF00)}});
    Use(disc);
    cLoadingScreen.Initialise(0);
    ASSERT_NE(cLoadingScreen.loadingTsc, nullptr);
    ASSERT_NE(cLoadingScreen.tscAnim, nullptr);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(cLoadingScreen.loadingTsc), spareBuffer_g + 0x20000);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(cLoadingScreen.tscAnim), spareBuffer_g + 0x10000);
    const Sprite& p = cLoadingScreen.loadSprite;
    EXPECT_EQ(p.vertex[0].xyz.x, 0);
    EXPECT_EQ(p.vertex[1].xyz.x, 640 * 16);
    EXPECT_EQ(p.vertex[1].xyz.y, 448 * 16);
    EXPECT_EQ(p.vertex[0].uv.u, 8);
    EXPECT_EQ(p.vertex[1].uv.v, 8200);
    EXPECT_EQ(p.vertex[0].xyz.z, 0xFFFFFFu);
    EXPECT_EQ(p.colour.red, 128);
    EXPECT_EQ(cLoadingScreen.loadAnim.vertex[0].xyz.x, 598 * 16);
    EXPECT_EQ(cLoadingScreen.loadAnim.vertex[1].xyz.y, 64 * 16);

    // A second load of the chain keeps the picture: no new choice, no new read.
    cLoadingScreen.Initialise(1);
    EXPECT_EQ(cLoadingScreen.m_lastLevel, 0);

    for (int frame = 1; frame <= 16; ++frame) {
        cLoadingScreen.Display();
        const int k = frame % 16;
        EXPECT_EQ(cLoadingScreen.animCounter, k);
        EXPECT_EQ(cLoadingScreen.loadAnim.vertex[0].uv.u, (32 * k) * 16 + 8);
        EXPECT_EQ(cLoadingScreen.loadAnim.vertex[1].uv.u, (32 * k + 32) * 16 + 8);
    }
}

TEST_F(LoadingTest, APictureThatWouldReachTheOtherDisplayListsChainIsRefused) {
    // 512 x 512 in 16 bits is half a megabyte: from its place in the spare buffer it would run
    // into display list 1's VIF1 chain, whose header the vertical-blank handler reads during the
    // load.
    kvtest::TempDisc disc({{"MEDIA/LOADING/2LOAD.TSC", Picture(512, 0xFF0000FF, tsc::Format::CT16)},
                           {"MEDIA/LOADING/LANIM.TSC", Picture(32, 0xFF00FF00)}});
    Use(disc);
    const unsigned char* otherChain = spareBuffer_g + kSpareBufferBytes;
    const std::vector<unsigned char> before(otherChain, otherChain + 64);
    cLoadingScreen.Initialise(0);
    EXPECT_EQ(cLoadingScreen.loadingTsc, nullptr);
    EXPECT_NE(cLoadingScreen.tscAnim, nullptr) << "the animation still fits";
    EXPECT_EQ(std::vector<unsigned char>(otherChain, otherChain + 64), before);
    cLoadingScreen.Display(); // draws the animation alone
}

TEST_F(LoadingTest, ThePictureFollowsTheModeAndTheReplaysAndMissingFilesDrawNothing) {
    kvtest::TempDisc disc;
    Use(disc);
    struct Step {
        int mode;
        int picture;
    };
    // Replays are off until the play enables them: after picture 1 the next mission load shows 2.
    const Step steps[] = {{0, 0}, {1, 1}, {1, 2}, {-1, 2}, {0, 0}, {1, 1}, {-1, 1}};
    ASSERT_FALSE(ReplaysEnabled());
    for (const Step& s : steps) {
        cLoadingScreen.Initialise(s.mode);
        EXPECT_EQ(cLoadingScreen.m_lastLevel, s.picture) << s.mode;
        EXPECT_EQ(cLoadingScreen.loadingTsc, nullptr);
        EXPECT_EQ(cLoadingScreen.tscAnim, nullptr);
        cLoadingScreen.Display(); // nothing to add, nothing breaks
        cLoadingScreen.Shutdown();
    }
}

TEST_F(LoadingTest, TheLevelIsReadThenTheWorldIsPrepared) {
    kvtest::TempDisc disc({{"LEVELS/LOUIS2.LVL", SampleLevel()}});
    Use(disc);
    EXPECT_GT(Run(GS_CLoadLevelState, 200), 0);
    EXPECT_EQ(g_pCurrentState->OnFinish(), 0u);
    EXPECT_TRUE(cLoadingScreen.m_bInitialised) << "the screen stays for the next load";
}

TEST_F(LoadingTest, AMissingLevelIsTriedEveryFrameAndReported) {
    kvtest::TempDisc disc;
    Use(disc);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run(GS_CLoadLevelState, 600), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    auto* state = static_cast<CLoadLevelState*>(g_pCurrentState);
    EXPECT_FALSE(state->m_bReading);
    EXPECT_EQ(state->m_iAttempts, 600);
    EXPECT_NE(out.find("levels\\Louis2.lvl has not started after 500 frames"), std::string::npos) << out;
}

TEST_F(LoadingTest, AMissingFlybyOrMissionEndsAtOnceAndAFoundOneIsReadFirst) {
    kvtest::TempDisc disc({{"STUNTS/LOUIS/STUNT6.MPS", mps::Write(mps::Everything())}});
    Use(disc);
    EXPECT_EQ(Run(GS_CLoadFlyby, 5), 0) << "no fly-by: removed as it started";
    EXPECT_EQ(g_pCurrentState, nullptr);
    EXPECT_TRUE(cLoadingScreen.m_bInitialised);
    EXPECT_EQ(cLoadingScreen.m_lastLevel, 0);
    cLoadingScreen.Shutdown(); // as the fly-by state does

    const int updates = Run(GS_CLoadMission, 500);
    EXPECT_GT(updates, 0);
    EXPECT_EQ(cLoadingScreen.m_lastLevel, 1) << "a mission load shows the picture of mode 1";
    EXPECT_TRUE(CMission::GetInstance()->IsValid());
    EXPECT_EQ(g_pCurrentState->OnFinish(), 0u);
    kvtest::UnwindStates();
    CMission::GetInstance()->Unload();

    gs_LevelList.SetLevel(3); // "Louis\\stunt7.mps" is not on this disc
    EXPECT_EQ(Run(GS_CLoadMission, 5), 0);
    EXPECT_FALSE(CMission::GetInstance()->IsValid());
}

} // namespace
