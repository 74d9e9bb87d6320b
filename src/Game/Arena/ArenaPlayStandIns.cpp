// TEMPORARY: see ArenaPlayStandIns.h.
#include "Game/Arena/ArenaPlayStandIns.h"

#include <cmath>
#include <cstdio>

#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaCars.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/CameraManager.h"

namespace {
SArenaPlayStandInLog s_log;
bool s_bAutoCamShown = false;
// The podium, the car 4.2 above it: on the sample disc's arena floor (its stunt level) at the
// start of the run-up, facing along it.
const MAv3 kPodium(11.0f, 0.0f, 16.0f);
constexpr float kPodiumOrientY = 0.75f;
constexpr float kCarHeight = 4.2f;
} // namespace

SArenaPlayStandInLog& saArenaPlayStandInLog() { return s_log; }

void saArenaEffectsSwitch(unsigned int on) { s_log.effectsOn = on > 0; }

void saArenaInit() {
    ++s_log.inits;
    s_bAutoCamShown = false;
}

SAArenaUpdateReturn saArenaUpdate(SAArenaUpdateParams* pParams, IFrontend*) {
    ++s_log.updates;
    SAArenaUpdateReturn result;
    // The replay cameras choose the view only while a replay plays under the automatic camera;
    // this stand-in's one camera is asked for once each time the automatic camera takes over.
    const bool bAuto = pParams && pParams->replayCam.bAutoCam && !RecordReplay();
    if (bAuto && !s_bAutoCamShown) {
        result.replayCam.bNewCamera = true;
        result.replayCam.setCamParams.cameraType = ECamId_Track;
        result.replayCam.setCamParams.bitFlags = SA_SETCAM_POSITION;
        result.replayCam.setCamParams.cameraPos = MAv3(kPodium.x() + 12.0f, kPodium.y() + 8.0f, kPodium.z() - 12.0f);
    }
    s_bAutoCamShown = bAuto;
    return result;
}

void saArenaRender() { ++s_log.renders; }

void saArenaCleanupAfterGame() { ++s_log.cleanups; }

MAq saGetMAqFromOrientY(float orientY) {
    const float half = 3.14159265f * (1.0f - orientY);
    return MAq(0.0f, std::sin(half), 0.0f, std::cos(half));
}

void CArenaObjects::initialise() { deleteAllToyGroups(); }

void CArenaObjects::deleteAllToyGroups() { ++s_log.toyDeletes; }

int CArenaObjects::getCarType() { return saArenaCarType; }

void CArenaObjects::setCarType(int type) { saArenaCarType = type; }

void CArenaObjects::getCarStartPos(MAv3* pPos, float* pOrientY, VEHICLE_ID) {
    if (pOrientY) *pOrientY = kPodiumOrientY;
    if (pPos) *pPos = MAv3(kPodium.x(), kPodium.y() + kCarHeight, kPodium.z());
}

bool saVerifyPlayBuffer() {
    const unsigned size = g_pArenaLayoutPack->getSizeofBufferData(CArenaLayoutPack::EBuffer_Play);
    return size != 0 && size <= CArenaLayoutPack::MaxSize();
}

bool saPlayBufferToObjects() {
    ++s_log.toyBuilds;
    return true;
}

HOBJECT saCreateArenaPlayerCar(VEHICLE_ID vehicle, VEHICLE_INIT_POS& start) {
    if (HOBJECT h = CreateVehicle(vehicle, start, VCREATE_ARENA_CAR)) return h;
    return CreateVehicle(vehicle, start, 0);
}
