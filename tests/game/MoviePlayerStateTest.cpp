// The movie player: which file each id plays, who may skip it and when, and that a movie that is
// not there ends the state at once with 0.
#include <gtest/gtest.h>

#include "Game/GameStateIds.h"
#include "Game/MoviePlayerState.h"
#include "SystemSupport.h"
#include "hw/clock.h"
#include "stream/StreamFixtures.h"
#include "xavstr/ee/XAVStr.h"

namespace {

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        delete gs_pXAVStr;
        gs_pXAVStr = new XAVStr(2, 3);
        hw::SetPalMode(true); // the streamer's pace is set for a 50 Hz display
    }
    void TearDown() override { kvtest::UnwindStates(); }
    // Pushes the player for `movie` and runs updates (streamer first, as the main loop does) until
    // it asks to be removed; returns how many updates it ran, or -1 after `limit`.
    static int RunUntilRemoved(DWORD movie, int limit) {
        SetGameState(GS_MoviePlayerState, nullptr, movie);
        g_pSystem->ManageGameState();
        if (!g_pCurrentState || g_pCurrentState->m_dwID != GS_MoviePlayerState) return -2;
        for (int i = 1; i <= limit; ++i) {
            gs_pXAVStr->update();
            g_pCurrentState->OnUpdate();
            if (g_bRemoveGameState) return i;
        }
        return -1;
    }
};

TEST_F(MoviePlayerTest, EachIdNamesItsFileAndSkipRules) {
    const kvtest::TempDisc disc;
    struct Case {
        DWORD id;
        const char* file;
        bool skip, xskip;
    };
    const Case cases[] = {{20, "cdrom0:\\MOVIES\\OUTRO.XAV;1", true, true},
                          {23, "cdrom0:\\MOVIES\\LICENSE.XAV;1", false, false},
                          {24, "cdrom0:\\MOVIES\\ROLLING.XAV;1", true, true},
                          {25, "cdrom0:\\MOVIES\\ROLLING.XAV;1", true, true},
                          {0, "", true, false},
                          {7, "", true, false}};
    for (const Case& c : cases) {
        SetGameState(GS_MoviePlayerState, nullptr, c.id);
        g_pSystem->ManageGameState();
        auto* p = static_cast<MoviePlayerState*>(g_pCurrentState);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->MovieName, c.file) << c.id;
        EXPECT_EQ(p->bAllowSkip, c.skip) << c.id;
        EXPECT_EQ(p->bAllowXSkip, c.xskip) << c.id;
        EXPECT_EQ(p->iMinimumTime, 15);
        kvtest::UnwindStates();
    }
}

TEST_F(MoviePlayerTest, AMissingMovieOrNoMovieEndsOnTheFirstUpdateWithZero) {
    const kvtest::TempDisc disc;
    for (DWORD id : {DWORD(23), DWORD(0)}) {
        EXPECT_EQ(RunUntilRemoved(id, 10), 1) << id;
        EXPECT_EQ(g_pCurrentState->OnFinish(), 0u);
        kvtest::UnwindStates();
    }
}

TEST_F(MoviePlayerTest, AMoviePlaysToItsEndAndTheSkipDelayRunsOnlyWhileItPlays) {
    const kvtest::TempDisc disc({{"MOVIES/LICENSE.XAV", kvtest::MovieStream(40)}, {"MOVIES/ROLLING.XAV", kvtest::MovieStream(100)}});
    // One picture an update (two vertical blanks at 50 Hz); the end comes with the last.
    EXPECT_EQ(RunUntilRemoved(23, 100), 40);
    EXPECT_EQ(g_pCurrentState->OnFinish(), 0u);
    kvtest::UnwindStates();

    EXPECT_EQ(RunUntilRemoved(24, 10), -1);
    auto* p = static_cast<MoviePlayerState*>(g_pCurrentState);
    EXPECT_EQ(p->iMinimumTime, 5) << "ten updates of actual playing";
    gs_pXAVStr->stop(); // the stream stalls: no more countdown, and the state ends
    p->OnUpdate();
    EXPECT_EQ(p->iMinimumTime, 5);
    EXPECT_TRUE(g_bRemoveGameState);
}

} // namespace
