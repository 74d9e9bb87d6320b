/*
 * Turns the messages of a mission actor into the life of one effect. MessageHandler keeps the
 * enabled and spent flags and passes the message to DistributeMessage, which picks a handler by
 * m_iType; most handlers are thin calls of the Fire, Cloud or Impact templates, which create,
 * start, drive and delete the effect object. Creation context and properties have to be in before
 * the initial update, because that is where effects are made and point lists checked. Secondary
 * explosions and impact series use static objects instead, counted by user and driven at most once
 * per game frame however many actors share them.
 */
#include "Mission/SpecialEffect.h"

#include <cstdio>
#include <cstring>

#include "Actors/Character.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "Sfx/SfxServices.h"
#include "Sound/ee/CrashSound.h"
#include "System/PhysicsSetup.h"
#include "System/SerialiseFields.h"
#include "hw/census.h"
#include "physics/interface/phEngine.h"
#include "hw/trace.h"

IMPLEMENT_CREATECLASS(SpecialEffect, "CBaseObject", 0)

CSfxExplosion* SpecialEffect::s_pSfxSecondaryExplosion = nullptr;
// A mark of ~0u stands for not yet driven, so the first update or draw goes through.
u32 SpecialEffect::s_uiSfxSecondaryExplosionUpdated = ~0u;
u32 SpecialEffect::s_uiSfxSecondaryExplosionRendered = ~0u;
int SpecialEffect::s_iSecondaryUsers = 0;
SpecialEffect::SImpactItem SpecialEffect::s_ImpactBanks[IMPACT_KINDS][IMPACT_BANKS][IMPACT_ITEMS];
int SpecialEffect::s_iBankUsers[IMPACT_KINDS][IMPACT_BANKS];
int SpecialEffect::s_iInstances = 0;

namespace {

// Blast uses these two unless SFXFLAG_OWN_BLAST is set, whatever range and force the properties
// gave.
constexpr float kDefaultBlastRange = 30.0f;
constexpr float kDefaultBlastForce = 1700.0f;

// The range test relies on the small, big and chimney types being consecutive, 12 to 14; a new
// explosion type outside it would be released as if it were a series.
bool IsExplosion(int t) {
    return t == SpecialEffect::SFX_EXPLOSION || (t >= SpecialEffect::SFX_EXPLOSION_SMALL && t <= SpecialEffect::SFX_EXPLOSION_CHIMNEY);
}

// The impact kind of a series type (its bank row), or -1.
int SeriesKind(int t) {
    switch (t) {
    case SpecialEffect::SFX_SNOWIMPACTARRAY: return 0;
    case SpecialEffect::SFX_DUSTIMPACTARRAY: return 1;
    case SpecialEffect::SFX_ROADIMPACTARRAY: return 2;
    case SpecialEffect::SFX_ROADIMPACTDARKARRAY: return 3;
    default: return -1;
    }
}

// The cases must stay in step with SeriesKind, since the same number selects the bank row and the
// class put into it.
CSfxTwoEmitterBurst* NewBankItem(int iKind) {
    switch (iKind) {
    case 0: return new CSfxSnowImpact(gSfxTsc);
    case 1: return new CSfxDustImpact(gSfxTsc);
    case 2: return new CSfxRoadImpact(gSfxTsc);
    case 3: return new CSfxRoadImpactDark(gSfxTsc);
    default: return nullptr;
    }
}

// The frame marks are cleared along with the pointer: a new effect placed here in the same game
// frame would otherwise be skipped as already driven.
void EmptyItem(SpecialEffect::SImpactItem& item) {
    item.pSfx = nullptr;
    item.uiUpdateFrame = ~0u;
    item.uiRenderFrame = ~0u;
}

Vector3_32 At(const MAv3& v) { return SfxVector(v); }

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
    // Covers an actor deleted without a destroy message. After one, the own pointers are null and
    // m_bUsesShared is 0, so nothing is freed or counted down twice.
    DistributeMessage(MSG_DESTROY);
    --s_iInstances;
}

