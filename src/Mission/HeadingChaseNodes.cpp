/*
 * Judges the player's driving through mission nodes that act as small state machines. Reading the
 * properties sets the limits, enabling starts a node, and each update then polls the car until a
 * limit or an exit from the volume decides the result. The swerve, burnout and handbrake nodes
 * watch the car's heading in a trigger volume, the chase watches its distance from a target, and
 * the timer waits to be disabled at the right moment. The status, or the timer's completion flag,
 * keeps a decided node from reporting again.
 */
#include "Mission/HeadingChaseNodes.h"

#include <cmath>

#include "Frontend/UserOptions.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "Mission/SkillCheck.h"
#include "System/Serialise.h"

IMPLEMENT_CREATECLASS(CSkillSwerveNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CSkillBurnoutNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CSkillHandbrakeNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CSkillChase, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CSkillTimer, "CMissionNode", 0)

const int CSkillBurnoutNode::ms_iBurnoutRange = 70;
const float CSkillBurnoutNode::ms_fMinBurnoutTime = 0.5f;
// The extern declarations in the header give these two external linkage; a namespace-scope const
// would otherwise be private to this source file.
const float g_fCatchupPower1 = 0.6f;
const float g_fCatchupPower2 = 0.8f;

// The sign of the limit picks the side: a minimum of -1.5 accepts -2 and rejects both -1 and 2.
// Paired with a maximum of -3, it leaves the band from -3 to -1.5.
bool SkillIsValidMinAngle(float fAngle, float fMin) { return fMin >= 0.0f ? fAngle >= fMin : fAngle <= fMin; }

bool SkillIsValidMaxAngle(float fAngle, float fMax) { return fMax >= 0.0f ? fAngle <= fMax : fAngle >= fMax; }

namespace {

// The car's heading now; a car without a body keeps the heading it was last seen with.
MAv3 HeadingOr(HOBJECT hCar, const MAv3& vectLast) {
    MAv3 h = vectLast;
    SkillCarHeading(hCar, h);
    return h;
}

// The value goes through a local so that an absent property leaves the field as it was, and
// degrees never reach a field that the tests read as radians.
void ReadAngle(IPropStreamIn* pStream, const char* pszName, float& fRadians) {
    float fDegrees = 0.0f;
    if (pStream->ReadPropFloat(pszName, fDegrees)) fRadians = SkillRadians(fDegrees);
}

} // namespace

// As in the other skill nodes, the finished status is set before the report.

BOOL CSkillSwerveNode::OnEnable(_tagMESSAGE*) {
    // Only an idle node can be armed, so a finished swerve ignores further enables until
    // OnInitialUpdate makes it idle again.
    if (m_Status != SWERVE_IDLE) return 0;
    m_Status = SWERVE_ARMED;
    return 1;
}

BOOL CSkillSwerveNode::OnDisable(_tagMESSAGE*) {
    // A disable in any other status, idle included, ends the node as a failure.
    if (m_Status == SWERVE_FINISHED) return 0;
    m_Status = SWERVE_FINISHED;
    SkillFail(*this);
    return 1;
}

void CSkillSwerveNode::OnStuntOver(unsigned) { m_Status = SWERVE_FINISHED; }

// Two headings alone cannot tell a full turn from none, so the angle is summed from the change
// since the previous update. The comparison heading moves on only after that change is measured.
void CSkillSwerveNode::Accumulate(const MAv3& vectHeading) {
    const float d = SkillHeadingChange(m_vectCompare, vectHeading);
    m_fAngle += d;
    m_fLastAngle = d;
    m_vectCompare = vectHeading;
}

