// The race track's logic nodes. CRaceTrackLap sits on the start/finish line: it sets the race up
// (laps, gates per lap, the starting time on the paused countdown) and counts laps; its failure
// output marks the end of the race. CRaceTrackGate sits on each checkpoint gate. Both watch a
// trigger volume: the player's pass credits the race statistics, adds the time bonus (shrinking
// lap by lap by the node's reductions), switches the gate's markers off, reports and disables
// the node. While either is armed and the countdown runs out with checkpoints on, the stunt fails
// out of time.
#pragma once

#include "Mission/MissionNode.h"

// What gates and the lap line share: the volume, the markers, the bonus and its reductions.
class CRaceTrackNode : public CMissionNode {
public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;

    HOBJECT m_hVolume = nullptr;
    BOOL m_bEnabled = 0;
    float m_fCountdownHeight = 0.0f;
    HOBJECT m_hCheckpoint1 = nullptr, m_hCheckpoint2 = nullptr;
    float m_fTimeBonus = 0.0f;
    float m_fLapReduction[4] = {}; // laps 2 to 5

protected:
    virtual void OnPass() = 0;
    void Checkpoints(DWORD dwMessage);
    // Takes reduction i (0: lap 2) from the bonus, leaving at least 0.
    void Reduce(int i);
    void ReadShared(IPropStreamIn* pStream);
};

class CRaceTrackGate : public CRaceTrackNode {
    DECLARE_CREATECLASS(CRaceTrackGate)

public:
    void OnReadProperties(IPropStreamIn* pStream) override;
    void OnPassGate();

    int m_iGateFlags = 0;

protected:
    void OnPass() override { OnPassGate(); }
};

class CRaceTrackLap : public CRaceTrackNode {
    DECLARE_CREATECLASS(CRaceTrackLap)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;
    void OnPassLap();
    void InitialiseRace();

    BOOL m_bInitialised = 0;
    int m_iNumLaps = 0;
    int m_iNumGates = 0;
    int m_iLapFlags = 0;

protected:
    void OnPass() override { OnPassLap(); }
};
