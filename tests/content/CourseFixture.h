// A sample-disc course (data/levels/NAME.txt through the level writer) loaded as the game's world,
// with a physics engine over it, for tests that hold a course to what its stunts need.
#pragma once

#include "../files/DiscFixture.h"

#include "Level/Level.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "level/LevelWriter.h"
#include "physics/objects/phObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

inline kvlevel::Level DescribedCourse(const std::string& name) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/levels/" + name + ".txt");
    EXPECT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    return kvlevel::Parse(text.str());
}

class CourseTest : public DiscTest {
protected:
    static CLevel& World() { return g_pSystem->m_GameWorld; }

    // The named courses written into the test's disc archive.
    void WriteCourses(const std::vector<std::string>& names) {
        std::vector<kvarchive::Entry> files;
        for (const std::string& name : names) files.push_back({"levels\\" + name + ".lvl", kvlevel::Write(DescribedCourse(name))});
        WriteArchive(files);
    }
    // Loads the named course as the world, with a physics engine over it.
    void Load(const std::string& name) {
        level = DescribedCourse(name);
        ASSERT_TRUE(World().OpenLevel((name + ".lvl").c_str()));
        while (!World().OnUpdateRead())
            hw::Idle();
        ASSERT_TRUE(World().AssertValid());
        for (PHYSMATERIAL& m : materials)
            m = material;
        SetPhysicsMaterialTable(materials, materialCount);
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(4, 0, false), 1);
        loaded = true;
    }
    void Unload() {
        if (!loaded) return;
        World().DestroyLevel(); // destroys the physics engine too
        SetPhysicsMaterialTable(nullptr, 0);
        loaded = false;
        loadedName.clear();
    }
    // Loads the named course unless it is the one loaded already.
    void Use(const std::string& name) {
        if (loaded && loadedName == name) return;
        Unload();
        Load(name);
        loadedName = name;
    }
    void TearDown() override {
        Unload();
        DiscTest::TearDown();
    }

    // A 1 m box body at a point of the world.
    static OBobject* Box(MAv3 at) {
        OBobject* o = nullptr;
        MAq q;
        PHcollisionModel* m = mmGetModel(kvpdl::Load({kvpdl::Model{{kvpdl::Box(1, 1, 1, 1)}, {}}}), 0);
        EXPECT_EQ(phObjectCreate(g_pPhysicsEngine, m, &at, &q, &o), PH_succeeded);
        return o;
    }

    // The ground under a point of the loaded course, as a car's wheels ask for it.
    static PHterrainData Ground(float x, float z) {
        MAv3 p(x, 50.0f, z);
        PHterrainData t{};
        terrainCallback(&p, &t);
        return t;
    }
    // Runs the physics for the given steps: where the body is then.
    static MAv3 Run(OBobject* o, int frames) {
        for (int i = 0; i < frames; ++i)
            phEngineRun(g_pPhysicsEngine, 0.02f);
        return *phObjectPosition(&o->head);
    }
    // A 1 m box set down at a point and pushed along x: where it rests after the given steps.
    static MAv3 Push(MAv3 at, float vx, int frames) {
        OBobject* box = Box(at);
        MAv3 v(vx, 0.0f, 0.0f);
        phObjectVelocitySet(box, &v);
        const MAv3 p = Run(box, frames);
        phObjectKill(&box->head);
        return p;
    }

    // The ground's height and material at points of the courses.
    struct GroundCase {
        const char* course;
        float x, z, height;
        int material;
    };
    void ExpectGround(std::span<const GroundCase> cases) {
        for (const GroundCase& c : cases) {
            Use(c.course);
            const PHterrainData t = Ground(c.x, c.z);
            EXPECT_NEAR(t.height, c.height, 1e-4f) << c.course << " at " << c.x << ", " << c.z;
            EXPECT_EQ(t.materialIndex, c.material) << c.course << " at " << c.x << ", " << c.z;
        }
    }

    // A pit across x (a ravine, a canal, a wadi) that a car dropping into it must stay in: a box
    // dropped in its middle and thrown at either face along its floor stops at that face (the near
    // one out from under the ramp's lip, the far one under the road beyond) and rests on the floor,
    // not under the ramp or the road.
    struct PitCase {
        const char* course;
        float middle, z, floor, nearFace, farFace;
    };
    void ExpectPitKeeps(const PitCase& pit) {
        Use(pit.course);
        for (float vx : {-8.0f, 8.0f}) {
            const MAv3 p = Push(MAv3(pit.middle, pit.floor + 2.0f, pit.z), vx, 200);
            const float lo = vx < 0 ? pit.nearFace + 0.5f - 0.1f : pit.middle;
            const float hi = vx < 0 ? pit.middle : pit.farFace - 0.5f + 0.1f;
            EXPECT_GT(p[0], lo) << pit.course << " thrown at " << vx;
            EXPECT_LT(p[0], hi) << pit.course << " thrown at " << vx;
            EXPECT_GT(p[1], pit.floor + 0.5f - 0.1f) << pit.course << " thrown at " << vx;
            EXPECT_LT(p[1], pit.floor + 0.87f) << pit.course << " thrown at " << vx;
        }
    }

    kvlevel::Level level; // the loaded course's description
    // The physics material table Load sets: the first materialCount entries, each as material.
    PHYSMATERIAL materials[20];
    int materialCount = 8;
    PHYSMATERIAL material = {0.1f, 0.3f, 1.0f, 1.0f};
    bool loaded = false;
    std::string loadedName; // the course Use loaded
};

} // namespace kvtest