void CSkillSwerveNode::OnUpdate(_tagMESSAGE*) {
    // This range test relies on the order of the status enum: armed, turning and turned are the
    // statuses that need updates.
    if (m_Status < SWERVE_ARMED || m_Status > SWERVE_TURNED) return;
    const HOBJECT hCar = SkillPlayer();
    const bool bInside = SkillCarInside(m_hVolume, hCar);
    // Falling back on the last compared heading makes a car without a body add no turn.
    const MAv3 h = HeadingOr(hCar, m_vectCompare);
    switch (m_Status) {
    case SWERVE_ARMED:
        if (!bInside) return;
        // Entry speed is tested once, on the first update that finds the car inside; slowing down
        // later does not matter.
        if (SkillSpeed(hCar) < m_fMinEntrySpeed) {
            m_Status = SWERVE_FINISHED;
            SkillFail(*this);
            return;
        }
        m_Status = SWERVE_TURNING;
        m_fAngle = m_fLastAngle = 0.0f;
        m_vectEntry = m_vectCompare = h;
        return;
    case SWERVE_TURNING:
        if (!bInside) {
            // Left before turning far enough.
            m_Status = SWERVE_FINISHED;
            SkillFail(*this);
            return;
        }
        Accumulate(h);
        // Reaching the minimum is remembered by the status, so turning back below it later is not
        // held against the player. The maximum is first tested on the next update.
        if (IsValidMinAngle(m_fAngle, m_fMinTurnAngle)) m_Status = SWERVE_TURNED;
        return;
    default: {
        if (bInside) {
            Accumulate(h);
            if (!IsValidMaxAngle(m_fAngle, m_fMaxTurnAngle)) {
                m_Status = SWERVE_FINISHED;
                SkillFail(*this);
            }
            return;
        }
        // Out of the volume: only the way out against the way in counts now.
        const float e = SkillHeadingChange(m_vectEntry, h);
        // The exit angle is the direct change from entry to exit heading, not the accumulated
        // turn. Its limits form a plain inclusive band, so -0.5 to 0.5 accepts an exit of 0.3 to
        // either side.
        m_Status = SWERVE_FINISHED;
        if (m_fMinExitAngle <= e && e <= m_fMaxExitAngle)
            SkillSucceed(*this);
        else
            SkillFail(*this);
        return;
    }
    }
}

void CSkillSwerveNode::OnInitialUpdate() { m_Status = SWERVE_IDLE; }

void CSkillSwerveNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTestVolume", m_hVolume);
    pStream->ReadPropFloat("pMinEntrySpeed", m_fMinEntrySpeed);
    ReadAngle(pStream, "pMinTurnAngle", m_fMinTurnAngle);
    ReadAngle(pStream, "pMaxTurnAngle", m_fMaxTurnAngle);
    ReadAngle(pStream, "pMinExitAngle", m_fMinExitAngle);
    ReadAngle(pStream, "pMaxExitAngle", m_fMaxExitAngle);
}

BOOL CSkillBurnoutNode::OnEnable(_tagMESSAGE*) {
    if (m_Status != BURNOUT_IDLE) return 0;
    m_Status = BURNOUT_ARMED;
    return 1;
}

BOOL CSkillBurnoutNode::OnDisable(_tagMESSAGE*) {
    if (m_Status == BURNOUT_FINISHED) return 0;
    m_Status = BURNOUT_FINISHED;
    SkillFail(*this);
    return 1;
}

void CSkillBurnoutNode::OnStuntOver(unsigned) { m_Status = BURNOUT_FINISHED; }

void CSkillBurnoutNode::OnUpdate(_tagMESSAGE*) {
    if (m_Status < BURNOUT_ARMED || m_Status > BURNOUT_BURNING) return;
    const HOBJECT hCar = SkillPlayer();
    const bool bInside = SkillCarInside(m_hVolume, hCar);
    switch (m_Status) {
    case BURNOUT_ARMED:
        if (bInside) m_Status = BURNOUT_INSIDE;
        return;
    case BURNOUT_INSIDE:
        if (!bInside) {
            // Left before the wheels began to spin.
            m_Status = BURNOUT_FINISHED;
            SkillFail(*this);
        } else if (SkillWheelSpin(hCar) >= ms_iBurnoutRange) {
            // Time and heading are taken when the wheels first reach the spin threshold, so
            // turning done earlier in the volume does not count.
            m_Status = BURNOUT_BURNING;
            m_uStartTime = CBase::GetGameFrame();
            m_vectStart = HeadingOr(hCar, m_vectStart);
            m_fAngle = m_fLastAngle = 0.0f;
        }
        return;
    default: {
        // The burnout lasts while the car is inside and its wheels spin fast enough; losing either
        // one brings the judgement below in the same update.
        if (bInside && SkillWheelSpin(hCar) >= ms_iBurnoutRange) return;
        const float d = SkillHeadingChange(m_vectStart, HeadingOr(hCar, m_vectStart));
        m_fAngle = m_fLastAngle = d;
        // Turn and duration must both pass. A burnout of 0.4 seconds fails however well the car
        // turned, while one of exactly 0.5 seconds is long enough.
        const bool bSucceeds = IsValidMinAngle(d, m_fMinTurnAngle) && IsValidMaxAngle(d, m_fMaxTurnAngle) &&
                               !(SkillSecondsSince(m_uStartTime) < ms_fMinBurnoutTime);
        m_Status = BURNOUT_FINISHED;
        if (bSucceeds)
            SkillSucceed(*this);
        else
            SkillFail(*this);
        return;
    }
    }
}

