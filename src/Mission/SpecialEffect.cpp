#include "Mission/SpecialEffect.h"

#include <cstdio>
#include <cstring>

#include "Actors/Character.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "Sfx/SfxMissionEffects.h"
#include "Sound/ee/CrashSound.h"
#include "System/PhysicsSetup.h"
#include "System/SerialiseFields.h"
#include "physics/interface/phEngine.h"

IMPLEMENT_CREATECLASS(SpecialEffect, "CBaseObject", 0)

CSfxExplosion* SpecialEffect::s_pSfxSecondaryExplosion = nullptr;
u32 SpecialEffect::s_uiSfxSecondaryExplosionUpdated = ~0u;
u32 SpecialEffect::s_uiSfxSecondaryExplosionRendered = ~0u;
int SpecialEffect::s_iSecondaryUsers = 0;
SpecialEffect::SImpactItem SpecialEffect::s_ImpactBanks[IMPACT_KINDS][IMPACT_BANKS][IMPACT_ITEMS];
int SpecialEffect::s_iBankUsers[IMPACT_KINDS][IMPACT_BANKS];
int SpecialEffect::s_iInstances = 0;

namespace {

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

constexpr float kDefaultBlastRange = 30.0f;
constexpr float kDefaultBlastForce = 1700.0f;

bool IsExplosion(int t) { return t == SFX_EXPLOSION || (t >= SFX_EXPLOSION_SMALL && t <= SFX_EXPLOSION_CHIMNEY); }

// The impact kind of a series type (its bank row), or -1.
int SeriesKind(int t) {
    switch (t) {
    case SFX_SNOWIMPACTARRAY: return 0;
    case SFX_DUSTIMPACTARRAY: return 1;
    case SFX_ROADIMPACTARRAY: return 2;
    case SFX_ROADIMPACTDARKARRAY: return 3;
    default: return -1;
    }
}

// Points a kind is made from (fires and the cloud line).
int PointsOf(int t) {
    switch (t) {
    case SFX_SHEDFIRE: return 4;
    case SFX_PETROLSTATIONFIRE: return 8;
    case SFX_FIRELINE:
    case SFX_SNOWCLOUDLINE: return 2;
    default: return 0;
    }
}

CSfxMissionEffect* NewEffect(int t, const MAv3* pPoints, int nPoints) {
    switch (t) {
    case SFX_SHEDFIRE: return new CSfxMissionFire<CSfxShedFire>(gSfxTsc, pPoints, nPoints);
    case SFX_PETROLSTATIONFIRE: return new CSfxMissionFire<CSfxPetrolStationFire>(gSfxTsc, pPoints, nPoints);
    case SFX_DRAINEXPLOSIONANDFIRE: return new CSfxMissionFire<CSfxDrainFire>(gSfxTsc, pPoints, nPoints);
    case SFX_DUSTCLOUD: return new CSfxMissionBurst<CSfxDustCloud>(gSfxTsc, pPoints, nPoints);
    case SFX_TANKMUZZLEFLASH: return new CSfxMissionFire<CSfxTankFire>(gSfxTsc, pPoints, nPoints);
    case SFX_SMOKECLOUD: return new CSfxMissionBurst<CSfxSmokeCloud>(gSfxTsc, pPoints, nPoints);
    case SFX_SNOWIMPACT: return new CSfxMissionBurst<CSfxSnowImpact>(gSfxTsc, pPoints, nPoints);
    case SFX_DUSTIMPACT: return new CSfxMissionBurst<CSfxDustImpact>(gSfxTsc, pPoints, nPoints);
    case SFX_FIRELINE: return new CSfxMissionFire<CSfxFireLine>(gSfxTsc, pPoints, nPoints);
    case SFX_CHIMNEYSMOKE: return new CSfxMissionFire<CSfxChimneySmoke>(gSfxTsc, pPoints, nPoints);
    case SFX_SNOWCLOUD: return new CSfxMissionBurst<CSfxSnowCloud>(gSfxTsc, pPoints, nPoints);
    case SFX_SNOWCLOUDLINE: return new CSfxMissionBurst<CSfxSnowCloudLine>(gSfxTsc, pPoints, nPoints);
    case SFX_ROADIMPACT: return new CSfxMissionBurst<CSfxRoadImpact>(gSfxTsc, pPoints, nPoints);
    default: break;
    }
    switch (SeriesKind(t)) {
    case 0: return new CSfxMissionBurst<CSfxSnowImpact>(gSfxTsc, pPoints, nPoints);
    case 1: return new CSfxMissionBurst<CSfxDustImpact>(gSfxTsc, pPoints, nPoints);
    case 2: return new CSfxMissionBurst<CSfxRoadImpact>(gSfxTsc, pPoints, nPoints);
    case 3: return new CSfxMissionBurst<CSfxRoadImpactDark>(gSfxTsc, pPoints, nPoints);
    default: return nullptr;
    }
}

void EmptyItem(SpecialEffect::SImpactItem& item) {
    item.pSfx = nullptr;
    item.uiUpdateFrame = ~0u;
    item.uiRenderFrame = ~0u;
}

} // namespace

