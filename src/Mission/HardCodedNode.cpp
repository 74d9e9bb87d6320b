/*
 * Carries out one special effect, chosen by m_iType. OnEnable starts it and its answer decides the
 * rest: 0 for an effect that is finished at once, 1 for one that stays enabled, is driven by
 * OnUpdate where it needs that, and is undone by OnDisable. The player's car is reached both by
 * messages to the mission's player handle and directly through GetPlayerCar. The nitro power and
 * its busy flag are shared by all nodes, so one boost at most runs at a time.
 */
#include "Mission/HardCodedNode.h"

#include <cmath>

#include "Game/InGameStates/PlayerCar.h"
#include "Level/LodTree.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "Renderer/FrontEnd.h"
#include "Sfx/SfxServices.h"
#include "Sound/ee/CrashSound.h"
#include "System/SerialiseFields.h"
#include "hw/census.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

IMPLEMENT_CREATECLASS(CHardCodedNode, "CMissionNode", 0)

BOOL CHardCodedNode::s_bNitroActive = 0;
MAv3 CHardCodedNode::s_v3CannonPosition = MAv3(0.0f, 0.0f, 0.0f);

namespace {

enum : DWORD {
    MSG_QUERYBODY = 186,
    MSG_QUERYACTION = 189,
    MSG_BARRELROLL = 801,
    MSG_CARJUMP = 804,
    MSG_EJECTDRIVER = 806,
    MSG_PREEJECTDRIVER = 808,
    MSG_NITROPOWER = 32769,
};

constexpr float kCannonImpulse = 1500.0f;
constexpr int kCannonCosmeticPoint = 26;
constexpr float kBoostImpulse = 50000.0f;
constexpr int kNitroFrames = 150;
constexpr float kPi = 3.14159265358979f;

// Kept at file level because MSG_NITROPOWER passes its address; 1.0 is the value put back when a
// boost ends.
float s_fNitroPower = 1.0f;

HOBJECT Player() { return CMission::GetInstance()->GetPlayer(); }

// The body comes back as the message's DWORD answer, widened to a pointer; the result is null
// without a handle or when the answer is 0.
OBobject* BodyOf(HOBJECT h) {
    return reinterpret_cast<OBobject*>(static_cast<uintptr_t>(h ? ::SendMessage(h, MSG_QUERYBODY) : 0));
}

} // namespace

DWORD CHardCodedNode::MessageHandler(_tagMESSAGE* pMessage) {
    if (pMessage->dwMessageID == MSG_DESTROY) OnDestroy();
    return CMissionNode::MessageHandler(pMessage);
}

// Without a player the answer is 0, so a button query reads as not pressed and a command is
// dropped.
DWORD CHardCodedNode::SendToPlayer(DWORD dwMessage, void* pParam, DWORD dwParam) const {
    const HOBJECT h = Player();
    return h ? ::SendMessage(h, dwMessage, pParam, dwParam) : 0;
}

void CHardCodedNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropEnum("pType", m_iType);
    pStream->ReadPropFloat("pFloat", m_fPropFloat);
    pStream->ReadPropFloat("pTime", m_fPropTime);
    pStream->ReadPropVector("pVector", m_v4PropVector);
    pStream->ReadPropInt("pFlags", m_iFlags);
    pStream->ReadPropActorRef("pActorRef", m_hActorRef);
    pStream->ReadPropInt("pInt", m_iPropInt);
}

// Used for both switching on and switching off, so the two directions cannot pick different
// switches for the same type.
void CHardCodedNode::SetCarSwitch(Car* pCar, bool bOn) const {
    if (!pCar) return;
    if (m_iType == HCTYPE_IGNOREPLAYERUPTURNED) pCar->IgnoreOverturned(bOn);
    else if (m_iType == HCTYPE_IGNOREDRIVERDETACH) pCar->IgnoreDriverDetach(bOn);
    else if (m_iType == HCTYPE_IGNORECARDESTROYED) pCar->IgnoreCarDestroyed(bOn);
}

