// The score bar: entry flags, one travelling block at a time in entry order, the score it adds,
// the rows, marks and success bar it draws (pixels from the layout and 3.22 pixels per percent),
// the shared flash and the level's completion mark.
#include <gtest/gtest.h>

#include <vector>

#include "Game/LevelList.h"
#include "HudFixture.h"
#include "Mission/ScoreBar.h"
#include "System/OverlayTexture.h"

using namespace kvtest;

namespace {

class ScoreBarTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        CScoreBar::iFlash = 128;
        CScoreBar::bFlashUp = 0;
    }
    void Init(std::vector<int> percents) {
        entries.assign(percents.size(), {});
        for (size_t i = 0; i < percents.size(); ++i) entries[i] = {percents[i], 99, 99, 99};
        bar.Initialize(entries.data(), static_cast<int>(entries.size()));
    }
    // Updates until no block travels (at most n frames); returns the frames taken.
    int Settle(int n = 1000) {
        for (int i = 1; i <= n; ++i) {
            bar.OnUpdate();
            if (bar.m_iActiveEntry < 0) return i;
        }
        return -1;
    }
    // The sprites of the block texture in the success bar's row.
    std::vector<Sprite> SuccessRow() const {
        std::vector<Sprite> row;
        for (const Sprite& s : g_Hud.sprites)
            if (s.material == Overlay(5) && s.vertex[0].xyz.y == 16 * 53) row.push_back(s);
        return row;
    }
    std::vector<_tagSCORE_ENTRY> entries;
    CScoreBar bar;
};

TEST_F(ScoreBarTest, ResetPlacesEachEntryAfterTheOnesBeforeIt) {
    Init({10, 25, 40, 25});
    int x[4] = {0, 10, 35, 75};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].x, x[i]);
        EXPECT_EQ(entries[i].y, 0);
        EXPECT_EQ(entries[i].iFlags, 0);
    }
    EXPECT_EQ(bar.GetCurrentScore(), 0);
    EXPECT_EQ(bar.m_iActiveEntry, -1);
}

TEST_F(ScoreBarTest, FlagsOfWonFailedAndPreparedEntries) {
    Init({50, 50});
    bar.ScoreFailed(0);
    bar.PrepareScore(1);
    EXPECT_EQ(entries[0].iFlags, 8 | 16);
    bar.ScoreSucceeded(0);
    EXPECT_EQ(entries[0].iFlags, 4) << "replaces every other bit";
    bar.ScoreFailed(0);
    EXPECT_EQ(entries[0].iFlags, 4 | 8);
    // Indices outside the entries change nothing.
    bar.PrepareScore(0);
    bar.PrepareScore(3);
    bar.ScoreSucceeded(2);
    bar.ScoreSucceeded(-1);
    bar.ScoreFailed(2);
    EXPECT_EQ(entries[1].iFlags, 0);
    bar.PrepareScore(2);
    EXPECT_EQ(entries[1].iFlags, 16);
}

TEST_F(ScoreBarTest, WonBlocksTravelOneAtATimeInEntryOrder) {
    Init({20, 30, 50});
    bar.ScoreSucceeded(2);
    bar.ScoreSucceeded(1);
    bar.OnUpdate();
    EXPECT_EQ(bar.m_iActiveEntry, 1) << "the lower index first";
    EXPECT_EQ(entries[1].iFlags, 2);
    EXPECT_EQ(entries[2].iFlags, 4) << "waits its turn";
    EXPECT_EQ(bar.m_ScoreBlock.m_iXPosition, ScoreBarPixels(20));
    EXPECT_EQ(bar.m_ScoreBlock.m_iPercent, ScoreBarPixels(30));
    EXPECT_EQ(bar.m_ScoreBlock.m_iHeight, 7);
    EXPECT_EQ(bar.m_ScoreBlock.m_iSuccessPos, 0);
    int frames = 0;
    while (bar.GetCurrentScore() == 0 && frames < 1000) {
        EXPECT_EQ(bar.m_iActiveEntry, 1);
        bar.OnUpdate();
        ++frames;
    }
    EXPECT_EQ(bar.GetCurrentScore(), 30) << "counted once the block and its trail are done";
    EXPECT_GT(frames, 8);
    EXPECT_EQ(bar.m_iActiveEntry, 2) << "the next one starts in the same frame";
    EXPECT_EQ(bar.m_ScoreBlock.m_iSuccessPos, ScoreBarPixels(30));
    ASSERT_GT(Settle(), 0);
    EXPECT_EQ(bar.GetCurrentScore(), 80);
    EXPECT_EQ(entries[1].iFlags, 2);
    EXPECT_EQ(entries[2].iFlags, 2);
}

