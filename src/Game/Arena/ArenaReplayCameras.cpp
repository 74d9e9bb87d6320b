/*
 * Picks the camera of an automatic replay from where the player's car is. Each automatic frame
 * counts down the hold; once it is over, the placed toys' zones are searched, then the built-in
 * ones, and last comes the default cycle. A camera is reported only when the chosen table entry
 * differs from the previous one. The tables and counts belong to the file, not the object, so
 * constructing an object empties the temporary lists. Choices travel as pointers into these tables
 * until iterate copies one into its result.
 */
#include "Game/Arena/ArenaReplayCameras.h"

#include "Actors/TrackCamera.h"
#include "Game/Arena/ArenaCar.h"
#include "Game/CameraManager.h"
#include "Mission/Mission.h"
#include "System/language/LocalText.h"
#include "felib/Source/IFrontend.h"
#include "physics/objects/phObject.h"

CArenaReplayCameras* g_pArenaReplayCameras = nullptr;

namespace {

SSetCamParams Cam(ECamId id, u32 flags, MAv3 pos = MAv3(0.0f, 0.0f, 0.0f)) {
    SSetCamParams p;
    p.cameraType = id;
    p.bitFlags = flags;
    p.cameraPos = pos;
    return p;
}
SRadiusCamStruct Radius(MAv3 at, float r, ECamId id, MAv3 camPos) { return {at, r, Cam(id, SA_SETCAM_POSITION, camPos)}; }

// Only the dolly entry gets a real position, written by iterate when its turn comes; the track
// entry keeps the origin.
SSetCamParams l_aArenaDefaultCams[SA_REPLAY_DEFAULT_CAMS] = {
    Cam(ECamId_Dolly, SA_SETCAM_POSITION), Cam(ECamId_CarrigBonnet, 0), Cam(ECamId_CarrigRearBumper, 0),
    Cam(ECamId_CarrigWheelL, 0),           Cam(ECamId_Track, SA_SETCAM_POSITION), Cam(ECamId_CarrigBumper, 0),
    Cam(ECamId_CarrigWheelR, 0),           Cam(ECamId_CarrigBoot, 0),
};
// Survives runs and instances: the cycle goes on where the last replay left it.
unsigned int l_currentDefaultCam = 0;

const MAv3 O(0.0f, 0.0f, 0.0f);
SRadiusCamStruct l_aArenaPermRadiusCams[] = {
    Radius(MAv3(-180, 0, 0), 65, ECamId_Dolly, MAv3(-180, 10, 0)),
    Radius(MAv3(180, 0, 0), 65, ECamId_Dolly, MAv3(180, 10, 0)),
    Radius(MAv3(0, 0, -100), 30, ECamId_Track, O),
    Radius(MAv3(50, 0, 40), 30, ECamId_Track, O),
    Radius(MAv3(-20, 0, 40), 45, ECamId_Dolly, MAv3(-30, 15, 50)),
    Radius(MAv3(-72, 0, -88), 15, ECamId_Track, O),
    Radius(MAv3(72, 0, -88), 15, ECamId_Track, O),
    Radius(MAv3(120, 0, -88), 15, ECamId_Track, O),
    Radius(MAv3(-124, 0, -32), 25, ECamId_Track, O),
    Radius(MAv3(-64, 0, -32), 15, ECamId_Track, O),
    Radius(MAv3(48, 0, -32), 35, ECamId_Track, O),
    Radius(MAv3(220, 0, 92), 60, ECamId_Dolly, MAv3(210, 12, 80)),
    Radius(MAv3(-220, 0, 92), 60, ECamId_Track, MAv3(-210, 12, 80)),
    Radius(MAv3(-220, 0, -92), 60, ECamId_Dolly, MAv3(-210, 12, -80)),
    Radius(MAv3(220, 0, -92), 60, ECamId_Track, MAv3(210, 12, -80)),
};
SBoxCamStruct l_aArenaPermBoxCams[] = {
    {MAv3(-92, 0, 96), MAv3(20, 30, 128), Cam(ECamId_Dolly, SA_SETCAM_POSITION, MAv3(-60, 10, 105))},
    {MAv3(15, 0, 96), MAv3(92, 30, 128), Cam(ECamId_Dolly, SA_SETCAM_POSITION, MAv3(30, 5, 127))},
};
constexpr unsigned kPermRadius = sizeof l_aArenaPermRadiusCams / sizeof l_aArenaPermRadiusCams[0];
constexpr unsigned kPermBox = sizeof l_aArenaPermBoxCams / sizeof l_aArenaPermBoxCams[0];

SRadiusCamStruct l_aArenaTempRadiusCams[SA_REPLAY_TEMP_CAMS];
unsigned l_nActiveTempRadiusCams = 0;
SBoxCamStruct l_aArenaTempBoxCams[SA_REPLAY_TEMP_CAMS];
unsigned l_nActiveTempBoxCams = 0;

float Min(float a, float b) { return a < b ? a : b; }
float Max(float a, float b) { return a > b ? a : b; }

} // namespace

CArenaReplayCameras::CArenaReplayCameras() { cleanTempCamLists(); }

void CArenaReplayCameras::init() {
    // At 0 the next countdown gives -1, so the choice is made at once; with no last entry,
    // whatever is chosen counts as new.
    m_currentCamWait = 0;
    m_pLastCamParams = nullptr;
}

void CArenaReplayCameras::cleanTempCamLists() { l_nActiveTempRadiusCams = l_nActiveTempBoxCams = 0; }

void CArenaReplayCameras::addRadiusCam(SSetCamParams params, MAv3 catchPos, float catchRadius) {
    if (l_nActiveTempRadiusCams >= SA_REPLAY_TEMP_CAMS) return;
    l_aArenaTempRadiusCams[l_nActiveTempRadiusCams++] = {catchPos, catchRadius, params};
}

