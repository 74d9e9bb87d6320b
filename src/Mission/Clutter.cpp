#include "Mission/Clutter.h"

#include <cmath>
#include <cstdio>

#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "System/PhysicsSetup.h"
#include "System/Serialise.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"
#include "hw/trace.h"

IMPLEMENT_CREATECLASS(Clutter, "CBaseObject", 0)

namespace {

// The placement's rotation, or none when its rows are not a proper rotation: a sheared or scaled
// placement would otherwise hand the physics a quaternion of the wrong length.
MAq ClutterRotation(const MAm4& m) {
    const MAv3 r0(m[0]), r1(m[1]), r2(m[2]);
    const MAv3 d = r0.cross(r1) - r2;
    if (!(d.dot(d) < 1e-10f)) return MAq();
    for (const MAv3& r : {r0, r1, r2})
        if (!(std::fabs(r.dot(r) - 1.0f) < 0.00001f)) return MAq();
    return MAq(m);
}

} // namespace

Clutter::~Clutter() { FreeProp(); }

DWORD Clutter::MessageHandler(_tagMESSAGE* pMessage) {
    const bool bLive = m_pProp && m_iDestroyDelay == 0;
    switch (pMessage->dwMessageID) {
    case MSG_CREATE: OnCreate(); break;
    case MSG_DESTROY:
        FreeProp();
        m_iDestroyDelay = 0;
        break;
    case MSG_INITIALUPDATE:
        if (m_iPropFlags & CLUTTER_MAKE_AT_START) {
            MakeProp();
            m_bCreated = 1;
        }
        break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(pMessage->pParam)); break;
    case MSG_UPDATE: OnUpdate(); break;
    case MSG_DRAW3D:
        if (m_pProp) m_pProp->OnRender(nullptr, nullptr);
        break;
    case MSG_COLLISION:
        if (bLive) OnCollision(pMessage->pParam);
        break;
    case MSG_PRECOLLISION:
        if (bLive) m_pProp->OnPreCollision(static_cast<COLLISIONINFO*>(pMessage->pParam));
        break;
    case MSG_ACTIVATE:
        if (m_bCreated) AddObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
        break;
    case MSG_DEACTIVATE:
        if (m_bCreated) RemoveObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
        break;
    case MSG_QUERYDAMAGE:
        if (m_pProp && pMessage->pParam) *static_cast<float*>(pMessage->pParam) = m_pProp->QueryDamage();
        break;
    case MSG_GETTRANSFORM:
        // The drawn prop's transform, not the body's: what rides on clutter rides on what is seen.
        if (pMessage->pParam) {
            MAm4 world;
            GetObjectTransform(m_hThisObject, world);
            *static_cast<MAm4*>(pMessage->pParam) = PropThen(m_m4PropGfx2Phys, world);
        }
        return 1;
    case MSG_MAKENOW:
        if (!m_pProp) {
            MakeProp();
            m_bCreated = 1;
        }
        break;
    case MSG_BREAKAPART:
        if (m_pProp) m_pProp->DetachAll(MAv3(0.0f, 0.0f, 0.0f), 0.0f);
        break;
    case MSG_WAKE:
        if (OBobject* pBody = ::GetPhysicsObject(m_hThisObject)) phObjectWakeUp(&pBody->head);
        break;
    case MSG_RESTINGON: AddResting(static_cast<HOBJECT>(pMessage->pParam)); break;
    default: break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

void Clutter::OnCreate() {
    m_iRestObj = 0;
    m_bCreated = 0;
    m_pProp = nullptr;
    m_hSleepingOn = nullptr;
}

void Clutter::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropInt("pPropFlags", m_iPropFlags);
    pStream->ReadPropInt("pPropIndex", m_iPropIndex);
    pStream->ReadPropActorRef("pSleepingOn", m_hSleepingOn);
    pStream->ReadPropEnum("pSpecialEffect", m_iSpecialEffect);
}

