#include "Game/Arena/ArenaGameActor.h"

#include <algorithm>
#include <cmath>

#include "Game/Arena/ArenaGames.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Mission/PropStreamIn.h"
#include "System/PhysicsSetup.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

IMPLEMENT_CREATECLASS(CArenaGameActor, "CBaseObject", 0)

// The tints' alpha is left open by the cones' design; the tint is drawn opaque.
const MAv4 CArenaGameActor::v4ATConeColourForward(0.0f, 1.0f, 0.0f, 1.0f);
const MAv4 CArenaGameActor::v4ATConeColourReverse(0.0f, 0.0f, 1.0f, 1.0f);
const MAv4 CArenaGameActor::v4ATConeColourHit(1.0f, 0.0f, 0.0f, 1.0f);
const MAv4 CArenaGameActor::v4ATConeColourComplete(1.0f, 1.0f, 0.0f, 1.0f);

namespace {

enum : DWORD { MSG_DRAW3D = 21, MSG_ACTIVATE = 131, MSG_DEACTIVATE = 132 };
// Barrels and tokens are touched and driven through, never pushed: they share the mission
// volumes' group, which the game's collision table lets every car touch without a response and
// keeps apart from the level's geometry. (The group the barrels were first given, 5, never meets
// this game's cars at all: a barrel in it could not be hit.)
enum { COLLISION_GROUP_GAME_PROPS = 4, PROP_FLAGS = 1 };

} // namespace

CArenaGameActor::CArenaGameActor()
    : m_iPropIndex(-1), m_pProp(nullptr), m_bEnabled(false), m_bSpent(false), m_iType(0), m_iFlags(0),
      m_fAwardTime(0.0f), m_animCycle(0.0f), m_selfDestruct(-1), m_bConeHit(false), m_v4TintColor(0.0f, 0.0f, 0.0f, 1.0f),
      m_iFadeTime(0), m_bGone(false) {}

CArenaGameActor::~CArenaGameActor() { FreeProp(); }

DWORD CArenaGameActor::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(pMessage->pParam)); break;
    case MSG_ACTIVATE:
        if (m_bSpent) break;
        m_bSpent = m_bEnabled = true;
        DistributeMessage(pMessage);
        break;
    case MSG_DEACTIVATE:
        if (!m_bEnabled) break;
        DistributeMessage(pMessage);
        m_bEnabled = false;
        break;
    default: DistributeMessage(pMessage); break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

DWORD CArenaGameActor::DistributeMessage(_tagMESSAGE* pMessage) {
    // A barrel or token that has gone keeps only its object until the mission deletes it.
    if (m_bGone) return 1;
    switch (m_iType) {
    case TYPE_BARREL: return BarrelChaseActor_MessageHandler(pMessage);
    case TYPE_CONE: return AutoTestCone_MessageHandler(pMessage);
    case TYPE_GATE: return RaceTrackGate_MessageHandler(pMessage);
    case TYPE_TOKEN: return SecretToken_MessageHandler(pMessage);
    default: return 1;
    }
}

void CArenaGameActor::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropEnum("pType", m_iType);
    pStream->ReadPropInt("pPropIndex", m_iPropIndex);
    pStream->ReadPropInt("pFlags", m_iFlags);
    pStream->ReadPropFloat("pAwardTime", m_fAwardTime);
}

bool CArenaGameActor::CreateGameProp() {
    // A second creation would lose the first prop's pool slots.
    if (m_pProp) return true;
    const MAv3 position = GetObjectPosition(m_hThisObject);
    MAm4 orientation = MAm4::CreateIdentity();
    GetObjectOrientation(m_hThisObject, &orientation);
    m_pProp = CMission::GetInstance()->CreateProp(m_hThisObject, m_iPropIndex, position, MAq(orientation), PROP_FLAGS, 0);
    AddObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
    return m_pProp != nullptr;
}

void CArenaGameActor::FreeProp() {
    if (m_pProp) PropPoolDeleteProp(m_pProp);
    m_pProp = nullptr;
}

void CArenaGameActor::DrawProp() {
    if (m_pProp) m_pProp->OnRender(nullptr, nullptr);
}

// One turn every 50 frames about the vertical axis; after a touch the count to its going. It goes
// by giving its prop (and the prop's body) back and dropping out of the update and the drawing:
// the object itself stays to the mission's reset, which deletes it with the mission's other
// instances (deleting it now would leave the mission holding a handle number that a later object
// may take).
void CArenaGameActor::Spin() {
    if (m_selfDestruct == 0) return;
    m_animCycle += 0.02f;
    if (m_animCycle >= 1.0f) m_animCycle -= 1.0f;
    const MAv3 position = GetObjectPosition(m_hThisObject);
    MAm4 turn;
    turn.setYRotation(6.28318531f * m_animCycle);
    SetObjectOrientation(m_hThisObject, &turn);
    SetObjectPosition(m_hThisObject, position);
    if (m_pProp) m_pProp->OnUpdate();
    if (m_selfDestruct > 0 && --m_selfDestruct == 0) {
        FreeProp();
        RemoveObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
        AddObjectFlags(m_hThisObject, OF_INACTIVE);
        m_bGone = true;
    }
}