void CSkillBurnoutNode::OnInitialUpdate() { m_Status = BURNOUT_IDLE; }

void CSkillBurnoutNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTestVolume", m_hVolume);
    ReadAngle(pStream, "pMinTurnAngle", m_fMinTurnAngle);
    ReadAngle(pStream, "pMaxTurnAngle", m_fMaxTurnAngle);
}

// Only the angle loses its sign here, so the limit must not be negative; OnReadProperties sees to
// that. A turn of -1.6 meets a minimum of 1.5.
bool CSkillHandbrakeNode::IsValidMinAngle(float fAngle, float fMin) { return std::fabs(fAngle) >= fMin; }

bool CSkillHandbrakeNode::IsValidMaxAngle(float fAngle, float fMax) { return std::fabs(fAngle) <= fMax; }

BOOL CSkillHandbrakeNode::OnEnable(_tagMESSAGE*) {
    if (m_Status != HANDBRAKE_IDLE) return 0;
    m_Status = HANDBRAKE_ARMED;
    return 1;
}

BOOL CSkillHandbrakeNode::OnDisable(_tagMESSAGE*) {
    if (m_Status == HANDBRAKE_FINISHED) return 0;
    // The message's own handler then takes the node off the update list.
    m_Status = HANDBRAKE_FINISHED;
    SendFailedMsg();
    SendSpecificMsg(MSG_DISABLE);
    return 1;
}

void CSkillHandbrakeNode::OnStuntOver(unsigned) { m_Status = HANDBRAKE_FINISHED; }

void CSkillHandbrakeNode::OnUpdate(_tagMESSAGE*) {
    if (m_Status < HANDBRAKE_ARMED || m_Status > HANDBRAKE_PULLED) return;
    const HOBJECT hCar = SkillPlayer();
    const bool bInside = SkillCarInside(m_hVolume, hCar);
    switch (m_Status) {
    case HANDBRAKE_ARMED:
        if (!bInside) return;
        if (SkillSpeed(hCar) < m_fMinEntrySpeed) {
            m_Status = HANDBRAKE_FINISHED;
            SkillFail(*this);
            return;
        }
        m_Status = HANDBRAKE_INSIDE;
        // The turn is measured from the heading at entry, not from the moment the handbrake is
        // pulled.
        m_vectStartDir = HeadingOr(hCar, m_vectStartDir);
        m_fAngle = m_fLastAngle = 0.0f;
        return;
    case HANDBRAKE_INSIDE:
        if (!bInside) {
            // Left before the handbrake was seen.
            m_Status = HANDBRAKE_FINISHED;
            SkillFail(*this);
        } else if (SkillHandbrakePulled(hCar)) {
            // One sighting of the handbrake is enough: releasing it does not change the status,
            // and the turn is judged only once the car leaves the volume.
            m_Status = HANDBRAKE_PULLED;
        }
        return;
    default: {
        if (bInside) return;
        const float d = SkillHeadingChange(m_vectStartDir, HeadingOr(hCar, m_vectStartDir));
        m_fAngle = m_fLastAngle = d;
        m_Status = HANDBRAKE_FINISHED;
        if (IsValidMinAngle(d, m_fMinTurnAngle) && IsValidMaxAngle(d, m_fMaxTurnAngle))
            SkillSucceed(*this);
        else
            SkillFail(*this);
        return;
    }
    }
}

void CSkillHandbrakeNode::OnInitialUpdate() { m_Status = HANDBRAKE_IDLE; }

void CSkillHandbrakeNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTestVolume", m_hVolume);
    ReadAngle(pStream, "pMinTurnAngle", m_fMinTurnAngle);
    ReadAngle(pStream, "pMaxTurnAngle", m_fMaxTurnAngle);
    pStream->ReadPropFloat("pMinEntrySpeed", m_fMinEntrySpeed);
    // Limits given with a sign mean the same turn either way.
    m_fMinTurnAngle = std::fabs(m_fMinTurnAngle);
    m_fMaxTurnAngle = std::fabs(m_fMaxTurnAngle);
}

// The scale climbs from 0.6 at distance 0 through 0.7 at 7.5 towards 0.8 at 15, then steps to
// 1.02, and to 1.22 from 33 on. A car close behind is thus held back and a distant one is helped.
float CSkillChase::CatchupPower(float r) {
    if (r < 15.0f) return g_fCatchupPower1 + (g_fCatchupPower2 - g_fCatchupPower1) * r / 15.0f;
    return r < 33.0f ? 1.02f : 1.22f;
}

