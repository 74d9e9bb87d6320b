// SpecialEffect: a mission actor that places one scripted effect in the world, chosen by "pType":
// fires, clouds, explosions of four sizes, single impacts, timed impact series along a point
// list and a tank's muzzle flash. The effect object of the kind is made at the initial update,
// started once by message 131 and stopped by 132; explosions push bodies and warn pedestrians,
// explosions and impacts are heard where they went off.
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
class CSfxShedFire;
class CSfxFireLine;
class CSfxPetrolStationFire;
class CSfxDrainFire;
class CSfxTankFire;
class CSfxSmokeCloud;
class CSfxDustCloud;
class CSfxSnowCloud;
class CSfxSnowImpact;
class CSfxDustImpact;
class CSfxRoadImpact;
class CSfxRoadImpactDark;
class CSfxChimneySmoke;
class CSfxSnowCloudLine;
class CSfxTwoEmitterBurst;

class SpecialEffect : public CBaseObject {
    DECLARE_CREATECLASS(SpecialEffect)

public:
    enum : DWORD { MSG_DRAW3D = 21, MSG_ACTIVATE = 131, MSG_DEACTIVATE = 132 };
    enum {
        SFX_SHEDFIRE = 1,
        SFX_PETROLSTATIONFIRE = 2,
        SFX_EXPLOSION = 3,
        SFX_DRAINEXPLOSIONANDFIRE = 4,
        SFX_DUSTCLOUD = 5,
        SFX_TANKMUZZLEFLASH = 6,
        SFX_SMOKECLOUD = 7,
        SFX_SNOWIMPACT = 8,
        SFX_DUSTIMPACT = 9,
        SFX_FIRELINE = 10,
        SFX_CHIMNEYSMOKE = 11,
        SFX_EXPLOSION_SMALL = 12,
        SFX_EXPLOSION_BIG = 13,
        SFX_EXPLOSION_CHIMNEY = 14,
        SFX_SNOWIMPACTARRAY = 15,
        SFX_DUSTIMPACTARRAY = 16,
        SFX_SNOWCLOUD = 17,
        SFX_SNOWCLOUDLINE = 18,
        SFX_ROADIMPACT = 19,
        SFX_ROADIMPACTARRAY = 20,
        SFX_ROADIMPACTDARKARRAY = 22,
    };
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

    // A bank item of an impact series: the effect (a snow, dust, road or dark road impact, all
    // two-emitter bursts) and the game frames it was last driven in.
    struct SImpactItem {
        CSfxTwoEmitterBurst* pSfx;
        u32 uiUpdateFrame;
        u32 uiRenderFrame;
    };
    static SImpactItem* ImpactBank(int iType, int iBank); // the ten items, or null for a non-series type
    static CSfxExplosion* SecondaryExplosion() { return s_pSfxSecondaryExplosion; }
    static int Instances() { return s_iInstances; }
    // The point count of an impact series' creation context of uBytes bytes, or -1 (with the
    // reason) when its points run past it. The actor and kvcheck read series through this.
    static int CheckSeries(const u8* pContext, u64 uBytes, const char** pWhy);
    // True when the actor holds an effect object of its own (not a shared one).
    bool HasOwnEffect() const;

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

    // The effect of the actor's own kind; the others stay null.
    CSfxShedFire* m_pSfxShedFire = nullptr;
    CSfxFireLine* m_pSfxFireLine = nullptr;
    CSfxPetrolStationFire* m_pSfxPetrolStationFire = nullptr;
    CSfxDrainFire* m_pSfxDrainFire = nullptr;
    CSfxTankFire* m_pSfxTankFire = nullptr;
    CSfxSmokeCloud* m_pSfxSmokeCloud = nullptr;
    CSfxDustCloud* m_pSfxDustCloud = nullptr;
    CSfxSnowCloud* m_pSfxSnowCloud = nullptr;
    CSfxSnowImpact* m_pSfxSnowImpact = nullptr;
    CSfxDustImpact* m_pSfxDustImpact = nullptr;
    CSfxRoadImpact* m_pSfxRoadImpact = nullptr;
    CSfxRoadImpactDark* m_pSfxRoadImpactDark = nullptr;
    CSfxChimneySmoke* m_pSfxChimneySmoke = nullptr;
    CSfxSnowCloudLine* m_pSfxSnowCloudLine = nullptr;
    BOOL m_bUsesShared = 0; // counted as a user of the secondary explosion or a bank

private:
    void DistributeMessage(DWORD dwMessage);
    void OnCreate(const _tagCREATESTRUCT* pCreate);
    void OnReadProperties(IPropStreamIn* pStream);
    void OnInitialUpdate();

    void ShedFire_MessageHandler(DWORD dwMessage);
    void PetrolStationFire_MessageHandler(DWORD dwMessage);
    void Explosion_MessageHandler(DWORD dwMessage);
    void DrainExplosionAndFire_MessageHandler(DWORD dwMessage);
    void DustCloud_MessageHandler(DWORD dwMessage);
    void TankMuzzleFlash_MessageHandler(DWORD dwMessage);
    void SmokeCloud_MessageHandler(DWORD dwMessage);
    void SnowImpact_MessageHandler(DWORD dwMessage);
    void DustImpact_MessageHandler(DWORD dwMessage);
    void FireLine_MessageHandler(DWORD dwMessage);
    void ChimneySmoke_MessageHandler(DWORD dwMessage);
    void SnowCloud_MessageHandler(DWORD dwMessage);
    void SnowCloudLine_MessageHandler(DWORD dwMessage);
    void RoadImpact_MessageHandler(DWORD dwMessage);
    void ImpactArray_MessageHandler(DWORD dwMessage);

    // The shared drive of each family: the fires (emit while running), the clouds (a burst at
    // the effect's position) and the single impacts (a burst heard where it went off).
    template <typename T> void Fire(T*& pSfx, DWORD dwMessage, int nPoints);
    template <typename T> void Cloud(T*& pSfx, DWORD dwMessage);
    template <typename T> void Impact(T*& pSfx, DWORD dwMessage);
    template <typename T> static void Drive(T* pSfx, DWORD dwMessage);
    template <typename T> static void Destroy(T*& pSfx);

    void Blast(const MAv3& at);
    void ReleaseShared();
    // Point i of the list, or false when it lies past the context.
    bool Point(int i, MAv3& v) const;
    // The first n points of the list from the context's start; false (logged) when they do not fit.
    bool FirePoints(Vector3_32* pOut, int n);

    static CSfxExplosion* s_pSfxSecondaryExplosion;
    static u32 s_uiSfxSecondaryExplosionUpdated, s_uiSfxSecondaryExplosionRendered;
    static int s_iSecondaryUsers;
    static SImpactItem s_ImpactBanks[IMPACT_KINDS][IMPACT_BANKS][IMPACT_ITEMS];
    static int s_iBankUsers[IMPACT_KINDS][IMPACT_BANKS];
    static int s_iInstances;
};
