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
            // The start flat is marsh grass (material 3) either side of the 4 m lane the stunts
            // start on (z 14 to 18), which stays London's.
            // On the marsh's edges either ground may answer.
            const bool marsh = x >= 0.0f && x <= 16.0f && z >= 0.0f && z <= 32.0f && (z <= 14.0f || z >= 18.0f);
            const bool edge = x == 0.0f || x == 16.0f || z == 0.0f || z == 32.0f || z == 14.0f || z == 18.0f;
            if (marsh && edge)
                ASSERT_TRUE(t.materialIndex == 3 || t.materialIndex == london[i].materialIndex) << x << ", " << z;
            else if (marsh)
                ASSERT_EQ(t.materialIndex, 3) << x << ", " << z;
            else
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
    const GroundCase cases[] = {{"Louis1", 8, 12, 0, 1},  {"Louis1", 42, 12, 2.5f, 2}, {"Louis1", 47.5f, 3, 4.791667f, 2},
                                {"Louis1", 52, 12, -6, 5}, {"Louis1", 70, 20, 3, 1},   {"Louis1", 90, 12, 3, 1}};
    ExpectGround(cases);
}

// The bulkhead's face at x = 48.6, out from under the ramp's lip; the far bank's at x = 56; the
// bed 6 m below the street, under the water (which only a car's body floats on).
TEST_F(LouisLevel, WhatDropsIntoTheBayouStaysOnItsBedBetweenItsBanks) { ExpectPitKeeps({"Louis1", 52, 12, -6, 48.6f, 56}); }

} // namespace
