/*
 * Each node here is a small state machine held in m_Status. An enable takes it out of idle,
 * updates or contacts move it on, and the finished state is final until something resets the
 * status. A disable counts as a failure in every state but finished, even for a node that was
 * never enabled. The end of the stunt finishes a node silently, with no message to its wires. Most
 * of the nodes poll the car against a volume each frame; the jump node instead links itself into a
 * volume's message chain, and the clip node does both.
 */
#include "Mission/SkillNodes.h"

#include <cstdint>

#include "Actors/Car.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "Mission/SkillCheck.h"
#include "System/Serialise.h"

IMPLEMENT_CREATECLASS(CSkillStopNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CSkillJumpNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CSkillTimedArrival, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CSkillActionButton, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CSkillNearMissNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CSkillSpeedCheck, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CSkillClip, "CMissionNode", 0)

namespace {

// The player is looked up afresh for each contact, so no car handle is kept between messages.
bool FromPlayer(const _tagMESSAGE* pMessage) { return IsContactWith(pMessage, SkillPlayer()); }

// Stopping means under 5 whole miles per hour.
constexpr float kStoppedBelow = 5.0f;

} // namespace

// Every node sets its finished status before it reports, so that a wire leading back to it finds it
// finished and it never reports twice.

BOOL CSkillStopNode::OnEnable(_tagMESSAGE*) {
    // Only an idle node can be armed, so a second enable neither restarts an attempt nor revives a
    // finished node.
    if (m_Status != STOP_IDLE) return 0;
    m_Status = STOP_ARMED;
    return 1;
}

BOOL CSkillStopNode::OnDisable(_tagMESSAGE*) {
    if (m_Status == STOP_FINISHED) return 0;
    m_Status = STOP_FINISHED;
    SkillFail(*this);
    return 1;
}

// No report is sent, but a later disable finds the node finished and sends no failure either.
void CSkillStopNode::OnStuntOver(unsigned) { m_Status = STOP_FINISHED; }

void CSkillStopNode::OnUpdate(_tagMESSAGE*) {
    const HOBJECT hCar = SkillPlayer();
    const bool bInside = SkillCarInside(m_hVolume, hCar);
    if (m_Status == STOP_ARMED) {
        if (!bInside) return;
        // Entry speed is judged once, on the first frame inside. With a minimum of 30, a car
        // entering at 29 fails and one at 30 goes on. The stop itself is tested from the next
        // update on.
        if (SkillSpeed(hCar) < m_fMinEntrySpeed) {
            m_Status = STOP_FINISHED;
            SkillFail(*this);
        } else {
            m_Status = STOP_INSIDE;
        }
    } else if (m_Status == STOP_INSIDE) {
        if (bInside) {
            // Speeds are whole numbers, so 4 counts as stopped and 5 does not.
            if (SkillSpeed(hCar) < kStoppedBelow) {
                m_Status = STOP_FINISHED;
                SkillSucceed(*this);
            }
        } else if (m_iSkillFlags & STOPFLAG_REARM) {
            // Leaving without a stop only ends this attempt; the next entry must meet the minimum
            // speed again.
            m_Status = STOP_ARMED;
        } else {
            m_Status = STOP_FINISHED;
            SkillFail(*this);
        }
    }
}

void CSkillStopNode::OnInitialUpdate() { m_Status = STOP_IDLE; }

void CSkillStopNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTestVolume", m_hVolume);
    pStream->ReadPropFloat("pMinEntrySpeed", m_fMinEntrySpeed);
    pStream->ReadPropInt("pSkillFlags", m_iSkillFlags);
}

// The volumes stand in the order of their statuses, so a status less JUMP_TAKEOFF is its index.
// Unset volumes are skipped: with no pass-through volume, a search from JUMP_PASSTHROUGH goes
// straight to JUMP_LANDING.
bool CSkillJumpNode::WatchNext(int iFrom) {
    const HOBJECT hVolumes[] = {m_hTakeOff, m_hPassThrough, m_hLanding};
    for (int iStatus = iFrom; iStatus <= JUMP_LANDING; ++iStatus) {
        const HOBJECT hVolume = hVolumes[iStatus - JUMP_TAKEOFF];
        if (!hVolume) continue;
        m_Status = iStatus;
        m_hTarget = hVolume;
        // A volume already gone cannot be linked: the node then waits until it is disabled.
        LinkObject(hVolume, this);
        return true;
    }
    return false;
}

