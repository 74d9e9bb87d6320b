// Switzerland's three courses (data/levels/Switz1.txt, Switz2.txt and Switz3.txt through the level
// writer) loaded as the game's world: the ground each stunt is driven on, and the ravine and the
// crevasse, which must keep a car that drops into them on their floors between their faces.
#include "CourseFixture.h"

namespace {

class SwitzLevel : public kvtest::CourseTest {
protected:
    void SetUp() override {
        CourseTest::SetUp();
        WriteCourses({"Switz1", "Switz2", "Switz3"});
    }

    static PHterrainData Ground(float x, float z) {
        MAv3 p(x, 50.0f, z);
        PHterrainData t{};
        terrainCallback(&p, &t);
        return t;
    }
    static MAv3 Run(OBobject* o, int frames) {
        for (int i = 0; i < frames; ++i)
            phEngineRun(g_pPhysicsEngine, 0.02f);
        return *phObjectPosition(&o->head);
    }
};

TEST_F(SwitzLevel, EachCourseHasTheGroundItsStuntsAreDrivenOn) {
    struct Case {
        const char* course;
        float x, z, height;
        int material;
    } cases[] = {
        // The pass: the village road, the ramp half way and just short of its lip, the ravine's
        // floor, and the pass road beyond it up to its end rail.
        {"Switz1", 8, 12, 0, 1},
        {"Switz1", 42, 12, 2.5f, 2},
        {"Switz1", 47.5f, 3, 4.791667f, 2},
        {"Switz1", 52, 12, -4, 3},
        {"Switz1", 84, 12, 3, 1},
        {"Switz1", 110, 20, 3, 1},
        // The glacier road: the flat, the steep ramp, the crevasse's floor and the ice shelf.
        {"Switz2", 11, 16, 0, 1},
        {"Switz2", 24, 16, 4, 2},
        {"Switz2", 36, 16, -4, 3},
        {"Switz2", 50, 16, 6, 1},
        {"Switz2", 74, 30, 6, 1},
        // The frozen lake: flat ice from corner to corner.
        {"Switz3", 1, 1, 0, 1},
        {"Switz3", 48, 12, 0, 1},
        {"Switz3", 95, 23, 0, 1},
    };
    std::string loaded;
    for (const Case& c : cases) {
        if (loaded != c.course) {
            Unload();
            Load(c.course);
            loaded = c.course;
        }
        const PHterrainData t = Ground(c.x, c.z);
        EXPECT_NEAR(t.height, c.height, 1e-4f) << c.course << " at " << c.x << ", " << c.z;
        EXPECT_EQ(t.materialIndex, c.material) << c.course << " at " << c.x << ", " << c.z;
    }
}

TEST_F(SwitzLevel, WhatDropsIntoTheRavineOrTheCrevasseStaysOnItsFloorBetweenItsFaces) {
    // A 1 m box dropped in the middle and thrown at either face along the floor stops at the face
    // (the near face 0.6 m out from under the ramp's lip, the far face flush with the road beyond)
    // and rests on the floor, 4 m below the start, not under the ramp or the road beyond.
    struct Case {
        const char* course;
        float middle, z, nearFace, farFace, vx;
    } cases[] = {
        {"Switz1", 52, 12, 48.6f, 56, -8}, {"Switz1", 52, 12, 48.6f, 56, 8},
        {"Switz2", 36, 16, 32.6f, 40, -8}, {"Switz2", 36, 16, 32.6f, 40, 8},
    };
    std::string loaded;
    for (const Case& c : cases) {
        if (loaded != c.course) {
            Unload();
            Load(c.course);
            loaded = c.course;
        }
        OBobject* box = Box(MAv3(c.middle, -2.0f, c.z));
        MAv3 v(c.vx, 0.0f, 0.0f);
        phObjectVelocitySet(box, &v);
        const MAv3 p = Run(box, 200);
        EXPECT_GT(p[0], c.nearFace + 0.5f - 0.1f) << c.course << " thrown at " << c.vx;
        EXPECT_LT(p[0], c.farFace - 0.5f + 0.1f) << c.course << " thrown at " << c.vx;
        EXPECT_GT(p[1], -4.0f + 0.5f - 0.1f) << c.course << " thrown at " << c.vx;
        EXPECT_LT(p[1], -4.0f + 0.87f) << c.course << " thrown at " << c.vx;
        phObjectKill(&box->head);
    }
}

} // namespace
