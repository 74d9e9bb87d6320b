// Monaco's five courses (data/levels/Monaco1.txt to Monaco5.txt through the level writer) loaded as
// the game's world. The film's stunts are judged by volumes laid over these grounds (the take-off
// on the ramp's last metres, the landing 3 m up beyond the water or the pit, the tunnel's mouth at
// the top of the harbour's climb, the pit's floor), so the heights and the materials there must be
// what the stunts assume; and a car that drops into the basin, the trench, the cutting or the
// channel stays on its floor between its sides, or the pit's watch would never see it and the
// stunt could not fail. The film's trailer course has the ground of every other course's clips.
#include "CourseFixture.h"

namespace {

class MonacoLevel : public kvtest::CourseTest {
protected:
    void SetUp() override {
        CourseTest::SetUp();
        WriteCourses({"Monaco1", "Monaco2", "Monaco3", "Monaco4", "Monaco5"});
    }
};

TEST_F(MonacoLevel, EachCourseIsWhereItsStuntsLookForIt) {
    const GroundCase cases[] = {
        // The harbour: the waterfront street, the banded ramp (5 m over 12 m, half-way and near its
        // lip), the basin's bed 3 m down, the pier 3 m up, and the climb to the tunnel, 4 m over
        // 24 m (a third of the way up at x 104, 6.5 m at the mouth's far end).
        {"Monaco1", 8, 12, 0, 1},
        {"Monaco1", 46, 12, 2.5f, 2},
        {"Monaco1", 51.5f, 3, 4.791667f, 2},
        {"Monaco1", 56, 12, -3, 3},
        {"Monaco1", 70, 20, 3, 1},
        {"Monaco1", 104, 12, 4.333333f, 1},
        {"Monaco1", 118, 6, 6.666667f, 1},
        // The old town: the lane, the ramp, the trench 4 m down and the palace square 3 m up.
        {"Monaco2", 8, 12, 0, 1},
        {"Monaco2", 42, 12, 2.5f, 2},
        {"Monaco2", 52, 12, -4, 3},
        {"Monaco2", 100, 15, 3, 1},
        // The railway: the station road, the steel ramp, the cutting 3 m down, the hill road and
        // the finish square 3 m up.
        {"Monaco3", 8, 12, 0, 1},
        {"Monaco3", 42, 12, 2.5f, 2},
        {"Monaco3", 52, 12, -3, 3},
        {"Monaco3", 89, 12, 3, 1},
        // The yacht club: the quayside road, the teak ramp, the channel's bed and the terrace.
        {"Monaco4", 8, 12, 0, 1},
        {"Monaco4", 42, 12, 2.5f, 2},
        {"Monaco4", 52, 12, -3, 3},
        {"Monaco4", 93, 12, 3, 1},
        // The harbour-front straight, flat from the lap line to the far gate.
        {"Monaco5", 11, 12, 0, 1},
        {"Monaco5", 30, 6, 0, 1},
    };
    ExpectGround(cases);
}

// The near sides out from under the ramps' lips, the far sides under the road beyond.
TEST_F(MonacoLevel, WhatDropsIntoThePitStaysOnItsFloorBetweenItsSides) {
    ExpectPitKeeps({"Monaco1", 56, 12, -3, 52.6f, 60});
    ExpectPitKeeps({"Monaco2", 52, 12, -4, 48.6f, 56});
    ExpectPitKeeps({"Monaco3", 52, 12, -3, 48.6f, 56});
    ExpectPitKeeps({"Monaco4", 52, 12, -3, 48.6f, 56});
}

// The film's trailer replays every clip on Monaco4, each from its recorded pose by its recorded
// pads: the stretch each other course's clip drives over must be the same ground there, or the
// replayed car would leave the road it was recorded on. The run-ups of stunts 21 and 22 (the
// harbour street to x 30), the chase of stunt 23 (the palace square) and the smash and arrival of
// stunt 24 (the hill road to its end wall), across the lanes the cars drive.
TEST_F(MonacoLevel, TheTrailersCourseHasTheGroundOfEachOtherCoursesClip) {
    struct Stretch {
        const char* course;
        float x0, x1;
    };
    const Stretch stretches[] = {{"Monaco1", 2, 30}, {"Monaco2", 58, 110}, {"Monaco3", 58, 94}};
    for (const Stretch& s : stretches) {
        for (float x = s.x0; x <= s.x1; x += 2) {
            for (float z : {4.0f, 9.0f, 12.0f, 15.0f, 20.0f}) {
                Use(s.course);
                const PHterrainData recorded = Ground(x, z);
                Use("Monaco4");
                const PHterrainData replayed = Ground(x, z);
                EXPECT_NEAR(replayed.height, recorded.height, 1e-4f) << s.course << " at " << x << ", " << z;
                EXPECT_EQ(replayed.materialIndex, recorded.materialIndex) << s.course << " at " << x << ", " << z;
            }
        }
    }
}

} // namespace
