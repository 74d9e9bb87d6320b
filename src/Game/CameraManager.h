// CCameraManager: the in-play cameras the player cycles through and the mission switches to,
// created by class name. All its state is static; the seven car-rig ids share one camera actor,
// which choosing another of them moves to another mount of the player's car.
#pragma once

#include "system/ClassInfo.h"
#include "system/Types.h"

enum ECamId {
    ECamId_Velocity = 0,
    ECamId_CarrigDriver = 1,
    ECamId_CarrigBonnet = 2,
    ECamId_CarrigBumper = 3,
    ECamId_CarrigWheelL = 4,
    ECamId_CarrigWheelR = 5,
    ECamId_CarrigBoot = 6,
    ECamId_CarrigRearBumper = 7,
    ECamId_Carrig__First = 1,
    ECamId_Carrig__Max = 8,
    ECamId_Chase = 8,
    ECamId_Drop = 9,
    ECamId_DropZoom = 10,
    ECamId_Track = 11,
    ECamId_Dolly = 12,
    ECamId__Max = 13,
    ECamId__Invalid = 13,
};

enum : DWORD {
    MSG_CAMERA_TARGET = 256,     // pParam: the handle to follow
    MSG_CAMERA_CARRIG_MOUNT = 0x8001, // dwParam: the car's cosmetic point
};

struct SCamStats {
    const char* szCameraString;
    HOBJECT* pHObj;
    bool bTargetPlayer;
};

class CCameraManager {
public:
    CCameraManager();
    ~CCameraManager();

    static void CreateSingleCam(ECamId id);
    static void CreateCameras(unsigned short mask);
    // False (nothing changes) when the id's camera does not exist.
    static bool SetCamera(ECamId id);
    static ECamId GetCurrentCameraId() { return m_currentCamId; }
    // The developer's select: the next camera in id order that exists, the track camera handed
    // the player's car first.
    static void StepAllCameras();
    static void DeleteAllCameras();

    static int m_instanceCount;
    static HOBJECT m_hVelCamera, m_hCarRigCamera, m_hChaseCamera, m_hDropCamera, m_hDropZoomCamera, m_hTrackCamera,
        m_hDollyCamera;
    static ECamId m_currentCamId;
    static bool m_bAllCameras; // select steps through every camera (a developer switch)
    static const unsigned int m_carRigCosmeticIds[7];
    static const SCamStats m_aCameraStats[ECamId__Max];
};

extern CCameraManager* g_pCameraManager;
CCameraManager* GetCameraManager();
