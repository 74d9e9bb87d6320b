// An animated car's path from the input, played over game time: the car is made as the mission
// makes it (the data's size in the word before it), started, and stepped with the physics engine
// on flat ground for 30 to 285 frames, the clock moving 1 to 8 frames at a time (the path head's
// first two bytes, which the game never reads, give the count and the stride), then stopped and
// deleted. Each input is also laid over a valid path of three keys. No path may read outside its
// data, write into it, or put a pose the physics cannot take into the body.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Actors/AnimCar.h"
#include "Actors/VehicleManager.h"
#include "Game/LevelList.h"
#include "Level/TerrainGrid.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "archive/ArchiveWriter.h"
#include "grid/GridWriter.h"
#include "hw/disc.h"
#include "mps/MpsAnimCar.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/phObject.h"
#include "van/VanWriter.h"

namespace {

// The canonical car on a disc of its own, and a flat ground 64 m square under the physics engine.
bool Scene() {
    HeapInit();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kv_fuzz_animcar_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    hw::disc::SetRoot(root.string());
    hw::disc::SetOutputRoot((root / "out").string());
    const std::vector<uint8_t> car = van::Write(van::CanonicalCar());
    std::vector<uint8_t> image;
    std::string error;
    if (!kvarchive::BuildArchive({{"vehicles/000/Model001.van", car}}, kvarchive::WriteOptions{}, image, error) ||
        !kvarchive::WriteFile(root / "KESTRAVA.IMG", image, error))
        __builtin_trap();
    garage.Initialise();
    gs_LevelList.SetLevel(0);
    const std::vector<uint8_t> bytes = kvgrid::FlatSquare(32.0f);
    char* grid = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
    std::memcpy(grid, bytes.data(), bytes.size());
    TCworldGrid* resolved = nullptr;
    if (tcGridResolve(grid, &resolved) != 0) __builtin_trap();
    g_pSystem->m_GameWorld.m_pTerrainGrid = resolved;
    if (g_pSystem->CreatePhysicsEngine(16, 1, false) != 1) __builtin_trap();
    return true;
}

void Play(const uint8_t* data, size_t size) {
    // The record as the mission lays it out, exactly as long as the input.
    std::vector<uint8_t> record(4 + size);
    const int32_t stored = static_cast<int32_t>(size);
    std::memcpy(record.data(), &stored, 4);
    std::memcpy(record.data() + 4, data, size);
    const std::vector<uint8_t> before = record;
    const int frames = 30 + (size > 1 ? data[1] : 0);
    const int stride = 1 + (size > 0 ? data[0] & 7 : 0);

    CBase::ResetGameFrame();
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.uFlags = 8;
    cs.iGeometry = -1;
    cs.pContext = record.data() + 4;
    cs.uContext = static_cast<u32>(record.size() - 4);
    const HOBJECT h = g_pSystem->CreateActor("CAnimCar", &cs);
    if (!h) return;
    VEHICLE_INIT_POS start{MAv3(0, 0.6f, 0), MAq(MAm4::CreateIdentity()), nullptr};
    SendMessage(h, MSG_CAR_SETVEHICLE, &start, 0);
    SendMessage(h, MSG_INITIALUPDATE);
    SendMessage(h, MSG_ANIMCAR_START);
    auto* car = static_cast<CAnimCar*>(__GetClassPointer(h));
    for (int f = 0; f < frames; ++f) {
        phEngineRun(g_pPhysicsEngine, 0.02f);
        for (int s = 0; s < stride; ++s) CBase::IncreaseGameFrame();
        SendMessage(h, MSG_UPDATE);
        if (car && car->body) {
            const MAv3 p = *phObjectPosition(&car->body->head), v = *phObjectVelocity(car->body);
            for (int i = 0; i < 3; ++i)
                if (!std::isfinite(p[i]) || !std::isfinite(v[i])) __builtin_trap();
        }
    }
    SendMessage(h, MSG_ANIMCAR_STOP);
    g_pSystem->DeleteObject(h);
    // The mission hands each actor record out once until it is reset.
    CMission::GetInstance()->Reset();
    if (record != before) __builtin_trap();
}

std::vector<uint8_t> ValidPath() {
    return mps::AnimCarData(1.5f, {mps::PoseKey(0, 0.6f, 0, 0), mps::PoseKey(2, 0.6f, 4, 30), mps::PoseKey(6, 1.0f, 6, 90)});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Scene();
    (void)ready;
    static const std::vector<uint8_t> valid = ValidPath();
    if (size == 0 || size > (1u << 16)) return 0;
    Play(data, size);
    std::vector<uint8_t> patched = valid;
    for (size_t i = 0; i < size && i < patched.size(); ++i) patched[i] ^= data[i];
    Play(patched.data(), patched.size());
    return 0;
}
