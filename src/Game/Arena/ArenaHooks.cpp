/*
 * Drives the arena's services through one drive. Setup gives the generator its start seed before
 * the other services start; each update then looks up the player's car afresh, tests the trigger
 * planes along its path since the last update, and steps the crowd and the effects, plus the
 * cameras in playback. The path's start is oldPos, the one piece of state kept here between
 * updates. Service pointers are tested before use, so a hook passes over a service that does not
 * exist.
 */
#include "Game/Arena/ArenaHooks.h"

#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaCar.h"
#include "Game/Arena/ArenaEffects.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaRand.h"
#include "Game/Arena/ArenaReplayCameras.h"
#include "Game/Arena/ArenaSoundbank.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Game/Arena/ArenaTriggerPlanes.h"
#include "Mission/Base.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

namespace {
MAv3 oldPos(0.0f, 0.0f, 0.0f);
} // namespace

// A reference, not a copy: its value changes with the next saArenaUpdate that finds a car.
const MAv3& saArenaOldPos() { return oldPos; }

void saArenaInit() {
    if (RecordReplay() == 1) saIterateStartVars();
    if (g_pArenaRand) g_pArenaRand->setSeed(saArenaStartVars.startSeed);
    if (g_pArenaSoundbankFx) g_pArenaSoundbankFx->init();
    if (g_pArenaEffects) g_pArenaEffects->init();
    if (g_pArenaReplayCameras) g_pArenaReplayCameras->init();
    if (g_pArenaSpectator) g_pArenaSpectator->Init();
    saSetArenaPlayerCar(nullptr);
}

SAArenaUpdateReturn saArenaUpdate(SAArenaUpdateParams* pParams, IFrontend* pFrontend) {
    SAArenaUpdateReturn result;
    result.replayCam.bNewCamera = false;
    CMission* pMission = CMission::GetInstance();
    CArenaCar* pCar = nullptr;
    if (pMission) {
        _tagHANDLE* h = GetLiveHandle(pMission->GetPlayer());
        CCmdTarget* p = h ? h->pClass : nullptr;
        if (p && p->IsKindOf(RUNTIME_CLASS(CArenaCar))) pCar = static_cast<CArenaCar*>(p);
    }
    saSetArenaPlayerCar(pCar);
    // Without a car that has a body the update ends here: oldPos keeps its value, and crowd,
    // effects and cameras are not stepped.
    if (!pCar || !pCar->body) return result;
    const MAv3 pos = *phObjectPosition(&pCar->body->head);
    // The first two frames of the engine test no gate: the car's last position is not yet its own.
    if (CBase::m_uGameFrame >= 2 && g_pArenaTriggerPlanes) g_pArenaTriggerPlanes->testAll(&oldPos, &pos);
    // Stored after the planes are tested; done sooner, the tested path would shrink to a point.
    oldPos = pos;
    if (g_pArenaSpectator) g_pArenaSpectator->Iterate();
    if (g_pArenaEffects) g_pArenaEffects->iterate();
    // The replay cameras choose only while a replay plays back.
    if (RecordReplay() == 0 && g_pArenaReplayCameras) {
        SReplayCamParams replayCam;
        replayCam.bAutoCam = pParams && pParams->replayCam.bAutoCam;
        result.replayCam = g_pArenaReplayCameras->iterate(&replayCam, pFrontend);
    }
    return result;
}

void saArenaRender() {
    if (g_pArenaSpectator) g_pArenaSpectator->RenderDebug();
}

void saArenaCleanupAfterGame() {
    if (g_pArenaSpectator) g_pArenaSpectator->Quiet();
    if (g_pArenaEffects) g_pArenaEffects->destroy();
    if (g_pArenaSoundbankFx) g_pArenaSoundbankFx->release();
}
