// A small play scene for car tests: a disc holding vehicle files from the vehicle writer, a
// flat terrain grid under the physics engine, the car made with CreateVehicle, and a recording
// double of the car's drawing seam.
#pragma once

#include "Actors/Car.h"
#include "Actors/CarRender.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "Level/TerrainGrid.h"
#include "Mission/HandleApi.h"
#include "System/Input.h"
#include "System/InputStream.h"
#include "doubles/PadScanStream.h"
#include "files/DiscFixture.h"
#include "grid/GridWriter.h"
#include "mps/MpsWriter.h"
#include "physics/objects/phObject.h"
#include "van/VanWriter.h"

#include <cstring>
#include <string>
#include <vector>

namespace kvtest {

inline std::vector<CarRenderInstance>& Queued()
{
    static std::vector<CarRenderInstance> s;
    return s;
}

class CarScene : public DiscTest {
protected:
    void SetUp() override
    {
        DiscTest::SetUp();
        garage.Initialise();
        gs_LevelList.SetLevel(0);
        Queued().clear();
        m_savedRender = CarRender();
        CarRender().IsSphereVisible = [](const MAv3&, float, float* z, bool* clip) {
            *z = 10.0f;
            *clip = false;
            return true;
        };
        CarRender().Queue = [](const CarRenderInstance& i) { Queued().push_back(i); };
        CarRender().ProjectionScale = [] { return 1.04719758f; }; // the game's 60-degree view
        level().m_pPhysicsModels = nullptr;
        level().m_pPhysicsHeader = nullptr;
        level().m_pTerrainGrid = nullptr;
        CMission::GetInstance()->m_hPlayer = nullptr;
    }
    void TearDown() override
    {
        for (HOBJECT h : m_cars)
            g_pSystem->DeleteObject(h);
        g_pSystem->DestroyPhysicsEngine();
        level().m_pTerrainGrid = nullptr;
        CarRender() = m_savedRender;
        garage.Initialise();
        DiscTest::TearDown();
    }
    static CLevel& level() { return g_pSystem->m_GameWorld; }

    void Disc(const std::vector<uint8_t>& model001)
    {
        WriteArchive({{"vehicles/000/Model001.van", model001}, {"vehicles/000/Model000.van", model001}});
    }

    // A flat ground at y = 0, 64 m square around the origin, and the physics engine over it.
    void Ground()
    {
        const std::vector<uint8_t> bytes = kvgrid::FlatSquare(32.0f);
        m_grid = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
        std::memcpy(m_grid, bytes.data(), bytes.size());
        TCworldGrid* grid = nullptr;
        ASSERT_EQ(tcGridResolve(m_grid, &grid), 0);
        level().m_pTerrainGrid = grid;
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(16, 1, false), 1);
    }

    // Loads a mission whose non-player car 1 (vehicle type 5) is `vehicle`, embedded in the file;
    // the car is then made with the id kMissionCar1. Its vehicle record, or null when refused.
    static constexpr VEHICLE_ID kMissionCar1 = 0x80 | (1 << 8) | 5;
    const VEHICLE* EmbedMissionCar(const van::Vehicle& vehicle)
    {
        mps::Mission m = mps::EmptyCareer();
        m.npcs = {{5, {}}, {5, van::Write(vehicle)}};
        const mps::Bytes bytes = mps::Write(m);
        CMission* pMission = CMission::GetInstance();
        if (!pMission->LoadImage(bytes.data(), static_cast<unsigned>(bytes.size()))) {
            ADD_FAILURE() << pMission->GetLoadRefusal();
            return nullptr;
        }
        return reinterpret_cast<const VEHICLE*>(pMission->GetNonPlayerCar(1 << 8));
    }

    Car* Make(VEHICLE_ID id, MAv3 at, unsigned flags = 0, HOBJECT* pHandle = nullptr)
    {
        VEHICLE_INIT_POS start{at, MAq(MAm4::CreateIdentity()), nullptr};
        HOBJECT h = CreateVehicle(id, start, flags);
        if (!h)
            return nullptr;
        m_cars.push_back(h);
        if (pHandle)
            *pHandle = h;
        return static_cast<Car*>(GetLiveHandle(h)->pClass);
    }

    std::vector<HOBJECT> m_cars;
    char* m_grid = nullptr;
    CarRenderSeam m_savedRender{};
};

} // namespace kvtest

namespace kvtest {

// An input stream playing a pad script in the --input format (hold / release / tap of buttons
// at full pressure, sticks lx ly rx ry =V), one scan per game frame, for the car alone: the pad
// service itself is tested with the pad library.
class ScriptedInput : public PadScanStream {
public:
    explicit ScriptedInput(const std::string& script);
    void GetPadData(_tagJOYPADSCAN* pScan, unsigned int) override { *pScan = ScanAt(m_frame); }

    void SetFrame(int f) { m_frame = f; }
    _tagJOYPADSCAN ScanAt(int frame) const;

private:
    struct Event {
        int frame;
        bool hold, tap;
        std::vector<std::pair<std::string, int>> items;
    };
    std::vector<Event> m_events;
    int m_frame = 0;
};

} // namespace kvtest
