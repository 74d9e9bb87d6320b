// Two watch nodes: CFailVolumeNode fails the stunt with its reason when the player's car touches a
// trigger volume (armed once per mission; once touched, no wire can stop it), and CDamageWatchNode
// succeeds when an actor's damage reaches an amount, counting a disable before that as failure.
#pragma once

#include "Mission/MissionNode.h"

class CFailVolumeNode : public CMissionNode {
    DECLARE_CREATECLASS(CFailVolumeNode)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    unsigned m_uFailDelay = 0;
    int m_iFailReason = 0;
    BOOL m_bFailing = 0;
    BOOL m_bActivated = 0;
    HOBJECT m_hTarget = nullptr;
};

class CDamageWatchNode : public CMissionNode {
    DECLARE_CREATECLASS(CDamageWatchNode)

public:
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;
    virtual void OnTaskFailed();
    virtual void OnTaskSucceeded();

    enum { WATCH_IDLE = 0, WATCH_WATCHING = 1, WATCH_FINISHED = 2 };
    int m_Status = WATCH_IDLE;
    // Type 0 counts damage from the moment of enabling; the record must give type and amount, and
    // without them the node waits for a damage of 0 from the start (it succeeds on its first update).
    int m_iType = 0;
    float m_fMaxDamage = 0.0f;
    float m_fStartDamage = 0.0f;
    HOBJECT m_hTarget = nullptr;
};

enum { MSG_DAMAGEQUERY = 184 };