// Type 20 with bank 1, for example, gives row 2, bank 1; a bank other than 0 or 1 gives null.
SpecialEffect::SImpactItem* SpecialEffect::ImpactBank(int iType, int iBank) {
    const int k = SeriesKind(iType);
    return k < 0 || iBank < 0 || iBank >= IMPACT_BANKS ? nullptr : s_ImpactBanks[k][iBank];
}

bool SpecialEffect::HasOwnEffect() const {
    return m_pSfxShedFire || m_pSfxFireLine || m_pSfxPetrolStationFire || m_pSfxDrainFire || m_pSfxTankFire ||
           m_pSfxSmokeCloud || m_pSfxDustCloud || m_pSfxSnowCloud || m_pSfxSnowImpact || m_pSfxDustImpact ||
           m_pSfxRoadImpact || m_pSfxRoadImpactDark || m_pSfxChimneySmoke || m_pSfxSnowCloudLine;
}

DWORD SpecialEffect::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<const _tagCREATESTRUCT*>(pMessage->pParam)); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(pMessage->pParam)); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_UPDATE:
        // The count also runs while the actor is disabled; a series sets it back to 0 when
        // activated, so that time does not count towards its first burst.
        ++m_iFrameCount;
        if (m_bEnabled) DistributeMessage(MSG_UPDATE);
        break;
    case MSG_DRAW3D:
        if (m_bEnabled) DistributeMessage(MSG_DRAW3D);
        break;
    case MSG_ACTIVATE:
        // m_bSpent is never cleared on deactivation, so a second activation does nothing even
        // after the effect was stopped.
        if (!m_bSpent) {
            m_bSpent = 1;
            m_bEnabled = 1;
            // Only the kinds that make something are counted: 21 and values out of range do nothing.
            if ((m_iType >= SFX_SHEDFIRE && m_iType <= SFX_ROADIMPACTARRAY) || m_iType == SFX_ROADIMPACTDARKARRAY)
                hw::census::Note("effect", m_iType);
            DistributeMessage(MSG_ACTIVATE);
        }
        break;
    case MSG_DEACTIVATE:
        if (m_bEnabled) {
            // The handler is told to stop only if the actor was running, so repeated deactivations
            // have no effect on it.
            DistributeMessage(MSG_DEACTIVATE);
            m_bEnabled = 0;
        }
        break;
    case MSG_DESTROY: DistributeMessage(MSG_DESTROY); break;
    default: break;
    }
    // The base class sees the message too, after the effect has dealt with it.
    return CBaseObject::MessageHandler(pMessage);
}

void SpecialEffect::OnCreate(const _tagCREATESTRUCT* pCreate) {
    m_pContextData = nullptr;
    m_uContextBytes = 0;
    // The pointer is kept and the points are not copied: Point still reads them during activation
    // and updates, so the context has to stay valid that long. A context of 96 bytes leaves 80
    // after the first 16, room for five points of 16 bytes; one under 16 bytes counts as none.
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
    // The type chooses which object is made here, so the properties must have been read before.
    DistributeMessage(MSG_INITIALUPDATE);
}

void SpecialEffect::GetTransform(MAm4& m) const {
    GetObjectTransform(m_hThisObject, m);
    if (!m_hParent) return;
    MAm4 parent = MAm4::CreateIdentity();
    // A parent that is gone answers nothing: the effect then stands at its own transform.
    if (!::SendMessage(m_hParent, MSG_GETTRANSFORM, &parent, 0)) return;
    const MAm4 own = m;
    // Row i is the actor's own row i carried through the parent's rows, its fourth component
    // weighting the parent's position. With an unturned parent at (10, 0, 0), an own position of
    // (1, 2, 3) with fourth component 1 becomes (11, 2, 3).
    for (int i = 0; i < 4; ++i) m[i] = parent[0] * own[i][0] + parent[1] * own[i][1] + parent[2] * own[i][2] + parent[3] * own[i][3];
}

