// The score block on its own: its drop and slide, the trails it leaves and how they fade, and the
// sprites it sends, placed on the board (22, 44) from the score bar's layout.
#include <gtest/gtest.h>

#include <vector>

#include "HudFixture.h"
#include "Mission/ScoreBlock.h"

using namespace kvtest;

namespace {

constexpr int kBoardX = 14 + 8, kBoardY = 30 + 14;

class ScoreBlockTest : public HudTest {};

struct Box {
    int x0, y0, x1, y1, alpha;
    bool operator==(const Box&) const = default;
};

std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    for (const Sprite& s : g_Hud.sprites)
        boxes.push_back({s.vertex[0].xyz.x / 16, s.vertex[0].xyz.y / 16, s.vertex[1].xyz.x / 16,
                         s.vertex[1].xyz.y / 16, s.colour.alpha});
    return boxes;
}

TEST_F(ScoreBlockTest, ABlockDropsNinePixelsThenSlidesToItsPlaceAndStops) {
    CScoreBlock block;
    block.Initialize(100, 30, 7, 91);
    EXPECT_TRUE(block.IsActive());
    EXPECT_EQ(block.m_pScoreBlock, Overlay(5));
    struct Step {
        int x, y, flags;
    };
    const Step steps[] = {{100, 3, 1}, {100, 6, 1}, {100, 9, 2}, {97, 9, 2}, {94, 9, 2}, {91, 9, 4}, {91, 9, 0}};
    int n = 0;
    for (const Step& s : steps) {
        block.Update();
        ++n;
        EXPECT_EQ(block.m_iXPosition, s.x) << "update " << n;
        EXPECT_EQ(block.m_iYPosition, s.y) << "update " << n;
        EXPECT_EQ(block.m_iFlags, s.flags) << "update " << n;
    }
    EXPECT_FALSE(block.IsActive());
    EXPECT_TRUE(block.TrailsAreActive()) << "its trails outlive it";

    // A target already passed: the first slide step lands on it.
    CScoreBlock past;
    past.Initialize(10, 30, 7, 50);
    for (int i = 0; i < 4; ++i) past.Update();
    EXPECT_EQ(past.m_iXPosition, 50);
    EXPECT_EQ(past.m_iFlags, 4);
}

TEST_F(ScoreBlockTest, TrailsAreTheStripsTheBlockLeavesAndFadeOverThirtyTwoUpdates) {
    CScoreBlock block;
    block.Initialize(100, 30, 7, 97);
    block.Update();
    block.Render();
    // The block at (100, 3) and the strip it left at the top, alpha 93 on its first drawing.
    EXPECT_EQ(Boxes(), (std::vector<Box>{{100 + kBoardX, 3 + kBoardY, 130 + kBoardX, 10 + kBoardY, 96},
                                         {100 + kBoardX, kBoardY, 130 + kBoardX, 3 + kBoardY, 93}}));
    const Sprite& s = g_Hud.sprites[0];
    EXPECT_EQ(s.material, Overlay(5));
    EXPECT_EQ(s.colour.green, 96);
    EXPECT_EQ(s.colour.red, 0);
    EXPECT_EQ(s.vertex[0].uv.u, 8);
    EXPECT_EQ(s.vertex[1].uv.v, 15 * 16 + 8);
    EXPECT_EQ(s.vertex[0].xyz.z, 0xFFFFFFFFu);

    // Sliding: each step leaves a 3-pixel strip at the block's right edge, the block's height.
    block.Update();
    block.Update();
    block.Update(); // the first slide step (x 97, arrived)
    g_Hud.Clear();
    block.Render();
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u + 4u);
    EXPECT_EQ(boxes[4], (Box{127 + kBoardX, 9 + kBoardY, 130 + kBoardX, 16 + kBoardY, 93}));
    EXPECT_EQ(boxes[1].alpha, 84) << "the first strip, four updates old";

    // The first trail is drawn on 32 updates, the last at alpha 0, then freed.
    int drawnUpdates = 4;
    while (block.m_Trails[0].iLife != -1) {
        block.Update();
        if (block.m_Trails[0].iLife != -1) ++drawnUpdates;
    }
    EXPECT_EQ(drawnUpdates, 32);
    while (block.TrailsAreActive()) block.Update();
    g_Hud.Clear();
    block.Render();
    EXPECT_TRUE(g_Hud.sprites.empty()) << "arrived and faded: nothing drawn";
}

TEST_F(ScoreBlockTest, ResetFreesEveryTrailAndNothingIsDrawnWithoutAPlaceOrMaterial) {
    CScoreBlock block;
    block.Initialize(0, 10, 7, 0);
    block.Update();
    block.Update();
    ASSERT_EQ(block.m_iTrailCount, 2);
    block.Reset();
    EXPECT_FALSE(block.IsActive());
    EXPECT_FALSE(block.TrailsAreActive());
    for (const TrailPosition& t : block.m_Trails) ASSERT_EQ(t.iLife, -1);
    block.Render();
    EXPECT_TRUE(g_Hud.sprites.empty());

    block.Initialize(0, 10, 7, 0);
    block.DrawScoreBlock(-1, 5, 10, 7, {0, 96, 0, 96});
    block.DrawScoreBlock(5, -1, 10, 7, {0, 96, 0, 96});
    EXPECT_TRUE(g_Hud.sprites.empty()) << "a position of -1 is no place";
    LoadOverlays(5);
    CScoreBlock bare;
    bare.Initialize(0, 10, 7, 0);
    bare.Update();
    bare.Render();
    EXPECT_TRUE(g_Hud.sprites.empty()) << "no block material: nothing drawn";
    EXPECT_EQ(CScoreBlock::GetTrailColor(45).alpha, 45);
    EXPECT_EQ(CScoreBlock::GetTrailColor(45).green, 45);
}

} // namespace