// Clearing the handle makes a second call harmless and sends later messages to the base handler.
void CSkillJumpNode::StopWatching() {
    if (m_hTarget) UnlinkObject(m_hTarget, this);
    m_hTarget = nullptr;
}

// While linked, the node receives the watched volume's messages as well as its own, and tells them
// apart by the target handle. Its own go to the base class; the volume's are passed down the chain
// unless handled here.
DWORD CSkillJumpNode::MessageHandler(_tagMESSAGE* pMessage) {
    if (!m_hTarget || pMessage->hTarget != m_hTarget) return CMissionNode::MessageHandler(pMessage);
    // StopWatching clears m_hTarget, so the handle is kept for sending the destroy message on.
    const HOBJECT hTarget = m_hTarget;
    if (pMessage->dwMessageID == MSG_DESTROY) {
        // The rest of the volume's chain, and the volume itself, must still hear it.
        StopWatching();
        // With the node out of the chain, the message sent again does not come back here. The
        // status is unchanged, so the jump can no longer be completed and stays open until a
        // disable or the end of the stunt.
        return SendMessage(hTarget, MSG_DESTROY, pMessage->pParam, pMessage->dwParam);
    }
    if (pMessage->dwMessageID != MSG_CONTACT) return DeferMessage(pMessage);
    // Any other body is held up by a watched volume: a non-zero answer lets the contact resolve.
    if (!FromPlayer(pMessage)) return static_cast<DWORD>(-1);
    // The contact goes down the chain while the node is still linked; only then is the link
    // dropped and the next volume watched.
    const DWORD dwResult = DeferMessage(pMessage);
    StopWatching();
    // The jump succeeds on reaching the last volume that is set, which need not be the landing. If
    // only the take-off is named, touching it finds nothing further to watch and succeeds.
    if (m_Status == JUMP_LANDING || !WatchNext(m_Status + 1)) {
        m_Status = JUMP_FINISHED;
        SkillSucceed(*this);
    }
    return dwResult;
}

BOOL CSkillJumpNode::OnEnable(_tagMESSAGE*) {
    if (m_Status != JUMP_IDLE) return 0;
    // A node that names no volume waits at the landing for a contact that cannot come.
    if (!WatchNext(JUMP_TAKEOFF)) m_Status = JUMP_LANDING;
    return 1;
}

BOOL CSkillJumpNode::OnDisable(_tagMESSAGE*) {
    if (m_Status == JUMP_FINISHED) return 0;
    // The link goes before the failure is reported, so contacts caused by the report cannot
    // advance the jump.
    StopWatching();
    m_Status = JUMP_FINISHED;
    SkillFail(*this);
    return 1;
}

void CSkillJumpNode::OnStuntOver(unsigned) {
    StopWatching();
    m_Status = JUMP_FINISHED;
}

void CSkillJumpNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTakeOffVolume", m_hTakeOff);
    pStream->ReadPropActorRef("pLandingVolume", m_hLanding);
    pStream->ReadPropActorRef("pPassThroughVolume", m_hPassThrough);
    pStream->ReadPropFloat("pTargetSpeed", m_fTargetSpeed);
}

BOOL CSkillTimedArrival::OnEnable(_tagMESSAGE*) {
    if (m_Status != ARRIVAL_IDLE) return 0;
    m_Status = ARRIVAL_RUNNING;
    // The countdown runs from the enable, not from the car's first move.
    m_uStartFrame = CBase::GetGameFrame();
    return 1;
}

BOOL CSkillTimedArrival::OnDisable(_tagMESSAGE*) {
    if (m_Status == ARRIVAL_FINISHED) return 0;
    // The message's own handler then takes the node off the update list.
    m_Status = ARRIVAL_FINISHED;
    SendFailedMsg();
    SendSpecificMsg(MSG_DISABLE);
    return 1;
}

void CSkillTimedArrival::OnStuntOver(unsigned) { m_Status = ARRIVAL_FINISHED; }