SpecialEffect::SpecialEffect() {
    // The shared effects belong to the actors that use them: they are reset only when no actor is
    // left to use them (a mission's first actor, or one made when all others are gone), never
    // from under a live actor (trailer playback makes actors mid-mission).
    if (s_iInstances == 0) {
        delete s_pSfxSecondaryExplosion;
        s_pSfxSecondaryExplosion = nullptr;
        s_uiSfxSecondaryExplosionUpdated = s_uiSfxSecondaryExplosionRendered = ~0u;
        s_iSecondaryUsers = 0;
        for (int k = 0; k < IMPACT_KINDS; ++k)
            for (int b = 0; b < IMPACT_BANKS; ++b) {
                s_iBankUsers[k][b] = 0;
                for (SImpactItem& item : s_ImpactBanks[k][b]) {
                    delete item.pSfx;
                    EmptyItem(item);
                }
            }
    }
    ++s_iInstances;
}

SpecialEffect::~SpecialEffect() {
    DistributeMessage(MSG_DESTROY);
    --s_iInstances;
}

SpecialEffect::SImpactItem* SpecialEffect::ImpactBank(int iType, int iBank) {
    const int k = SeriesKind(iType);
    return k < 0 || iBank < 0 || iBank >= IMPACT_BANKS ? nullptr : s_ImpactBanks[k][iBank];
}

DWORD SpecialEffect::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<const _tagCREATESTRUCT*>(pMessage->pParam)); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(pMessage->pParam)); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_UPDATE:
        ++m_iFrameCount;
        if (m_bEnabled) DistributeMessage(MSG_UPDATE);
        break;
    case MSG_DRAW3D:
        if (m_bEnabled) DistributeMessage(MSG_DRAW3D);
        break;
    case MSG_ACTIVATE:
        if (!m_bSpent) {
            m_bSpent = 1;
            m_bEnabled = 1;
            DistributeMessage(MSG_ACTIVATE);
        }
        break;
    case MSG_DEACTIVATE:
        if (m_bEnabled) {
            DistributeMessage(MSG_DEACTIVATE);
            m_bEnabled = 0;
        }
        break;
    case MSG_DESTROY: DistributeMessage(MSG_DESTROY); break;
    default: break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

void SpecialEffect::OnCreate(const _tagCREATESTRUCT* pCreate) {
    m_pContextData = nullptr;
    m_uContextBytes = 0;
    if (pCreate && pCreate->pContext && pCreate->uContext >= 16) {
        m_pContextData = static_cast<const u8*>(pCreate->pContext) + 16;
        m_uContextBytes = pCreate->uContext - 16;
    }
}

void SpecialEffect::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropEnum("pType", m_iType);
    pStream->ReadPropActorRef("pParent", m_hParent);
    pStream->ReadPropFloat("pTimeValue", m_fTimeValue);
    pStream->ReadPropInt("pSfxFlags", m_iFlags);
    pStream->ReadPropFloat("pExplosionForce", m_fExplosionForce);
    pStream->ReadPropFloat("pExplosionRange", m_fExplosionRange);
}

void SpecialEffect::OnInitialUpdate() {
    // The mission draws the actor by sending it message 21 instead of drawing a model.
    AddObjectFlags(m_hThisObject, 8);
    DistributeMessage(MSG_INITIALUPDATE);
}

