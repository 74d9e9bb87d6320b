// Clutter: loose scenery that can be knocked about and broken (boxes, barrels, stalls). It owns one
// breakable prop from the mission's prop table, made a few per frame when the world's physics is
// created and removed a few frames after it is deleted, and it keeps a short list of the clutter
// resting on it so that a hit wakes the pile above. The design choice: the prop's body is the
// actor's physics object, so collisions, the wake message and the transform query all reach the
// prop through the actor's handle.
#pragma once

#include "Mission/BaseObject.h"
#include "Mission/PropStreamIn.h"
#include "system/Maths.h"

class CProp;

class Clutter : public CBaseObject {
    DECLARE_CREATECLASS(Clutter)

public:
    enum : DWORD {
        MSG_DRAW3D = 21,
        MSG_ACTIVATE = 131,
        MSG_DEACTIVATE = 132,
        MSG_MAKENOW = 323,
        MSG_BREAKAPART = 784,
        MSG_WAKE = 816,
        MSG_RESTINGON = 1025,
    };
    // Prop flags the clutter itself reads; the others go to the prop.
    enum { CLUTTER_HIDDEN_UNLESS_RECORDING = 4, CLUTTER_MAKE_AT_START = 8 };
    enum { MAX_RESTING = 4, DESTROY_DELAY_EXTRA = 4 };

    ~Clutter() override;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;
    void OnCreatePhysics(_tagCREATE_ARGS* pArgs) override;
    void OnDeletePhysics(_tagDELETE_ARGS* pArgs) override;

    CProp* GetProp() const { return m_pProp; }
    int GetRestingCount() const { return m_iRestObj; }

    s32 m_iCreateDelay = 0;
    s32 m_iDestroyDelay = 0;
    s32 m_iPropIndex = -1;
    CProp* m_pProp = nullptr;
    s32 m_iSpecialEffect = 0;
    s32 m_iPropFlags = 0;
    BOOL m_bCreated = 0;
    HOBJECT m_hSleepingOn = nullptr;
    HOBJECT m_hRestObjs[MAX_RESTING] = {};
    s32 m_iRestObj = 0;
    MAm4 m_m4PropGfx2Phys = MAm4::CreateIdentity();

private:
    void OnCreate();
    void OnReadProperties(IPropStreamIn* pStream);
    void OnUpdate();
    void OnCollision(void* pContact);
    void MakeProp();
    void FreeProp();
    void AddResting(HOBJECT hObject);
};