// The window is open at both ends. With a countdown of 10 s and a tolerance of 2 s, arriving at 9
// s succeeds if the car is fast enough, and arriving at 8 s or earlier fails at once. At 12 s the
// node fails whether or not the car is there.
void CSkillTimedArrival::OnUpdate(_tagMESSAGE*) {
    if (m_Status != ARRIVAL_RUNNING) return;
    const float t = SkillSecondsSince(m_uStartFrame);
    const HOBJECT hCar = SkillPlayer();
    bool bSucceeds = false;
    if (t < m_fCountdown + m_fTolerance) {
        // Until time runs out, being outside decides nothing. A car already inside when the node
        // starts is judged on the first update, and so normally fails as too early.
        if (!SkillCarInside(m_hVolume, hCar)) return;
        bSucceeds = t > m_fCountdown - m_fTolerance && SkillSpeed(hCar) >= m_fMinEntrySpeed;
    }
    // Reached either on arrival or when time is up; in the second case bSucceeds is still false.
    m_Status = ARRIVAL_FINISHED;
    if (bSucceeds)
        SkillSucceed(*this);
    else
        SkillFail(*this);
}

void CSkillTimedArrival::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTestVolume", m_hVolume);
    pStream->ReadPropFloat("pCountdownTime", m_fCountdown);
    pStream->ReadPropFloat("pToleranceTime", m_fTolerance);
    pStream->ReadPropFloat("pMinEntrySpeed", m_fMinEntrySpeed);
}

BOOL CSkillActionButton::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    // Only the progress is stored here; the volume handle comes from the properties.
    s.Serialise(&m_Status, sizeof m_Status);
    return 1;
}

BOOL CSkillActionButton::OnEnable(_tagMESSAGE*) {
    if (m_Status != BUTTON_IDLE) return 0;
    m_Status = BUTTON_ARMED;
    return 1;
}

BOOL CSkillActionButton::OnDisable(_tagMESSAGE*) {
    if (m_Status == BUTTON_FINISHED) return 0;
    m_Status = BUTTON_FINISHED;
    SkillFail(*this);
    return 1;
}

void CSkillActionButton::OnStuntOver(unsigned) { m_Status = BUTTON_FINISHED; }

// Success takes a press that begins inside: the car must first be seen inside with the button up,
// and the button down on a later frame. A press on the very frame of entry is still judged as
// armed, and fails.
void CSkillActionButton::OnUpdate(_tagMESSAGE*) {
    if (m_Status != BUTTON_ARMED && m_Status != BUTTON_INSIDE) return;
    const HOBJECT hCar = SkillPlayer();
    const bool bPressed = SkillActionPressed(hCar);
    const bool bInside = SkillCarInside(m_hVolume, hCar);
    if (m_Status == BUTTON_ARMED) {
        if (bPressed) {
            // Held before the volume: pressing all the way through is no skill.
            m_Status = BUTTON_FINISHED;
            SkillFail(*this);
        } else if (bInside) {
            m_Status = BUTTON_INSIDE;
        }
    } else if (!bInside) {
        // Being outside is tested before the button, so a press on the frame the car leaves comes
        // too late.
        m_Status = BUTTON_FINISHED;
        SkillFail(*this);
    } else if (bPressed) {
        m_Status = BUTTON_FINISHED;
        SkillSucceed(*this);
    }
}

void CSkillActionButton::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTestVolume", m_hVolume);
}

BOOL CSkillNearMissNode::OnEnable(_tagMESSAGE*) {
    if (m_Status != NEARMISS_IDLE) return 0;
    m_Status = NEARMISS_ARMED;
    return 1;
}

BOOL CSkillNearMissNode::OnDisable(_tagMESSAGE*) {
    if (m_Status == NEARMISS_FINISHED) return 0;
    m_Status = NEARMISS_FINISHED;
    SkillFail(*this);
    return 1;
}

void CSkillNearMissNode::OnStuntOver(unsigned) { m_Status = NEARMISS_FINISHED; }

// Passing means leaving the volume with little new damage. Damage is measured from the frame of
// entry, so what the car suffered earlier does not count. With 10 on entry and a limit of 2, a
// reading of 12 is allowed and 12.5 fails at once.
void CSkillNearMissNode::OnUpdate(_tagMESSAGE*) {
    const HOBJECT hCar = SkillPlayer();
    const bool bInside = SkillCarInside(m_hVolume, hCar);
    if (m_Status == NEARMISS_ARMED) {
        if (!bInside) return;
        // Taken before the speed test, so the baseline belongs to the first frame inside.
        m_fStartDamage = SkillDamage(hCar);
        if (SkillSpeed(hCar) < m_fMinEntrySpeed) {
            m_Status = NEARMISS_FINISHED;
            SkillFail(*this);
        } else {
            m_Status = NEARMISS_INSIDE;
        }
    } else if (m_Status == NEARMISS_INSIDE) {
        // Leaving is tested first and settles the result without another look at the damage.
        if (!bInside) {
            m_Status = NEARMISS_FINISHED;
            SkillSucceed(*this);
        } else if (SkillDamage(hCar) - m_fStartDamage > m_fMaxDamage) {
            m_Status = NEARMISS_FINISHED;
            SkillFail(*this);
        }
    }
}