BOOL CHardCodedNode::OnEnable(_tagMESSAGE*) {
    if (m_bSpent || m_bEnabled) return 0;
    // Without HCFLAG_REENABLE the node works once. It is marked before the effect runs, so a
    // success output that leads back here finds it spent.
    m_bSpent = (m_iFlags & HCFLAG_REENABLE) ? 0 : 1;
    if (m_iType >= HCTYPE_CANNONROLL_STUNT5 && m_iType <= HCTYPE_IGNORECARDESTROYED) hw::census::Note("hardcoded", m_iType);
    BOOL bKeep = 0;
    Car* pCar = GetPlayerCar();
    const float fOwn = m_fPropFloat;
    switch (m_iType) {
    case HCTYPE_CANNONROLL_STUNT5:
    case HCTYPE_CANNONROLL_STUNT10:
    case HCTYPE_CANNONROLL_STUNT18:
        // With own values, pFloat is the impulse and pVector the offset; otherwise the impulse is
        // 1500 and the fixed offset is only a fallback.
        if (m_iFlags & HCFLAG_OWN_VALUES) CannonRoll(fOwn, MAv3(m_v4PropVector[0], m_v4PropVector[1], m_v4PropVector[2]), true);
        else CannonRoll(kCannonImpulse, MAv3(1.0f, 0.0f, 0.5f), false);
        SendSuccessMsg();
        break;
    case HCTYPE_NITROBOOST: bKeep = NitroBoost_OnEnable(); break;
    case HCTYPE_IMPULSEBOOST: bKeep = ImpulseBoost_OnEnable(); break;
    case HCTYPE_DEBUGTIMER:
        // The button is taken as up, so one already held when the node is enabled counts as a
        // press at the first update.
        m_bActionDown = 0;
        m_bDebugTimerRunning = 0;
        bKeep = 1;
        break;
    case HCTYPE_SETDRAWDISTANCE:
        // A value of zero or less selects the default. This and the next three cases change
        // settings that OnDisable does not put back.
        setDrawDistance(fOwn > 0.0f ? fOwn : 6500.0f);
        SendSuccessMsg();
        break;
    case HCTYPE_SETLODDISTANCE:
        measureScale_g = fOwn > 0.0f ? fOwn : 1.0f;
        SendSuccessMsg();
        break;
    case HCTYPE_SETSHADOWDISTANCE:
        setShadowDrawDistance(fOwn > 0.0f ? fOwn : 6500.0f);
        SendSuccessMsg();
        break;
    case HCTYPE_SETPEDESTRIANDISTANCE:
        setPedDrawDistance(fOwn > 0.0f ? fOwn : 80.0f);
        SendSuccessMsg();
        break;
    case HCTYPE_BARRELROLLHACK:
        SendToPlayer(MSG_BARRELROLL, nullptr, 1);
        bKeep = 1;
        break;
    case HCTYPE_CARJUMPHACK:
        SendToPlayer(MSG_CARJUMP, nullptr, 1);
        bKeep = 1;
        break;
    case HCTYPE_ISPLAYERFACINGOBJECT:
    case HCTYPE_ISPLAYERUPSIDEDOWN: bKeep = Test_OnEnable(); break;
    case HCTYPE_EJECTDRIVER: SendToPlayer(MSG_EJECTDRIVER, &m_v4PropVector, static_cast<DWORD>(m_iPropInt)); break;
    case HCTYPE_PREEJECTDRIVER: SendToPlayer(MSG_PREEJECTDRIVER, &m_v4PropVector, static_cast<DWORD>(m_iPropInt)); break;
    case HCTYPE_IGNOREPLAYERUPTURNED:
    case HCTYPE_IGNOREDRIVERDETACH:
    case HCTYPE_IGNORECARDESTROYED:
        // Held while enabled; without a car the node keeps its place in the graph all the same.
        SetCarSwitch(pCar, true);
        bKeep = 1;
        break;
    default: break;
    }
    // Must agree with the answer: OnUpdate and OnDisable act only while this flag is set.
    m_bEnabled = bKeep;
    return bKeep;
}