MAv3 SpecialEffect::GetPosition() const {
    MAm4 m;
    GetTransform(m);
    return MAv3(m[3]);
}

bool SpecialEffect::Point(int i, MAv3& v) const {
    if (!m_pPointData || i < 0) return false;
    // The end of point i is measured from m_pContextData in 64 bits, so a large index cannot wrap
    // around. In a series, whose points start 16 bytes in, point 2 ends at 16 + 16 * 3 = 64, and
    // m_uContextBytes must be at least that.
    const u64 uEnd = static_cast<u64>(m_pPointData - m_pContextData) + 16 * (static_cast<u64>(i) + 1);
    if (uEnd > m_uContextBytes) return false;
    // Points lie 16 bytes apart but only the first 12 are used. Copying them out asks no alignment
    // of the context.
    float f[3];
    std::memcpy(f, m_pPointData + 16 * i, sizeof f);
    v = MAv3(f[0], f[1], f[2]);
    return true;
}

bool SpecialEffect::FirePoints(Vector3_32* pOut, int n) {
    // These lists have no count in front: the points start right at m_pContextData, and the kind
    // of effect says how many there must be. The pointer stays set for later calls of Point.
    m_pPointData = m_pContextData;
    for (int i = 0; i < n; ++i) {
        MAv3 v;
        if (!Point(i, v)) {
            std::printf("SpecialEffect: type %d needs %d points, its creation context holds %u bytes of them; no effect\n",
                        m_iType, n, static_cast<unsigned>(m_uContextBytes));
            return false;
        }
        pOut[i] = At(v);
    }
    return true;
}

// The destroy message is routed by m_iType as well, so the type must not change once the effect
// exists, or its object would not be reached for deletion.
void SpecialEffect::DistributeMessage(DWORD dwMessage) {
    switch (m_iType) {
    case SFX_SHEDFIRE: return ShedFire_MessageHandler(dwMessage);
    case SFX_PETROLSTATIONFIRE: return PetrolStationFire_MessageHandler(dwMessage);
    case SFX_EXPLOSION:
    case SFX_EXPLOSION_SMALL:
    case SFX_EXPLOSION_BIG:
    case SFX_EXPLOSION_CHIMNEY: return Explosion_MessageHandler(dwMessage);
    case SFX_DRAINEXPLOSIONANDFIRE: return DrainExplosionAndFire_MessageHandler(dwMessage);
    case SFX_DUSTCLOUD: return DustCloud_MessageHandler(dwMessage);
    case SFX_TANKMUZZLEFLASH: return TankMuzzleFlash_MessageHandler(dwMessage);
    case SFX_SMOKECLOUD: return SmokeCloud_MessageHandler(dwMessage);
    case SFX_SNOWIMPACT: return SnowImpact_MessageHandler(dwMessage);
    case SFX_DUSTIMPACT: return DustImpact_MessageHandler(dwMessage);
    case SFX_FIRELINE: return FireLine_MessageHandler(dwMessage);
    case SFX_CHIMNEYSMOKE: return ChimneySmoke_MessageHandler(dwMessage);
    case SFX_SNOWIMPACTARRAY:
    case SFX_DUSTIMPACTARRAY:
    case SFX_ROADIMPACTARRAY:
    case SFX_ROADIMPACTDARKARRAY: return ImpactArray_MessageHandler(dwMessage);
    case SFX_SNOWCLOUD: return SnowCloud_MessageHandler(dwMessage);
    case SFX_SNOWCLOUDLINE: return SnowCloudLine_MessageHandler(dwMessage);
    case SFX_ROADIMPACT: return RoadImpact_MessageHandler(dwMessage);
    default: return; // 21 and values out of range make nothing and ignore every message
    }
}

// ---- What every kind with an effect object of its own does ----

