// The world of the prop benchmarks: a fresh heap and main memory, no level, a physics engine of
// 400 bodies (or as many as asked), and the prop drawing seams answering "visible, unclipped, 10 m away" and queueing
// into a count (PropInstancesQueued) instead of the renderer.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "Mission/Mission.h"
#include "Mission/PropSeams.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "hw/memory.h"
#include "mps/MpsText.h"
#include "prop/PropWriter.h"

namespace kvbench {

inline long PropInstancesQueued = 0;

inline void OpenPropWorld(int bodies = 400) {
    hw::ResetMainMemory();
    HeapInit();
    CLevel& level = g_pSystem->m_GameWorld;
    level.m_pPhysicsModels = nullptr;
    level.m_pPhysicsHeader = nullptr;
    level.m_pTerrainGrid = nullptr;
    g_pSystem->CreatePhysicsEngine(bodies, 1, false);
    PropSeam().IsCulled = [](const MAm4&, MAv4, const BoundingSphere&) { return false; };
    PropSeam().IsClipped = [](const MAm4&, MAv4, const BoundingSphere&, float* z) {
        *z = 10.0f;
        return false;
    };
    PropSeam().Queue = [](const PropRenderInstance&) { ++PropInstancesQueued; };
    PropInstancesQueued = 0;
}

// The mission the description lines give, with a prop table of one crate, loaded and begun;
// null, with the refusal reported to the benchmark, when the mission does not load.
inline CMission* StartCrateMission(benchmark::State& state, const std::string& lines) {
    mps::Mission m = mps::ParseText(lines);
    kvprop::TableDesc desc;
    desc.props = {kvprop::Crate()};
    std::string error;
    kvprop::WritePropTable(desc, m.props, error);
    const mps::Bytes file = mps::Write(m);
    CMission* pMission = CMission::GetInstance();
    if (!pMission->LoadImage(file.data(), static_cast<unsigned>(file.size()))) {
        state.SkipWithError(pMission->GetLoadRefusal());
        return nullptr;
    }
    pMission->Initialize(1);
    pMission->Begin();
    PropInstancesQueued = 0;
    return pMission;
}

// Undoes StartCrateMission and OpenPropWorld.
inline void ClosePropWorld(CMission* pMission) {
    pMission->Reset();
    pMission->Unload();
    g_pSystem->DestroyPhysicsEngine();
    PropSeam() = PropSeamDefault();
}

} // namespace kvbench
