// The nodes that end a stunt and relay or count wire signals: CCompleteNode (the success end),
// CStuntFailNode (the failure end, with its reason), CBroadcastNode (turns an enable or disable
// request into the same request along its specific wires) and CAccumulatorNode (succeeds after a
// number of enable requests). They act inside the request; only the stunt-fail node stays enabled,
// until its first update fails the stunt.
#pragma once

#include "Mission/MissionNode.h"

class CCompleteNode : public CMissionNode {
    DECLARE_CREATECLASS(CCompleteNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;

private:
    // Set while the node reports: a success wire that leads back to it (directly or round a loop
    // of relays) would otherwise report again without end.
    BOOL m_bReporting = 0;
};

class CStuntFailNode : public CMissionNode {
    DECLARE_CREATECLASS(CStuntFailNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override { return 1; }
    // Once enabled the node cannot be stopped by a wire.
    BOOL OnDisable(_tagMESSAGE* pMessage) override { return 0; }
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    unsigned m_uFailDelay = 0;
    int m_iFailReason = 0;
    BOOL m_bEnabled = 0;
};

class CBroadcastNode : public CMissionNode {
    DECLARE_CREATECLASS(CBroadcastNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;

private:
    void Relay(unsigned uMessage);
    // Set while the node relays: a request that comes back round a loop of specific wires is
    // dropped, as relaying it would never end.
    BOOL m_bRelaying = 0;
};

class CAccumulatorNode : public CMissionNode {
    DECLARE_CREATECLASS(CAccumulatorNode)

public:
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override { m_iEnables = 0; }
    void OnReadProperties(IPropStreamIn* pStream) override;

    int m_iEnables = 0;
    // The record must carry "pActivateThreshold"; without it the node is closed at once (0 enables).
    int m_iThreshold = 0;
};
