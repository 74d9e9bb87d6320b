/*
 * Turns the messages a placed toy receives into calls on the prop it owns. Creation stores the toy
 * index and flags and places the object; the initial update reads that placement back to make the
 * prop, so the two must come in that order. Updates, drawing and collisions reach the prop only
 * while there is one. Destruction gives the prop back before it kills the extra static bodies and
 * frees their list.
 */
#include "Game/Arena/ArenaPropActor.h"

#include "Mission/Base.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Renderer/Renderer.h"
#include "System/PhysicsSetup.h"
#include "System/Heap/Heap.h"
#include "physics/objects/phObject.h"

IMPLEMENT_CREATECLASS(CArenaPropActor, "CBaseObject", 0)

namespace {
enum : DWORD { MSG_DRAW3D = 21 };
// The frame in which props were last given back: the renderer is drained once per frame before
// a prop's model can go, not once per prop.
u32 lastFramePaused = ~0u;
} // namespace

void saDeleteArenaProp(CProp*& pProp) {
    if (!pProp) return;
    // With several props deleted in frame 100, the first finds another stamp and drains, and the
    // rest find 100 and skip it. The initial ~0u matches no ordinary frame, so the very first
    // deletion drains too.
    if (CBase::m_uCurrentFrame != lastFramePaused) {
        // The frames in flight may still draw the prop's model.
        startFrame_renderer();
        startFrame_renderer();
        lastFramePaused = CBase::m_uCurrentFrame;
    }
    PropPoolDeleteProp(pProp);
    pProp = nullptr;
}

MAv4 saToyTintColour(SA_ETCS_toyColourState tint) {
    switch (tint) {
    case SA_ETCS_toyColourState_selectable: return MAv4(0.5f, 0.5f, 1.5f, 0.0f);
    case SA_ETCS_toyColourState_selected: return MAv4(1.5f, 1.5f, 0.5f, 0.0f);
    case SA_ETCS_toyColourState_clash: return MAv4(1.5f, 0.5f, 0.5f, 0.0f);
    default: return MAv4(1.0f, 1.0f, 1.0f, 0.0f);
    }
}

// The cleanup runs here as well as on MSG_DESTROY; it leaves the pointers null and the counts
// zero, so a second pass finds nothing to kill.
CArenaPropActor::~CArenaPropActor() { OnDestroy(); }

DWORD CArenaPropActor::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<const _tagCREATESTRUCT*>(pMessage->pParam)); break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_UPDATE:
        if (m_pProp) m_pProp->OnUpdate();
        break;
    case MSG_DRAW3D: OnRender(); break;
    case MSG_COLLISION:
        if (m_pProp) m_pProp->OnPostCollision(static_cast<COLLISIONINFO*>(pMessage->pParam));
        break;
    case MSG_PRECOLLISION:
        if (m_pProp) m_pProp->OnPreCollision(static_cast<COLLISIONINFO*>(pMessage->pParam));
        break;
    case MSG_ARENA_SETTINT:
        // An unknown state would index no colour: it draws untinted.
        m_toyTint = pMessage->dwParam <= SA_ETCS_toyColourState_clash ? static_cast<SA_ETCS_toyColourState>(pMessage->dwParam)
                                                                      : SA_ETCS_toyColourState_normal;
        break;
    default: break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

// Without a creation structure the index is -1, which later keeps OnInitialUpdate from making a
// prop; without a placement the object's position and heading are left alone.
void CArenaPropActor::OnCreate(const _tagCREATESTRUCT* pCreate) {
    m_iToyExportIndex = pCreate ? pCreate->iContext : -1;
    m_toyTint = SA_ETCS_toyColourState_normal;
    m_nStaticObjects = 0;
    m_toyFlags = pCreate ? pCreate->uContext : 0;
    if (!pCreate || !pCreate->pContext) return;
    SArenaPropActorPlace* pPlace = static_cast<SArenaPropActorPlace*>(pCreate->pContext);
    SetObjectPosition(m_hThisObject, pPlace->vecPos);
    SetObjectOrientation(m_hThisObject, pPlace->matOri);
}

void CArenaPropActor::OnInitialUpdate() {
    CMission* pMission = CMission::GetInstance();
    // A toy model outside the toy table has no prop: the actor stays, unseen and untouchable.
    if (m_pProp || !pMission || m_iToyExportIndex < 0 || m_iToyExportIndex >= CMission::MAX_ARENA_TOYS) return;
    const MAv3 position = GetObjectPosition(m_hThisObject);
    MAm3 orientation;
    GetObjectOrientation(m_hThisObject, orientation);
    const unsigned uFirst = (m_toyFlags & bfSleeping) ? 2 : 0;
    // Static needs both flags: bfStatic alone (flags 1) gives false, together with bfPlaymode
    // (flags 3) it gives true.
    const BOOL bStatic = (m_toyFlags & bfStatic) && (m_toyFlags & bfPlaymode);
    m_pProp = pMission->CreateProp(m_hThisObject, CMission::GetArenaToy(m_iToyExportIndex).iProp, position,
                                   MAq(orientation), uFirst, bStatic);
    AddObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
}

void CArenaPropActor::OnRender() {
    if (!m_pProp) return;
    if (m_toyTint == SA_ETCS_toyColourState_normal) {
        m_pProp->OnRender(nullptr, nullptr);
        return;
    }
    // The tint is static state of CProp, not of this prop, so it is switched off right after the
    // draw; left on, it would reach props drawn later.
    CProp::SetTintingColour(saToyTintColour(m_toyTint));
    CProp::SetTintingEnable(true);
    m_pProp->OnRender(nullptr, nullptr);
    CProp::SetTintingEnable(false);
}

void CArenaPropActor::OnDestroy() {
    saDeleteArenaProp(m_pProp);
    // The first body is the prop's, which kills it itself.
    for (unsigned i = 1; i < m_nStaticObjects; ++i)
        if (m_ppStaticObjects[i]) phObjectKill(m_ppStaticObjects[i]);
    HeapFree(m_ppStaticObjects);
    m_ppStaticObjects = nullptr;
    m_nStaticObjects = m_nStaticRoom = 0;
}

bool CArenaPropActor::AllocStaticObject(unsigned n) {
    // A second list is refused, because replacing the first would lose the bodies that OnDestroy
    // has to kill.
    if (m_ppStaticObjects || n == 0) return false;
    m_ppStaticObjects = static_cast<PHbaseObj**>(HeapAllocate(n * sizeof(PHbaseObj*), 16, __LINE__, "Unspecified"));
    if (!m_ppStaticObjects) return false;
    m_nStaticRoom = n;
    return true;
}

// Order matters: slot 0 is for the prop's own body, which OnDestroy skips, while the bodies after
// it are killed there. A refused body stays with the caller.
bool CArenaPropActor::AttachGeoObject(PHbaseObj* pObject) {
    if (m_nStaticObjects >= m_nStaticRoom) return false;
    m_ppStaticObjects[m_nStaticObjects++] = pObject;
    return true;
}

CArenaPropActor* saGetArenaPropActor(HOBJECT hObject) {
    _tagHANDLE* h = GetLiveHandle(hObject);
    CCmdTarget* p = h ? h->pClass : nullptr;
    return p && p->IsKindOf(RUNTIME_CLASS(CArenaPropActor)) ? static_cast<CArenaPropActor*>(p) : nullptr;
}