TEST_F(ScoreBarTest, ABlockPreparedAgainWhileTravellingBlinksThenShows) {
    Init({100});
    CScoreBlock& block = bar.m_ScoreBlock;
    bar.ScoreSucceeded(0);
    bar.OnUpdate();
    bar.PrepareScore(1);
    // Keep the block travelling: a far target (the blink is what is looked at).
    block.m_iSuccessPos = -100000;
    std::vector<int> undrawn;
    for (int f = 1; f <= 120; ++f) {
        bar.OnUpdate();
        undrawn.push_back((entries[0].iFlags & 32) != 0);
    }
    // Off for 8 frames, on for 8, ... for the first 100 frames, then drawn.
    for (int f = 1; f <= 120; ++f)
        EXPECT_EQ(undrawn[f - 1], f <= 100 && (f / 8) % 2 == 0) << f;
}

TEST_F(ScoreBarTest, AStuntEndingWhileABlockTravelsScoresIt) {
    Init({40, 60});
    bar.ScoreSucceeded(1);
    bar.OnUpdate();
    bar.OnUpdate();
    ASSERT_EQ(bar.m_iActiveEntry, 1);
    bar.OnMissionComplete();
    EXPECT_EQ(bar.GetCurrentScore(), 60);
    EXPECT_EQ(bar.m_iActiveEntry, -1);
    EXPECT_FALSE(bar.m_ScoreBlock.IsActive());
    bar.OnMissionComplete();
    EXPECT_EQ(bar.GetCurrentScore(), 60) << "nothing travels any more";
}

// Goals won in the last frames of a stunt wait behind the travelling block; the final score
// still counts each once, and a failed or unwon entry not at all.
TEST_F(ScoreBarTest, AStuntEndingCountsEveryWonEntryOnce) {
    Init({20, 30, 15, 35});
    bar.ScoreSucceeded(0);
    bar.OnUpdate(); // entry 0 travels
    bar.ScoreSucceeded(1);
    bar.ScoreSucceeded(3);
    bar.ScoreFailed(2);
    bar.OnUpdate();
    ASSERT_EQ(bar.m_iActiveEntry, 0);
    bar.OnMissionComplete();
    EXPECT_EQ(bar.GetCurrentScore(), 20 + 30 + 35);
    bar.OnMissionComplete();
    for (int f = 0; f < 300; ++f) bar.OnUpdate();
    EXPECT_EQ(bar.GetCurrentScore(), 20 + 30 + 35) << "nothing is counted twice";
    EXPECT_EQ(bar.m_iActiveEntry, -1);
}

TEST_F(ScoreBarTest, RowsMarksAndBoardWhereTheLayoutPutsThem) {
    Init({10, 25, 65});
    bar.ScoreFailed(2);
    gs_LevelList.SetLevel(12); // 85 %
    bar.OnRender2D();
    const auto& s = g_Hud.sprites;
    ASSERT_EQ(s.size(), 3u + 4u + 1u);
    // Rows at x = 22 + trunc(x 3.22), one pixel short of the next, at y 44, 7 high.
    EXPECT_EQ(PixelsOf(s[0]), (Rect{22, 44, 22 + 32 - 1, 51}));
    EXPECT_EQ(PixelsOf(s[1]), (Rect{22 + 32, 44, 22 + 32 + 80 - 1, 51}));
    EXPECT_EQ(PixelsOf(s[2]), (Rect{22 + 112, 44, 22 + 112 + 209 - 1, 51}));
    EXPECT_EQ(s[0].colour.green, 96);
    EXPECT_EQ(s[2].colour.red, 112) << "failed";
    EXPECT_EQ(s[2].colour.green, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s[i].vertex[0].xyz.z, 0xFFFFFFFEu);
        EXPECT_EQ(s[i].vertex[1].xyz.z, 0xFFFFFFFEu);
        EXPECT_EQ(s[i].vertex[0].uv.u, 8);
        EXPECT_EQ(s[i].vertex[1].uv.v, 16 * 15 + 8);
    }
    // The level's mark, 6 wide, and the three lines at 75, 85 and 95 %.
    EXPECT_EQ(PixelsOf(s[3]), (Rect{22 + 273, 53, 22 + 279, 60}));
    EXPECT_EQ(PixelsOf(s[4]), (Rect{22 + 241, 53, 22 + 242, 60}));
    EXPECT_EQ(PixelsOf(s[5]), (Rect{22 + 273, 53, 22 + 274, 60}));
    EXPECT_EQ(PixelsOf(s[6]), (Rect{22 + 305, 53, 22 + 306, 60}));
    EXPECT_EQ(s[4].colour.red, 128);
    // The board last.
    EXPECT_EQ(s[7].material, Overlay(9));
    EXPECT_EQ(PixelsOf(s[7]), (Rect{14, 30, 346, 94}));
    EXPECT_EQ(s[7].vertex[1].uv.u, 16 * 332 + 8);
    EXPECT_EQ(s[7].vertex[1].uv.v, 16 * 64 + 8);
}