// The damage baseline needs no reset, since each entry overwrites it.
void CSkillNearMissNode::OnInitialUpdate() { m_Status = NEARMISS_IDLE; }

void CSkillNearMissNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropFloat("pDamageThreshold", m_fMaxDamage);
    pStream->ReadPropActorRef("pTestVolume", m_hVolume);
    pStream->ReadPropFloat("pMinEntrySpeed", m_fMinEntrySpeed);
}

BOOL CSkillSpeedCheck::OnEnable(_tagMESSAGE*) {
    if (m_Status != SPEED_IDLE) return 0;
    m_Status = SPEED_ARMED;
    return 1;
}

BOOL CSkillSpeedCheck::OnDisable(_tagMESSAGE*) {
    if (m_Status == SPEED_FINISHED) return 0;
    m_Status = SPEED_FINISHED;
    SkillFail(*this);
    return 1;
}

void CSkillSpeedCheck::OnStuntOver(unsigned) { m_Status = SPEED_FINISHED; }

void CSkillSpeedCheck::OnUpdate(_tagMESSAGE*) {
    const HOBJECT hCar = SkillPlayer();
    // The entry-side test asks for the car's position, so there must be a car from here on.
    if (!hCar) return;
    // Direction comes from the sign of the wheel speed. Without a player car object the car counts
    // as going forward.
    const bool bReversing = gs_pPlayerCar && gs_pPlayerCar->cp.wheelSpeed < 0.0f;
    const bool bInside = SkillCarInside(m_hVolume, hCar);
    switch (m_Status) {
    case SPEED_ARMED:
        if (!bInside) return;
        if (m_iSkillFlags & SPEEDFLAG_ENTRYSIDE) {
            // Only a car coming in from the volume's negative-X side counts.
            const MAv3 vectAxis = MAv3(GetObjectOrientation(m_hVolume)[0]);
            // The car's offset from the volume is projected on the volume's X axis. With the
            // volume at the origin and its axis along world X, a car at x = -3 gives -3 and is
            // accepted; one at x = 3, or level with the centre, is ignored until it leaves.
            const float d = (GetObjectPosition(hCar) - GetObjectPosition(m_hVolume)).dot(vectAxis);
            m_Status = d < 0.0f ? SPEED_INSIDE : SPEED_IGNORED;
        } else {
            m_Status = SPEED_INSIDE;
        }
        // Entry and judgement fall on different updates: the speed is read on the next one, if the
        // car is still inside.
        return;
    case SPEED_INSIDE: {
        if (!bInside) {
            // The car left before its speed was read, so there is no result and the next entry
            // counts afresh.
            m_Status = SPEED_ARMED;
            return;
        }
        const float fSpeed = SkillSpeed(hCar);
        // A limit of 0 means no limit on that side. Both limits are inclusive: with 40 and 60,
        // speeds of 40 and 60 pass and 61 does not.
        bool bPasses = (m_fMinSpeed == 0.0f || fSpeed >= m_fMinSpeed) && (m_fMaxSpeed == 0.0f || fSpeed <= m_fMaxSpeed);
        // The direction flags can only turn a pass into a miss. With both set, no car passes.
        if ((m_iSkillFlags & SPEEDFLAG_FORWARD) && bReversing) bPasses = false;
        if ((m_iSkillFlags & SPEEDFLAG_REVERSE) && !bReversing) bPasses = false;
        if (bPasses) {
            m_Status = SPEED_FINISHED;
            SkillSucceed(*this);
        } else if (m_iSkillFlags & SPEEDFLAG_RETRY) {
            // A miss is not reported. The car must leave the volume before it is judged again, so
            // one pass gives one try.
            m_Status = SPEED_IGNORED;
        } else {
            m_Status = SPEED_FINISHED;
            SkillFail(*this);
        }
        return;
    }
    // Waits out a car that came from the wrong side or missed with a retry allowed.
    case SPEED_IGNORED:
        if (!bInside) m_Status = SPEED_ARMED;
        return;
    default: return;
    }
}

void CSkillSpeedCheck::OnInitialUpdate() { m_Status = SPEED_IDLE; }

