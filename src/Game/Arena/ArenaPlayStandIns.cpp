// TEMPORARY: see ArenaPlayStandIns.h.
#include "Game/Arena/ArenaPlayStandIns.h"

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

SReplayCamReturn saReplayCamerasStandIn(const SReplayCamParams& params) {
    SReplayCamReturn result;
    if (params.bAutoCam && !s_bAutoCamShown) {
        result.bNewCamera = true;
        result.setCamParams.cameraType = ECamId_Track;
        result.setCamParams.bitFlags = SA_SETCAM_POSITION;
        result.setCamParams.cameraPos = MAv3(kPodium.x() + 12.0f, kPodium.y() + 8.0f, kPodium.z() - 12.0f);
    }
    s_bAutoCamShown = params.bAutoCam;
    return result;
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
    return CreateVehicle(vehicle, start, VCREATE_ARENA_CAR);
}
