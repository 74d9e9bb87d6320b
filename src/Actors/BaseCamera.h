// CBaseCamera: the base of every camera actor. Exactly one camera is current (CSystem::SetCamera);
// the base maps the camera messages onto virtual handlers whose defaults do nothing, and keeps the
// target most cameras follow or look at. Each derived camera checks in its update that it is the
// current one.
#pragma once

#include "Mission/BaseObject.h"
#include "System/System.h"

class Car;
class IPropStreamIn;
class CBasicRenderer;

enum : DWORD { MSG_ISCARCAMERA = 1024 };

class CBaseCamera : public CBaseObject {
    DECLARE_CREATECLASS(CBaseCamera)

public:
    ~CBaseCamera() override = default;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    virtual void OnUpdate() {}
    virtual void OnDestroy() {}
    virtual void OnInitialUpdate() {}
    virtual void OnStuntOver(u32 uResult) { (void)uResult; }
    virtual void OnPathComplete(HOBJECT hPath) { (void)hPath; }
    virtual void OnCameraSet(HOBJECT hPrevious) { (void)hPrevious; }
    virtual void OnSwitchTargets(HOBJECT hTarget);
    virtual void OnNotifyPathEnd(HOBJECT hNotify) { (void)hNotify; }
    virtual BOOL OnCameraLost(HOBJECT hNext) { (void)hNext; return 1; }
    virtual void OnPrepareCamera3D(_tagCAMERA* pCamera) { (void)pCamera; }
    virtual void OnReadProperties(IPropStreamIn* pStream) { (void)pStream; }
    virtual void OnRenderOverlays(CBasicRenderer* pRenderer) { (void)pRenderer; }
    virtual void OnCreate(_tagCREATESTRUCT* pCreate) { (void)pCreate; }
    virtual BOOL IsCarCamera() { return 0; }

    Car* GetTargetCar() const { return m_pTargetCar; }
    HOBJECT GetTargetObject() const { return m_hTarget; }

protected:
    // Whether this camera is the system's current camera: only the current one moves.
    BOOL IsCurrentCamera() const;
    // The target car while its handle still stands for it; 0 once the car has been deleted.
    Car* LiveTargetCar() const;

    Car* m_pTargetCar = nullptr;
    HOBJECT m_hTarget = nullptr;
};
