// CTaskActor: marks a task for the player: an icon floating above a point of the world (blinking
// while the player is far off, optionally with a counter of seconds), optionally a prop at the same
// place and an icon in the side panel, optionally pinned to another actor so that it rides with
// it. Task and score nodes drive it: 80 adds the task, 81 ends it, 82 and 83 mark it failed or
// succeeded in the mission's task manager, which colours its icons by status.
#pragma once

#include "Mission/BaseObject.h"
#include "Mission/PropStreamIn.h"
#include "Mission/TaskParticle.h"
#include "system/Maths.h"

class CProp;

class CTaskActor : public CBaseObject {
    DECLARE_CREATECLASS(CTaskActor)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    enum {
        TASK_WORLDICON = 1,
        TASK_MANAGED = 2,
        TASK_MIRROR = 4,
        TASK_FLIP = 8,
        TASK_PANELICON = 16,
    };

    s32 m_iPropIndex = -1;
    CProp* m_pProp = nullptr;
    s32 m_iCountdown = 0; // frames left on the counter
    s32 m_iCountdownBegin = 0; // seconds; 0: no counter
    s32 m_iFlags = TASK_WORLDICON | TASK_MANAGED;
    u32 m_uTaskID = 0; // 0: no task added
    float m_fIconHeight = 0.0f;
    float m_fBlinkDistance = 0.0f; // 0: never blinks
    HOBJECT m_hPinTarget = nullptr;
    _tagIMAGEITEM m_TaskIcon{0, 0xFFFFFFFFu};
    MAv3 m_v3Scale{1.0f, 1.0f, 1.0f};
    MAm4 m_m4ParentTM = MAm4::CreateIdentity();
    MAm4 m_m4OffsetTM = MAm4::CreateIdentity();
    MAm4 m_m4TaskTM = MAm4::CreateIdentity();
    TaskParticle m_Counter;
    TaskParticle m_Particle;

private:
    void OnCreate();
    void OnDestroy();
    void OnInitialUpdate();
    void OnReadProperties(IPropStreamIn* pStream);
    void OnUpdate();
    void OnRender2D();
    void OnRender3D();
    void OnTaskStart();
    void OnTaskEnd();
    void PlaceAt(const MAm4& transform);
};

// The panel icon's box in overlay pixels.
extern int iPersistX, iPersistY, iPersistW, iPersistH;
