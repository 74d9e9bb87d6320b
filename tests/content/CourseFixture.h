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
            m = {0.1f, 0.3f, 1.0f, 1.0f};
        SetPhysicsMaterialTable(materials, 8);
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(4, 0, false), 1);
        loaded = true;
    }
    void Unload() {
        if (!loaded) return;
        World().DestroyLevel(); // destroys the physics engine too
        SetPhysicsMaterialTable(nullptr, 0);
        loaded = false;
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

    kvlevel::Level level; // the loaded course's description
    PHYSMATERIAL materials[8];
    bool loaded = false;
};

} // namespace kvtest
