// The arena's boundaries as geometry: the ring of wall lines (a point on a line is outside, and
// the wall it is outside of gives its inward direction), the safe camera positions (the clamped
// middle, the rounded corners, the barrier's lift and the post), the way out of a box, and the
// editor cameras' Bezier curves and turns.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Arena/ArenaBoundaries.h"
#include "Game/Arena/ArenaCamera.h"
#include "Game/Arena/ArenaCursor.h"

namespace {

// Each axis is compared on its own, so a failure tells which coordinate is off and tol bounds the
// error per axis, not the distance. A failure is reported at these lines, which is why the callers
// put the case's name in a SCOPED_TRACE.
void ExpectNear(const MAv3& got, const MAv3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x(), want.x(), tol);
    EXPECT_NEAR(got.y(), want.y(), tol);
    EXPECT_NEAR(got.z(), want.z(), tol);
}

// Inside and outside meet exactly on a line: z = -127.4 is inside and z = -127.5 already is not. A
// point may be outside several lines at once, and then the first in the walls' order gives the
// direction, so reordering the walls can change the expected vectors beyond the ends.
TEST(ArenaBoundaryLines, APointIsInsideOnlyWithinEveryWallLineAndAWallGivesItsInwardDirection) {
    const CArenaBoundaryBoxes boxes; // the lines need no physics
    struct Case {
        const char* what;
        MAv3 pos;
        bool inside;
        MAv3 out; // the inward direction of the wall it is outside of
    } cases[] = {
        {"the middle of the floor", MAv3(0, 0, 0), true, {}},
        {"just inside the far wall's rail", MAv3(0, 0, -127.4f), true, {}},
        {"on the far wall's rail line", MAv3(0, 0, -127.5f), false, MAv3(0, 0, 1)},
        {"on the far wall's own line (the first in order)", MAv3(0, 0, -136), false, MAv3(0, 0, 1)},
        {"on the near rail's line", MAv3(0, 3, 127.5f), false, MAv3(0, 0, -1)},
        {"just inside the right end wall", MAv3(243.9f, 0, 0), true, {}},
        {"on the right end wall", MAv3(244, 0, 0), false, MAv3(-1, 0, 0)},
        {"on the left end wall", MAv3(-244, 0, 0), false, MAv3(1, 0, 0)},
        // Beyond the right end near the axis the first line crossed is the turned wall 7
        // (heading 0.202): its inward direction is (sin 2π·0.798, cos 2π·0.798); in the corner
        // beyond, wall 9 (heading 0.298).
        {"beyond the right end", MAv3(300, 0, 0), false, MAv3(-0.954865f, 0, 0.297042f)},
        {"in the corner beyond the rounded walls", MAv3(230, 0, 125), false, MAv3(-0.954865f, 0, -0.297042f)},
        {"up in the air over the floor", MAv3(100, 500, 50), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No inward direction is (9, 9, 9), so finding it unchanged after an inside case proves
        // that the function writes its output only when a wall was crossed.
        MAv3 out(9, 9, 9);
        EXPECT_EQ(boxes.checkIsWithinLines(c.pos, &out), c.inside);
        if (c.inside) ExpectNear(out, MAv3(9, 9, 9));
        else ExpectNear(out, c.out, 2e-5f);
        EXPECT_EQ(boxes.checkIsWithinLines(c.pos), c.inside) << "the direction is optional";
    }
}

// The rectangle reaches 249 along x and 125 along z. The corner rows use arcs of radius 93 about
// (±156, ±32): (160, 40) is only about 8.9 from its centre and stays, while (-260, -32) lies level
// with a centre, where arc and straight side meet, and so is simply clamped to x = -249.
TEST(ArenaBoundaryLines, SafePositionsStayInTheRoundedRectangleClearOfTheBarrierAndThePost) {
    const CArenaBoundaryLines lines;
    struct Case {
        const char* what;
        // The lifted rows agree with a height of 10 over the barrier that falls to 0 within 8
        // units of its edges: x = 96 is 4 beyond the half length of 92 and gives 5, and x = 101 is
        // past the slope. The post stands at (35, 106) with a clearance of 1.1, so 35.5 goes out
        // to 36.1 and 36.2 is left alone. On the centre there is no direction to follow, and +z is
        // the fixed choice.
        MAv3 wanted, safe;
    } cases[] = {
        {"inside: unchanged", MAv3(20, 5, 30), MAv3(20, 5, 30)},
        {"beyond an end, near the axis: x clamped", MAv3(300, 5, 0), MAv3(249, 5, 0)},
        {"beyond the other end", MAv3(-260, 7, -32), MAv3(-249, 7, -32)},
        {"beyond the far side: z clamped", MAv3(10, 5, -200), MAv3(10, 5, -125)},
        {"inside a rounded corner: unchanged", MAv3(160, 5, 40), MAv3(160, 5, 40)},
        {"over the barrier's middle: lifted to 10", MAv3(0, 2, 92), MAv3(0, 10, 92)},
        {"half way up the barrier's approach: 5", MAv3(0, 2, 84), MAv3(0, 5, 84)},
        {"half way along the barrier's end: 5", MAv3(96, 2, 92), MAv3(96, 5, 92)},
        {"already above the barrier: kept", MAv3(0, 12, 92), MAv3(0, 12, 92)},
        {"past the barrier: unchanged", MAv3(0, 2, 110), MAv3(0, 2, 110)},
        {"beside the barrier's end: unchanged", MAv3(101, 2, 92), MAv3(101, 2, 92)},
        {"on the post's centre: pushed along +z", MAv3(35, 3, 106), MAv3(35, 3, 107.1f)},
        {"in the post: pushed out along its line", MAv3(35.5f, 3, 106), MAv3(36.1f, 3, 106)},
        {"on the post's clearance: stays on it", MAv3(35, 3, 104.9f), MAv3(35, 3, 104.9f)},
        {"just clear of the post: unchanged", MAv3(36.2f, 3, 106), MAv3(36.2f, 3, 106)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(lines.getSafePos(c.wanted), c.safe);
    }
}

// The arc's point is checked by three properties instead of by coordinates: its distance from the
// corner's centre, its line and its side. For (250, 4, -60) the offset from (156, -32) is (94,
// -28), about 98.1 long; scaled to 93 it becomes roughly (89.1, -26.6), which gives about (245.1,
// 4, -58.6).
TEST(ArenaBoundaryLines, BeyondACornerThePositionLandsOnTheCornersArcTowardsTheWantedPoint) {
    const CArenaBoundaryLines lines;
    struct Case {
        MAv3 wanted;
        // The centres fit the straight limits, 156 + 93 = 249 and 32 + 93 = 125, so the arcs join
        // the sides without a step. Changing one of these numbers means changing the others.
        float cx, cz;
    } cases[] = {{MAv3(300, 5, 200), 156, 32}, {MAv3(-300, 6, 200), -156, 32}, {MAv3(-200, 1, -300), -156, -32},
                 {MAv3(250, 4, -60), 156, -32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted.x());
        const MAv3 safe = lines.getSafePos(c.wanted);
        // The pair a runs from the corner's centre to the safe point and w from the same centre to
        // the wanted one. The wanted point is used as given: clamping (300, 200) to (249, 125)
        // first would turn the direction to 45 degrees and fail the cross product below.
        const float ax = safe.x() - c.cx, az = safe.z() - c.cz, wx = c.wanted.x() - c.cx, wz = c.wanted.z() - c.cz;
        EXPECT_NEAR(std::sqrt(ax * ax + az * az), 93.0f, 1e-3f) << "on the arc of radius 93";
        // The cross product is zero when both offsets lie on one line. It grows with both lengths,
        // here up to 93 times several hundred, so 0.05 is still a very tight angle.
        EXPECT_NEAR(ax * wz - az * wx, 0.0f, 0.05f) << "on the line from the corner's centre to the wanted point";
        // A zero cross product would also accept the opposite side of the circle; the positive dot
        // product rules that out.
        EXPECT_GT(ax * wx + az * wz, 0.0f);
        EXPECT_EQ(safe.y(), c.wanted.y()) << "the height is the barrier's business only";
    }
}

TEST(ArenaBoundaryBoxes, TheWayOutOfABoxIsTheAxisOfLeastPenetrationOrATurnedBoxsFacing) {
    struct Case {
        const char* what;
        int box;
        MAv3 at;
        // Block 21 has half sizes 12 and 8, and the depth on an axis is the half size less the
        // offset from the centre. At (-61, -87) the depths are 1 and 7, so x wins; at (-82, -82)
        // both are 2 and the tie goes to x; on the centre they are 12 and 8, so z wins, and a zero
        // offset counts as positive.
        MAv3 push;
    } cases[] = {
        // Block 21 is 24 by 16 about (-72, -88).
        {"near the block's +x face", 21, MAv3(-61, 1, -87), MAv3(1, 0, 0)},
        {"near the block's -z face", 21, MAv3(-74, 1, -95.5f), MAv3(0, 0, -1)},
        {"as deep on both axes: along x", 21, MAv3(-82, 1, -82), MAv3(-1, 0, 0)},
        {"on the block's centre: out its thinner way, +z", 21, MAv3(-72, 1, -88), MAv3(0, 0, 1)},
        // The barrier is 184 by 8: anything inside it goes out along z.
        {"in the barrier", 0, MAv3(50, 1, 93), MAv3(0, 0, 1)},
        {"in the right end wall (a quarter turn)", 8, MAv3(246, 1, 3), MAv3(-1, 0, 0)},
        {"in the near wall (half a turn)", 12, MAv3(10, 1, 137), MAv3(0, 0, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(saBoundaryPushAway(g_aBoundaryBoxDims[c.box], c.at), c.push, 1e-5f);
    }
}

TEST(ArenaEditorCursor, TurnsStepByATwentyFourthAndWrapAtBothEnds) {
    struct Case {
        signed char rotate;
        float from, to;
    } cases[] = {
        {-1, 0.0f, 23.0f / 24.0f}, {+1, 23.0f / 24.0f, 0.0f}, {+1, 0.5f, 0.5f + 1.0f / 24.0f}, {-1, 0.5f, 0.5f - 1.0f / 24.0f},
        {0, 0.3f, 0.3f},           {-1, 0.03f, 0.0f} /* just below 0 snaps to 0 */,
        {-1, 0.01f, 23.0f / 24.0f}, {+1, 0.95f, 0.0f} /* past 47/48 wraps */,
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_NEAR(CArenaPropCursorActor::getNewYOrient(c.rotate, c.from), c.to, 1e-6f);
    }
}

// The wanted move is (2, -1) from (10, -4). Attempt 1 takes an eighth of it, (0.25, -0.125);
// attempts 2 and 3 take a twentieth along one axis, 0.1 in x and then -0.05 in z. The height stays
// at 2 throughout, and attempt 4 returns false, which ends a caller's series.
TEST(ArenaEditorCursor, AMoveIsTriedWholeThenAnEighthThenAlongEachAxisAlone) {
    const MAv3 p(10, 2, -4);
    struct Case {
        int n;
        bool made;
        MAv3 pos;
        float orient;
    } cases[] = {
        {0, true, MAv3(12, 2, -5), 0.5f},        {1, true, MAv3(10.25f, 2, -4.125f), 0.5f},
        {2, true, MAv3(10.1f, 2, -4), 0.25f},    {3, true, MAv3(10, 2, -4.05f), 0.25f},
        {4, false, MAv3(0, 0, 0), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        MAv3 pos(0, 0, 0);
        float orient = 0.0f;
        EXPECT_EQ(CArenaPropCursorActor::attemptMove(c.n, p, 0.25f, 2.0f, -1.0f, 0.5f, &pos, &orient), c.made);
        // When no move is made the outputs carry no promise, so the last row's position and
        // heading are only fillers.
        if (!c.made) continue;
        ExpectNear(pos, c.pos, 1e-5f);
        EXPECT_EQ(orient, c.orient) << "the smaller moves turn too; the slides keep the old heading";
    }
}

// At t = 0.5 the weights are 1, 3, 3 and 1 eighths: (2 + 15 - 12 + 11) / 8 = 2. At 0.25 they are
// 27, 27, 9 and 1 sixty-fourths, giving 164 / 64 = 2.5625. The negative control value makes a
// swapped or wrongly signed weight show.
TEST(ArenaCameras, BezierCurvesRunThroughTheirEndsWithTheBernsteinWeights) {
    struct Case {
        float t, want;
    } cases[] = {{0.0f, 2.0f}, {1.0f, 11.0f}, {0.5f, (2.0f + 3 * 5.0f + 3 * -4.0f + 11.0f) / 8.0f},
                 {0.25f, 2.0f * 27 / 64 + 3 * 5.0f * 9 / 64 + 3 * -4.0f * 3 / 64 + 11.0f / 64}};
    for (const Case& c : cases) EXPECT_NEAR(CArenaCameraActor::Bezier4(c.t, 2, 5, -4, 11), c.want, 1e-5f) << c.t;

    // The show's curves start and end on their table's points, the other way round when reversed.
    MAv3 pos, look;
    CArenaCameraActor::getPosVanity(&pos, &look, 3, 0.0f, false);
    ExpectNear(pos, MAv3(225, 15, 110));
    ExpectNear(look, MAv3(-100, 3, -60));
    CArenaCameraActor::getPosVanity(&pos, &look, 3, 0.0f, true);
    ExpectNear(pos, MAv3(-225, 15, -110));
    CArenaCameraActor::getPosVanity(&pos, &look, 0, 1.0f, false);
    ExpectNear(pos, MAv3(130, 4, 120));
    ExpectNear(look, MAv3(0, 10, 40));

    // The value of larger magnitude wins and keeps its sign, so -0.5 beats 0.3 although it is the
    // smaller number.
    EXPECT_EQ(CArenaCameraActor::getPadLongest(0.3f, -0.5f), -0.5f);
    EXPECT_EQ(CArenaCameraActor::getPadLongest(-0.6f, 0.5f), -0.6f);
    EXPECT_EQ(CArenaCameraActor::getPadLongest(0.5f, 0.5f), 0.5f) << "a tie keeps the stick";
}

} // namespace