template <typename T> void SpecialEffect::Drive(T* pSfx, DWORD dwMessage) {
    // Messages other than update and draw fall through without effect.
    if (!pSfx) return; // points that did not fit
    if (dwMessage == MSG_UPDATE) pSfx->Update();
    else if (dwMessage == MSG_DRAW3D) pSfx->Render();
}

template <typename T> void SpecialEffect::Destroy(T*& pSfx) {
    delete pSfx;
    // Nulling the caller's pointer lets the destroy message and the destructor both come through
    // here.
    pSfx = nullptr;
}

template <typename T> void SpecialEffect::Fire(T*& pSfx, DWORD dwMessage, int nPoints) {
    switch (dwMessage) {
    case MSG_INITIALUPDATE: {
        // A repeated initial update keeps the effect already made.
        if (pSfx) return;
        // Eight is the largest count a caller passes, for the petrol station fire; a kind with
        // more points needs a larger array.
        Vector3_32 p[8];
        if (nPoints == 0) {
            // The drain and the chimney stand at the effect's position.
            p[0] = At(GetPosition());
        } else if (!FirePoints(p, nPoints)) {
            return;
        }
        // The first form that T can be constructed with is compiled in, tried from eight points
        // down to one. nPoints must agree with that constructor, as only the first nPoints entries
        // of p are filled, or p[0] alone when it is 0.
        if constexpr (requires { T(gSfxTsc, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]); })
            pSfx = new T(gSfxTsc, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        else if constexpr (requires { T(gSfxTsc, p[0], p[1], p[2], p[3]); })
            pSfx = new T(gSfxTsc, p[0], p[1], p[2], p[3]);
        else if constexpr (requires { T(gSfxTsc, p[0], p[1]); })
            pSfx = new T(gSfxTsc, p[0], p[1]);
        else
            pSfx = new T(gSfxTsc, p[0]);
        return;
    }
    case MSG_ACTIVATE:
        // The object is missing when the point list was refused; starting and stopping then do
        // nothing.
        if (pSfx) pSfx->StartEmittingFire();
        return;
    case MSG_DEACTIVATE:
        if (pSfx) pSfx->StopEmittingFire();
        return;
    case MSG_DESTROY: return Destroy(pSfx);
    default: return Drive(pSfx, dwMessage);
    }
}

template <typename T> void SpecialEffect::Cloud(T*& pSfx, DWORD dwMessage) {
    switch (dwMessage) {
    case MSG_INITIALUPDATE:
        if (!pSfx) pSfx = new T(gSfxTsc);
        return;
    case MSG_ACTIVATE:
        // The place is taken at activation, so a parent that moved since the initial update is
        // followed up to that moment. It is stored even without an effect object, because Impact
        // plays its sound from this member.
        m_v3TmpVector = GetPosition();
        if (pSfx) pSfx->Booom(At(m_v3TmpVector));
        return;
    case MSG_DEACTIVATE:
        if (pSfx) pSfx->Reset();
        return;
    case MSG_DESTROY: return Destroy(pSfx);
    default: return Drive(pSfx, dwMessage);
    }
}

template <typename T> void SpecialEffect::Impact(T*& pSfx, DWORD dwMessage) {
    if (dwMessage != MSG_ACTIVATE) return Cloud(pSfx, dwMessage);
    // Cloud has to run first: it fills m_v3TmpVector, which the sound below is given.
    Cloud(pSfx, dwMessage);
    // The sound keeps referring to the position it is given: the member outlives it.
    if (!(m_iFlags & SFXFLAG_SILENT)) make_bullet_sound(&m_v3TmpVector);
}