void SpecialEffect::GetTransform(MAm4& m) const {
    GetObjectTransform(m_hThisObject, m);
    if (!m_hParent) return;
    MAm4 parent = MAm4::CreateIdentity();
    // A parent that is gone answers nothing: the effect then stands at its own transform.
    if (!::SendMessage(m_hParent, MSG_GETTRANSFORM, &parent, 0)) return;
    const MAm4 own = m;
    for (int i = 0; i < 4; ++i) m[i] = parent[0] * own[i][0] + parent[1] * own[i][1] + parent[2] * own[i][2] + parent[3] * own[i][3];
}

MAv3 SpecialEffect::GetPosition() const {
    MAm4 m;
    GetTransform(m);
    return MAv3(m[3]);
}

bool SpecialEffect::Point(int i, MAv3& v) const {
    if (!m_pPointData || i < 0) return false;
    const u64 uEnd = static_cast<u64>(m_pPointData - m_pContextData) + 16 * (static_cast<u64>(i) + 1);
    if (uEnd > m_uContextBytes) return false;
    float f[3];
    std::memcpy(f, m_pPointData + 16 * i, sizeof f);
    v = MAv3(f[0], f[1], f[2]);
    return true;
}

void SpecialEffect::Build() {
    if (IsExplosion(m_iType)) {
        if (!(m_iFlags & SFXFLAG_SECONDARY) || m_bUsesShared) return;
        if (!s_pSfxSecondaryExplosion) s_pSfxSecondaryExplosion = new CSfxExplosion(gSfxTsc);
        ++s_iSecondaryUsers;
        m_bUsesShared = 1;
        return;
    }
    if (SeriesKind(m_iType) >= 0) return; // the series builds its bank in ImpactSeries
    if (m_pSfx) return;
    m_pPointData = m_pContextData;
    MAv3 points[CSfxMissionEffect::MAX_POINTS];
    const int nPoints = PointsOf(m_iType);
    for (int i = 0; i < nPoints; ++i) {
        if (!Point(i, points[i])) {
            std::printf("SpecialEffect: type %d needs %d points, its creation context holds %u bytes of them; no effect\n",
                        m_iType, nPoints, static_cast<unsigned>(m_uContextBytes));
            return;
        }
    }
    if (m_iType == SFX_DRAINEXPLOSIONANDFIRE || m_iType == SFX_CHIMNEYSMOKE) {
        points[0] = GetPosition();
        m_pSfx = NewEffect(m_iType, points, 1);
        return;
    }
    m_pSfx = NewEffect(m_iType, points, nPoints);
}

void SpecialEffect::ReleaseShared() {
    if (!m_bUsesShared) return;
    m_bUsesShared = 0;
    if (IsExplosion(m_iType)) {
        if (--s_iSecondaryUsers > 0) return;
        delete s_pSfxSecondaryExplosion;
        s_pSfxSecondaryExplosion = nullptr;
        s_iSecondaryUsers = 0;
        return;
    }
    const int k = SeriesKind(m_iType);
    const int b = (m_iFlags & SFXFLAG_SECONDARY) ? 1 : 0;
    if (k < 0 || --s_iBankUsers[k][b] > 0) return;
    s_iBankUsers[k][b] = 0;
    for (SImpactItem& item : s_ImpactBanks[k][b]) {
        delete item.pSfx;
        EmptyItem(item);
    }
}

