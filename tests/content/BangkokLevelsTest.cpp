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
    // A box set down at a point and pushed along x; where it comes to rest.
    static MAv3 Push(float x, float y, float z, float vx, int frames) {
        OBobject* box = Box(MAv3(x, y, z));
        MAv3 v(vx, 0.0f, 0.0f);
        phObjectVelocitySet(box, &v);
        const MAv3 p = Run(box, frames);
        phObjectKill(&box->head);
        return p;
    }
};

TEST_F(BangkokLevel, TheStuntsGroundIsWhereTheirVolumesExpectIt) {
    struct Case {
        const char* course;
        float x, z, height;
        int material;
    } cases[] = {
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
        EXPECT_GT(Push(from, 0.6f, 12.0f, 12.0f, 100)[0], from + 20.0f) << "pushed from " << from;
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
        const MAv3 p = Push(14.0f, 0.6f, c.z, 10.0f, 150);
        if (c.through)
            EXPECT_GT(p[0], 27.0f) << "lane at z " << c.z;
        else {
            EXPECT_LT(p[0], 22.0f - 0.5f + 0.1f) << "stall at z " << c.z;
            EXPECT_GT(p[0], 18.0f) << "stall at z " << c.z;
        }
    }
}

TEST_F(BangkokLevel, WhatDropsIntoTheCanalOrTheRiverStaysOnItsBedBetweenItsBanks) {
    // Thrown at either bank along the bed, it stops at the bank's face (the bulkhead 0.6 m out
    // from under the ramp's lip; the far bank flush with its ground) and rests on the bed, 3 m
    // below the street.
    struct Case {
        const char* course;
        float middle, nearFace, farFace, vx;
    } cases[] = {
        {"Bangkok1", 56, 52.6f, 60, -8}, {"Bangkok1", 56, 52.6f, 60, 8},
        {"Bangkok3", 64, 60.6f, 68, -8}, {"Bangkok3", 64, 60.6f, 68, 8},
    };
    std::string loaded;
    for (const Case& c : cases) {
        if (loaded != c.course) {
            Unload();
            Load(c.course);
            loaded = c.course;
        }
        const MAv3 p = Push(c.middle, -1.0f, 12.0f, c.vx, 200);
        EXPECT_GT(p[0], c.nearFace + 0.5f - 0.1f) << c.course << " thrown at " << c.vx;
        EXPECT_LT(p[0], c.farFace - 0.5f + 0.1f) << c.course << " thrown at " << c.vx;
        EXPECT_GT(p[1], -3.0f + 0.5f - 0.1f) << c.course << " thrown at " << c.vx;
        EXPECT_LT(p[1], -3.0f + 0.87f) << c.course << " thrown at " << c.vx;
    }
}

} // namespace
