/*
 * Each node reacts to an enable or disable by sending success, failure or actor signals onward.
 * The first three act at once inside the handler, while the area and button nodes only arm
 * themselves there and do their watching in OnUpdate. Properties supply handles and settings;
 * OnInitialUpdate completes what needs other actors or the final settings. The OnSerialise methods
 * save the changing state and leave the configured handles and flags out.
 */
#include "Mission/SwitchNodes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Mission/ActorList.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/PropStreamIn.h"
#include "Mission/SkillCheck.h"
#include "System/Heap/Heap.h"
#include "System/SerialiseFields.h"
#include "hw/clock.h"

IMPLEMENT_CREATECLASS(ActorEnableDisable, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CConverterNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CRandomNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CAreaWatchNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CActionButtonNode, "CMissionNode", 0)

namespace {

enum : DWORD { MSG_ACTIVATE = 131, MSG_DEACTIVATE = 132 };

u32 ProcessorCycles() { return static_cast<u32>(hw::CycleCount()); }

// The reply to the query is a pointer carried as an integer. A null handle gives null without
// sending anything.
PHbaseObj* PhysicsOf(HOBJECT h) {
    return h ? reinterpret_cast<PHbaseObj*>(static_cast<uintptr_t>(SendMessage(h, MSG_QUERYPHYSICS))) : nullptr;
}

} // namespace

// ---- ActorEnableDisable ---------------------------------------------------------------------------

DWORD ActorEnableDisable::MessageHandler(_tagMESSAGE* m) {
    switch (m->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<const u8*>(m->pParam)); break;
    // The list is released here, before the base class handles the destruction.
    case MSG_DESTROY: ActorListFree(m_lpTargets, m_iNumTargets); break;
    default: break;
    }
    return CMissionNode::MessageHandler(m);
}

void ActorEnableDisable::OnCreate(const u8* pData) {
    // This clears the single target, so properties have to be read after creation. The list just
    // read holds no usable handles until OnInitialUpdate resolves it.
    m_hTarget = nullptr;
    m_iNumTargets = ActorListRead(pData, ACTORLIST_REFUSE, "ActorEnableDisable", &m_lpTargets);
}

void ActorEnableDisable::OnInitialUpdate() {
    // An index outside the actor table becomes no actor.
    ActorListResolve(m_lpTargets, m_iNumTargets);
}

void ActorEnableDisable::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropInt("pFlags", m_iFlags);
    pStream->ReadPropActorRef("pTargetActor", m_hTarget);
}

BOOL ActorEnableDisable::Switch(DWORD dwMessage) {
    if (m_bSpent) return 0;
    if (dwMessage == MSG_ACTIVATE) NoteActedOnEnable();
    // Marked before any message goes out, so a signal that finds its way back to this node is
    // ignored unless bit 0 allows repeats.
    if (!(m_iFlags & 1)) m_bSpent = 1;
    if (m_hTarget) SendMessage(m_hTarget, dwMessage);
    for (int i = 0; i < m_iNumTargets; ++i)
        if (m_lpTargets[i]) SendMessage(m_lpTargets[i], dwMessage);
    // Success is reported for a deactivation as well as an activation, and even when there was no
    // target to switch.
    SendSuccessMsg();
    return 0;
}

BOOL ActorEnableDisable::OnEnable(_tagMESSAGE*) { return Switch(MSG_ACTIVATE); }
BOOL ActorEnableDisable::OnDisable(_tagMESSAGE*) { return Switch(MSG_DEACTIVATE); }

BOOL ActorEnableDisable::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    // Only the spent flag is saved; targets and flags come from the creation data and the
    // properties.
    SerialiseBOOL(s, m_bSpent);
    return 1;
}

// ---- CConverterNode -------------------------------------------------------------------------------

BOOL CConverterNode::OnEnable(_tagMESSAGE*) {
    // An enable leaves as success plus an activation; OnDisable mirrors it with failure plus a
    // deactivation. No state is kept, so this repeats for every signal.
    NoteActedOnEnable();
    SendSuccessMsg();
    SendSpecificMsg(MSG_ACTIVATE);
    return 0;
}

BOOL CConverterNode::OnDisable(_tagMESSAGE*) {
    SendFailedMsg();
    SendSpecificMsg(MSG_DEACTIVATE);
    return 0;
}

BOOL CConverterNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    return 1;
}

// ---- CRandomNode ----------------------------------------------------------------------------------

u32 (*CRandomNode::s_pfnCycleCounter)() = &ProcessorCycles;

BOOL CRandomNode::Pass(DWORD dwMessage) {
    // One signal passes in the node's life, whichever kind comes first: after an enable, a later
    // disable is dropped.
    if (!m_bExpired) {
        if (dwMessage == MSG_ENABLE) NoteActedOnEnable();
        // The mission makes the choice from this seed. Replay-safe nodes that fire in the same
        // frame hand over the same seed.
        const u32 uSeed = m_bReplaySafe ? CBase::GetGameFrame() : s_pfnCycleCounter() / 10u;
        CMission::GetInstance()->NotifyRandomNodeSpecific(m_hThisObject, dwMessage, uSeed);
    }
    m_bExpired = 1;
    return 0;
}

BOOL CRandomNode::OnEnable(_tagMESSAGE*) { return Pass(MSG_ENABLE); }
BOOL CRandomNode::OnDisable(_tagMESSAGE*) { return Pass(MSG_DISABLE); }

void CRandomNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    unsigned bReplaySafe = 0;
    // The setting changes only when the stream really has the property.
    if (pStream->ReadPropBool("pReplaySafe", bReplaySafe)) m_bReplaySafe = bReplaySafe != 0;
}