void SpecialEffect::DistributeMessage(DWORD dwMessage) {
    if (dwMessage == MSG_DESTROY) {
        delete m_pSfx;
        m_pSfx = nullptr;
        ReleaseShared();
        return;
    }
    if (dwMessage == MSG_INITIALUPDATE) {
        Build();
        if (SeriesKind(m_iType) >= 0) ImpactSeries(dwMessage);
        return;
    }
    if (IsExplosion(m_iType)) return Explosion(dwMessage);
    if (SeriesKind(m_iType) >= 0) return ImpactSeries(dwMessage);
    CSfxMissionEffect* pSfx = m_pSfx;
    if (!pSfx) return; // type 21, a value out of range, or points that did not fit
    switch (dwMessage) {
    case MSG_UPDATE: pSfx->Update(); return;
    case MSG_DRAW3D: pSfx->Render(); return;
    default: break;
    }
    const bool bOn = dwMessage == MSG_ACTIVATE;
    switch (m_iType) {
    case SFX_SHEDFIRE:
    case SFX_PETROLSTATIONFIRE:
    case SFX_FIRELINE:
    case SFX_CHIMNEYSMOKE:
        if (bOn) pSfx->StartEmitting();
        else pSfx->StopEmitting();
        return;
    case SFX_DRAINEXPLOSIONANDFIRE:
        if (!bOn) return pSfx->StopEmitting();
        m_v3TmpVector = GetObjectPosition(m_hThisObject);
        if (gSfxExplosion) gSfxExplosion->Booom(Vector3_32(m_v3TmpVector[0], m_v3TmpVector[1], m_v3TmpVector[2]));
        if (!(m_iFlags & SFXFLAG_NO_BLAST)) Blast(m_v3TmpVector);
        pSfx->StartEmitting();
        return;
    default: break;
    }
    if (!bOn) return pSfx->Reset();
    switch (m_iType) {
    case SFX_SNOWCLOUDLINE: pSfx->Booom(pSfx->m_vPoints[0], pSfx->m_vPoints[1]); return;
    case SFX_TANKMUZZLEFLASH: {
        MAm4 own;
        GetObjectTransform(m_hThisObject, own);
        MAv3 forward(own[2]);
        pSfx->Booom(MAv3(own[3]), forward.Normalize());
        return;
    }
    default: break;
    }
    m_v3TmpVector = GetPosition();
    pSfx->Booom(m_v3TmpVector);
    const bool bImpact = m_iType == SFX_SNOWIMPACT || m_iType == SFX_DUSTIMPACT || m_iType == SFX_ROADIMPACT;
    if (bImpact && !(m_iFlags & SFXFLAG_SILENT)) make_bullet_sound(&m_v3TmpVector);
}

void SpecialEffect::Blast(const MAv3& at) {
    const bool bOwn = (m_iFlags & SFXFLAG_OWN_BLAST) != 0;
    const float fRange = bOwn ? m_fExplosionRange : kDefaultBlastRange;
    const float fForce = bOwn ? m_fExplosionForce : kDefaultBlastForce;
    MAv3 centre = at;
    if (g_pPhysicsEngine) phSetExplosion(g_pPhysicsEngine, &centre, fRange, fForce);
    std::printf("SpecialEffect: blast of range %.1f and force %.1f\n", fRange, fForce);
    CCharacter::pedExplosionAlert(at, fRange);
}

void SpecialEffect::Explosion(DWORD dwMessage) {
    const bool bSecondary = (m_iFlags & SFXFLAG_SECONDARY) != 0;
    CSfxExplosion* pTarget = bSecondary ? s_pSfxSecondaryExplosion : gSfxExplosion;
    const u32 uFrame = CBase::GetGameFrame();
    switch (dwMessage) {
    case MSG_UPDATE:
        if (bSecondary && pTarget && s_uiSfxSecondaryExplosionUpdated != uFrame) {
            pTarget->Update();
            s_uiSfxSecondaryExplosionUpdated = uFrame;
        }
        return;
    case MSG_DRAW3D:
        if (bSecondary && pTarget && s_uiSfxSecondaryExplosionRendered != uFrame) {
            pTarget->Render();
            s_uiSfxSecondaryExplosionRendered = uFrame;
        }
        return;
    case MSG_ACTIVATE: break;
    default: return;
    }
    if (!pTarget) return;
    switch (m_iType) {
    case SFX_EXPLOSION_SMALL: pTarget->SetType(CSFXEXPLOSION_SMALL); break;
    case SFX_EXPLOSION_BIG: pTarget->SetType(CSFXEXPLOSION_BIG); break;
    case SFX_EXPLOSION_CHIMNEY: pTarget->SetType(CSFXEXPLOSION_CHIMNEY); break;
    default: pTarget->SetType(CSFXEXPLOSION_NORMAL); break;
    }
    m_v3TmpVector = GetPosition();
    std::printf("SpecialEffect: explosion of type %d at (%.2f, %.2f, %.2f) at game frame %u\n", m_iType, m_v3TmpVector[0],
                m_v3TmpVector[1], m_v3TmpVector[2], static_cast<unsigned>(uFrame));
    pTarget->Booom(Vector3_32(m_v3TmpVector[0], m_v3TmpVector[1], m_v3TmpVector[2]));
    if (!(m_iFlags & SFXFLAG_SILENT)) make_explosion_sound(&m_v3TmpVector);
    if (!(m_iFlags & SFXFLAG_NO_BLAST)) Blast(m_v3TmpVector);
}

