// CArenaGameActor: the props of the arena mini-games, placed in their mission files. One class
// for four kinds: a barrel to chase (counted in, counted once when touched, gone five frames
// later), an auto-test cone (a penalty when the player's car touches it; tinted forward, reverse,
// hit or complete), a race-track gate (shown while its logic node holds it active) and a secret
// token (spins and vanishes when touched). Each owns one prop of the mission's prop table.
#pragma once

#include "Mission/BaseObject.h"
#include "system/Maths.h"

class CProp;
class IPropStreamIn;

class CArenaGameActor : public CBaseObject {
    DECLARE_CREATECLASS(CArenaGameActor)

public:
    enum { TYPE_BARREL = 1, TYPE_CONE = 2, TYPE_GATE = 3, TYPE_TOKEN = 4 };
    enum { CONE_FLAG_REVERSE = 1 };
    enum { SELF_DESTRUCT_FRAMES = 5, CONE_FADE_FRAMES = 50 };

    CArenaGameActor();
    ~CArenaGameActor() override;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    static const MAv4 v4ATConeColourForward;
    static const MAv4 v4ATConeColourReverse;
    static const MAv4 v4ATConeColourHit;
    static const MAv4 v4ATConeColourComplete;

    s32 m_iPropIndex;
    CProp* m_pProp;
    bool m_bEnabled;
    bool m_bSpent;
    s32 m_iType;
    int m_iFlags;
    float m_fAwardTime;
    float m_animCycle;
    s32 m_selfDestruct; // -1 untouched; else the frames left before it goes
    bool m_bConeHit;
    MAv4 m_v4TintColor;
    int m_iFadeTime;
    // A barrel or token that has gone: its prop is back in the pool and it answers nothing more.
    bool m_bGone;

private:
    DWORD DistributeMessage(_tagMESSAGE* pMessage);
    DWORD BarrelChaseActor_MessageHandler(_tagMESSAGE* pMessage);
    DWORD AutoTestCone_MessageHandler(_tagMESSAGE* pMessage);
    DWORD RaceTrackGate_MessageHandler(_tagMESSAGE* pMessage);
    DWORD SecretToken_MessageHandler(_tagMESSAGE* pMessage);
    void OnReadProperties(IPropStreamIn* pStream);
    bool CreateGameProp();
    void FreeProp();
    void Spin();
    void StartSpinningPickUp();
    void DrawProp();
};
