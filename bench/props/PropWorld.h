// The world of the prop benchmarks: a fresh heap and main memory, no level, a physics engine of
// 400 bodies (or as many as asked), and the prop drawing seams answering "visible, unclipped, 10 m away" and queueing
// into a count (PropInstancesQueued) instead of the renderer.
#pragma once

#include "Mission/PropSeams.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "hw/memory.h"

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

} // namespace kvbench
