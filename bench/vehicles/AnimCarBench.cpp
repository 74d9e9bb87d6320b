// CAnimCar::Update: one animated car playing a path of 50 keys over 10 s (turning as it goes),
// one game frame per iteration, the path started again before its end; the physics step is not
// counted. Time is per update.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "Actors/AnimCar.h"
#include "Actors/VehicleManager.h"
#include "Game/LevelList.h"
#include "Level/TerrainGrid.h"
#include "Mission/HandleApi.h"
#include "System/FEFile.h"
#include "System/FileCache.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "archive/ArchiveWriter.h"
#include "grid/GridWriter.h"
#include "hw/disc.h"
#include "mps/MpsAnimCar.h"
#include "sce/fileio.h"
#include "sce/libcdvd.h"
#include "van/VanWriter.h"

#include "../BenchDisc.h"

namespace {


// The library may call this function several times while it settles the iteration count, so each
// call builds the disc, garage, terrain, engine and car anew and takes the world down at the end.
// Only the loop is timed.
void BM_AnimCarUpdate(benchmark::State& state)
{
    kvbench::BenchDisc disc("animcar", {{"vehicles/000/Model001.van", van::Write(van::CanonicalCar())}});
    if (!disc.Ok()) {
        state.SkipWithError(disc.Error().c_str());
        return;
    }
    garage.Initialise();
    gs_LevelList.SetLevel(0);
    const std::vector<uint8_t> grid = kvgrid::FlatSquare(64.0f);
    // The grid bytes are const, so the resolver gets a writable copy on the game heap.
    char* block = static_cast<char*>(HeapAllocate(static_cast<unsigned>(grid.size()), 16));
    std::memcpy(block, grid.data(), grid.size());
    TCworldGrid* resolved = nullptr;
    // The comma operator stores the resolved grid in the world before the engine is created; a
    // failed resolve skips both.
    if (tcGridResolve(block, &resolved) != 0 || (g_pSystem->m_GameWorld.m_pTerrainGrid = resolved,
                                                 g_pSystem->CreatePhysicsEngine(4, 1, false)) != 1) {
        state.SkipWithError("no physics");
        return;
    }
    std::vector<mps::AnimCarKey> keys;
    // The angle runs from 0 to 0.12 * 49 = 5.88 radians, about 337 degrees of a circle of radius
    // 30 round (0, -30). Key 0 falls on (0, 0.6, 0), where the car is placed below. The heading is
    // in degrees and grows with the angle.
    for (int k = 0; k < 50; ++k) {
        const float a = 0.12f * static_cast<float>(k);
        keys.push_back(mps::PoseKey(30.0f * std::sin(a), 0.6f, 30.0f * std::cos(a) - 30.0f, 90.0f + a * 57.29578f));
    }
    const mps::Bytes path = mps::AnimCarData(10.0f, keys);
    // A four-byte length precedes the path; the context pointer skips it, and the context size
    // leaves it out.
    std::vector<uint8_t> record(4 + path.size());
    const int32_t size = static_cast<int32_t>(path.size());
    std::memcpy(record.data(), &size, 4);
    std::memcpy(record.data() + 4, path.data(), path.size());
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.uFlags = 8;
    cs.iGeometry = -1;
    cs.pContext = record.data() + 4;
    cs.uContext = static_cast<u32>(record.size() - 4);
    CBase::ResetGameFrame();
    const HOBJECT h = g_pSystem->CreateActor("CAnimCar", &cs);
    VEHICLE_INIT_POS start{MAv3(0, 0.6f, 0), MAq(MAm4::CreateIdentity()), nullptr};
    SendMessage(h, MSG_CAR_SETVEHICLE, &start, 0);
    SendMessage(h, MSG_INITIALUPDATE);
    auto* car = static_cast<CAnimCar*>(__GetClassPointer(h));
    // Without a body or keys the loop would not measure path playback.
    if (!car || !car->body || !car->GetKeyCount()) {
        state.SkipWithError("no animated car");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        // Sent on iterations 0, 450, 900 and so on: at 0.02 s a frame that is every 9 s, inside
        // the 10 s path.
        if (frame++ % 450 == 0)
            SendMessage(h, MSG_ANIMCAR_START);
        CBase::IncreaseGameFrame();
        car->Update();
    }
    benchmark::DoNotOptimize(car->m_fSpeedForSound);
    // The car goes before the engine its body belongs to.
    g_pSystem->DeleteObject(h);
    g_pSystem->DestroyPhysicsEngine();
    g_pSystem->m_GameWorld.m_pTerrainGrid = nullptr;
    garage.Initialise();
    CBase::ResetGameFrame();
}
BENCHMARK(BM_AnimCarUpdate)->Unit(benchmark::kNanosecond);

} // namespace
