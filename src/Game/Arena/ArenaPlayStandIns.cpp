// TEMPORARY: see ArenaPlayStandIns.h.
#include "Game/Arena/ArenaPlayStandIns.h"

#include "Game/CameraManager.h"

namespace {
bool s_bAutoCamShown = false;
// The sample layout's podium.
const MAv3 kPodium(11.0f, 0.0f, 16.0f);
} // namespace

SReplayCamReturn saReplayCamerasStandIn(const SReplayCamParams& params) {
    SReplayCamReturn result;
    if (params.bAutoCam && !s_bAutoCamShown) {
        result.bNewCamera = true;
        result.setCamParams.cameraType = ECamId_Track;
        result.setCamParams.bitFlags = SA_SETCAM_POSITION;
        result.setCamParams.cameraPos = MAv3(kPodium.x() + 12.0f, kPodium.y() + 8.0f, kPodium.z() - 12.0f);
    }
    // Stored on each call, automatic or not, so leaving the automatic camera rearms the request.
    // Over a run of automatic frames it gives one camera, at (23, 8, 4), on the first.
    s_bAutoCamShown = params.bAutoCam;
    return result;
}
