/*
 * Creates camera actors by class name and makes one of them the system's current view. Each camera
 * id indexes a table row giving the class, the static slot for its handle and whether it follows
 * the player. Creation fills the slots, selection reads them and records the current id, and
 * stepping tries ids through the same selection call. Deleting detaches the view, empties the
 * slots and resets the id.
 */
#include "Game/CameraManager.h"

#include <initializer_list>

#include "Actors/TrackCamera.h"
#include "Mission/Mission.h"
#include "System/System.h"

int CCameraManager::m_instanceCount = 0;
HOBJECT CCameraManager::m_hVelCamera = nullptr;
HOBJECT CCameraManager::m_hCarRigCamera = nullptr;
HOBJECT CCameraManager::m_hChaseCamera = nullptr;
HOBJECT CCameraManager::m_hDropCamera = nullptr;
HOBJECT CCameraManager::m_hDropZoomCamera = nullptr;
HOBJECT CCameraManager::m_hTrackCamera = nullptr;
HOBJECT CCameraManager::m_hDollyCamera = nullptr;
ECamId CCameraManager::m_currentCamId = ECamId__Invalid;
bool CCameraManager::m_bAllCameras = false;
const unsigned int CCameraManager::m_carRigCosmeticIds[7] = {15, 21, 14, 18, 19, 20, 27};
// Rows stand in ECamId order because the id is the index; a new id needs its row at the same
// position.
const SCamStats CCameraManager::m_aCameraStats[ECamId__Max] = {
    {"CVelCamera", &m_hVelCamera, false},       {"CCarRigCamera", &m_hCarRigCamera, true},
    {"CCarRigCamera", &m_hCarRigCamera, true},  {"CCarRigCamera", &m_hCarRigCamera, true},
    {"CCarRigCamera", &m_hCarRigCamera, true},  {"CCarRigCamera", &m_hCarRigCamera, true},
    {"CCarRigCamera", &m_hCarRigCamera, true},  {"CCarRigCamera", &m_hCarRigCamera, true},
    {"CChaseCamera", &m_hChaseCamera, true},    {"CDropCamera", &m_hDropCamera, true},
    {"CDropZoomCamera", &m_hDropZoomCamera, true}, {"CTrackCamera", &m_hTrackCamera, true},
    {"CDollyCamera", &m_hDollyCamera, true},
};

CCameraManager* g_pCameraManager = nullptr;
CCameraManager* GetCameraManager() { return g_pCameraManager; }

CCameraManager::CCameraManager() { ++m_instanceCount; }

CCameraManager::~CCameraManager() {
    --m_instanceCount;
    DeleteAllCameras();
}

void CCameraManager::CreateSingleCam(ECamId id) {
    if (id < 0 || id >= ECamId__Max) return;
    const SCamStats& stats = m_aCameraStats[id];
    // A filled slot ends the call, so a mask of 0x00FE, all seven car-rig ids, creates one actor.
    if (*stats.pHObj) return;
    _tagCREATESTRUCT create{};
    create.uSize = CREATESTRUCT_SIZE_TAG;
    create.iGeometry = -1;
    *stats.pHObj = g_pSystem->CreateActor(stats.szCameraString, &create);
    HOBJECT hPlayer = CMission::GetInstance()->m_hPlayer;
    // The target is sent only here, at creation, so a camera made while the mission has no player
    // gets none from this class.
    if (*stats.pHObj && stats.bTargetPlayer && hPlayer) SendMessage(*stats.pHObj, MSG_CAMERA_TARGET, hPlayer);
}

void CCameraManager::CreateCameras(unsigned short mask) {
    for (int id = 0; id < ECamId__Max; ++id)
        if (mask & (1u << id)) CreateSingleCam(static_cast<ECamId>(id));
}

bool CCameraManager::SetCamera(ECamId id) {
    if (id < 0 || id >= ECamId__Max || !*m_aCameraStats[id].pHObj) {
        // With no camera selected the system's view is cleared; otherwise a failed request leaves
        // the current one in place.
        if (m_currentCamId == ECamId__Invalid) g_pSystem->SetCamera(nullptr);
        return false;
    }
    if (id != m_currentCamId) {
        HOBJECT hCamera = *m_aCameraStats[id].pHObj;
        g_pSystem->SetCamera(hCamera);
        // The rig ids differ only in the mount sent: ECamId_CarrigWheelL is 4, so index 3 gives
        // cosmetic point 18.
        if (m_aCameraStats[id].pHObj == &m_hCarRigCamera)
            SendMessage(hCamera, MSG_CAMERA_CARRIG_MOUNT, nullptr, m_carRigCosmeticIds[id - ECamId_Carrig__First]);
        m_currentCamId = id;
    }
    return true;
}

void CCameraManager::DeleteAllCameras() {
    // The view is detached before its actor is deleted.
    if (g_pSystem) g_pSystem->SetCamera(nullptr);
    for (HOBJECT* slot : {&m_hVelCamera, &m_hCarRigCamera, &m_hChaseCamera, &m_hDropCamera, &m_hDropZoomCamera,
                          &m_hTrackCamera, &m_hDollyCamera}) {
        if (*slot) g_pSystem->DeleteObject(*slot);
        *slot = nullptr;
    }
    m_currentCamId = ECamId__Invalid;
}

void CCameraManager::StepAllCameras() {
    // ECamId__Invalid is 13, and (13 + 1) % 13 would start at 1 and pass over id 0; -1 makes the
    // first try 0.
    int id = m_currentCamId == ECamId__Invalid ? -1 : m_currentCamId;
    // Thirteen tries come round to the starting id, so a lone existing camera stays selected, and
    // with none the loop still ends.
    for (int step = 0; step < ECamId__Max; ++step) {
        id = (id + 1) % ECamId__Max;
        // The global holds the player's car only while SetCamera runs for the track camera.
        if (id == ECamId_Track) g_trackCameraObj = CMission::GetInstance()->m_hPlayer;
        const bool bSet = SetCamera(static_cast<ECamId>(id));
        if (id == ECamId_Track) g_trackCameraObj = nullptr;
        if (bSet) return;
    }
}