BOOL CHardCodedNode::OnDisable(_tagMESSAGE*) {
    // Keeps the undo to one run per enable; a one-shot effect never gets past this line.
    if (!m_bEnabled) return 0;
    switch (m_iType) {
    case HCTYPE_NITROBOOST: NitroBoost_OnDisable(); break;
    case HCTYPE_BARRELROLLHACK: SendToPlayer(MSG_BARRELROLL, nullptr, 0); break;
    case HCTYPE_CARJUMPHACK: SendToPlayer(MSG_CARJUMP, nullptr, 0); break;
    case HCTYPE_IGNOREPLAYERUPTURNED:
    case HCTYPE_IGNOREDRIVERDETACH:
    case HCTYPE_IGNORECARDESTROYED: SetCarSwitch(GetPlayerCar(), false); break;
    case HCTYPE_ISPLAYERFACINGOBJECT:
    case HCTYPE_ISPLAYERUPSIDEDOWN: Test_OnDisable(); break;
    default: break;
    }
    m_bEnabled = 0;
    return 1;
}

void CHardCodedNode::OnUpdate(_tagMESSAGE*) {
    if (!m_bEnabled) return;
    switch (m_iType) {
    case HCTYPE_NITROBOOST: NitroBoost_OnUpdate(); break;
    case HCTYPE_DEBUGTIMER: DebugTimer_OnUpdate(); break;
    case HCTYPE_ISPLAYERFACINGOBJECT:
    case HCTYPE_ISPLAYERUPSIDEDOWN: Test_OnUpdate(); break;
    default: break;
    }
}

void CHardCodedNode::OnStuntOver(unsigned) {
    // Lets a test node that is disabled after the stunt finish without sending a result.
    m_bStuntOver = 1;
    if (m_iType == HCTYPE_NITROBOOST) ::SendMessage(m_hThisObject, MSG_DISABLE);
}

void CHardCodedNode::OnDestroy() {
    // The nitro state is static and outlives the node. If a node destroyed during a boost left the
    // busy flag set, later nitro nodes would be refused.
    if (m_iType != HCTYPE_NITROBOOST) return;
    s_bNitroActive = 0;
    s_fNitroPower = 1.0f;
    SendToPlayer(MSG_NITROPOWER, &s_fNitroPower);
}

BOOL CHardCodedNode::NitroBoost_OnEnable() {
    if (s_bNitroActive) return 0; // one nitro at a time
    s_bNitroActive = 1;
    if (!Player()) return 1;
    if (m_iFlags & HCFLAG_OWN_VALUES) {
        s_fNitroPower = m_fPropFloat;
        // 50 updates to the second: a pTime of 3.0 gives 150, the same as the default.
        m_iCountdown = static_cast<int>(m_fPropTime * 50.0f);
    } else {
        s_fNitroPower = 2.0f;
        m_iCountdown = kNitroFrames;
    }
    SendToPlayer(MSG_NITROPOWER, &s_fNitroPower);
    return 1;
}

void CHardCodedNode::NitroBoost_OnUpdate() {
    // In this mode the countdown is ignored and the boost lasts as long as the action query
    // answers non-zero.
    if (m_iFlags & HCFLAG_WHILE_BUTTON) {
        if (!SendToPlayer(MSG_QUERYACTION)) ::SendMessage(m_hThisObject, MSG_DISABLE);
        return;
    }
    // The test precedes the decrement, so a count of 150 is used up by 150 updates and the 151st
    // sends the disable.
    if (m_iCountdown <= 0) ::SendMessage(m_hThisObject, MSG_DISABLE);
    else --m_iCountdown;
}

void CHardCodedNode::NitroBoost_OnDisable() {
    s_fNitroPower = 1.0f;
    SendToPlayer(MSG_NITROPOWER, &s_fNitroPower);
    m_iCountdown = 0;
    // Cleared before the success message, so that a nitro node started by that message is not
    // refused.
    s_bNitroActive = 0;
    SendSuccessMsg();
}

