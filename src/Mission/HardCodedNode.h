// CHardCodedNode: the logic node through which a mission reaches the special behaviours that have
// no node of their own, chosen by "pType": a cannon blast that rolls the player's car, nitro, a
// forward impulse, draw, detail, shadow and pedestrian distances, ejecting the driver, handling
// overrides held while enabled, and two tests of the player's car (facing an actor, upside down)
// that answer through the success and failure outputs.
#pragma once

#include "Mission/MissionNode.h"
#include "system/Maths.h"

class Car;

class CHardCodedNode : public CMissionNode {
    DECLARE_CREATECLASS(CHardCodedNode)

public:
    enum {
        HCTYPE_CANNONROLL_STUNT5 = 1,
        HCTYPE_NITROBOOST = 2,
        HCTYPE_CANNONROLL_STUNT10 = 3,
        HCTYPE_CANNONROLL_STUNT18 = 4,
        HCTYPE_IMPULSEBOOST = 5,
        HCTYPE_DEBUGTIMER = 6,
        HCTYPE_SETDRAWDISTANCE = 7,
        HCTYPE_BARRELROLLHACK = 8,
        HCTYPE_ISPLAYERFACINGOBJECT = 9,
        HCTYPE_CARJUMPHACK = 10,
        HCTYPE_ISPLAYERUPSIDEDOWN = 11,
        HCTYPE_IGNOREPLAYERUPTURNED = 12,
        HCTYPE_EJECTDRIVER = 13,
        HCTYPE_PREEJECTDRIVER = 14,
        HCTYPE_SETLODDISTANCE = 15,
        HCTYPE_SETSHADOWDISTANCE = 16,
        HCTYPE_SETPEDESTRIANDISTANCE = 17,
        HCTYPE_IGNOREDRIVERDETACH = 18,
        HCTYPE_IGNORECARDESTROYED = 19,
    };
    enum { HCFLAG_OWN_VALUES = 1, HCFLAG_REENABLE = 2, HCFLAG_WHILE_BUTTON = 4, HCFLAG_KEEP_WATCHING = 8 };

    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    void CannonRoll(float fImpulse, const MAv3& offset, bool bUseOffset);
    bool IsPlayerFacingObject() const;
    bool IsPlayerUpsideDown() const;
    // The cosine of a limit angle in degrees, as the facing test compares it.
    static float FacingCosine(float fDegrees);

    static BOOL s_bNitroActive;
    // Where the cannon's explosion went off: its sound follows this while it plays.
    static MAv3 s_v3CannonPosition;

    int m_iType = 0;
    BOOL m_bEnabled = 0;
    BOOL m_bSpent = 0;
    BOOL m_bSucceeded = 0;
    BOOL m_bStuntOver = 0;
    int m_iFlags = 0;
    float m_fPropTime = 0.0f;
    float m_fPropFloat = 0.0f;
    int m_iPropInt = 0;
    MAv4 m_v4PropVector = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
    HOBJECT m_hActorRef = nullptr;
    int m_iCountdown = 0;
    BOOL m_bDebugTimerRunning = 0;
    BOOL m_bActionDown = 0;

private:
    void OnDestroy();
    BOOL NitroBoost_OnEnable();
    void NitroBoost_OnUpdate();
    void NitroBoost_OnDisable();
    BOOL ImpulseBoost_OnEnable();
    void DebugTimer_OnUpdate();
    bool Test() const;
    BOOL Test_OnEnable();
    void Test_OnUpdate();
    void Test_OnDisable();
    // The player car's switch of the ignore types (overturn, driver detach, destruction).
    void SetCarSwitch(Car* pCar, bool bOn) const;
    DWORD SendToPlayer(DWORD dwMessage, void* pParam = nullptr, DWORD dwParam = 0) const;
};