void CSkillSpeedCheck::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTestVolume", m_hVolume);
    pStream->ReadPropFloat("pMinSpeed", m_fMinSpeed);
    pStream->ReadPropFloat("pMaxSpeed", m_fMaxSpeed);
    pStream->ReadPropInt("pSkillFlags", m_iSkillFlags);
}

// May be called with no link, as Succeed and Fail do when no collision target is named.
void CSkillClip::Unlink() {
    if (m_hLinkTarget) UnlinkObject(m_hLinkTarget, this);
    m_hLinkTarget = nullptr;
}

// The link is dropped and the status set before the report, so neither a contact nor a returning
// wire can act on the node during it.
void CSkillClip::Succeed() {
    Unlink();
    m_Status = CLIP_FINISHED;
    SkillSucceed(*this);
}

void CSkillClip::Fail() {
    Unlink();
    m_Status = CLIP_FINISHED;
    SkillFail(*this);
}

// The node sits in the collision target's chain only to note a hit by the player; the contact then
// passes on as usual, whoever made it.
DWORD CSkillClip::MessageHandler(_tagMESSAGE* pMessage) {
    if (!m_hLinkTarget || pMessage->hTarget != m_hLinkTarget) return CMissionNode::MessageHandler(pMessage);
    const HOBJECT hTarget = m_hLinkTarget;
    if (pMessage->dwMessageID == MSG_DESTROY) {
        // The target is gone but m_hCollisionTarget stays set: an earlier hit still counts, and
        // without one the clip can only fail.
        Unlink();
        SendMessage(hTarget, MSG_DESTROY, pMessage->pParam, pMessage->dwParam);
        return 0;
    }
    // The hit is remembered from the enable on, so touching the target before entering the volume
    // counts too.
    if (pMessage->dwMessageID == MSG_CONTACT && FromPlayer(pMessage)) m_bTargetHit = 1;
    return DeferMessage(pMessage);
}

BOOL CSkillClip::OnEnable(_tagMESSAGE*) {
    if (m_Status != CLIP_IDLE) return 0;
    m_Status = CLIP_ARMED;
    // The target is optional. Without one, damage and entry speed alone decide.
    if (m_hCollisionTarget) {
        m_hLinkTarget = m_hCollisionTarget;
        LinkObject(m_hLinkTarget, this);
    }
    return 1;
}

BOOL CSkillClip::OnDisable(_tagMESSAGE*) {
    if (m_Status == CLIP_FINISHED) return 0;
    Fail();
    return 1;
}

// The link to the collision target stays; the node's own end takes it out of the chain.
void CSkillClip::OnStuntOver(unsigned) { m_Status = CLIP_FINISHED; }

// The car must take enough damage but not too much. With 10 on entry, a minimum of 1 and a maximum
// of 5, a reading of 16 inside fails at once, leaving at 10.5 fails, and leaving at 13 succeeds if
// any named target was hit.
void CSkillClip::OnUpdate(_tagMESSAGE*) {
    const HOBJECT hCar = SkillPlayer();
    const bool bInside = SkillCarInside(m_hVolume, hCar);
    if (m_Status == CLIP_ARMED) {
        if (!bInside) return;
        m_fStartDamage = SkillDamage(hCar);
        if (SkillSpeed(hCar) < m_fMinEntrySpeed)
            Fail();
        else
            m_Status = CLIP_INSIDE;
    } else if (m_Status == CLIP_INSIDE) {
        const float fTaken = SkillDamage(hCar) - m_fStartDamage;
        if (bInside) {
            // The upper limit is watched only while the car is inside; the lower one and the hit
            // can be judged only once it has left, as either may still be met on the way.
            if (fTaken > m_fMaxDamage) Fail();
        } else if (fTaken < m_fMinDamage || (m_hCollisionTarget && !m_bTargetHit)) {
            Fail();
        } else {
            Succeed();
        }
    }
}

void CSkillClip::OnInitialUpdate() { m_Status = CLIP_IDLE; }

void CSkillClip::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropFloat("pMinDamage", m_fMinDamage);
    pStream->ReadPropFloat("pMaxDamage", m_fMaxDamage);
    pStream->ReadPropActorRef("pTestVolume", m_hVolume);
    pStream->ReadPropActorRef("pCollideWith", m_hCollisionTarget);
    pStream->ReadPropFloat("pMinEntrySpeed", m_fMinEntrySpeed);
}
