// The simple nodes of the node graph: CStartNode sets a stunt going (the mission enables it at game
// frame 50), CTimerNode fires a time after it was enabled (switched off by a wire before it fired,
// it fails), CTaskNode starts and ends a task actor's task, and CScoreNode wins or loses one entry
// of the score bar, on whichever of enable or disable comes first.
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

enum {
    MSG_TASKSTART = 80,
    MSG_TASKEND = 81,
    MSG_SCOREFAILED = 82,
    MSG_SCORESUCCEEDED = 83,
};

class CTaskNode : public CMissionNode {
    DECLARE_CREATECLASS(CTaskNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    BOOL m_bActivated = 0;
    BOOL m_bTerminated = 0;
    HOBJECT m_hTaskObject = nullptr;
};

class CScoreNode : public CMissionNode {
    DECLARE_CREATECLASS(CScoreNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    BOOL m_bActivated = 0;
    HOBJECT m_hTaskObject = nullptr;
    int m_iScoreIndex = -1;

private:
    void Report(bool bSucceeded);
};
