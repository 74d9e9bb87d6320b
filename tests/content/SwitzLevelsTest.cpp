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

};

TEST_F(SwitzLevel, EachCourseHasTheGroundItsStuntsAreDrivenOn) {
    const GroundCase cases[] = {
        // The pass: the village road, the ramp half way and just short of its lip, the ravine's
        // floor, and the pass road beyond it up to its end rail.
        {"Switz1", 8, 12, 0, 10},
        {"Switz1", 42, 12, 2.5f, 2},
        {"Switz1", 47.5f, 3, 4.791667f, 2},
        {"Switz1", 52, 12, -4, 3},
        {"Switz1", 84, 12, 3, 10},
        {"Switz1", 110, 20, 3, 10},
        // The glacier road: the flat, the steep ramp, the crevasse's floor and the ice shelf.
        {"Switz2", 11, 16, 0, 10},
        {"Switz2", 24, 16, 4, 2},
        {"Switz2", 36, 16, -4, 4},
        {"Switz2", 50, 16, 6, 1},
        {"Switz2", 74, 30, 6, 1},
        // The frozen lake: flat ice from corner to corner.
        {"Switz3", 1, 1, 0, 1},
        {"Switz3", 48, 12, 0, 1},
        {"Switz3", 95, 23, 0, 1},
    };
    ExpectGround(cases);
}

// The near faces 0.6 m out from under the ramps' lips, the far faces flush with the roads beyond,
// the floors 4 m below the start.
TEST_F(SwitzLevel, WhatDropsIntoTheRavineOrTheCrevasseStaysOnItsFloorBetweenItsFaces) {
    ExpectPitKeeps({"Switz1", 52, 12, -4, 48.6f, 56});
    ExpectPitKeeps({"Switz2", 36, 16, -4, 32.6f, 40});
}

} // namespace
