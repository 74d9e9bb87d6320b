/*
 * Binds the cameras' outside inputs to the running game through a table of function pointers.
 * CameraSources hands out one shared, changeable table that starts as a copy of the defaults, so a
 * replaced entry stays in force for later callers.
 */
#include "Actors/CameraSources.h"

#include "Frontend/FrontendGlobals.h"
#include "System/Director/GameState.h"
#include "System/Input.h"
#include "System/PhysicsSetup.h"
#include "physics/interface/phEngine.h"
#include "system/MathsFunctions.h"

namespace {

void ReadFirstPad(_tagJOYPADSCAN* pScan) {
    if (CInput* pInput = GetInput())
        pInput->ReadPadData(pScan, PST_PAD1, 0);
    else
        *pScan = _tagJOYPADSCAN{};
}

DWORD StateID() { return g_pCurrentState ? g_pCurrentState->GetStateID() : 0; }

SCameraLineHit CastLevelLine(OBobject* pExclude, const MAv3& start, const MAv3& direction, float length,
                             int terrainSteps) {
    // Starts as a miss at full length with no material, which is what the caller gets when there
    // is no physics engine or the line meets nothing.
    SCameraLineHit hit{0, length, MAv3(0.0f, 0.0f, 0.0f), -1};
    if (!g_pPhysicsEngine) return hit;
    PHLineCollisionParameters params{pExclude, start, direction, length, 2};
    PHLineCollisionResult result{};
    if (phLineCollision(g_pPhysicsEngine, &params, &result, terrainSteps) != PH_succeeded) return hit;
    hit.bHit = 1;
    hit.fDistance = result.intercept;
    hit.vectNormal = result.normal;
    hit.iMaterial = result.material;
    return hit;
}

} // namespace

SCameraSources CameraDefaultSources() { return {&ReadFirstPad, &StateID, &RecordReplay, &CastLevelLine, &maRand}; }

SCameraSources& CameraSources() {
    static SCameraSources s_sources = CameraDefaultSources();
    return s_sources;
}
