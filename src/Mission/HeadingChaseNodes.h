// The skill nodes that judge how the player's car turns inside a trigger volume - a swerve
// (CSkillSwerveNode), a burnout (CSkillBurnoutNode), a handbrake turn (CSkillHandbrakeNode) - and
// two that need no volume: CSkillChase keeps the car at the right distance from a chased target
// (scaling its engine to help it catch up) and CSkillTimer judges when another node stops it.
#pragma once

#include "Mission/MissionNode.h"
#include "system/Maths.h"

// A signed band asks for a turn in the direction of each limit's sign (a limit of 0 asks for a
// turn that is not negative, or not positive).
bool SkillIsValidMinAngle(float fAngle, float fMin);
bool SkillIsValidMaxAngle(float fAngle, float fMax);

class CSkillSwerveNode : public CMissionNode {
    DECLARE_CREATECLASS(CSkillSwerveNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    static bool IsValidMinAngle(float fAngle, float fMin) { return SkillIsValidMinAngle(fAngle, fMin); }
    static bool IsValidMaxAngle(float fAngle, float fMax) { return SkillIsValidMaxAngle(fAngle, fMax); }

    enum { SWERVE_IDLE, SWERVE_ARMED, SWERVE_TURNING, SWERVE_TURNED, SWERVE_FINISHED };
    float m_fAngle = 0.0f;
    float m_fLastAngle = 0.0f;
    float m_fMinEntrySpeed = 0.0f;
    float m_fMinTurnAngle = 0.0f;
    float m_fMaxTurnAngle = 0.0f;
    float m_fMinExitAngle = 0.0f;
    float m_fMaxExitAngle = 0.0f;
    HOBJECT m_hVolume = nullptr;
    MAv3 m_vectEntry{0.0f, 0.0f, 0.0f};
    MAv3 m_vectCompare{0.0f, 0.0f, 0.0f};
    int m_Status = SWERVE_IDLE;

private:
    void Accumulate(const MAv3& vectHeading);
};

class CSkillBurnoutNode : public CMissionNode {
    DECLARE_CREATECLASS(CSkillBurnoutNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    static bool IsValidMinAngle(float fAngle, float fMin) { return SkillIsValidMinAngle(fAngle, fMin); }
    static bool IsValidMaxAngle(float fAngle, float fMax) { return SkillIsValidMaxAngle(fAngle, fMax); }

    static const int ms_iBurnoutRange;
    static const float ms_fMinBurnoutTime;

    enum { BURNOUT_IDLE, BURNOUT_ARMED, BURNOUT_INSIDE, BURNOUT_BURNING, BURNOUT_FINISHED };
    u32 m_uStartTime = 0;
    float m_fAngle = 0.0f;
    float m_fLastAngle = 0.0f;
    float m_fMinTurnAngle = 0.0f;
    float m_fMaxTurnAngle = 0.0f;
    HOBJECT m_hVolume = nullptr;
    int m_Status = BURNOUT_IDLE;
    MAv3 m_vectStart{0.0f, 0.0f, 0.0f};
};

class CSkillHandbrakeNode : public CMissionNode {
    DECLARE_CREATECLASS(CSkillHandbrakeNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    // The handbrake judges the size of the turn, either way.
    static bool IsValidMinAngle(float fAngle, float fMin);
    static bool IsValidMaxAngle(float fAngle, float fMax);

    enum { HANDBRAKE_IDLE, HANDBRAKE_ARMED, HANDBRAKE_INSIDE, HANDBRAKE_PULLED, HANDBRAKE_FINISHED };
    float m_fAngle = 0.0f;
    float m_fLastAngle = 0.0f;
    float m_fMaxTurnAngle = 0.0f;
    float m_fMinTurnAngle = 0.0f;
    float m_fMinEntrySpeed = 0.0f;
    HOBJECT m_hVolume = nullptr;
    int m_Status = HANDBRAKE_IDLE;
    MAv3 m_vectStartDir{0.0f, 0.0f, 0.0f};
};

class CSkillChase : public CMissionNode {
    DECLARE_CREATECLASS(CSkillChase)

public:
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    // The engine scale that helps a car at distance r catch up with its target.
    static float CatchupPower(float r);

    enum { CHASE_IDLE, CHASE_RUNNING, CHASE_FINISHED };
    int m_Status = CHASE_IDLE;
    HOBJECT m_hTarget = nullptr;
    float m_fTooClose = 0.0f;
    float m_fTooFar = 0.0f;
    int m_iFlags = 0;

private:
    static void SendPower(float fPower);
};

extern const float g_fCatchupPower1;
extern const float g_fCatchupPower2;

class CSkillTimer : public CMissionNode {
    DECLARE_CREATECLASS(CSkillTimer)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    BOOL m_bComplete = 0;
    int m_iFrameBegin = 0;
    float m_fTimeInterval = 0.0f;
    float m_fTolerance = 0.0f;
};