void SpecialEffect::ImpactSeries(DWORD dwMessage) {
    const int k = SeriesKind(m_iType);
    const int b = (m_iFlags & SFXFLAG_SECONDARY) ? 1 : 0;
    SImpactItem* items = s_ImpactBanks[k][b];
    const u32 uFrame = CBase::GetGameFrame();
    switch (dwMessage) {
    case MSG_INITIALUPDATE: {
        if (m_bUsesShared) return;
        m_iNumItems = 0;
        const char* pszWhy = nullptr;
        const int nPoints = m_pContextData ? CheckSeries(m_pContextData - 16, u64{m_uContextBytes} + 16, &pszWhy) : -1;
        if (nPoints < 0) {
            std::printf("SpecialEffect: impact series refused: %s; no effect\n", pszWhy ? pszWhy : "no creation context");
            return;
        }
        const u32 uCount = static_cast<u32>(nPoints);
        m_iNumItems = static_cast<int>(uCount);
        m_pPointData = m_pContextData + 16;
        m_bUsesShared = 1;
        ++s_iBankUsers[k][b];
        for (int i = 0; i < m_iNumItems && i < IMPACT_ITEMS; ++i)
            if (!items[i].pSfx) items[i].pSfx = NewEffect(m_iType, nullptr, 0);
        return;
    }
    case MSG_ACTIVATE:
        m_iCount = 0;
        m_iFrameCount = 0;
        return;
    case MSG_UPDATE:
        if (m_fTimeValue * 50.0f < static_cast<float>(m_iFrameCount) && m_iCount < m_iNumItems) {
            Point(m_iCount, m_v3TmpVector);
            // An item another actor's deletion emptied is skipped, never called.
            if (CSfxMissionEffect* pSfx = items[m_iCount % IMPACT_ITEMS].pSfx) pSfx->Booom(m_v3TmpVector);
            if (!(m_iFlags & SFXFLAG_SILENT)) make_bullet_sound(&m_v3TmpVector);
            m_iFrameCount = 0;
            ++m_iCount;
        }
        for (int i = 0; i < IMPACT_ITEMS; ++i)
            if (items[i].pSfx && items[i].uiUpdateFrame != uFrame) {
                items[i].pSfx->Update();
                items[i].uiUpdateFrame = uFrame;
            }
        return;
    case MSG_DRAW3D:
        for (int i = 0; i < IMPACT_ITEMS; ++i)
            if (items[i].pSfx && items[i].uiRenderFrame != uFrame) {
                items[i].pSfx->Render();
                items[i].uiRenderFrame = uFrame;
            }
        return;
    default: return;
    }
}

int SpecialEffect::CheckSeries(const u8* pContext, u64 uBytes, const char** pWhy) {
    const char* pszWhy = nullptr;
    u32 uCount = 0;
    if (!pContext || uBytes < 32) pszWhy = "the context is shorter than its 32-byte header";
    else {
        std::memcpy(&uCount, pContext + 16, 4);
        if (32 + 16 * u64{uCount} > uBytes || uCount > 0x7FFFFFFF) pszWhy = "its points run past the context";
    }
    if (pWhy) *pWhy = pszWhy;
    return pszWhy ? -1 : static_cast<int>(uCount);
}

BOOL SpecialEffect::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    SerialiseBOOL(s, m_bEnabled);
    SerialiseBOOL(s, m_bSpent);
    Serialise(s, m_iFrameCount);
    Serialise(s, m_iCount);
    if (s.IsReading() && m_bEnabled && m_pSfx &&
        (m_iType == SFX_SHEDFIRE || m_iType == SFX_FIRELINE || m_iType == SFX_CHIMNEYSMOKE))
        m_pSfx->StartEmitting();
    return 1;
}
