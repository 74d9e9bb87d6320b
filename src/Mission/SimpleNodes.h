// The simple nodes of the node graph: CStartNode sets a stunt going (the mission enables it at game
// frame 50) and CTimerNode fires a time after it was enabled; a timer switched off by a wire before
// it fired fails.
#pragma once

#include "Mission/MissionNode.h"

class CStartNode : public CMissionNode {
    DECLARE_CREATECLASS(CStartNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
};

class CTimerNode : public CMissionNode {
    DECLARE_CREATECLASS(CTimerNode)

public:
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    BOOL m_bComplete = 0;
    int m_iFrameBegin = 0;
    float m_fTimeInterval = 0.0f;
};
