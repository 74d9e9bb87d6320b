/*
 * Runs a race from the line and gates the player's car drives through. Enabling a node places the
 * countdown over its markers and links the node to its volume; a contact by the player then
 * reaches OnPass, which credits the lap or gate, shrinks the bonus, reports and disables the node.
 * The race set-up in CRaceTrackLap comes before its line can be armed. Nodes share no fields:
 * laps, gates and time live in the arena games object and the mission's timer and countdown,
 * reached through their global accessors.
 */
#include "Mission/RaceTrackNodes.h"

#include "Frontend/UserOptions.h"
#include "Game/Arena/ArenaGames.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"

IMPLEMENT_CREATECLASS(CRaceTrackGate, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CRaceTrackLap, "CMissionNode", 0)

namespace {
enum : DWORD { MSG_CHECKPOINT_ON = 131, MSG_CHECKPOINT_OFF = 132 };
}

DWORD CRaceTrackNode::MessageHandler(_tagMESSAGE* pMessage) {
    // Messages not meant for the volume, such as the node's own enabling and disabling, take the
    // ordinary node path; without a volume every message does.
    if (!m_hVolume || pMessage->hTarget != m_hVolume) return CMissionNode::MessageHandler(pMessage);
    // Everything the volume hears is passed on, its deletion included; only the player's
    // contact is a pass, credited once the volume has answered it.
    const bool bPass = pMessage->dwMessageID == MSG_CONTACT && IsContactWith(pMessage, CMission::GetInstance()->GetPlayer());
    const DWORD dwResult = DeferMessage(pMessage);
    if (bPass) OnPass();
    return dwResult;
}

void CRaceTrackNode::Checkpoints(DWORD dwMessage) {
    for (HOBJECT h : {m_hCheckpoint1, m_hCheckpoint2})
        if (h) ::SendMessage(h, dwMessage, nullptr, 1);
}

void CRaceTrackNode::Reduce(int i) {
    m_fTimeBonus -= m_fLapReduction[i];
    if (m_fTimeBonus < 0.0f) m_fTimeBonus = 0.0f;
}

BOOL CRaceTrackNode::OnEnable(_tagMESSAGE*) {
    if (m_bEnabled) return 0;
    CCountdown* pCountdown = CMission::GetInstance()->GetCountdown();
    int nMarkers = 0;
    MAv3 at(0.0f, 0.0f, 0.0f);
    // Averages the positions of the markers that are set: x of 10 and 20 puts the countdown at 15,
    // and a single marker gives its own place. The count also guards the division below.
    for (HOBJECT h : {m_hCheckpoint1, m_hCheckpoint2}) {
        if (!h) continue;
        at = at + GetObjectPosition(h);
        ++nMarkers;
    }
    if (nMarkers) {
        at = at * (1.0f / static_cast<float>(nMarkers));
        at[1] += m_fCountdownHeight;
        pCountdown->SetPosition(at);
        pCountdown->SetVisible3D(1);
        Checkpoints(MSG_CHECKPOINT_ON);
    } else {
        pCountdown->SetVisible3D(0);
    }
    m_bEnabled = 1;
    // OnDisable and the timeout in OnUpdate undo this link, so each arming needs exactly one of
    // them; the m_bEnabled test above keeps a second enable from linking twice.
    if (m_hVolume) LinkObject(m_hVolume, this);
    return 1;
}

// Leaves the markers as they are: the pass handlers switch them off themselves before sending
// MSG_DISABLE.
BOOL CRaceTrackNode::OnDisable(_tagMESSAGE*) {
    if (!m_bEnabled) return 0;
    m_bEnabled = 0;
    if (m_hVolume) UnlinkObject(m_hVolume, this);
    return 1;
}

void CRaceTrackNode::OnStuntOver(unsigned) { ::SendMessage(m_hThisObject, MSG_DISABLE); }

void CRaceTrackNode::OnUpdate(_tagMESSAGE*) {
    CCountdown* pCountdown = CMission::GetInstance()->GetCountdown();
    if (pCountdown->GetTimeLeft() != 0 || !CheckpointsOn()) return;
    pCountdown->End();
    CMission::GetInstance()->StuntFailed(3);
    // The node disarms itself here without going through OnDisable, so it has to clear the flag
    // and drop the link by hand.
    m_bEnabled = 0;
    if (m_hVolume) UnlinkObject(m_hVolume, this);
}

