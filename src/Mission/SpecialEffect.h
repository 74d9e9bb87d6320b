// SpecialEffect: a mission actor that places one scripted effect in the world, chosen by "pType":
// fires, clouds, explosions of four sizes, single impacts, timed impact series along a point
// list and a tank's muzzle flash. The effect is made at the initial update, started once by
// message 131 and stopped by 132; explosions push bodies and warn pedestrians, explosions and
// impacts are heard where they went off.
//
// The point lists come from the creation context, so they are checked against its size: a list
// that does not fit leaves the actor without its effect. The secondary explosion and the impact
// banks are shared between actors and counted, so that the deletion of one actor never takes
// an effect from another that still uses it.
#pragma once

#include "Mission/BaseObject.h"
#include "system/Maths.h"

class IPropStreamIn;
class CSfxExplosion;
class CSfxMissionEffect;

class SpecialEffect : public CBaseObject {
    DECLARE_CREATECLASS(SpecialEffect)

public:
    enum : DWORD { MSG_DRAW3D = 21, MSG_ACTIVATE = 131, MSG_DEACTIVATE = 132 };
    enum {
        SFXFLAG_NO_BLAST = 1,
        SFXFLAG_SILENT = 2,
        SFXFLAG_SECONDARY = 4, // explosions: the shared secondary explosion; series: bank 1
        SFXFLAG_OWN_BLAST = 8,
    };
    enum { IMPACT_KINDS = 4, IMPACT_BANKS = 2, IMPACT_ITEMS = 10 };

    SpecialEffect();
    ~SpecialEffect() override;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;

    void GetTransform(MAm4& m) const;
    MAv3 GetPosition() const;

    // A bank item of an impact series: the effect and the game frames it was last driven in.
    struct SImpactItem {
        CSfxMissionEffect* pSfx;
        u32 uiUpdateFrame;
        u32 uiRenderFrame;
    };
    static SImpactItem* ImpactBank(int iType, int iBank); // the ten items, or null for a non-series type
    static CSfxExplosion* SecondaryExplosion() { return s_pSfxSecondaryExplosion; }
    static int Instances() { return s_iInstances; }
    // The point count of an impact series' creation context of uBytes bytes, or -1 (with the
    // reason) when its points run past it. The actor and kvcheck read series through this.
    static int CheckSeries(const u8* pContext, u64 uBytes, const char** pWhy);

    HOBJECT m_hParent = nullptr;
    int m_iType = 0;
    BOOL m_bEnabled = 0;
    BOOL m_bSpent = 0;
    int m_iFlags = 0;
    int m_iNumItems = 0;
    int m_iFrameCount = 0;
    int m_iCount = 0;
    float m_fTimeValue = 0.0f;
    float m_fExplosionForce = 1700.0f;
    float m_fExplosionRange = 30.0f;
    MAv3 m_v3TmpVector = MAv3(0.0f, 0.0f, 0.0f);
    const u8* m_pContextData = nullptr; // 16 bytes into the creation context
    u32 m_uContextBytes = 0;            // bytes from m_pContextData to the context's end
    const u8* m_pPointData = nullptr;
    CSfxMissionEffect* m_pSfx = nullptr; // the effect of the actor's own kind
    BOOL m_bUsesShared = 0;              // counted as a user of the secondary explosion or a bank

private:
    void DistributeMessage(DWORD dwMessage);
    void OnCreate(const _tagCREATESTRUCT* pCreate);
    void OnReadProperties(IPropStreamIn* pStream);
    void OnInitialUpdate();
    void Build();
    void Explosion(DWORD dwMessage);
    void Blast(const MAv3& at);
    void ImpactSeries(DWORD dwMessage);
    void ReleaseShared();
    // Point i of the list, or false when it lies past the context.
    bool Point(int i, MAv3& v) const;

    static CSfxExplosion* s_pSfxSecondaryExplosion;
    static u32 s_uiSfxSecondaryExplosionUpdated, s_uiSfxSecondaryExplosionRendered;
    static int s_iSecondaryUsers;
    static SImpactItem s_ImpactBanks[IMPACT_KINDS][IMPACT_BANKS][IMPACT_ITEMS];
    static int s_iBankUsers[IMPACT_KINDS][IMPACT_BANKS];
    static int s_iInstances;
};
