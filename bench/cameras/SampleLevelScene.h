// The sample level (data/levels/London.txt) for the camera benchmarks: written into a disc image
// with the given car as vehicle models 0 and 1, opened, and the physics engine made over it with
// plain materials; closed again by CloseSampleLevel.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Game/LevelList.h"
#include "Level/Level.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "Actors/VehicleManager.h"
#include "archive/ArchiveWriter.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "hw/trace.h"

#include "../BenchDisc.h"

namespace kvbench {

inline bool OpenSampleLevel(benchmark::State& state, const std::vector<uint8_t>& car, const char* folder) {
    hw::trace::Enable(false);
    const std::filesystem::path root = std::filesystem::temp_directory_path() / folder;
    std::filesystem::create_directories(root);
    std::vector<uint8_t> image;
    std::string error;
    if (!kvarchive::BuildArchive({{"levels/London.lvl", SampleLevelFile()},
                                  {"vehicles/000/Model001.van", car},
                                  {"vehicles/000/Model000.van", car}},
                                 {}, image, error) ||
        !kvarchive::WriteFile(root / "KESTRAVA.IMG", image, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    hw::disc::SetRoot(root.string());
    CLevel& world = g_pSystem->m_GameWorld;
    if (!world.OpenLevel("London.lvl")) {
        state.SkipWithError("the sample level did not open");
        return false;
    }
    while (!world.OnUpdateRead()) hw::Idle();
    static PHYSMATERIAL materials[8];
    for (PHYSMATERIAL& m : materials) m = {0.1f, 0.3f, 1.0f, 1.0f};
    SetPhysicsMaterialTable(materials, 8);
    g_pSystem->CreatePhysicsEngine(16, 0, false);
    garage.Initialise();
    gs_LevelList.SetLevel(0);
    return true;
}

inline void CloseSampleLevel() {
    g_pSystem->m_GameWorld.DestroyLevel();
    SetPhysicsMaterialTable(nullptr, 0);
}

} // namespace kvbench