// The last argument is the number of points the fire needs from the context: 4 take 64 bytes after
// the first 16, 8 take 128. With 0 no list is read and the fire stands at GetPosition.
void SpecialEffect::ShedFire_MessageHandler(DWORD dwMessage) { Fire(m_pSfxShedFire, dwMessage, 4); }
void SpecialEffect::PetrolStationFire_MessageHandler(DWORD dwMessage) { Fire(m_pSfxPetrolStationFire, dwMessage, 8); }
void SpecialEffect::FireLine_MessageHandler(DWORD dwMessage) { Fire(m_pSfxFireLine, dwMessage, 2); }
void SpecialEffect::ChimneySmoke_MessageHandler(DWORD dwMessage) { Fire(m_pSfxChimneySmoke, dwMessage, 0); }
void SpecialEffect::DustCloud_MessageHandler(DWORD dwMessage) { Cloud(m_pSfxDustCloud, dwMessage); }
void SpecialEffect::SmokeCloud_MessageHandler(DWORD dwMessage) { Cloud(m_pSfxSmokeCloud, dwMessage); }
void SpecialEffect::SnowCloud_MessageHandler(DWORD dwMessage) { Cloud(m_pSfxSnowCloud, dwMessage); }
void SpecialEffect::SnowImpact_MessageHandler(DWORD dwMessage) { Impact(m_pSfxSnowImpact, dwMessage); }
void SpecialEffect::DustImpact_MessageHandler(DWORD dwMessage) { Impact(m_pSfxDustImpact, dwMessage); }
void SpecialEffect::RoadImpact_MessageHandler(DWORD dwMessage) { Impact(m_pSfxRoadImpact, dwMessage); }

void SpecialEffect::SnowCloudLine_MessageHandler(DWORD dwMessage) {
    switch (dwMessage) {
    case MSG_INITIALUPDATE:
        // The line's two points are checked now, so that a list too short leaves no effect.
        if (!m_pSfxSnowCloudLine) {
            Vector3_32 p[2];
            // FirePoints also sets m_pPointData, without which Point would fail at activation; the
            // values in p are dropped.
            if (FirePoints(p, 2)) m_pSfxSnowCloudLine = new CSfxSnowCloudLine(gSfxTsc);
        }
        return;
    case MSG_ACTIVATE: {
        MAv3 a, b;
        // Both points are read again from the context, as the effect was made without them.
        if (m_pSfxSnowCloudLine && Point(0, a) && Point(1, b)) m_pSfxSnowCloudLine->Booom(At(a), At(b));
        return;
    }
    case MSG_DEACTIVATE:
        if (m_pSfxSnowCloudLine) m_pSfxSnowCloudLine->Reset();
        return;
    case MSG_DESTROY: return Destroy(m_pSfxSnowCloudLine);
    default: return Drive(m_pSfxSnowCloudLine, dwMessage);
    }
}

void SpecialEffect::TankMuzzleFlash_MessageHandler(DWORD dwMessage) {
    switch (dwMessage) {
    case MSG_INITIALUPDATE:
        if (!m_pSfxTankFire) m_pSfxTankFire = new CSfxTankFire(gSfxTsc);
        return;
    case MSG_ACTIVATE: {
        if (!m_pSfxTankFire) return;
        // The gun's own transform, not the parent-relative one: the flash leaves the barrel.
        MAm4 own;
        GetObjectTransform(m_hThisObject, own);
        MAv3 forward(own[2]);
        // A zero-length axis is passed on as it is, since normalising it would divide by zero.
        if (forward.MagnitudeSqr() > 0.0f) forward.Normalize();
        m_pSfxTankFire->Booom(At(MAv3(own[3])), At(forward));
        return;
    }
    case MSG_DEACTIVATE:
        if (m_pSfxTankFire) m_pSfxTankFire->Reset();
        return;
    case MSG_DESTROY: return Destroy(m_pSfxTankFire);
    default: return Drive(m_pSfxTankFire, dwMessage);
    }
}

void SpecialEffect::DrainExplosionAndFire_MessageHandler(DWORD dwMessage) {
    // Activation alone is special: it adds the explosion and the blast before lighting the fire.
    // Making, stopping, driving and deleting concern only the fire.
    if (dwMessage != MSG_ACTIVATE) return Fire(m_pSfxDrainFire, dwMessage, 0);
    // The drain's own place, not the parent-relative one; the blast is silent, the fire is heard.
    m_v3TmpVector = GetObjectPosition(m_hThisObject);
    if (gSfxExplosion) gSfxExplosion->Booom(At(m_v3TmpVector));
    if (!(m_iFlags & SFXFLAG_NO_BLAST)) Blast(m_v3TmpVector);
    Fire(m_pSfxDrainFire, dwMessage, 0);
}