BOOL CRandomNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    SerialiseBOOL(s, m_bExpired);
    return 1;
}

// ---- CAreaWatchNode -------------------------------------------------------------------------------

void CAreaWatchNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTestVolume", m_hVolume);
    float fSeconds = 0.2f;
    pStream->ReadPropFloat("pReEntryTime", fSeconds);
    // Seconds become updates at 50 a second, with the fraction dropped: 0.2 gives 10 and 0.5 gives
    // 25.
    m_iReEntryThreshold = static_cast<int>(fSeconds * 50.0f);
}

void CAreaWatchNode::OnInitialUpdate() {
    m_Status = AREA_OFF;
    // Starting at the threshold lets the very first update report, since it raises the count past
    // it.
    m_iTimeSinceLastActivity = m_iReEntryThreshold;
}

BOOL CAreaWatchNode::OnEnable(_tagMESSAGE*) {
    // A second enable while watching changes nothing, so a car already reported inside is not
    // reported again.
    if (m_Status != AREA_OFF) return 0;
    m_Status = AREA_WATCH_ENTRY;
    return 1;
}

BOOL CAreaWatchNode::OnDisable(_tagMESSAGE*) {
    if (m_Status == AREA_OFF) return 0;
    m_Status = AREA_OFF;
    return 1;
}

// Watching ends without a failure signal, even when the car is still inside.
void CAreaWatchNode::OnStuntOver(unsigned) { m_Status = AREA_OFF; }

void CAreaWatchNode::OnUpdate(_tagMESSAGE*) {
    ++m_iTimeSinceLastActivity;
    // Without a volume, a car, or a body for either, the watcher cannot tell inside from outside:
    // it reports nothing rather than an exit.
    PHbaseObj* pVolume = PhysicsOf(m_hVolume);
    PHbaseObj* pCar = PhysicsOf(CMission::GetInstance()->GetPlayer());
    if (!pVolume || !pCar) return;
    const bool bInside = g_pfnSkillObjectsIntersect(pVolume, pCar) != 0;
    // With a threshold of 10, the ten updates after a report stay silent and the eleventh may
    // report. A crossing in that time is not lost if the car stays on its new side, because the
    // state is compared with where the car is now.
    if (m_iTimeSinceLastActivity <= m_iReEntryThreshold) return;
    if (m_Status == AREA_WATCH_ENTRY && bInside) {
        m_iTimeSinceLastActivity = 0;
        // The state moves on before the signals go out, so a disable they bring about is not
        // overwritten. The exit branch keeps the same order.
        m_Status = AREA_WATCH_EXIT;
        SendSuccessMsg();
        SendSpecificMsg(MSG_ENABLE);
    } else if (m_Status == AREA_WATCH_EXIT && !bInside) {
        m_Status = AREA_WATCH_ENTRY;
        m_iTimeSinceLastActivity = 0;
        SendFailedMsg();
        SendSpecificMsg(MSG_DISABLE);
    }
}

BOOL CAreaWatchNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    Serialise(s, m_iReEntryThreshold);
    Serialise(s, m_iTimeSinceLastActivity);
    Serialise(s, m_Status);
    return 1;
}

// ---- CActionButtonNode ----------------------------------------------------------------------------

void CActionButtonNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropInt("pFlags", m_iFlags);
    pStream->ReadPropActorRef("pTargetCar", m_hTarget);
    // The wanted state starts as pressed; this flag turns it into released.
    if (m_iFlags & BUTTON_ON_RELEASE) m_bDesiredButtonState = 0;
}

void CActionButtonNode::OnInitialUpdate() {
    // A node given no car watches the player's.
    if (!m_hTarget) m_hTarget = CMission::GetInstance()->GetPlayer();
}

BOOL CActionButtonNode::ButtonState() const {
    // Without a target the button reads as released.
    return m_hTarget && SendMessage(m_hTarget, MSG_QUERYACTIONBUTTON) != 0;
}

BOOL CActionButtonNode::OnEnable(_tagMESSAGE*) {
    if (m_bExpired) return 0;
    m_bSuccess = 0;
    m_bExpired = 1;
    const BOOL bPressed = ButtonState();
    // OnUpdate fires on a change, so storing the opposite state makes a button already in the
    // wanted state fire on the first update. Storing the true state demands a real change: a held
    // button must be let go and pressed again.
    m_bLastButtonState = (m_iFlags & BUTTON_IGNORE_HELD) ? bPressed : !bPressed;
    return 1;
}

void CActionButtonNode::OnUpdate(_tagMESSAGE*) {
    const BOOL bPressed = ButtonState();
    if (bPressed != m_bLastButtonState && bPressed == m_bDesiredButtonState) {
        // Set before the disable below, so that OnDisable does not add a failure to the success.
        m_bSuccess = 1;
        SendSuccessMsg();
        if (!(m_iFlags & BUTTON_STAY_ENABLED)) SendMessage(m_hThisObject, MSG_DISABLE);
    }
    m_bLastButtonState = bPressed;
}

void CActionButtonNode::OnStuntOver(unsigned) {
    // This is no success signal; it only keeps OnDisable from reporting a failure when the stunt
    // ends.
    m_bSuccess = 1;
    SendMessage(m_hThisObject, MSG_DISABLE);
}

BOOL CActionButtonNode::OnDisable(_tagMESSAGE*) {
    if (!m_bSuccess) SendFailedMsg();
    // Without this flag m_bExpired stays set from the first enable, and later enables are refused.
    if (m_iFlags & BUTTON_REARM) m_bExpired = 0;
    return 1;
}
