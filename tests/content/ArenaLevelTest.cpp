// The stunt arena's level (data/levels/Arena.txt through the level writer) loaded as the game's
// world: the floor is flat wherever an arena layout may place a toy, and the walls stand where the
// arena's boundary table puts them: a box pushed at a stand's front, turned stands included, or at
// the low barrier from the podium's lane stops at the front the arena's wall lines give.
#include "CourseFixture.h"

#include "Game/Arena/ArenaUtils.h"

namespace {

class ArenaLevel : public kvtest::CourseTest {
protected:
    void SetUp() override {
        CourseTest::SetUp();
        WriteCourses({"Arena"});
        Load("Arena");
    }
};

TEST_F(ArenaLevel, TheFloorIsFlatWhereverALayoutMayPlaceAToy) {
    // The layout's range is x within 300 and z within 150 of the arena's origin; the podium's
    // default place is on the floor too.
    const float points[][2] = {{0, 0},       {300, 150},     {-300, 150}, {300, -150}, {-300, -150},
                               {84.56f, 107.84f}, {0, 150}, {-300, 0},    {250, 125}};
    for (const auto& p : points) {
        MAv3 above(p[0], 50.0f, p[1]);
        PHterrainData t{};
        terrainCallback(&above, &t);
        EXPECT_NEAR(t.height, 0.0f, 1e-4f) << p[0] << ", " << p[1];
        EXPECT_EQ(t.materialIndex, 1) << p[0] << ", " << p[1];
    }
}

// A wall of the arena's boundary table: a point on its centre line, its depth and its heading in
// turns, whose inward direction the arena's wall lines take as (1 - heading).
struct Wall {
    const char* name;
    float x, z, depth, orientY;
};

TEST_F(ArenaLevel, ABoxPushedAtAWallStopsAtItsFront) {
    const Wall walls[] = {
        {"south stand", 0, -136, 16, 0},          {"south-east corner", 159.2f, -128.9f, 26, 0.056f},
        {"south-east turn", 197, -114, 26, 0.102f}, {"east turn, south", 240, -58, 23, 0.202f},
        {"east end", 244, 0, 16, 0.25f},           {"east turn, north", 240, 58, 23, 0.298f},
        {"north-east turn", 197, 114, 26, 0.398f}, {"north-east corner", 159.2f, 128.9f, 26, 0.444f},
        {"north stand", 0, 136, 16, 0.5f},         {"north-west corner", -159.2f, 128.9f, 26, 0.556f},
        {"north-west turn", -197, 114, 26, 0.602f}, {"west turn, north", -240, 58, 23, 0.702f},
        {"west end", -244, 0, 16, 0.75f},          {"west turn, south", -240, -58, 23, 0.798f},
        {"south-west turn", -197, -114, 26, 0.898f}, {"south-west corner", -159.2f, -128.9f, 26, 0.944f},
        // The low barrier's back, seen from the podium's lane.
        {"barrier from the podium's lane", 84.56f, 92, 8, 0},
    };
    for (const Wall& w : walls) {
        float nx = 0, nz = 0;
        saGetXandZfromOrientY(&nx, &nz, 1.0f, 1.0f - w.orientY);
        // 5 m in front of the wall, pushed straight at it.
        const float start = w.depth / 2 + 5.0f;
        OBobject* box = Box(MAv3(w.x + nx * start, 0.6f, w.z + nz * start));
        MAv3 velocity(-nx * 8.0f, 0.0f, -nz * 8.0f);
        phObjectVelocitySet(box, &velocity);
        for (int i = 0; i < 150; ++i) phEngineRun(g_pPhysicsEngine, 0.02f);
        const MAv3 p = *phObjectPosition(&box->head);
        const float fromFront = (p[0] - w.x) * nx + (p[2] - w.z) * nz - w.depth / 2;
        EXPECT_GT(fromFront, 0.5f - 0.1f) << w.name; // the box's half, against the front
        EXPECT_LT(fromFront, 1.5f) << w.name;        // and it got there
        phObjectKill(&box->head);
    }
}

} // namespace