// ---- Explosions ----

void SpecialEffect::Blast(const MAv3& at) {
    // With SFXFLAG_OWN_BLAST the actor's values are taken as they are, even 0; otherwise it is
    // range 30 and force 1700.
    const bool bOwn = (m_iFlags & SFXFLAG_OWN_BLAST) != 0;
    const float fRange = bOwn ? m_fExplosionRange : kDefaultBlastRange;
    const float fForce = bOwn ? m_fExplosionForce : kDefaultBlastForce;
    MAv3 centre = at;
    if (g_pPhysicsEngine) phSetExplosion(g_pPhysicsEngine, &centre, fRange, fForce);
    hw::trace::Report("SpecialEffect: blast of range %.1f and force %.1f\n", fRange, fForce);
    // Pedestrians are warned even when there is no physics engine to push bodies.
    CCharacter::pedExplosionAlert(at, fRange);
}

void SpecialEffect::Explosion_MessageHandler(DWORD dwMessage) {
    const bool bSecondary = (m_iFlags & SFXFLAG_SECONDARY) != 0;
    const u32 uFrame = CBase::GetGameFrame();
    switch (dwMessage) {
    case MSG_INITIALUPDATE:
        // m_bUsesShared makes each actor count once, however often the initial update arrives;
        // ReleaseShared relies on it to take back exactly one use.
        if (!bSecondary || m_bUsesShared) return;
        if (!s_pSfxSecondaryExplosion) s_pSfxSecondaryExplosion = new CSfxExplosion(gSfxTsc);
        ++s_iSecondaryUsers;
        m_bUsesShared = 1;
        return;
    case MSG_UPDATE:
        // The first enabled secondary actor to get the message drives the shared explosion for
        // this frame. With three of them in frame 700, one updates it and stores 700, and the
        // other two find the mark and skip it. Otherwise it would run three times too fast.
        if (bSecondary && s_pSfxSecondaryExplosion && s_uiSfxSecondaryExplosionUpdated != uFrame) {
            s_pSfxSecondaryExplosion->Update();
            s_uiSfxSecondaryExplosionUpdated = uFrame;
        }
        return;
    case MSG_DRAW3D:
        // Drawing has a mark of its own, since an update in the same frame must not suppress the
        // draw.
        if (bSecondary && s_pSfxSecondaryExplosion && s_uiSfxSecondaryExplosionRendered != uFrame) {
            s_pSfxSecondaryExplosion->Render();
            s_uiSfxSecondaryExplosionRendered = uFrame;
        }
        return;
    case MSG_DESTROY: return ReleaseShared();
    case MSG_ACTIVATE: break;
    // Deactivation ends here without touching the shared explosion, which other actors may be
    // using.
    default: return;
    }
    CSfxExplosion* pTarget = bSecondary ? s_pSfxSecondaryExplosion : gSfxExplosion;
    if (!pTarget) return;
    // The size is set before each burst because the target is shared and may still carry the one
    // another actor chose.
    switch (m_iType) {
    case SFX_EXPLOSION_SMALL: pTarget->SetType(CSFXEXPLOSION_SMALL); break;
    case SFX_EXPLOSION_BIG: pTarget->SetType(CSFXEXPLOSION_BIG); break;
    case SFX_EXPLOSION_CHIMNEY: pTarget->SetType(CSFXEXPLOSION_CHIMNEY); break;
    default: pTarget->SetType(CSFXEXPLOSION_NORMAL); break;
    }
    // Kept in a member and not a local, because the sound is handed its address.
    m_v3TmpVector = GetPosition();
    hw::trace::Report("SpecialEffect: explosion of type %d at (%.2f, %.2f, %.2f) at game frame %u\n", m_iType, m_v3TmpVector[0],
                m_v3TmpVector[1], m_v3TmpVector[2], static_cast<unsigned>(uFrame));
    pTarget->Booom(At(m_v3TmpVector));
    if (!(m_iFlags & SFXFLAG_SILENT)) make_explosion_sound(&m_v3TmpVector);
    if (!(m_iFlags & SFXFLAG_NO_BLAST)) Blast(m_v3TmpVector);
}

