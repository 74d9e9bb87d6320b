#include "Mission/RepositionNodes.h"

#include <cstdint>

#include "Game/Arena/ArenaGames.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "Mission/SkillCheck.h"

IMPLEMENT_CREATECLASS(CCarRepositionPoint, "CBaseObject", 0)
IMPLEMENT_CREATECLASS(CRepositionCarNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(ArenaGameGateCounter, "CMissionNode", 0)

namespace {

enum : DWORD { MSG_MAKEREPOSITIONPOINT = 800 };

// A reference object that is gone has no place to give: the car stays where it is rather than
// going to wherever a dead handle's transform would say.
void RepositionPlayer(HOBJECT hPositionRef) {
    if (!hPositionRef || GetLiveHandle(hPositionRef)) CMission::GetInstance()->RepositionCar(hPositionRef);
}

} // namespace

DWORD CCarRepositionPoint::MessageHandler(_tagMESSAGE* m) {
    if (m->dwMessageID == MSG_MAKEREPOSITIONPOINT) {
        CMission::GetInstance()->SetCarRepositionPoint(m_hThisObject);
        return 1;
    }
    return CBaseObject::MessageHandler(m);
}

// ---- CRepositionCarNode -------------------------------------------------------------------------

void CRepositionCarNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTestVolume", m_hVolume);
    pStream->ReadPropActorRef("pPositionRef", m_hPositionRef);
    float fDelay = 0.0f;
    if (pStream->ReadPropFloat("pDelay", fDelay)) {
        const float fFrames = fDelay * 50.0f;
        // A delay beyond an int's range (or not a number) would wrap: it is taken as never.
        m_iDelayTime = fFrames >= 2.0e9f ? 2000000000 : fFrames > 0.0f ? static_cast<int>(fFrames) : 0;
    }
    pStream->ReadPropEnum("pReason", m_iReason);
    pStream->ReadPropInt("pFlags", m_iFlags);
}

void CRepositionCarNode::OnInitialUpdate() {
    m_Status = STATUS_IDLE;
    if (m_iFlags & FLAG_SELF_ENABLE) SendMessage(m_hThisObject, MSG_ENABLE);
}

BOOL CRepositionCarNode::OnEnable(_tagMESSAGE*) {
    if (m_Status != STATUS_IDLE) return 0;
    if (m_hVolume) {
        m_Status = STATUS_WATCHING;
    } else {
        m_Status = STATUS_DELAY;
        m_iDelay = m_iDelayTime;
    }
    return 1;
}

BOOL CRepositionCarNode::OnDisable(_tagMESSAGE*) {
    if (m_Status == STATUS_IDLE) return 0;
    m_Status = STATUS_IDLE;
    agGetArenaGames().setWrongWayToken(false);
    return 1;
}

void CRepositionCarNode::PutBack(int iStatus) {
    RepositionPlayer(m_hPositionRef);
    m_Status = iStatus;
    agGetArenaGames().setWrongWayToken(false);
}

void CRepositionCarNode::OnUpdate(_tagMESSAGE*) {
    const HOBJECT hCar = CMission::GetInstance()->GetPlayer();
    if (!hCar || !SendMessage(hCar, MSG_QUERYPHYSICS)) return;
    // A volume that was named but is gone (or has no body) leaves the node inert: putting the car
    // back on a delay meant to start at the volume would move it for no reason the player sees.
    MAv3 r(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 0.0f);
    if (m_hVolume) {
        if (!GetLiveHandle(m_hVolume) || !SendMessage(m_hVolume, MSG_QUERYPHYSICS)) {
            // The warning it raised would otherwise stay up for good.
            if (m_Status == STATUS_INSIDE || m_Status == STATUS_DELAY) {
                m_Status = STATUS_WATCHING;
                agGetArenaGames().setWrongWayToken(false);
            }
            return;
        }
        const MAm4 m = GetObjectOrientation(m_hVolume);
        d = MAv3(m.m_Matrix.col[0][0], m.m_Matrix.col[0][1], m.m_Matrix.col[0][2]);
        r = GetObjectPosition(hCar) - GetObjectPosition(m_hVolume);
    }
    --m_iDelay;
    switch (m_Status) {
    case STATUS_WATCHING:
        if (!SkillCarInside(m_hVolume, hCar)) break;
        m_Status = STATUS_INSIDE;
        m_iDelay = m_iDelayTime;
        agGetArenaGames().setWrongWayToken(true);
        if (!(m_iFlags & FLAG_WAIT_INSIDE)) m_Status = STATUS_DELAY;
        break;
    case STATUS_INSIDE:
        if (SkillCarInside(m_hVolume, hCar)) {
            if (m_iDelay <= 0) PutBack(STATUS_WATCHING);
        } else if (!(m_iFlags & FLAG_POSITIVE_EXIT_ONLY) || r.dot(d) > 0.0f) {
            PutBack(STATUS_WATCHING);
        } else {
            m_Status = STATUS_WATCHING;
            agGetArenaGames().setWrongWayToken(false);
        }
        break;
    case STATUS_DELAY:
        if (m_iDelay > 0) break;
        if (m_hVolume) {
            PutBack(STATUS_WATCHING);
        } else {
            RepositionPlayer(m_hPositionRef);
            agGetArenaGames().setWrongWayToken(false);
            SendMessage(m_hThisObject, MSG_DISABLE);
        }
        break;
    default: break;
    }
}

// ---- ArenaGameGateCounter -----------------------------------------------------------------------

void ArenaGameGateCounter::OnReadProperties(IPropStreamIn* pStream) {
    if (pStream) pStream->ReadPropInt("pNumGates", m_iNumGates);
}

void ArenaGameGateCounter::OnInitialUpdate() {
    m_iGateCount = 0;
    agGetArenaGames().setTotalAutoTestGates(static_cast<u32>(m_iNumGates));
}

BOOL ArenaGameGateCounter::OnEnable(_tagMESSAGE*) {
    ++m_iGateCount;
    NoteActedOnEnable();
    agGetArenaGames().incCurrentAutoTestGate();
    return 0;
}
