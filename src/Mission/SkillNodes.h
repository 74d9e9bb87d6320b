// The skill-check nodes that judge one feat of the player's car at a trigger volume: stopping in
// it (CSkillStopNode), jumping from a take-off volume to a landing one (CSkillJumpNode), arriving
// on time (CSkillTimedArrival), pressing the action button inside it (CSkillActionButton), passing
// through without damage (CSkillNearMissNode), clipping something on the way (CSkillClip) and
// passing within a speed band (CSkillSpeedCheck). Each reports once, in the order of SkillCheck.h;
// a disable before the end is a failure. The jump node watches its volumes' contacts, the others
// test each frame whether the car is inside.
#pragma once

#include "Mission/MissionNode.h"

class CSkillStopNode : public CMissionNode {
    DECLARE_CREATECLASS(CSkillStopNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    enum { STOP_IDLE, STOP_ARMED, STOP_INSIDE, STOP_FINISHED };
    enum { STOPFLAG_REARM = 1 };
    float m_fMinEntrySpeed = 0.0f;
    HOBJECT m_hVolume = nullptr;
    int m_Status = STOP_IDLE;
    int m_iSkillFlags = 0;
};

class CSkillJumpNode : public CMissionNode {
    DECLARE_CREATECLASS(CSkillJumpNode)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    enum { JUMP_IDLE, JUMP_TAKEOFF, JUMP_PASSTHROUGH, JUMP_LANDING, JUMP_FINISHED };
    int m_Status = JUMP_IDLE;
    HOBJECT m_hTarget = nullptr;
    // Read from the record; nothing judges it.
    float m_fTargetSpeed = 0.0f;
    HOBJECT m_hTakeOff = nullptr;
    HOBJECT m_hLanding = nullptr;
    HOBJECT m_hPassThrough = nullptr;

private:
    // Watches the first volume that is set, from status iFrom on; false when none is left.
    bool WatchNext(int iFrom);
    void StopWatching();
};

class CSkillTimedArrival : public CMissionNode {
    DECLARE_CREATECLASS(CSkillTimedArrival)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    enum { ARRIVAL_IDLE, ARRIVAL_RUNNING, ARRIVAL_FINISHED };
    HOBJECT m_hVolume = nullptr;
    int m_Status = ARRIVAL_IDLE;
    u32 m_uStartFrame = 0;
    float m_fCountdown = 0.0f;
    float m_fTolerance = 0.0f;
    float m_fMinEntrySpeed = 0.0f;
};

class CSkillActionButton : public CMissionNode {
    DECLARE_CREATECLASS(CSkillActionButton)

public:
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    enum { BUTTON_IDLE, BUTTON_ARMED, BUTTON_INSIDE, BUTTON_FINISHED };
    int m_Status = BUTTON_IDLE;
    HOBJECT m_hVolume = nullptr;
};

class CSkillNearMissNode : public CMissionNode {
    DECLARE_CREATECLASS(CSkillNearMissNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    enum { NEARMISS_IDLE, NEARMISS_ARMED, NEARMISS_INSIDE, NEARMISS_FINISHED };
    float m_fMaxDamage = 2.0f;
    float m_fStartDamage = 0.0f;
    float m_fMinEntrySpeed = 0.0f;
    HOBJECT m_hVolume = nullptr;
    int m_Status = NEARMISS_IDLE;
};

class CSkillSpeedCheck : public CMissionNode {
    DECLARE_CREATECLASS(CSkillSpeedCheck)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    enum { SPEED_IDLE, SPEED_ARMED, SPEED_INSIDE, SPEED_IGNORED, SPEED_FINISHED };
    enum { SPEEDFLAG_FORWARD = 1, SPEEDFLAG_REVERSE = 2, SPEEDFLAG_RETRY = 4, SPEEDFLAG_ENTRYSIDE = 8 };
    float m_fMinSpeed = 0.0f;
    float m_fMaxSpeed = 0.0f;
    HOBJECT m_hVolume = nullptr;
    int m_iSkillFlags = 0;
    int m_Status = SPEED_IDLE;
};

class CSkillClip : public CMissionNode {
    DECLARE_CREATECLASS(CSkillClip)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    enum { CLIP_IDLE, CLIP_ARMED, CLIP_INSIDE, CLIP_FINISHED };
    float m_fMinDamage = 0.0f;
    float m_fMaxDamage = 1.0f;
    float m_fStartDamage = 0.0f;
    float m_fMinEntrySpeed = 0.0f;
    HOBJECT m_hVolume = nullptr;
    HOBJECT m_hCollisionTarget = nullptr;
    HOBJECT m_hLinkTarget = nullptr;
    int m_Status = CLIP_IDLE;
    BOOL m_bTargetHit = 0;

private:
    void Succeed();
    void Fail();
    void Unlink();
};