// ---- Impact series ----

void SpecialEffect::ReleaseShared() {
    // Only an actor that was counted may count down; the flag is cleared at once, so a second
    // destroy message returns here.
    if (!m_bUsesShared) return;
    m_bUsesShared = 0;
    if (IsExplosion(m_iType)) {
        // The last user deletes the explosion, and the null pointer lets a later initial update
        // make a new one.
        if (--s_iSecondaryUsers > 0) return;
        delete s_pSfxSecondaryExplosion;
        s_pSfxSecondaryExplosion = nullptr;
        s_iSecondaryUsers = 0;
        return;
    }
    const int k = SeriesKind(m_iType);
    const int b = (m_iFlags & SFXFLAG_SECONDARY) ? 1 : 0;
    // The kind is tested before the count is touched, so a negative row is never indexed. With two
    // users the first release takes the count from 2 to 1 and returns; the second reaches 0 and
    // empties the bank.
    if (k < 0 || --s_iBankUsers[k][b] > 0) return;
    s_iBankUsers[k][b] = 0;
    for (SImpactItem& item : s_ImpactBanks[k][b]) {
        delete item.pSfx;
        EmptyItem(item);
    }
}

void SpecialEffect::ImpactArray_MessageHandler(DWORD dwMessage) {
    const int k = SeriesKind(m_iType);
    const int b = (m_iFlags & SFXFLAG_SECONDARY) ? 1 : 0;
    // k cannot be -1 here, since DistributeMessage sends only the four series types to this
    // handler.
    SImpactItem* items = s_ImpactBanks[k][b];
    const u32 uFrame = CBase::GetGameFrame();
    switch (dwMessage) {
    case MSG_INITIALUPDATE: {
        if (m_bUsesShared) return;
        m_iNumItems = 0;
        const char* pszWhy = nullptr;
        // CheckSeries expects the whole context, so the 16 bytes OnCreate skipped are added back
        // to both pointer and size.
        const int nPoints = m_pContextData ? CheckSeries(m_pContextData - 16, u64{m_uContextBytes} + 16, &pszWhy) : -1;
        if (nPoints < 0) {
            std::printf("SpecialEffect: impact series refused: %s; no effect\n", pszWhy ? pszWhy : "no creation context");
            return;
        }
        m_iNumItems = nPoints;
        // Series points start 32 bytes into the context, which is 16 past m_pContextData; the
        // skipped part holds the count.
        m_pPointData = m_pContextData + 16;
        m_bUsesShared = 1;
        ++s_iBankUsers[k][b];
        // Only missing items are made, and no more than the series can use: one of 3 points fills
        // items 0 to 2, and a later one of 12 points in the same bank adds 3 to 9.
        for (int i = 0; i < m_iNumItems && i < IMPACT_ITEMS; ++i)
            if (!items[i].pSfx) items[i].pSfx = NewBankItem(k);
        return;
    }
    case MSG_ACTIVATE:
        // Both counters restart, so the first burst waits a full interval after activation.
        m_iCount = 0;
        m_iFrameCount = 0;
        return;
    case MSG_UPDATE:
        // The time value times 50 is the interval in updates, and the comparison is strict: 0.5
        // gives 25, so a burst comes on the 26th update after the last one. With 0 there is a
        // burst on every update until the points run out.
        if (m_fTimeValue * 50.0f < static_cast<float>(m_iFrameCount) && m_iCount < m_iNumItems) {
            // Cannot fail here, as CheckSeries has already matched the count to the context. Items
            // are reused in a ring of ten: burst 12 goes to its own point but restarts item 2.
            Point(m_iCount, m_v3TmpVector);
            // An item another actor's deletion emptied is skipped, never called.
            if (CSfxTwoEmitterBurst* pSfx = items[m_iCount % IMPACT_ITEMS].pSfx) pSfx->Booom(At(m_v3TmpVector));
            if (!(m_iFlags & SFXFLAG_SILENT)) make_bullet_sound(&m_v3TmpVector);
            m_iFrameCount = 0;
            ++m_iCount;
        }
        // All ten items are driven, including those another series set off, and the frame mark
        // keeps actors sharing the bank from updating one twice. This goes on after the last
        // point, so the final bursts can play out.
        for (int i = 0; i < IMPACT_ITEMS; ++i)
            if (items[i].pSfx && items[i].uiUpdateFrame != uFrame) {
                items[i].pSfx->Update();
                items[i].uiUpdateFrame = uFrame;
            }
        return;
    case MSG_DRAW3D:
        // The draw mark is separate from the update mark, so each item gets both in one frame.
        for (int i = 0; i < IMPACT_ITEMS; ++i)
            if (items[i].pSfx && items[i].uiRenderFrame != uFrame) {
                items[i].pSfx->Render();
                items[i].uiRenderFrame = uFrame;
            }
        return;
    case MSG_DESTROY: return ReleaseShared();
    // Deactivation needs no work: a disabled actor is sent no more updates, so its remaining
    // points do not fire.
    default: return;
    }
}

