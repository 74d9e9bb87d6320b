// The simple nodes of the node graph: CStartNode sets a stunt going (the mission enables it at game
// frame 50), CTimerNode fires a time after it was enabled (switched off by a wire before it fired,
// it fails), CTaskNode starts and ends a task actor's task, and CScoreNode wins or loses one entry
// of the score bar, on whichever of enable or disable comes first; CPlaySoundNode plays a mission
// sound once, choosing by its flags whether a recorded run, a replay or both hear it.
#pragma once

#include "Mission/MissionNode.h"
#include "Mission/PropStreamIn.h"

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

class CPlaySoundNode : public CMissionNode {
    DECLARE_CREATECLASS(CPlaySoundNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    enum {
        SOUND_IN_REPLAY = 1,     // a replay plays it too
        SOUND_NOT_RECORDED = 2,  // a recorded run does not play it
        SOUND_PLAY_FLAG_OFF = 4, // played with the play flag false
    };

    // Set on the first enable, played or not: the node never plays twice in a run.
    BOOL m_bEnabled = 0;
    // A record without "pSound" leaves no bank: the node stays silent.
    _tagAUDIOCLIP m_AudioClip{-1, -1, -1};
    int m_iFlags = 0;
};