// Barrels and tokens are touched, not hit: cars pass through them (the mission volumes' group) and
// the line checks ignore them; they spin from rest until the first touch.
void CArenaGameActor::StartSpinningPickUp() {
    if (OBobject* pBody = ::GetPhysicsObject(m_hThisObject)) {
        phObjectCollisionGroupSet(&pBody->head, COLLISION_GROUP_GAME_PROPS);
        phObjectSetLineCheck(&pBody->head, 0);
    }
    m_animCycle = 0.0f;
    m_selfDestruct = -1;
}

DWORD CArenaGameActor::BarrelChaseActor_MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_DESTROY: FreeProp(); break;
    case MSG_INITIALUPDATE:
        CreateGameProp();
        agGetArenaGames().addHuntBarrel();
        StartSpinningPickUp();
        break;
    case MSG_UPDATE: Spin(); break;
    case MSG_DRAW3D: DrawProp(); break;
    case MSG_COLLISION:
        if (m_pProp) m_pProp->OnPostCollision(static_cast<COLLISIONINFO*>(pMessage->pParam));
        break;
    case MSG_PRECOLLISION:
        // The first touch, by anything that collides with it, counts.
        if (m_selfDestruct == -1) {
            m_selfDestruct = SELF_DESTRUCT_FRAMES;
            agGetArenaGames().hitHuntBarrel();
        }
        break;
    default: break;
    }
    return 1;
}

DWORD CArenaGameActor::SecretToken_MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_DESTROY: FreeProp(); break;
    case MSG_INITIALUPDATE:
        CreateGameProp();
        StartSpinningPickUp();
        break;
    case MSG_UPDATE: Spin(); break;
    case MSG_DRAW3D: DrawProp(); break;
    case MSG_COLLISION:
        if (m_pProp) m_pProp->OnPostCollision(static_cast<COLLISIONINFO*>(pMessage->pParam));
        break;
    case MSG_PRECOLLISION:
        if (m_selfDestruct == -1) m_selfDestruct = SELF_DESTRUCT_FRAMES;
        break;
    default: break;
    }
    return 1;
}

DWORD CArenaGameActor::AutoTestCone_MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_DESTROY: FreeProp(); break;
    case MSG_INITIALUPDATE:
        CreateGameProp();
        if (m_fAwardTime < 0.1f) m_fAwardTime = 1.0f;
        m_bSpent = m_bEnabled = true;
        m_bConeHit = false;
        m_iFadeTime = 0;
        m_v4TintColor = (m_iFlags & CONE_FLAG_REVERSE) ? v4ATConeColourReverse : v4ATConeColourForward;
        break;
    case MSG_UPDATE:
        if (m_pProp) m_pProp->OnUpdate();
        if (m_iFadeTime >= 1) {
            for (int c = 0; c < 3; ++c) m_v4TintColor[c] = std::max(m_v4TintColor[c] - 0.01f, 0.0f);
            --m_iFadeTime;
        }
        break;
    case MSG_DRAW3D:
        CProp::SetTintingColour(m_v4TintColor);
        CProp::SetTintingEnable(true);
        DrawProp();
        CProp::SetTintingEnable(false);
        break;
    case MSG_COLLISION:
        if (m_pProp) m_pProp->OnPostCollision(static_cast<COLLISIONINFO*>(pMessage->pParam));
        break;
    case MSG_PRECOLLISION:
        if (!m_bConeHit && pMessage->dwParam &&
            pMessage->dwParam == static_cast<DWORD>(reinterpret_cast<uintptr_t>(CMission::GetInstance()->GetPlayer()))) {
            agGetArenaGames().awardPrecisionPenalty(m_fAwardTime);
            m_bConeHit = true;
            m_v4TintColor = v4ATConeColourHit;
            m_iFadeTime = 0;
        }
        break;
    case MSG_DEACTIVATE:
        if (!m_bConeHit) {
            m_v4TintColor = v4ATConeColourComplete;
            m_iFadeTime = CONE_FADE_FRAMES;
        }
        break;
    default: break;
    }
    return 1;
}

DWORD CArenaGameActor::RaceTrackGate_MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_DESTROY: FreeProp(); break;
    case MSG_INITIALUPDATE: CreateGameProp(); break;
    case MSG_UPDATE:
        if (m_pProp) m_pProp->OnUpdate();
        break;
    case MSG_DRAW3D:
        if (m_bEnabled) DrawProp();
        break;
    case MSG_COLLISION:
        if (m_pProp) m_pProp->OnPostCollision(static_cast<COLLISIONINFO*>(pMessage->pParam));
        break;
    case MSG_PRECOLLISION:
        if (m_pProp) m_pProp->OnPreCollision(static_cast<COLLISIONINFO*>(pMessage->pParam));
        break;
    case MSG_DEACTIVATE: m_bSpent = false; break; // it may be activated again
    default: break;
    }
    return 1;
}