void CRaceTrackNode::ReadShared(IPropStreamIn* pStream) {
    pStream->ReadPropFloat("pTimeBonus", m_fTimeBonus);
    pStream->ReadPropFloat("pLap2Reduction", m_fLapReduction[0]);
    pStream->ReadPropFloat("pLap3Reduction", m_fLapReduction[1]);
    pStream->ReadPropFloat("pLap4Reduction", m_fLapReduction[2]);
    pStream->ReadPropFloat("pLap5Reduction", m_fLapReduction[3]);
    pStream->ReadPropActorRef("pCheckpoint1", m_hCheckpoint1);
    pStream->ReadPropActorRef("pCheckpoint2", m_hCheckpoint2);
    pStream->ReadPropFloat("pCountdownHeight", m_fCountdownHeight);
}

void CRaceTrackGate::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pGateVolume", m_hVolume);
    pStream->ReadPropInt("pGateFlags", m_iGateFlags);
    ReadShared(pStream);
}

void CRaceTrackGate::OnPassGate() {
    CArenaGames& arena = agGetArenaGames();
    // Read before the pass is credited, so the reduction below belongs to the lap in which the
    // gate was passed.
    const u32 uLap = arena.getCurrentRaceLap();
    // Bit 0 decides whether this gate counts and gives time; the markers, the reduction and the
    // messages follow either way.
    if (m_iGateFlags & 1) arena.incCurrentRaceGate(m_fTimeBonus);
    Checkpoints(MSG_CHECKPOINT_OFF);
    // The bonus is lowered after it was given, ready for the next lap. With a bonus of 10 and
    // reductions 2 and 3, laps 1, 2 and 3 give 10, 8 and 5. From lap 5 on it stays put.
    if (uLap >= 1 && uLap <= 4) Reduce(static_cast<int>(uLap) - 1);
    SendSuccessMsg();
    ::SendMessage(m_hThisObject, MSG_DISABLE);
}

void CRaceTrackLap::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pLapVolume", m_hVolume);
    pStream->ReadPropInt("pLapCount", m_iNumLaps);
    pStream->ReadPropInt("pGateCount", m_iNumGates);
    ReadShared(pStream);
    pStream->ReadPropInt("pLapFlags", m_iLapFlags);
}

void CRaceTrackLap::OnInitialUpdate() {
    // With bit 0 set the set-up waits for the first enable instead.
    if (!(m_iLapFlags & 1)) InitialiseRace();
}

BOOL CRaceTrackLap::OnEnable(_tagMESSAGE* pMessage) {
    if (!m_bInitialised) {
        // This enabling only sets the race up; the next one arms the line.
        InitialiseRace();
        return 0;
    }
    return CRaceTrackNode::OnEnable(pMessage);
}

void CRaceTrackLap::InitialiseRace() {
    CArenaGames& arena = agGetArenaGames();
    arena.setMissionTotalLaps(static_cast<u32>(m_iNumLaps));
    arena.setTotalRaceGatesInLap(static_cast<u32>(m_iNumGates));
    arena.resetGameStats();
    CMission* pMission = CMission::GetInstance();
    pMission->GetTimer()->Stop();
    pMission->GetTimer()->Reset();
    CCountdown* pCountdown = pMission->GetCountdown();
    // The unreduced bonus is the time for lap 1, so the first reduction is taken only after this
    // call. With 60 and reductions 5, 4, 3 and 2 the countdown starts at 60 and the ends of laps 1
    // to 4 give 55, 51, 48 and 46.
    pCountdown->Begin(m_fTimeBonus);
    pCountdown->Pause(1);
    pCountdown->Show(1);
    m_bInitialised = 1;
    m_fTimeBonus -= m_fLapReduction[0]; // the first reduction is not clamped
}

void CRaceTrackLap::OnPassLap() {
    CArenaGames& arena = agGetArenaGames();
    const u32 uLap = arena.getCurrentRaceLap();
    Checkpoints(MSG_CHECKPOINT_OFF);
    // Widening to 64 bits keeps the comparison signed, so a negative lap count ends the race at
    // the first pass instead of turning into a huge unsigned number. With three laps, passes in
    // laps 1 and 2 go on and the one in lap 3 finishes.
    if (static_cast<s64>(uLap) < m_iNumLaps) {
        arena.incCurrentRaceLap(m_fTimeBonus);
        // Index 0 was used up in InitialiseRace, so lap 1 takes reduction 1 here, one further than
        // a gate does.
        if (uLap >= 1 && uLap <= 3) Reduce(static_cast<int>(uLap));
        SendSuccessMsg();
    } else {
        // The last lap is still counted, but brings no time.
        arena.incCurrentRaceLap(0.0f);
        CMission::GetInstance()->GetCountdown()->Pause(1);
        SendFailedMsg();
    }
    ::SendMessage(m_hThisObject, MSG_DISABLE);
}
