#include "Game/Arena/ArenaHooks.h"

#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaCar.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaPlayStandIns.h"
#include "Game/Arena/ArenaRand.h"
#include "Game/Arena/ArenaSoundbank.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Mission/Base.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

namespace {
MAv3 oldPos(0.0f, 0.0f, 0.0f);
} // namespace

const MAv3& saArenaOldPos() { return oldPos; }

void saArenaInit() {
    if (RecordReplay() == 1) saIterateStartVars();
    if (g_pArenaRand) g_pArenaRand->setSeed(saArenaStartVars.startSeed);
    if (g_pArenaSoundbankFx) g_pArenaSoundbankFx->init();
    if (g_pArenaSpectator) g_pArenaSpectator->Init();
    saSetArenaPlayerCar(nullptr);
}

SAArenaUpdateReturn saArenaUpdate(SAArenaUpdateParams* pParams, IFrontend*) {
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
    if (!pCar || !pCar->body) return result;
    oldPos = *phObjectPosition(&pCar->body->head);
    if (g_pArenaSpectator) g_pArenaSpectator->Iterate();
    // TEMPORARY: the replay cameras' stand-in until they land; they choose only in a replay.
    SReplayCamParams replayCam;
    replayCam.bAutoCam = pParams && pParams->replayCam.bAutoCam && RecordReplay() == 0;
    result.replayCam = saReplayCamerasStandIn(replayCam);
    return result;
}

void saArenaRender() {
    if (g_pArenaSpectator) g_pArenaSpectator->RenderDebug();
}

void saArenaCleanupAfterGame() {
    if (g_pArenaSpectator) g_pArenaSpectator->Quiet();
    if (g_pArenaSoundbankFx) g_pArenaSoundbankFx->release();
}
