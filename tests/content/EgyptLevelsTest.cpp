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

struct GroundCase {
    const char* course;
    float x, z, height;
    int material;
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
    std::string loadedCourse;
    for (const GroundCase& c : cases) {
        if (loadedCourse != c.course) {
            Unload();
            Load(c.course);
            loadedCourse = c.course;
        }
        const PHterrainData t = Ground(c.x, c.z);
        EXPECT_NEAR(t.height, c.height, 1e-4f) << c.course << " at " << c.x << ", " << c.z;
        EXPECT_EQ(t.materialIndex, c.material) << c.course << " at " << c.x << ", " << c.z;
    }
}

struct PitCase {
    const char* course;
    float floor;  // the pit's floor height
    float nearFace; // the near side's face, out from under the ramp's lip
};

TEST_F(EgyptLevel, WhatDropsIntoThePitStaysOnItsFloorBetweenItsSides) {
    const PitCase pits[] = {{"EgyptOPM", -3.0f, 48.6f}, {"Egypt", -4.0f, 48.6f}};
    for (const PitCase& pit : pits) {
        Unload();
        Load(pit.course);
        // Thrown at either side along the floor: it stops at the side's face (the near one out from
        // under the ramp's lip, the far one at x 56) and rests on the floor, not under the ramp or
        // the road beyond.
        struct Throw {
            float vx, lo, hi;
        } throws[] = {{-8, pit.nearFace + 0.5f - 0.1f, 52.0f}, {8, 52.0f, 56.0f - 0.5f + 0.1f}};
        for (const Throw& t : throws) {
            OBobject* box = Box(MAv3(52.0f, pit.floor + 2.0f, 12.0f));
            MAv3 v(t.vx, 0.0f, 0.0f);
            phObjectVelocitySet(box, &v);
            const MAv3 p = Run(box, 200);
            EXPECT_GT(p[0], t.lo) << pit.course << " thrown at " << t.vx;
            EXPECT_LT(p[0], t.hi) << pit.course << " thrown at " << t.vx;
            EXPECT_GT(p[1], pit.floor + 0.5f - 0.1f) << pit.course << " thrown at " << t.vx;
            EXPECT_LT(p[1], pit.floor + 0.87f) << pit.course << " thrown at " << t.vx;
            phObjectKill(&box->head);
        }
    }
}

} // namespace