void CArenaReplayCameras::addBoxCam(SSetCamParams params, MAv3 a, MAv3 b) {
    if (l_nActiveTempBoxCams >= SA_REPLAY_TEMP_CAMS) return;
    // The containment test needs ordered corners, so they are sorted axis by axis: (5, 0, 9) and
    // (1, 4, 2) become (1, 0, 2) and (5, 4, 9).
    const MAv3 low(Min(a[0], b[0]), Min(a[1], b[1]), Min(a[2], b[2]));
    const MAv3 high(Max(a[0], b[0]), Max(a[1], b[1]), Max(a[2], b[2]));
    l_aArenaTempBoxCams[l_nActiveTempBoxCams++] = {low, high, params};
}

SSetCamParams* CArenaReplayCameras::getBestRadiusCamFromGroup(SRadiusCamStruct* pCams, unsigned n, const MAv3& pos) {
    SSetCamParams* pBest = nullptr;
    float best = 0.0f;
    for (unsigned i = 0; i < n; ++i) {
        const float d = (pos - pCams[i].catchPos).length();
        // The distance counts height too, and the edge is outside: with radius 30, a car at 29.9
        // is caught and one at 30 is not.
        if (pCams[i].catchRadius > 0.0f && !(d < pCams[i].catchRadius)) continue;
        if (!pBest || d < best) {
            pBest = &pCams[i].camParams;
            best = d;
        }
    }
    return pBest;
}

SSetCamParams* CArenaReplayCameras::getBestBoxCamFromGroup(SBoxCamStruct* pCams, unsigned n, const MAv3& pos) {
    SSetCamParams* pBest = nullptr;
    float best = 0.0f;
    for (unsigned i = 0; i < n; ++i) {
        const SBoxCamStruct& b = pCams[i];
        bool bIn = true;
        for (int k = 0; k < 3; ++k) bIn = bIn && b.pointLow[k] <= pos[k] && pos[k] <= b.pointHigh[k];
        if (!bIn) continue;
        // Where boxes overlap, the nearest centre wins. The two permanent boxes share x from 15 to
        // 20: at x 18 their centres, at x -36 and 53.5, are 54 and 35.5 away along that axis, so
        // the second is taken.
        const float d = (pos - (b.pointLow + b.pointHigh) * 0.5f).length();
        if (!pBest || d < best) {
            pBest = &pCams[i].camParams;
            best = d;
        }
    }
    return pBest;
}

SReplayCamReturn CArenaReplayCameras::iterate(SReplayCamParams* pParams, IFrontend* pFrontend) {
    SReplayCamReturn result;
    result.bNewCamera = false;
    if (!pParams || !pParams->bAutoCam) {
        m_currentCamWait = 0;
        return result;
    }
    if (pFrontend) {
        const char* pszLabel = lgGetText(T_AutoCamera);
        // The dark copy, two units right and down, goes first as a shadow under the coloured one.
        // Both come before the hold check, so the label also shows on waiting frames.
        pFrontend->DrawString(pszLabel, 82, 62, 0, 1.0f, 1.0f, 0, 0, 0, 255, 0);
        pFrontend->DrawString(pszLabel, 80, 60, 0, 1.0f, 1.0f, 37, 149, 197, 160, 0);
    }
    // A hold of 150 returns early on 149 calls and chooses on the 150th. If the choice is
    // unchanged the wait stays at or below 0, so the zones are then searched each automatic frame.
    if (--m_currentCamWait > 0) return result;
    // Without a car there is nothing to place a camera by; the next frame tries again.
    CArenaCar* pCar = saGetArenaPlayerCar();
    if (!pCar || !pCar->GetBody()) return result;
    const MAv3 pos = *phObjectPosition(&pCar->GetBody()->head);

    // The toys' zones go before the built-in ones, and boxes before circles in each pair; distance
    // is compared only within one table.
    SSetCamParams* pChoice = getBestBoxCamFromGroup(l_aArenaTempBoxCams, l_nActiveTempBoxCams, pos);
    if (!pChoice) pChoice = getBestRadiusCamFromGroup(l_aArenaTempRadiusCams, l_nActiveTempRadiusCams, pos);
    if (!pChoice) pChoice = getBestBoxCamFromGroup(l_aArenaPermBoxCams, kPermBox, pos);
    if (!pChoice) pChoice = getBestRadiusCamFromGroup(l_aArenaPermRadiusCams, kPermRadius, pos);
    if (!pChoice) {
        // Stepping before use makes entry 1 the first default of the program; entry 7 is followed
        // by 0.
        l_currentDefaultCam = (l_currentDefaultCam + 1) % SA_REPLAY_DEFAULT_CAMS;
        pChoice = &l_aArenaDefaultCams[l_currentDefaultCam];
        if (pChoice->cameraType == ECamId_Dolly) pChoice->cameraPos = pos + MAv3(0.0f, 4.0f, 0.0f);
    }
    if (pChoice == m_pLastCamParams) return result;

    m_pLastCamParams = pChoice;
    result.setCamParams = *pChoice;
    if (pChoice->cameraType == ECamId_Track) g_trackCameraObj = CMission::GetInstance()->m_hPlayer;
    m_currentCamWait = SA_REPLAY_CAM_HOLD;
    result.bNewCamera = true;
    return result;
}

void _saCreateArenaReplayCameras() { g_pArenaReplayCameras = new CArenaReplayCameras; }
void _saDestroyArenaReplayCameras() {
    delete g_pArenaReplayCameras;
    g_pArenaReplayCameras = nullptr;
}
