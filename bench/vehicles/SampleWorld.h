// The sample level as the world of a vehicle benchmark: opened from the benchmark's own disc
// (bench/BenchDisc.h), with the standard physical materials and a physics engine for the given
// number of bodies, on game frame 0; closed again, with the garage emptied, by CloseSampleWorld.
#pragma once

#include <vector>

#include "Actors/VehicleManager.h"
#include "Game/PhysMaterialManager.h"
#include "Level/Level.h"
#include "Mission/Base.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "cmat/CmatWriter.h"
#include "hw/clock.h"

namespace kvbench {

inline bool OpenSampleWorld(int bodies) {
    garage.Initialise();
    const std::vector<uint8_t> cmat = cmat::WriteCmat(cmat::DefaultMaterials());
    CreatePhysMaterialManager(cmat.data(), static_cast<unsigned>(cmat.size()));
    CLevel& world = g_pSystem->m_GameWorld;
    if (!world.OpenLevel("London.lvl")) return false;
    while (!world.OnUpdateRead()) hw::Idle();
    if (g_pSystem->CreatePhysicsEngine(bodies, 0, false) != 1) return false;
    CBase::ResetGameFrame();
    return true;
}

inline void CloseSampleWorld() {
    g_pSystem->m_GameWorld.DestroyLevel();
    DestroyPhysMaterialManager();
    garage.Initialise();
    CBase::ResetGameFrame();
}

} // namespace kvbench