TEST_F(ScoreBarTest, TheSuccessBarGrowsInFourSeparatelyTruncatedSegments) {
    struct Case {
        int score;
        std::vector<int> widths, greens;
    } cases[] = {{100, {241, 32, 32, 16}, {96, 96, 112, 128}},
                 {75, {241}, {96}},
                 {76, {241, 3}, {96, 96}},
                 {90, {241, 32, 16}, {96, 96, 112}},
                 {96, {241, 32, 32, 3}, {96, 96, 112, 128}},
                 {33, {106}, {96}}};
    for (const Case& c : cases) {
        g_Hud.Clear();
        Init({100});
        bar.m_iSuccessPos = c.score;
        entries[0].iFlags = 2;
        bar.OnRender2D();
        std::vector<Sprite> row = SuccessRow();
        // Marks first (three lines, no level mark), then the segments.
        ASSERT_EQ(row.size(), 3 + c.widths.size()) << c.score;
        int x = 22;
        for (size_t i = 0; i < c.widths.size(); ++i) {
            const Sprite& seg = row[3 + i];
            EXPECT_EQ(PixelsOf(seg), (Rect{x, 53, x + c.widths[i], 60})) << c.score << " " << i;
            EXPECT_EQ(seg.colour.green, c.greens[i]) << c.score << " " << i;
            EXPECT_EQ(seg.colour.alpha, c.greens[i]);
            x += c.widths[i];
        }
    }
}

TEST_F(ScoreBarTest, PreparedEntriesShareOneFlash) {
    Init({50, 50});
    bar.PrepareScore(1);
    std::vector<int> alphas;
    for (int i = 0; i < 8; ++i) {
        g_Hud.Clear();
        bar.OnRender2D();
        alphas.push_back(g_Hud.sprites[0].colour.alpha);
        EXPECT_EQ(g_Hud.sprites[1].colour.alpha, 96) << "plain";
    }
    EXPECT_EQ(alphas, (std::vector<int>{32, 0, 32, 128, 128, 128, 32, 0}));
    // Two prepared entries step the one flash twice a frame; failed ones do not step it.
    bar.PrepareScore(2);
    bar.ScoreFailed(0);
    g_Hud.Clear();
    bar.OnRender2D();
    EXPECT_EQ(g_Hud.sprites[0].colour.red, 112) << "failed wins over prepared";
    EXPECT_EQ(g_Hud.sprites[1].colour.alpha, 32) << "one step from 0";
}

TEST_F(ScoreBarTest, TheCompletionMarkComesFromTheLevelsTable) {
    struct Case {
        int level, x; // x < 0: no mark
    } cases[] = {{0, 22 + 241}, {2, 22 + 257}, {10, 22 + 273}, {19, 22 + 289}, {20, -1}, {57, -1}};
    for (const Case& c : cases) {
        g_Hud.Clear();
        Init({100});
        gs_LevelList.SetLevel(c.level);
        bar.OnRender2D();
        std::vector<Sprite> row = SuccessRow();
        ASSERT_EQ(row.size(), c.x < 0 ? 3u : 4u) << c.level;
        if (c.x >= 0) {
            EXPECT_EQ(PixelsOf(row[0]), (Rect{c.x, 53, c.x + 6, 60})) << c.level;
        }
    }
}

TEST_F(ScoreBarTest, TheTravellingBlockAndWhatIsLeftOutWithoutMaterials) {
    Init({30, 70});
    bar.ScoreSucceeded(0);
    bar.OnUpdate();
    bar.OnUpdate();
    bar.OnRender2D();
    // Entry 0 travels (set off on the first update, moved on the second): its row block is not
    // drawn; the travelling block, 3 pixels down, and the strip it left are, at the row's start.
    std::vector<int> travelling;
    for (const Sprite& s : g_Hud.sprites)
        if (s.vertex[0].xyz.x == 16 * 22 && s.vertex[0].xyz.y >= 16 * 44 && s.vertex[0].xyz.y < 16 * 53)
            travelling.push_back(s.vertex[0].xyz.y / 16 - 44);
    EXPECT_EQ(travelling, (std::vector<int>{3, 0}));
    EXPECT_EQ(g_Hud.sprites.size(), 1u + 3u + 2u + 1u);
    // Without the block texture only the board; without the board nothing.
    LoadOverlays(5);
    CScoreBar noBlocks;
    noBlocks.Initialize(entries.data(), 2);
    EXPECT_FALSE(noBlocks.m_Scoreboard.IsValid());
    g_Hud.Clear();
    noBlocks.OnRender2D();
    EXPECT_TRUE(g_Hud.sprites.empty());
    LoadOverlays(16);
    CScoreBar empty;
    empty.Initialize(entries.data(), 0);
    empty.OnRender2D();
    EXPECT_TRUE(g_Hud.sprites.empty()) << "no entries";
}

} // namespace
