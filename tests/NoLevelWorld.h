// Tests that make the system's physics engine without a level: the world then has no static
// models and no terrain grid, so only the bodies a test makes take part.
#pragma once

#include "Level/Level.h"
#include "System/System.h"

namespace kvtest {

inline void ForgetLevelWorld()
{
    CLevel& level = g_pSystem->m_GameWorld;
    level.m_pPhysicsModels = nullptr;
    level.m_pPhysicsHeader = nullptr;
    level.m_pTerrainGrid = nullptr;
}

} // namespace kvtest
