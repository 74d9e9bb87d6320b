// The mission objects that put the player's car back and count arena gates. CCarRepositionPoint
// marks a place and, asked (message 800), becomes the mission's reposition point.
// CRepositionCarNode puts the car back at "pPositionRef" after "pDelay", either once from being
// enabled or each time the car drives into its "pTestVolume" (a wrong-way zone, whose warning it
// raises while the car is inside). ArenaGameGateCounter counts one auto-test gate per enable.
#pragma once

#include "Mission/BaseObject.h"
#include "Mission/MissionNode.h"

class CCarRepositionPoint : public CBaseObject {
    DECLARE_CREATECLASS(CCarRepositionPoint)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
};

class CRepositionCarNode : public CMissionNode {
    DECLARE_CREATECLASS(CRepositionCarNode)

public:
    enum {
        STATUS_IDLE = 0,
        STATUS_WATCHING = 1, // waiting for the car to enter the volume
        STATUS_INSIDE = 2,   // the car is in the volume, the delay running
        STATUS_DELAY = 3,    // waiting out the delay, wherever the car goes
    };
    enum {
        FLAG_POSITIVE_EXIT_ONLY = 1, // leaving early puts the car back only on the volume's +x side
        FLAG_WAIT_INSIDE = 2,        // after entry, wait inside the volume
        FLAG_SELF_ENABLE = 4,        // enables itself at its initial update
    };

    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    HOBJECT m_hVolume = nullptr;
    HOBJECT m_hPositionRef = nullptr;
    int m_iDelayTime = 0;
    int m_iDelay = 0;
    int m_iReason = 0;
    int m_iFlags = 0;
    int m_Status = STATUS_IDLE;

private:
    void PutBack(int iStatus);
};

class ArenaGameGateCounter : public CMissionNode {
    DECLARE_CREATECLASS(ArenaGameGateCounter)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    int m_iNumGates = 0;
    int m_iGateCount = 0;
};