// Pushes the car along its own up axis (row 1) at a point away from its position, which makes it
// roll as well as rise. The point is given in the car's axes and turned to world directions: the
// offset (1, 0, 0.5) becomes row 0 plus half of row 2.
void CHardCodedNode::CannonRoll(float fImpulse, const MAv3& offset, bool bUseOffset) {
    Car* pCar = GetPlayerCar();
    const HOBJECT hPlayer = Player();
    if (!pCar || !hPlayer) return;
    OBobject* pBody = BodyOf(hPlayer);
    MAm4 orientation = MAm4::CreateIdentity();
    GetObjectOrientation(hPlayer, &orientation);
    const MAv3 position = GetObjectPosition(hPlayer);
    MAv3 impulse = MAv3(orientation[1]) * fImpulse;
    MAv3 local = offset;
    if (!bUseOffset)
        if (const MAv3* pPoint = pCar->GetCosmeticPosition(kCannonCosmeticPoint, true)) local = *pPoint;
    MAv3 point = MAv3(orientation[0]) * local[0] + MAv3(orientation[1]) * local[1] + MAv3(orientation[2]) * local[2];
    // The explosion's sound follows its position while it plays: the storage outlives the call.
    s_v3CannonPosition = position + point;
    if (gSfxExplosion) gSfxExplosion->Booom(Vector3_32(s_v3CannonPosition[0], s_v3CannonPosition[1], s_v3CannonPosition[2]));
    make_explosion_sound(&s_v3CannonPosition);
    // The impulse takes the point relative to the car's position; only the explosion and its sound
    // use the world position.
    if (pBody) phObjectApplyImpulse(pBody, &impulse, &point);
}

// Gives one push and answers 0 in every case, so the node never stays enabled. The target is the
// referenced actor, or the player if there is no reference. When no car or no body is found,
// success is still sent so that the graph goes on; a car with no wheel on the ground gets neither
// push nor message.
BOOL CHardCodedNode::ImpulseBoost_OnEnable() {
    HOBJECT hTarget = m_hActorRef;
    Car* pCar = nullptr;
    if (hTarget) pCar = dynamic_cast<Car*>(__GetClassPointer(hTarget));
    else if (GetPlayerCar() && Player()) {
        pCar = GetPlayerCar();
        hTarget = Player();
    }
    if (!pCar) {
        SendSuccessMsg();
        return 0;
    }
    if (pCar->GetNumWheelsOnGround() == 0) return 0;
    OBobject* pBody = BodyOf(hTarget);
    if (!pBody) {
        SendSuccessMsg();
        return 0;
    }
    // The node's own value counts only when positive: with the flag set and pFloat 0, the boost is
    // still 50000.
    const float fMagnitude = (m_iFlags & HCFLAG_OWN_VALUES) && m_fPropFloat > 0.0f ? m_fPropFloat : kBoostImpulse;
    // Along the body's forward axis, through the centre of gravity and with no angular part, so
    // the push adds speed without turning the car.
    MAv3 linear = MAv3((*phObjectToWorldMatrix(pBody))[2]) * fMagnitude;
    MAv3 angular(0.0f, 0.0f, 0.0f);
    phObjectApplyImpulseAtCOG(pBody, &linear, &angular);
    SendSuccessMsg();
    return 0;
}

void CHardCodedNode::DebugTimer_OnUpdate() {
    const BOOL bDown = SendToPlayer(MSG_QUERYACTION) != 0;
    // Acts only on the change from up to down, so a button held over many updates toggles the
    // timer once. The first press resets and starts it, the next one stops it.
    if (bDown && !m_bActionDown) {
        CTimer* pTimer = CMission::GetInstance()->GetTimer();
        if (m_bDebugTimerRunning) {
            pTimer->Stop();
        } else {
            pTimer->Reset();
            pTimer->Start();
        }
        m_bDebugTimerRunning = !m_bDebugTimerRunning;
    }
    m_bActionDown = bDown;
}