int SpecialEffect::CheckSeries(const u8* pContext, u64 uBytes, const char** pWhy) {
    const char* pszWhy = nullptr;
    u32 uCount = 0;
    if (!pContext || uBytes < 32) pszWhy = "the context is shorter than its 32-byte header";
    else {
        // The count is a 32-bit value at byte 16, copied out so that the context needs no
        // alignment.
        std::memcpy(&uCount, pContext + 16, 4);
        // The size is worked out in 64 bits: 5 points need 32 + 80 = 112 bytes, while a count of
        // 0x10000000 times 16 would wrap to 0 in 32 bits and pass. The second test keeps the count
        // within the int returned. A count of 0 is accepted.
        if (32 + 16 * u64{uCount} > uBytes || uCount > 0x7FFFFFFF) pszWhy = "its points run past the context";
    }
    // On success the reason is set to null, so the caller need not clear it first.
    if (pWhy) *pWhy = pszWhy;
    return pszWhy ? -1 : static_cast<int>(uCount);
}

BOOL SpecialEffect::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    SerialiseBOOL(s, m_bEnabled);
    SerialiseBOOL(s, m_bSpent);
    Serialise(s, m_iFrameCount);
    // The bursts fired so far index the burst points and items: a stored count outside 0 to the
    // effect's own number of points is damaged and keeps the current one.
    s32 iCount = m_iCount;
    // A count equal to m_iNumItems is valid and means that every burst has fired. The initial
    // update must come before loading, or m_iNumItems is still 0 and only a count of 0 is
    // accepted.
    if (Serialise(s, iCount) == 4 && iCount >= 0 && iCount <= (m_iNumItems > 0 ? m_iNumItems : 0))
        m_iCount = iCount;
    // The emitting state is not stored, only m_bEnabled, so a restored fire has to be started by
    // hand; its object must already exist from the initial update.
    if (s.IsReading() && m_bEnabled) {
        // Only the fires that burn with no timeline of their own are lit again.
        if (m_iType == SFX_SHEDFIRE && m_pSfxShedFire) m_pSfxShedFire->StartEmittingFire();
        if (m_iType == SFX_FIRELINE && m_pSfxFireLine) m_pSfxFireLine->StartEmittingFire();
        if (m_iType == SFX_CHIMNEYSMOKE && m_pSfxChimneySmoke) m_pSfxChimneySmoke->StartEmittingFire();
    }
    return 1;
}
