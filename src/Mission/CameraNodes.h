// Mission scripting of the view. CCameraNode cuts to a mission camera, or switches the player's
// view to one of the car cameras, for a time or until the camera's path ends; CLookAtNode turns a
// camera towards another actor for a time; CCameraTarget is an invisible actor that rides another
// actor's timetable (a camera path, usually) so that cameras can look at a point that moves.
#pragma once

#include "Game/CameraManager.h"
#include "Mission/BaseObject.h"
#include "Mission/MissionNode.h"

class CLookAtNode : public CMissionNode {
    DECLARE_CREATECLASS(CLookAtNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    u32 m_uStartFrame = 0;
    float m_fTimeInterval = 0.0f; // seconds until success; 0 or less: never
    HOBJECT m_hLookAt = nullptr;
    HOBJECT m_hCamera = nullptr;
};

enum : int {
    CAMNODE_LIVE = 1,      // runs in live play too, and locks the player's camera switching
    CAMNODE_NOT_REPLAY = 2, // does not run while a replay or fly-by is watched
};

class CCameraNode : public CMissionNode {
    DECLARE_CREATECLASS(CCameraNode)

public:
    CCameraNode();
    ~CCameraNode() override;

    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnPathComplete(void* pPath) override;
    void OnSwitchTargets(HOBJECT hTarget) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    u32 m_uStartFrame = 0;
    HOBJECT m_hCamera = nullptr;
    HOBJECT m_hTargetCar = nullptr;
    int m_iCamType = 1;
    float m_fTimeInterval = 0.0f;
    int m_iFlags = 0;

    // The player's view a type-12 node returns to: the one current before the last car-camera cut.
    static ECamId s_ePreviousCamera;

private:
    void SelectMissionCamera();
    void SelectCarCamera();
    void Finish();
};

class CCameraTarget : public CBaseObject {
    DECLARE_CREATECLASS(CCameraTarget)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    void OnQueryPosition(_tagQUERYPOS* pQuery) override;

    BOOL m_bActive = 0;
    u32 m_uStartFrame = 0;
    float m_fStartOffset = 0.0f; // seconds added to the path time
    HOBJECT m_hTarget = nullptr;
    MAv3 m_vectOffset = MAv3(0.0f, 0.0f, 0.0f);

private:
    void OnReadProperties(IPropStreamIn* pStream);
    void OnUpdate();
};