// Computes the cosine as a power series up to the twelfth power, which is accurate only for small
// angles. The angle is therefore wrapped to within pi and then folded to within pi/2 with a change
// of sign. For 120 degrees, 2.094 is folded to 1.047 with sign -1, and the result is -0.5.
float CHardCodedNode::FacingCosine(float fDegrees) {
    float a = fDegrees * (kPi / 180.0f);
    if (std::fabs(a) > kPi) a -= 2.0f * kPi * std::floor((a + kPi) / (2.0f * kPi));
    float fSign = 1.0f;
    if (a > kPi * 0.5f) {
        a = kPi - a;
        fSign = -1.0f;
    } else if (a < -kPi * 0.5f) {
        a = a + kPi;
        fSign = -1.0f;
    }
    const float a2 = a * a;
    return fSign * (1.0f - a2 / 2.0f * (1.0f - a2 / 12.0f * (1.0f - a2 / 30.0f * (1.0f - a2 / 56.0f * (1.0f - a2 / 90.0f * (1.0f - a2 / 132.0f))))));
}

bool CHardCodedNode::IsPlayerFacingObject() const {
    Car* pCar = GetPlayerCar();
    const HOBJECT hPlayer = Player();
    if (!hPlayer || !m_hActorRef || !pCar || !pCar->body) return false;
    MAv3 direction = GetObjectPosition(m_hActorRef) - GetObjectPosition(hPlayer);
    // Standing at the player's own place the actor is in no direction: not faced.
    if (direction.MagnitudeSqr() <= 0.0f) return false;
    direction.Normalize();
    MAv3 forward((*phObjectToWorldMatrix(pCar->body))[2]);
    if (forward.MagnitudeSqr() <= 0.0f) return false;
    forward.Normalize();
    // Both vectors have unit length, so the dot product is the cosine of the angle between them. A
    // larger cosine means a smaller angle: with pFloat 60 the actor is faced when the product is
    // at least 0.5.
    return direction.dot(forward) >= FacingCosine(m_fPropFloat);
}

bool CHardCodedNode::IsPlayerUpsideDown() const {
    Car* pCar = GetPlayerCar();
    // Element [1][1] is the height component of the body's up axis. It turns negative past a tilt
    // of 90 degrees; a car lying exactly on its side does not count.
    return pCar && pCar->body && (*phObjectTransform(&pCar->body->head))[1][1] < 0.0f;
}

bool CHardCodedNode::Test() const {
    return m_iType == HCTYPE_ISPLAYERFACINGOBJECT ? IsPlayerFacingObject() : IsPlayerUpsideDown();
}

// Tests at once and reports success if the condition already holds. If not, the node either stays
// enabled to test on each update or reports failure straight away.
BOOL CHardCodedNode::Test_OnEnable() {
    m_bSucceeded = 0;
    if (Test()) {
        SendSuccessMsg();
        m_bSucceeded = 1;
        return 0;
    }
    if (m_iFlags & HCFLAG_KEEP_WATCHING) return 1;
    SendFailedMsg();
    return 0;
}

void CHardCodedNode::Test_OnUpdate() {
    if (m_bSucceeded || !Test()) return;
    SendSuccessMsg();
    // The node ends itself here without a disable message, so both records of its state have to be
    // cleared: its own flag and the one in the handle. OnDisable then returns early and no second
    // result is sent.
    m_bEnabled = 0;
    m_bSucceeded = 1;
    DisableLogicNode(m_hThisObject);
}

// A watching node gives its final answer when it is disabled: one last test decides between
// success and failure.
void CHardCodedNode::Test_OnDisable() {
    if (m_bSucceeded) return;
    if (Test()) {
        if (!m_bStuntOver) SendSuccessMsg();
        m_bSucceeded = 1;
    } else if (!m_bStuntOver) {
        SendFailedMsg();
    }
}

// The order of the fields is the stored layout, which begins with what CCmdTarget writes. The
// values from OnReadProperties and the shared nitro state are not stored.
BOOL CHardCodedNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    SerialiseBOOL(s, m_bEnabled);
    SerialiseBOOL(s, m_bSpent);
    SerialiseBOOL(s, m_bSucceeded);
    SerialiseBOOL(s, m_bStuntOver);
    Serialise(s, m_iCountdown);
    SerialiseBOOL(s, m_bDebugTimerRunning);
    SerialiseBOOL(s, m_bActionDown);
    return 1;
}
