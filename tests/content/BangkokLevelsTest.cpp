// Bangkok's four courses (data/levels/Bangkok1.txt to Bangkok4.txt through the level writer) loaded
// as the game's world. The film's trailer plays every clip on Bangkok3, and the first three stunts
// record theirs on the first stretch of Bangkok1's and Bangkok2's streets: that stretch must be the
// same ground on Bangkok3, or the clips' cars drive off into something else. The stunts' volumes
// sit on the heights the courses give; the market stalls leave the near miss's lane open; the
// canal and the river keep a car that drops into them.
#include "CourseFixture.h"

#include <map>

namespace {

class BangkokLevel : public kvtest::CourseTest {
protected:
    void SetUp() override {
        CourseTest::SetUp();
        WriteCourses({"Bangkok1", "Bangkok2", "Bangkok3", "Bangkok4"});
    }
};

TEST_F(BangkokLevel, TheStuntsGroundIsWhereTheirVolumesExpectIt) {
    const GroundCase cases[] = {
        // Bangkok1: the street, the ramp's middle and lip, the canal's bed, the quay.
        {"Bangkok1", 8, 12, 0, 1},   {"Bangkok1", 24, 12, 0, 1},         {"Bangkok1", 46, 12, 2.5f, 2},
        {"Bangkok1", 51.5f, 3, 4.791667f, 2}, {"Bangkok1", 56, 12, -3, 3}, {"Bangkok1", 74, 20, 3, 1},
        {"Bangkok1", 96, 12, 3, 1},
        // Bangkok2: flat from the start to the end wall, under the railway and at the crates.
        {"Bangkok2", 8, 12, 0, 1},   {"Bangkok2", 72, 3, 0, 1},          {"Bangkok2", 100, 12, 0, 1},
        {"Bangkok2", 156, 21, 0, 1},
        // Bangkok3: the street, the speed trap, the ramp, the river's bed, the courtyard and the gate.
        {"Bangkok3", 8, 12, 0, 1},   {"Bangkok3", 39, 12, 0, 1},         {"Bangkok3", 54, 12, 2.5f, 2},
        {"Bangkok3", 64, 12, -3, 3}, {"Bangkok3", 85, 12, 3, 1},         {"Bangkok3", 108, 12, 3, 1},
        // Bangkok4: the speed test's lap line, gates and the zone behind the start.
        {"Bangkok4", 3.5f, 12, 0, 1}, {"Bangkok4", 11, 12, 0, 1},        {"Bangkok4", 30, 3, 0, 1},
        {"Bangkok4", 60, 12, 0, 1},
    };
    ExpectGround(cases);
}

TEST_F(BangkokLevel, TheTrailersCourseHasTheStreetTheClipsWereRecordedOn) {
    // Every half metre of the street each course's clips cover (the whole width, from the wall
    // behind the start to short of Bangkok1's ramp, or to 48 m on Bangkok2's flat avenue).
    const std::map<std::string, float> reach = {{"Bangkok1", 40.0f}, {"Bangkok2", 48.0f}};
    std::map<std::string, std::vector<PHterrainData>> grounds;
    for (const auto& [course, end] : reach) {
        Load(course);
        for (float x = 0; x < end; x += 0.5f)
            for (float z = 0.5f; z <= 23.5f; z += 0.5f) grounds[course].push_back(Ground(x, z));
        Unload();
    }
    Load("Bangkok3");
    for (const auto& [course, end] : reach) {
        size_t i = 0;
        for (float x = 0; x < end; x += 0.5f)
            for (float z = 0.5f; z <= 23.5f; z += 0.5f, ++i) {
                const PHterrainData t = Ground(x, z);
                ASSERT_EQ(t.height, grounds[course][i].height) << course << " at " << x << ", " << z;
                ASSERT_EQ(t.materialIndex, grounds[course][i].materialIndex) << course << " at " << x << ", " << z;
            }
    }
    // Nothing stands in the clips' way on Bangkok3's street: a box pushed down its middle slides
    // its full 22 m or so from the start and from halfway along, short of the ramp.
    for (float from : {8.0f, 24.0f})
        EXPECT_GT(Push(MAv3(from, 0.6f, 12.0f), 12.0f, 100)[0], from + 20.0f) << "pushed from " << from;
}

TEST_F(BangkokLevel, TheMarketStallsLeaveTheLaneOpenAndStopWhatHitsThem) {
    Load("Bangkok1");
    // Pushed down the lane (z 9 to 15) a box runs past the stalls (x 22 to 26); pushed along either
    // row it stops against the stall's front.
    struct Case {
        float z;
        bool through;
    } cases[] = {{12, true}, {10, true}, {14, true}, {5, false}, {19, false}};
    for (const Case& c : cases) {
        const MAv3 p = Push(MAv3(14.0f, 0.6f, c.z), 10.0f, 150);
        if (c.through)
            EXPECT_GT(p[0], 27.0f) << "lane at z " << c.z;
        else {
            EXPECT_LT(p[0], 22.0f - 0.5f + 0.1f) << "stall at z " << c.z;
            EXPECT_GT(p[0], 18.0f) << "stall at z " << c.z;
        }
    }
}

// The bulkheads 0.6 m out from under the ramps' lips, the far banks flush with their ground, the
// beds 3 m below the street.
TEST_F(BangkokLevel, WhatDropsIntoTheCanalOrTheRiverStaysOnItsBedBetweenItsBanks) {
    ExpectPitKeeps({"Bangkok1", 56, 12, -3, 52.6f, 60});
    ExpectPitKeeps({"Bangkok3", 64, 12, -3, 60.6f, 68});
}

} // namespace