void Clutter::OnCreatePhysics(_tagCREATE_ARGS* pArgs) {
    if (m_bCreated || !pArgs) return;
    // A frame step of 0 would divide by zero; it makes every prop at once, as a step of 1 does for
    // the first.
    const int iFrameMod = pArgs->iFrameMod > 0 ? pArgs->iFrameMod : 1;
    m_iCreateDelay = pArgs->iObjectIndex / iFrameMod;
    ++pArgs->iObjectIndex;
    if (m_iCreateDelay == 0) MakeProp();
    m_bCreated = 1;
}

void Clutter::OnDeletePhysics(_tagDELETE_ARGS* pArgs) {
    if (!pArgs) return;
    if (!m_pProp) {
        // A creation still waiting would make a prop for a world whose physics is gone.
        m_iCreateDelay = 0;
        m_bCreated = 0;
        return;
    }
    const int iFrameMod = pArgs->iFrameMod > 0 ? pArgs->iFrameMod : 1;
    m_iDestroyDelay = pArgs->iObjectIndex / iFrameMod + DESTROY_DELAY_EXTRA;
    ++pArgs->iObjectIndex;
    RemoveObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
}

void Clutter::OnUpdate() {
    if (m_pProp) {
        if (m_iDestroyDelay > 0) {
            if (--m_iDestroyDelay == 0) {
                FreeProp();
                // Neither made nor waiting: the next physics creation makes it again.
                m_bCreated = 0;
            }
        } else {
            m_pProp->OnUpdate();
        }
    } else if (m_iCreateDelay > 0) {
        if (--m_iCreateDelay == 0) MakeProp();
    }
}

void Clutter::OnCollision(void* pContact) {
    for (int i = 0; i < m_iRestObj; ++i)
        if (OBobject* pBody = ::GetPhysicsObject(m_hRestObjs[i])) {
            hw::trace::Report("Clutter: a hit wakes the clutter resting on it\n");
            phObjectWakeUp(&pBody->head);
        }
    m_iRestObj = 0;
    m_pProp->OnPostCollision(static_cast<COLLISIONINFO*>(pContact));
}

void Clutter::MakeProp() {
    // One prop per clutter: a second would lose the first's pool slots.
    if (m_pProp) return;
    const MAv3 position = GetObjectPosition(m_hThisObject);
    MAm4 orientation = MAm4::CreateIdentity();
    GetObjectOrientation(m_hThisObject, &orientation);
    CMission* pMission = CMission::GetInstance();
    m_pProp = pMission->CreateProp(m_hThisObject, m_iPropIndex, position, ClutterRotation(orientation),
                                   static_cast<unsigned>(m_iPropFlags), 0);
    if (!m_pProp) return;
    if (pMission->m_bRecording || !(m_iPropFlags & CLUTTER_HIDDEN_UNLESS_RECORDING))
        AddObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
    if (m_hSleepingOn && ::GetPhysicsObject(m_hThisObject)) SendMessage(m_hSleepingOn, MSG_RESTINGON, m_hThisObject, 0);
    m_pProp->GetGfx2Physics(m_m4PropGfx2Phys);
}

void Clutter::FreeProp() {
    if (m_pProp) PropPoolDeleteProp(m_pProp);
    m_pProp = nullptr;
}

void Clutter::AddResting(HOBJECT hObject) {
    // A full list drops the newcomer: it stays asleep until something touches it directly.
    if (hObject && m_iRestObj < MAX_RESTING) m_hRestObjs[m_iRestObj++] = hObject;
}

BOOL Clutter::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    u32 uProp = m_pProp ? 1 : 0;
    if (s.Serialise(&uProp, 4) != 4 || !uProp) return 1;
    if (s.IsReading() && !m_pProp) {
        MakeProp();
        m_bCreated = 1;
    }
    // A prop that cannot be made cannot take its record: the rest of the snapshot is left unread.
    if (m_pProp) m_pProp->Serialise(s);
    return m_pProp != nullptr;
}
