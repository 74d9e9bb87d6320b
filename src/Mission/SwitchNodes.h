// The nodes that route the graph's signals: ActorEnableDisable switches actors on or off,
// CConverterNode turns an enable or disable into a success or failure and an actor switch,
// CRandomNode passes its signal to one output chosen at random, CAreaWatchNode reports the
// player's car entering and leaving a trigger volume, CActionButtonNode waits for a car's action
// button.
#pragma once

#include "Mission/MissionNode.h"

class ActorEnableDisable : public CMissionNode {
    DECLARE_CREATECLASS(ActorEnableDisable)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    BOOL m_bSpent = 0;
    HOBJECT m_hTarget = nullptr;
    int m_iFlags = 0; // bit 0: the node may act any number of times
    int m_iNumTargets = 0;
    HOBJECT* m_lpTargets = nullptr; // game heap: the handles, then the actor indexes they come from

private:
    // The creation data as the mission lays it out: its byte count in the word before it, then
    // {i32 n, n actor indexes}. A count the data cannot hold is refused: the node gets no list.
    void OnCreate(const u8* pData);
    BOOL Switch(DWORD dwMessage);
};

class CConverterNode : public CMissionNode {
    DECLARE_CREATECLASS(CConverterNode)

public:
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
};

class CRandomNode : public CMissionNode {
    DECLARE_CREATECLASS(CRandomNode)

public:
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    // The processor's cycle counter; tests put a counter of their own here.
    static u32 (*s_pfnCycleCounter)();

    BOOL m_bReplaySafe = 0; // the choice depends only on the game frame, so a replay repeats it
    BOOL m_bExpired = 0;

private:
    BOOL Pass(DWORD dwMessage);
};

class CAreaWatchNode : public CMissionNode {
    DECLARE_CREATECLASS(CAreaWatchNode)

public:
    enum { AREA_OFF = 0, AREA_WATCH_ENTRY = 1, AREA_WATCH_EXIT = 2 };

    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    int m_iReEntryThreshold = 10; // frames between two reports (0.2 s)
    int m_iTimeSinceLastActivity = 0;
    HOBJECT m_hVolume = nullptr;
    int m_Status = AREA_OFF;
};

class CActionButtonNode : public CMissionNode {
    DECLARE_CREATECLASS(CActionButtonNode)

public:
    enum {
        BUTTON_IGNORE_HELD = 1,  // a press already held when enabled does not count
        BUTTON_ON_RELEASE = 2,   // fire on release instead of press
        BUTTON_STAY_ENABLED = 4, // stay enabled after firing
        BUTTON_REARM = 8,        // may be enabled again after being disabled
    };

    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    int m_iFlags = 0;
    BOOL m_bLastButtonState = 0;
    BOOL m_bDesiredButtonState = 1;
    BOOL m_bExpired = 0;
    BOOL m_bSuccess = 0;
    HOBJECT m_hTarget = nullptr;

private:
    BOOL ButtonState() const;
};
