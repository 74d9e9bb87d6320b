// The automatic camera of an arena replay: zones over the arena floor decide which camera shows
// the car (a fixed dolly, the track camera or a camera on the car), and a camera chosen is held
// for at least 150 frames. Permanent zones are built in; the placed toys add up to five temporary
// zones of each shape (each loop adds one); outside every zone eight default cameras take turns.
#pragma once

#include "Game/Arena/ArenaHooks.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"

class IFrontend;

struct SRadiusCamStruct {
    MAv3 catchPos;
    float catchRadius; // 0 or less catches everywhere
    SSetCamParams camParams;
};
struct SBoxCamStruct {
    MAv3 pointLow, pointHigh; // each axis of pointLow at most that of pointHigh
    SSetCamParams camParams;
};

enum { SA_REPLAY_CAM_HOLD = 150, SA_REPLAY_TEMP_CAMS = 5, SA_REPLAY_DEFAULT_CAMS = 8 };

class CArenaReplayCameras {
    KV_HEAP_NEW
public:
    CArenaReplayCameras();

    // A run starts: the next automatic frame chooses at once.
    void init();
    // The placed toys are reset: their zones go.
    void cleanTempCamLists();
    // A sixth zone of either shape is dropped.
    void addRadiusCam(SSetCamParams params, MAv3 catchPos, float catchRadius);
    void addBoxCam(SSetCamParams params, MAv3 a, MAv3 b);

    // Once a replay frame: draws the automatic camera's label and, when the hold is over and
    // the zone holding the car asks for another camera, returns it as a new camera.
    SReplayCamReturn iterate(SReplayCamParams* pParams, IFrontend* pFrontend);

    // The best zone holding pos, or null (exposed for the editor's camera and for tests).
    static SSetCamParams* getBestRadiusCamFromGroup(SRadiusCamStruct* pCams, unsigned n, const MAv3& pos);
    static SSetCamParams* getBestBoxCamFromGroup(SBoxCamStruct* pCams, unsigned n, const MAv3& pos);

    int m_currentCamWait = 0;
    SSetCamParams* m_pLastCamParams = nullptr;
};

extern CArenaReplayCameras* g_pArenaReplayCameras;
void _saCreateArenaReplayCameras();
void _saDestroyArenaReplayCameras();
