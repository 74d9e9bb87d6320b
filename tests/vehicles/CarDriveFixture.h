// Whole cars on real terrain: the sample disc's level (data/levels/London.txt through the level
// writer) as the game's world, the default ground materials, and cars from the vehicle writer,
// stepped as the play state steps them (the physics step, then each car's update).
#pragma once

#include "CarFixture.h"

#include "Game/PhysMaterialManager.h"
#include "Level/Level.h"
#include "cmat/CmatWriter.h"
#include "level/LevelWriter.h"

#include <fstream>
#include <sstream>

namespace kvtest {

class CarDrive : public CarScene {
protected:
    void TearDown() override
    {
        for (HOBJECT h : m_cars)
            g_pSystem->DeleteObject(h);
        m_cars.clear();
        if (m_level)
            level().DestroyLevel();
        DestroyPhysMaterialManager();
        CBase::ResetGameFrame();
        CarScene::TearDown();
    }

    // The disc (the car as Model001 and the arena fallback, the sample level, and any `more`
    // files), the level opened as the world, the materials loaded and the physics engine made over
    // it with room for `geometryObjects` more geometry objects (a mission's volumes).
    void SampleLevel(const std::vector<uint8_t>& car,
                     std::vector<kvarchive::Entry> more = {},
                     int geometryObjects = 0)
    {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/levels/London.txt");
        std::stringstream text;
        text << in.rdbuf();
        more.insert(more.begin(), {{"vehicles/000/Model001.van", car},
                                   {"vehicles/000/Model000.van", car},
                                   {"levels\\London.lvl", kvlevel::Write(kvlevel::Parse(text.str()))}});
        WriteArchive(more);
        Materials();
        ASSERT_TRUE(level().OpenLevel("London.lvl"));
        while (!level().OnUpdateRead())
            hw::Idle();
        m_level = true;
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(24, geometryObjects, false), 1);
    }

    // A flat plain of the default material, 1 km square around the origin, for long runs, with
    // the car as Model001 (and the arena fallback) and any `more` files on the disc.
    void Plain(const std::vector<uint8_t>& car, std::vector<kvarchive::Entry> more = {})
    {
        more.insert(more.begin(), {{"vehicles/000/Model001.van", car}, {"vehicles/000/Model000.van", car}});
        WriteArchive(more);
        Materials();
        const std::array<float, 4> plane{0, 1, 0, 0};
        const float e = 512.0f;
        const std::vector<kvgrid::Triangle> tris{{{{{-e, 0, -e}, {e, 0, -e}, {e, 0, e}}}, 1, plane},
                                                 {{{{-e, 0, -e}, {e, 0, e}, {-e, 0, e}}}, 1, plane}};
        kvgrid::Layout layout;
        layout.originX = layout.originZ = -e;
        layout.cellSize = 64.0f;
        layout.columns = layout.rows = 16;
        const std::vector<uint8_t> bytes = kvgrid::Write(tris, layout);
        m_grid = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
        std::memcpy(m_grid, bytes.data(), bytes.size());
        TCworldGrid* grid = nullptr;
        ASSERT_EQ(tcGridResolve(m_grid, &grid), 0);
        level().m_pTerrainGrid = grid;
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(24, 1, false), 1);
    }

    static void Materials()
    {
        const std::vector<uint8_t> file = cmat::WriteCmat(cmat::DefaultMaterials());
        ASSERT_NE(CreatePhysMaterialManager(file.data(), static_cast<unsigned>(file.size())), nullptr);
    }

    // A car placed at `at` turned `yawDegrees` about up, out of its parked start and moving.
    Car* Place(MAv3 at, float yawDegrees = 0.0f, IInputStream* input = nullptr)
    {
        const float a = yawDegrees * 3.14159265f / 180.0f;
        MAm4 r = MAm4::CreateIdentity();
        r[0] = MAv4(std::cos(a), 0.0f, -std::sin(a), 0.0f);
        r[2] = MAv4(std::sin(a), 0.0f, std::cos(a), 0.0f);
        VEHICLE_INIT_POS start{at, MAq(r), input};
        HOBJECT h = CreateVehicle(0, start, 0);
        if (!h)
            return nullptr;
        m_cars.push_back(h);
        SendMessage(h, 386);
        return static_cast<Car*>(GetLiveHandle(h)->pClass);
    }

    // One game frame as the play state runs it: the physics step, then every car's update.
    void Step()
    {
        phEngineRun(g_pPhysicsEngine, 0.02f);
        CBase::IncreaseGameFrame();
        for (HOBJECT h : m_cars)
            SendMessage(h, MSG_UPDATE);
    }

    static MAv3 At(const Car& c) { return *phObjectPosition(&c.body->head); }
    static MAv3 Velocity(const Car& c) { return *phObjectVelocity(c.body); }

    bool m_level = false;
};

// The canonical car on the plain, released 1 m up, with a steered and a driven wheel to watch.
class CanonicalCarOnPlain : public CarDrive {
protected:
    void SetUp() override
    {
        CarDrive::SetUp();
        Plain(van::Write(van::CanonicalCar()));
        car = Place(MAv3(0, 1, 0));
        ASSERT_NE(car, nullptr);
        ASSERT_EQ(car->wheelCount, 4);
        front = car->wheels[0]; // front left, steered
        rear = car->wheels[2];  // rear left, driven
    }

    Car* car = nullptr;
    Wheel* front = nullptr;
    Wheel* rear = nullptr;
};

} // namespace kvtest
