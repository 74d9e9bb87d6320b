// The splash pictures (how long each shows and fades, which comes next, a missing picture) and the
// pad-lost message (its blink, its place, the state it hands on to).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Game/GameStateIds.h"
#include "Game/InputLostState.h"
#include "Game/SplashState.h"
#include "SystemSupport.h"
#include "System/IMG.h"
#include "skin/SkinWriter.h"
#include "tsc/TscWriter.h"

namespace {

// Drives the splash and pad-lost states by calling OnUpdate directly, one call standing for one
// frame. The splash tests put one-colour pictures made in memory on a temporary disc, which has to
// exist before Push checks the archive and starts the state. They then follow the sequence through
// the state's fields and g_bRemoveGameState. The pad-lost tests check the message's timing and
// place, then the state that OnFinish hands on.
std::vector<uint8_t> Picture() {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(tsc::WriteTsc(skin::FlatMaterials({0x80406080u}, 1), out, error)) << error;
    return out;
}

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override { kvtest::ResetConsole(); }
    void TearDown() override { kvtest::UnwindStates(); }
    // The cast is made only when the current state carries the splash id, so a start that was
    // refused comes back as nullptr.
    static CSplashState* Push() {
        EXPECT_TRUE(IMGCheckArchive(IMG_ARCHIVE_DISC_NAME));
        SetGameState(GS_CSplashState, nullptr, 0);
        g_pSystem->ManageGameState();
        return g_pCurrentState && g_pCurrentState->m_dwID == GS_CSplashState ? static_cast<CSplashState*>(g_pCurrentState)
                                                                             : nullptr;
    }
};

TEST_F(SplashTest, EachPictureShows151FramesThenFadesToBlackOver128) {
    kvtest::TempDisc disc({{"MEDIA/SPLASH/LIC.TSC", Picture()}, {"MEDIA/SPLASH/REF.TSC", Picture()}});
    CSplashState* s = Push();
    ASSERT_NE(s, nullptr);
    for (int picture = 0; picture < 2; ++picture) {
        EXPECT_EQ(s->currentScreen, picture);
        ASSERT_NE(s->loadingTsc, nullptr);
        ASSERT_NE(s->loadSprite.material, nullptr);
        // Vertex coordinates are in sixteenths of a pixel: 10240 by 7168 is the far corner of a
        // 640 by 448 picture.
        EXPECT_EQ(s->loadSprite.vertex[1].xyz.x, 640 * 16);
        EXPECT_EQ(s->loadSprite.vertex[1].xyz.y, 448 * 16);
        for (int f = 1; f <= 151; ++f) s->OnUpdate();
        EXPECT_EQ(s->loadSprite.colour.red, 128) << "no fade while the picture shows";
        // Red falls from 128 by one an update, so 127 updates leave 1. The 128th, update 279 of
        // the picture, ends the fade and changes the picture in the same call.
        for (int f = 1; f <= 127; ++f) s->OnUpdate();
        EXPECT_EQ(s->currentScreen, picture) << "still fading";
        EXPECT_EQ(s->loadSprite.colour.red, 1);
        EXPECT_EQ(s->loadSprite.colour.alpha, 1);
        EXPECT_FALSE(g_bRemoveGameState);
        s->OnUpdate(); // frame 151 + 128
        if (picture == 0) {
            EXPECT_EQ(s->currentScreen, 1);
            EXPECT_EQ(s->activityTimer, 0);
            EXPECT_EQ(s->fadeCounter, 0);
            EXPECT_EQ(s->loadSprite.colour.red, 128) << "the next picture starts bright";
            EXPECT_FALSE(g_bRemoveGameState);
        }
    }
    EXPECT_TRUE(g_bRemoveGameState) << "the last picture ends the state";
    EXPECT_EQ(s->OnFinish(), 0u);
    EXPECT_EQ(s->loadingTsc, nullptr);
}

TEST_F(SplashTest, AMissingPictureEndsTheSequence) {
    {
        // Without the first picture the state does not start.
        kvtest::TempDisc disc({{"MEDIA/SPLASH/REF.TSC", Picture()}});
        EXPECT_EQ(Push(), nullptr);
    }
    kvtest::UnwindStates();
    kvtest::TempDisc disc({{"MEDIA/SPLASH/LIC.TSC", Picture()}});
    CSplashState* s = Push();
    ASSERT_NE(s, nullptr);
    // After LIC's 279 updates REF is not found; that same update asks for removal and holds no
    // picture, without waiting for OnFinish.
    for (int f = 0; f < 151 + 128; ++f) s->OnUpdate();
    EXPECT_TRUE(g_bRemoveGameState);
    EXPECT_EQ(s->loadingTsc, nullptr);
}

TEST(PadLost, TheMessageBlinks80FramesOfEvery100AtTheCentreOfTheDisplay) {
    const std::pair<DWORD, bool> cases[] = {{0, true}, {79, true}, {80, false}, {99, false}, {100, true}, {180, false}, {1079, true}};
    // Shown while the timer modulo 100 is below 80: 180 leaves 80 and is hidden, 1079 leaves 79
    // and is shown.
    for (auto [timer, shown] : cases) EXPECT_EQ(CInputLostState::MessageShown(timer), shown) << timer;
    g_FontManager.Initialize(); // the debug font's glyph table, as start-up makes it
    const CPoint size = CalcStringSize(CInputLostState::m_szMessage);
    const CPoint at = CInputLostState::MessagePlace();
    EXPECT_GT(size.x, 100);
    EXPECT_EQ(size.y, 16);
    // Twice the left edge plus the width is twice the centre. An odd width cannot be halved in
    // whole pixels, hence the 1: width 277 placed at 117 gives 511.
    EXPECT_LE(std::abs(2 * at.x + size.x - 512), 1) << "centred across 512 pixels, not 640";
    EXPECT_LE(std::abs(2 * at.y + size.y - 512), 1);
    EXPECT_STREQ(CInputLostState::m_szMessage, "No Controller In Controller Port 1");
}

TEST(PadLost, TheGameBelowStandsStillAndTheNextStateIsRequestedAtTheEnd) {
    kvtest::ResetConsole();
    // No pad in port 1: the message stays and counts; the play below is not updated.
    for (DWORD next : {DWORD(0), DWORD(GS_CFEViewerState)}) {
        SetGameState(GS_CInputLostState, nullptr, next);
        g_pSystem->ManageGameState();
        ASSERT_NE(g_pCurrentState, nullptr);
        ASSERT_EQ(g_pCurrentState->m_dwID, GS_CInputLostState);
        auto* s = static_cast<CInputLostState*>(g_pCurrentState);
        for (int f = 0; f < 5; ++f) s->OnUpdate();
        EXPECT_EQ(s->m_dwTimer, 5u);
        EXPECT_FALSE(g_bRemoveGameState);
        // Cleared so that the value read below can only come from OnFinish; with next at 0, it
        // shows that no state is requested.
        gs_dwPendingGameState = 0;
        EXPECT_EQ(s->OnFinish(), 0u);
        EXPECT_EQ(gs_dwPendingGameState, next);
        kvtest::UnwindStates();
    }
}

} // namespace
