// A car route from the input, driven by the car AI on flat ground with real physics. The input is
// a head (frames to drive, waypoint flags, when to start) and then the route's creation data, an
// exact-size copy so a read past it shows. Data the route check refuses must leave the path
// without a route (its queries answer its own place, message 160 makes nothing); a route it
// accepts is driven: no read outside the data, no NaN turned into a scan byte, no endless walk.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Actors/AIPath.h"
#include "Actors/Car.h"
#include "Actors/CarAI.h"
#include "Actors/VehicleManager.h"
#include "Game/LevelList.h"
#include "Level/TerrainGrid.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "archive/ArchiveWriter.h"
#include "grid/GridWriter.h"
#include "hw/disc.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/phObject.h"
#include "van/VanWriter.h"

namespace {

std::filesystem::path s_root;

void RemoveDisc() {
    std::error_code ec;
    std::filesystem::remove_all(s_root, ec);
}

// A disc holding the canonical car, and flat ground 64 m square under the physics engine.
bool Scene() {
    HeapInit();
    s_root = std::filesystem::temp_directory_path() / ("kv_fuzz_carai_" + std::to_string(::getpid()));
    std::filesystem::create_directories(s_root);
    std::atexit(&RemoveDisc);
    const std::vector<uint8_t> car = van::Write(van::CanonicalCar());
    std::vector<uint8_t> image;
    std::string error;
    kvarchive::BuildArchive({{"vehicles/000/Model000.van", car}}, {}, image, error);
    kvarchive::WriteFile(s_root / "KESTRAVA.IMG", image, error);
    hw::disc::SetRoot(s_root.string());
    hw::disc::SetOutputRoot((s_root / "out").string());
    garage.Initialise();
    gs_LevelList.SetLevel(0);
    const std::vector<uint8_t> bytes = kvgrid::FlatSquare(32.0f);
    char* grid = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
    std::memcpy(grid, bytes.data(), bytes.size());
    TCworldGrid* world = nullptr;
    if (tcGridResolve(grid, &world) != 0) return false;
    g_pSystem->m_GameWorld.m_pTerrainGrid = world;
    return g_pSystem->CreatePhysicsEngine(16, 1, false) == 1;
}

HOBJECT Create(const char* name, std::vector<uint8_t>* data) {
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.iGeometry = -1;
    cs.pContext = data && !data->empty() ? data->data() : nullptr;
    cs.uContext = data ? static_cast<u32>(data->size()) : 0;
    return g_pSystem->CreateActor(name, &cs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Scene();
    if (!ready || size < 4 || size > (1u << 16)) return 0;
    const int frames = data[0] % 128;
    const uint8_t nChain = data[1] % 9;
    const uint8_t chainFlags = data[2];
    const int startAt = data[3] % 8;
    std::vector<uint8_t> route(data + 4, data + size);
    const bool accepted = CarAICheckBlock(route.data(), route.size(), nullptr) != 0;

    const HOBJECT hPath = Create("CAIPath", &route);
    auto* path = static_cast<CAIPath*>(__GetClassPointer(hPath));
    if (!path || (path->GetRoute() != nullptr) != accepted) __builtin_trap();
    std::vector<HOBJECT> chain;
    for (uint8_t i = 0; i < nChain; ++i) {
        chain.push_back(Create("CarAIWaypoint", nullptr));
        auto* w = static_cast<CarAIWaypoint*>(__GetClassPointer(chain.back()));
        w->m_iFlags = (chainFlags >> (i % 6)) & 7;
        if (i > 0) static_cast<CarAIWaypoint*>(__GetClassPointer(chain[i - 1]))->m_hNextWaypoint = chain.back();
    }
    path->m_hFirstWaypoint = chain.empty() ? nullptr : chain[0];
    path->m_fTotalPathTime = 4.0f;

    VEHICLE_INIT_POS start{MAv3(0.0f, 0.6f, 0.0f), MAq(MAm4::CreateIdentity()), nullptr};
    const HOBJECT hCar = CreateVehicle(0, start, 0);
    IInputStream* made = nullptr;
    _tagINPUTCREATE ic{hCar, &made, IST_AI_Path};
    const DWORD answer = SendMessage(hPath, MSG_INPUTCREATE, &ic);
    if (accepted && hCar && (!answer || !made)) __builtin_trap();
    if (!accepted && (answer || made)) __builtin_trap();
    if (auto* ai = static_cast<CCarAI*>(made)) {
        Car* car = static_cast<Car*>(__GetClassPointer(hCar));
        ai->SetOwner(hCar);
        car->pInput = ai;
        CBase::ResetGameFrame();
        for (int f = 0; f < frames; ++f) {
            if (f == startAt) ai->OnCommand(1);
            ai->Update();
            phEngineRun(g_pPhysicsEngine, 0.02f);
            CBase::IncreaseGameFrame();
            SendMessage(hCar, MSG_UPDATE);
        }
        for (float t : {-1.0f, 0.0f, 0.5f, 3.0f, 1e6f, NAN}) (void)ai->getTarget(t);
        car->pInput = nullptr;
        ai->Release();
    }
    for (float t : {0.0f, 1.0f, 5.0f, NAN}) {
        _tagQUERYPOS q{MAv3(0, 0, 0), t, nullptr};
        SendMessage(hPath, MSG_QUERYPOSITION, &q, 0);
    }
    if (hCar) g_pSystem->DeleteObject(hCar);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) g_pSystem->DeleteObject(*it);
    g_pSystem->DeleteObject(hPath);
    // The mission hands each actor record out once until it is reset.
    CMission::GetInstance()->Reset();
    return 0;
}
