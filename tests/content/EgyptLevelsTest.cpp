// Egypt's two courses (data/levels/EgyptOPM.txt and Egypt.txt through the level writer) loaded as the
// game's world. The film's stunts are judged by volumes laid over these grounds (the take-off on the
// ramp's last metres, the landing 3 m up beyond the pit, the pit's floor), so the heights and the
// materials there must be what the stunts assume; and a car that drops into either pit stays on its
// floor between its sides, or the pit's watch would never see it and the stunt could not fail.
#include "CourseFixture.h"

namespace {

class EgyptLevel : public kvtest::CourseTest {
protected:
    void SetUp() override {
        CourseTest::SetUp();
        WriteCourses({"EgyptOPM", "Egypt"});
    }
};

TEST_F(EgyptLevel, EachCourseIsATrackARampAPitAndARaisedRoadBeyondIt) {
    const GroundCase cases[] = {
        // The film set: the sand track, the causeway ramp (5 m over 12 m), the wadi's bed 3 m down,
        // the processional way and the dais 3 m up.
        {"EgyptOPM", 8, 12, 0, 1},
        {"EgyptOPM", 42, 12, 2.5f, 2},
        {"EgyptOPM", 47.5f, 3, 4.791667f, 2},
        {"EgyptOPM", 52, 12, -3, 3},
        {"EgyptOPM", 70, 20, 3, 1},
        {"EgyptOPM", 90, 12, 3, 1},
        // The temple road: the village road, the stone-block ramp, the cut's floor 4 m down and the
        // temple avenue 3 m up, on to its end wall at x 112.
        {"Egypt", 8, 12, 0, 1},
        {"Egypt", 42, 12, 2.5f, 2},
        {"Egypt", 52, 12, -4, 3},
        {"Egypt", 62, 9, 3, 1},
        {"Egypt", 104, 15, 3, 1},
    };
    ExpectGround(cases);
}

// The near sides out from under the ramps' lips, the far sides at x 56 under the road beyond.
TEST_F(EgyptLevel, WhatDropsIntoThePitStaysOnItsFloorBetweenItsSides) {
    ExpectPitKeeps({"EgyptOPM", 52, 12, -3, 48.6f, 56});
    ExpectPitKeeps({"Egypt", 52, 12, -4, 48.6f, 56});
}

} // namespace