// The message carries the address of this call's own parameter, which is valid only until the
// function returns.
void CSkillChase::SendPower(float fPower) { SendMessage(SkillPlayer(), MSG_SETPOWERSCALE, &fPower); }

BOOL CSkillChase::OnSerialise(ISerialise& s) {
    // The base state comes first and the status after it; saving and loading share this one order,
    // so changing it changes the saved layout.
    CCmdTarget::OnSerialise(s);
    s.Serialise(&m_Status, sizeof m_Status);
    return 1;
}

BOOL CSkillChase::OnEnable(_tagMESSAGE*) {
    if (m_Status != CHASE_IDLE) return 0;
    m_Status = CHASE_RUNNING;
    return 1;
}

BOOL CSkillChase::OnDisable(_tagMESSAGE*) {
    // The engine scale goes back to 1 before the status is tested, so even a chase that has
    // already finished cannot leave the car scaled.
    SendPower(1.0f);
    if (m_Status != CHASE_RUNNING) return 0;
    // Stopped by the mission's wires while still close enough: the chase is won.
    m_Status = CHASE_FINISHED;
    SkillSucceed(*this);
    return 1;
}

void CSkillChase::OnStuntOver(unsigned) {
    SendPower(1.0f);
    m_Status = CHASE_FINISHED;
}

void CSkillChase::OnUpdate(_tagMESSAGE*) {
    if (m_Status != CHASE_RUNNING) return;
    const HOBJECT hPlayer = SkillPlayer();
    // Without a car or a target there is no distance to judge.
    if (!hPlayer || !GetLiveHandle(m_hTarget)) return;
    const float r = (GetObjectPosition(m_hTarget) - GetObjectPosition(hPlayer)).length();
    SendPower(CatchupPower(r));
    // Both limits are themselves still allowed: with 5 and 50, a distance of 50 passes and 51
    // fails. While CheckpointsOn returns false the chase cannot fail by distance, but the engine
    // is still scaled.
    if ((r < m_fTooClose || r > m_fTooFar) && CheckpointsOn()) {
        m_Status = CHASE_FINISHED;
        SkillFail(*this);
    }
}

void CSkillChase::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTarget", m_hTarget);
    pStream->ReadPropFloat("pTooClose", m_fTooClose);
    pStream->ReadPropFloat("pTooFar", m_fTooFar);
}

BOOL CSkillTimer::OnEnable(_tagMESSAGE*) {
    // Enabling a timer that is already running must not move its start frame, or the interval
    // would begin again.
    if (m_bComplete || IsLogicNodeEnabled(m_hThisObject)) return 0;
    m_iFrameBegin = static_cast<int>(CBase::GetGameFrame());
    return 1;
}

BOOL CSkillTimer::OnDisable(_tagMESSAGE*) {
    if (!IsLogicNodeEnabled(m_hThisObject) || m_bComplete) return 1;
    // Set before the messages go out, so a disable that comes back because of them returns early
    // without a second report.
    m_bComplete = 1;
    const float t = SkillSecondsSince(static_cast<u32>(m_iFrameBegin));
    // Both ends are exclusive: an interval of 10 with a tolerance of 1 accepts 9.5 but neither 9
    // nor 11. The tolerance must be above zero for any time to succeed.
    if (m_fTimeInterval - m_fTolerance < t && t < m_fTimeInterval + m_fTolerance) {
        SendSuccessMsg();
        SendSpecificMsg(MSG_ENABLE);
    } else {
        SendFailedMsg();
        SendSpecificMsg(MSG_DISABLE);
    }
    return 1;
}

void CSkillTimer::OnUpdate(_tagMESSAGE*) {
    if (!(SkillSecondsSince(static_cast<u32>(m_iFrameBegin)) > m_fTimeInterval + m_fTolerance)) return;
    // Timed out: reported, but not complete, so a later enable starts a new interval.
    SendFailedMsg();
    SendSpecificMsg(MSG_DISABLE);
    DisableLogicNode(m_hThisObject);
}

void CSkillTimer::OnInitialUpdate() {
    // Clearing the completion flag is what lets a timer that has been judged run again.
    m_iFrameBegin = 0;
    m_bComplete = 0;
}

void CSkillTimer::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropFloat("pCountdownTime", m_fTimeInterval);
    pStream->ReadPropFloat("pToleranceTime", m_fTolerance);
}
