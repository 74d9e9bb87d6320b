// Louisiana's two courses (data/levels/Louis1.txt and Louis2.txt through the level writer) loaded as
// the game's world. Louis2 carries the main menu's stunt, whose driven scripts and tests were made
// on the sample level's course: its ground and static objects must stay London's, whatever it
// shows around them. Louis1's bayou keeps a car that drops into it: its banks stand as static
// objects, so nothing slides under the ramp or the far bank.
#include "CourseFixture.h"

namespace {

class LouisLevel : public kvtest::CourseTest {
protected:
    void SetUp() override {
        CourseTest::SetUp();
        WriteCourses({"London", "Louis1", "Louis2"});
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

TEST_F(LouisLevel, Louis2IsTheSampleCourseToDriveOn) {
    // The ground every half metre over the course and a little beyond it, London's first.
    std::vector<PHterrainData> london;
    Load("London");
    for (float x = -2; x <= 66; x += 0.5f)
        for (float z = -2; z <= 34; z += 0.5f) london.push_back(Ground(x, z));
    const std::vector<kvlevel::StaticObject> londonObjects = level.objects;
    Unload();
    Load("Louis2");
    size_t i = 0;
    for (float x = -2; x <= 66; x += 0.5f)
        for (float z = -2; z <= 34; z += 0.5f, ++i) {
            const PHterrainData t = Ground(x, z);
            ASSERT_EQ(t.height, london[i].height) << x << ", " << z;
            ASSERT_EQ(t.materialIndex, london[i].materialIndex) << x << ", " << z;
        }
    ASSERT_EQ(level.objects.size(), londonObjects.size());
    EXPECT_EQ(World().GetPhysicsHeader()->nObjects, static_cast<int>(londonObjects.size()));
    for (size_t o = 0; o < level.objects.size(); ++o) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(level.objects[o].position[k], londonObjects[o].position[k]) << "object " << o;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(level.objects[o].rotation[k], londonObjects[o].rotation[k]) << "object " << o;
    }
}

TEST_F(LouisLevel, Louis1IsAStreetARampTheBayouAndTheFarBank) {
    Load("Louis1");
    struct Case {
        float x, z, height;
        int material;
    } cases[] = {{8, 12, 0, 1}, {42, 12, 2.5f, 2}, {47.5f, 3, 4.791667f, 2}, {52, 12, -3, 3}, {70, 20, 3, 1}, {90, 12, 3, 1}};
    for (const Case& c : cases) {
        const PHterrainData t = Ground(c.x, c.z);
        EXPECT_NEAR(t.height, c.height, 1e-4f) << c.x << ", " << c.z;
        EXPECT_EQ(t.materialIndex, c.material) << c.x << ", " << c.z;
    }
}

TEST_F(LouisLevel, WhatDropsIntoTheBayouStaysOnItsBedBetweenItsBanks) {
    Load("Louis1");
    // Thrown at either bank along the bed: it stops at the bank's face (the bulkhead's at x = 48.6,
    // out from under the ramp's lip; the far bank's at x = 56) and rests on the bed, 3 m below the
    // street, not under the ramp or the far bank.
    struct Case {
        float vx, lo, hi;
    } cases[] = {{-8, 48.6f + 0.5f - 0.1f, 52.0f}, {8, 52.0f, 56.0f - 0.5f + 0.1f}};
    for (const Case& c : cases) {
        OBobject* box = Box(MAv3(52.0f, -1.0f, 12.0f));
        MAv3 v(c.vx, 0.0f, 0.0f);
        phObjectVelocitySet(box, &v);
        const MAv3 p = Run(box, 200);
        EXPECT_GT(p[0], c.lo) << "thrown at " << c.vx;
        EXPECT_LT(p[0], c.hi) << "thrown at " << c.vx;
        EXPECT_GT(p[1], -3.0f + 0.5f - 0.1f) << "thrown at " << c.vx;
        EXPECT_LT(p[1], -3.0f + 0.87f) << "thrown at " << c.vx;
        phObjectKill(&box->head);
    }
}

} // namespace
