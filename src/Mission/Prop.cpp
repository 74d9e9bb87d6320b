/*
 * Builds, updates, draws and tears down a prop: a tree of parts with an optional physics body,
 * shadow volumes and fire effect, all made from one record. Create makes the body first, then the
 * shadows, the effect and the parts. Pose, scale and culling results reach the parts through
 * static fields of CPart, which hold the values of whichever prop set them last. The body can go
 * before the prop does, once no top-level part is attached, so methods check for it each time.
 */
#include "Mission/Prop.h"

#include <cmath>
#include <cstring>

#include "Actors/Car.h"
#include "Mission/FireGate.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/ObjectSnapshot.h"
#include "Mission/PropPhysics.h"
#include "Mission/PropSeams.h"
#include "Mission/StaticToys.h"
#include "Renderer/Shadow.h"
#include "Sfx/SfxServices.h"
#include "Sound/ee/CrashSound.h"
#include "System/PhysicsSetup.h"
#include "System/Serialise.h"
#include "System/System.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

MAv4 CProp::tintColour(1.0f, 1.0f, 1.0f, 1.0f);
bool CProp::isTinted = false;

namespace {

constexpr int kShadowFrames = 3;
constexpr int kShadowRebuildFloor = -63;

MAv3 Translation(const MAm4& m) { return MAv3(m[3][0], m[3][1], m[3][2]); }

} // namespace

// Uses the low four bits of the float's bit pattern, not of its value, to spread the wait over 0
// to 15 updates. An impulse of exactly 256.0f has those bits clear and gives 0; the next float
// above it gives 1.
int PropCrashHoldOff(float j) {
    u32 bits;
    std::memcpy(&bits, &j, 4);
    return static_cast<int>(bits & 15);
}

CProp::CProp()
    : m_pPropData(nullptr), m_nFlags(0), m_pRoot(nullptr), m_hParent(nullptr), m_pPhysicsObject(nullptr), shadowVolumes{},
      shadowScale{MAv4(1, 1, 1, 1), MAv4(1, 1, 1, 1)}, shadowTranslate{MAv4(0, 0, 0, 0), MAv4(0, 0, 0, 0)},
      FramesToMakeShadowsFor(kShadowFrames), frames_until_crash(0), m_isGeo(0), m_isDontDamage(0), m_isDontBreak(0),
      PlayerClose(0), m_EffectData(nullptr) {}

CProp::~CProp() { Destroy(); }

int CProp::Create(HOBJECT hParent, int iProp, const MAv3& position, const MAq& orientation, BOOL bInstall, unsigned uFlags,
                  BOOL bStaticToy) {
    return Create(hParent, CMission::GetInstance()->GetPropRecord(iProp), iProp, position, orientation, bInstall, uFlags,
                  bStaticToy);
}

int CProp::Create(HOBJECT hParent, _tagPROP* pRecord, const MAv3& position, const MAq& orientation, BOOL bInstall,
                  unsigned uFlags, BOOL bStaticToy) {
    // A bare record has no index in the mission, so -1 is passed; the index is used only when
    // bStaticToy is set.
    return Create(hParent, pRecord, -1, position, orientation, bInstall, uFlags, bStaticToy);
}

// The members are overwritten without being freed, so the prop must be new or destroyed. A failure
// part way returns 0 and undoes nothing: what was made so far stays in the members for Destroy to
// free.
int CProp::Create(HOBJECT hParent, _tagPROP* pRecord, int iProp, const MAv3& position, const MAq& orientation,
                  BOOL bInstall, unsigned uFlags, BOOL bStaticToy) {
    const MAm4 M(orientation, position);
    if (!pRecord || !pRecord->pParts.get()) return 0;
    m_pPropData = pRecord;
    m_hParent = hParent;
    if (pRecord->pCollision.get()) {
        // The caller gives the pose of the graphics, and the body's pose is found by undoing
        // gfxToPhysicsTransform first. If that transform only moves by (0, 1, 0), a prop placed at
        // (5, 0, 0) gets its body at (5, -1, 0), and OnRender brings the graphics back to (5, 0,
        // 0).
        const MAm4 B = PropThen(pRecord->gfxToPhysicsTransform.invertRotateTranslate(), M);
        MAq q = PropOrientationFromMatrix(B);
        MAv3 at = Translation(B);
        // A static toy's bodies come from the toy cache, by the prop's index in the mission.
        m_pPhysicsObject = bStaticToy ? CreatePropPhysicsObject(g_pPhysicsEngine, pRecord, &at, &q, iProp, hParent)
                                      : CreatePropPhysicsObject(g_pPhysicsEngine, pRecord, &at, &q,
                                                                uFlags & (PROPBODY_STATIC | PROPBODY_SLEEPING));
        m_isGeo = (uFlags & PROPCREATE_GEO) != 0;
        if (!m_pPhysicsObject) return 0;
        if (hParent) {
            if (bInstall) {
                m_nFlags |= PROPFLAG_INSTALLED;
                SetPhysicsObject(hParent, m_pPhysicsObject, 1);
            }
            // The host takes the body's pose and not the one asked for, so OnUpdate reads the same
            // pose from the host as it would from the body.
            SetObjectOrientation(hParent, q);
            SetObjectPosition(hParent, at);
        }
        if (uFlags & PROPCREATE_ASLEEP) phObjectMakeSleeping(m_pPhysicsObject);
        m_isDontDamage = (uFlags & PROPCREATE_NODAMAGE) != 0;
        m_isDontBreak = (uFlags & PROPCREATE_NOBREAK) != 0;
        // Collision callbacks carry the host's number, or 0 when there is no host or no system.
        const int iData = g_pSystem && hParent ? g_pSystem->m_Handles.HandleToCallbackData(hParent) : 0;
        phObjectPreCollisionCallBackDataSet(&m_pPhysicsObject->head, iData);
        phObjectPostCollisionCallBackDataSet(&m_pPhysicsObject->head, iData);
    }
    shadowVolumes[0] = shadowVolumes[1] = nullptr;
    if (pRecord->pShadowModel.get() && enableShadows) {
        const ShadowInstanceData instance{MAm4::CreateIdentity(), MAv4(1.0f, 1.0f, 1.0f, 0.0f)};
        // Both volumes get the same estimated size. OnRender skips the shadow unless both were
        // obtained, so a failed allocation costs the shadow and not the prop.
        const int n = GuessShadowSize(pRecord->pShadowModel.get(), &instance);
        shadowVolumes[0] = PropPoolNewShadow(n);
        shadowVolumes[1] = PropPoolNewShadow(n);
    }
    m_pRoot = PropPoolNewPart();
    if (!m_pRoot) return 0;
    MAm4 rotation(orientation, MAv3(0.0f, 0.0f, 0.0f));
    CreatePropEffect(position, rotation);
    return m_pRoot->Create(pRecord->pParts.get());
}

// Makes the parts and the effect at the origin, with no body, host or shadow volumes. After a
// false return the record, and perhaps a root, remain for Destroy.
bool CProp::CreateGeometryOnly(_tagPROP* pRecord) {
    m_pPropData = pRecord;
    if (!pRecord || !pRecord->pParts.get()) return false;
    m_pRoot = PropPoolNewPart();
    if (!m_pRoot || !m_pRoot->Create(pRecord->pParts.get())) return false;
    CreatePropEffect(MAv3(0.0f, 0.0f, 0.0f), MAm4::CreateIdentity());
    return true;
}

void CProp::GeometryUpdate(const MAv4& position, const MAm3& rotation) {
    // The pose is kept only in the shared static, where UpdateEffects reads it. OnRender sets that
    // static again, so it needs the pose passed in as pWorld.
    CPart::currentParent2World = MAm4(rotation, MAv4(position[0], position[1], position[2], 1.0f));
    UpdateEffects();
}

void CProp::KillBody() {
    if (m_pPhysicsObject) phObjectKill(&m_pPhysicsObject->head);
    m_pPhysicsObject = nullptr;
}

// The effect's class is found through the record, so the record is cleared last. An installed body
// is taken from the host before it is killed, so the host is not left holding a dead one. The
// pointers are nulled, so nothing is freed twice when the destructor follows an explicit call.
void CProp::Destroy() {
    for (ModifiableModel*& v : shadowVolumes) {
        PropPoolDeleteShadow(v);
        v = nullptr;
    }
    // The root record's subtype, not the root part's: a root whose Create failed has no record,
    // and the effect made before it would be lost.
    const int iSubType = RootSubType();
    if (m_EffectData && (iSubType == PROP_PST_FIRE_EFFECT1 || iSubType == PROP_PST_FIRE_EFFECT2))
        delete static_cast<CFireBase*>(m_EffectData);
    m_EffectData = nullptr;
    PropPoolDeletePart(m_pRoot);
    m_pRoot = nullptr;
    DetachPhysicsObject();
    KillBody();
    m_pPropData = nullptr;
}

// Without a body this falls back to a tensor of ones, the record's mass and whatever pose the
// shared static holds.
_tagPROP_PHYSICS CProp::PhysicsRecord() const {
    _tagPROP_PHYSICS r;
    const MAv3* t = m_pPhysicsObject ? phObjectMassTensor(m_pPhysicsObject) : nullptr;
    r.vectMassTensor = t ? MAv4((*t)[0], (*t)[1], (*t)[2], 0.0f) : MAv4(1, 1, 1, 0);
    r.fMass = m_pPhysicsObject ? phObjectMass(m_pPhysicsObject) : (m_pPropData ? m_pPropData->fMass : 1.0f);
    r.prop = const_cast<CProp*>(this);
    r.prop2World = m_pPhysicsObject ? *phObjectTransform(&m_pPhysicsObject->head) : CPart::currentParent2World;
    return r;
}

bool CProp::AnyTopLevelPartAttached() const {
    // Only the root and its siblings are walked: a child still in place does not keep the prop
    // standing, and a lost child does not end it.
    for (const CPart* p = m_pRoot; p; p = p->m_pSibling)
        if (!p->IsBrokenOff()) return true;
    return false;
}

void CProp::OnUpdate() {
    if (frames_until_crash > 0) --frames_until_crash;
    if (!m_pRoot || !m_pPropData) return;
    if (m_hParent)
        GetObjectTransform(m_hParent, CPart::currentParent2World);
    else if (m_pPhysicsObject)
        CPart::currentParent2World = *phObjectTransform(&m_pPhysicsObject->head);
    PlayerClose = 0;
    if (gs_pPlayerCar) {
        const MAv3 d = GetObjectPosition(gs_pPlayerCar->GetThisObject()) - Translation(CPart::currentParent2World);
        PlayerClose = d.dot(d) < kPropPlayerCloseDistance * kPropPlayerCloseDistance;
    }
    UpdateEffects();
    // Reset in each prop's update, so the count starts from zero for this prop's parts and not
    // once per frame.
    g_nPartBodiesThisFrame = 0;
    m_pRoot->OnUpdate(this, m_pPropData->gfxToPhysicsTransform);
    if (!AnyTopLevelPartAttached() && m_pPhysicsObject) {
        // The host keeps the body's last pose, and the body goes with it.
        if (m_hParent && (m_nFlags & PROPFLAG_INSTALLED) && GetPhysicsObject(m_hParent) == m_pPhysicsObject) {
            SetPhysicsObject(m_hParent, nullptr, 1);
            // Cleared so that KillBody below has nothing to do; the prop itself kills only a body
            // that was not handed over through the host here.
            m_pPhysicsObject = nullptr;
        }
        m_nFlags &= ~static_cast<u32>(PROPFLAG_INSTALLED);
        KillBody();
    }
}

void CProp::OnPostCollision(COLLISIONINFO* pContact) {
    const float j = std::sqrt(pContact->impulse.dot(pContact->impulse));
    // The test is negated so that a NaN impulse is turned away too, since comparing NaN with
    // anything gives false.
    if (!(j > 0.1f) || !m_pPhysicsObject || !m_pRoot) return;
    _tagPROP_PHYSICS physics = PhysicsRecord();
    m_pRoot->OnCollision(pContact, m_pPropData->gfxToPhysicsTransform, &physics, j);
    // A part may have broken the whole prop and taken its body with it.
    if (frames_until_crash <= 0 && j > 128.0f && m_pPhysicsObject) {
        // The contact itself is scaled, after the parts have used it, so whoever reads it next
        // sees the larger impulse. An impulse of length 200 reaches the sound as 800, while the
        // hold-off is still taken from 200.
        pContact->impulse = pContact->impulse * 4.0f;
        make_crash_sound(m_pPhysicsObject, pContact, false);
        frames_until_crash = PropCrashHoldOff(j);
    }
}

void CProp::OnRender(const MAm4* pWorld, const MAv4* pScale) {
    if (!m_pRoot || !m_pPropData) return;
    const MAm4& g2p = m_pPropData->gfxToPhysicsTransform;
    MAm4 P;
    // A given pWorld is taken as the body's pose when there is a body, and as the final graphics
    // pose when there is none. Without pWorld the body's pose is used, then the host's, then the
    // identity, each taken through gfxToPhysicsTransform.
    if (pWorld)
        P = m_pPhysicsObject ? PropThen(g2p, *pWorld) : *pWorld;
    else if (m_pPhysicsObject) {
        // The 1 goes into the corner of the body's own matrix and not of a copy, to make it a
        // plain affine transform before the product.
        MAm4* pBody = phObjectTransform(&m_pPhysicsObject->head);
        (*pBody)[3][3] = 1.0f;
        P = PropThen(g2p, *pBody);
    } else {
        MAm4 host = MAm4::CreateIdentity();
        if (m_hParent) GetObjectTransform(m_hParent, host);
        P = PropThen(g2p, host);
    }
    CPart::currentParent2World = P;
    // CPart keeps a pointer to the scale, so it must outlive this call; a plain local would leave
    // the pointer dangling.
    static MAv4 s_scale;
    s_scale = pScale ? *pScale : MAv4(1.0f, 1.0f, 1.0f, 1.0f);
    CPart::propScale = &s_scale;
    const float* bs = m_pPropData->fBoundingSphere;
    BoundingSphere sphere{};
    sphere.initialise(MAv4(bs[0], bs[1], bs[2], 1.0f), bs[3]);
    // The largest axis scale is used on all three axes so that the sphere still encloses the prop:
    // a scale of (1, 2, 1) is tested as 2 all round.
    const float s = std::fmax(s_scale[0], std::fmax(s_scale[1], s_scale[2]));
    const MAv4 uniform(s, s, s, 1.0f);
    // Being culled does not end the draw. The flag is left for the parts to read, and the shadow
    // below goes by its own conditions, not by this flag.
    CPart::propCulled = PropSeam().IsCulled(P, uniform, sphere);
    CPart::propZ = 0.0f;
    CPart::propClip = PropSeam().IsClipped(P, uniform, sphere, &CPart::propZ);

    const float r = bs[3];
    // The shadow's range grows with the prop: a radius of 2 gives 34 and a radius of 5 gives 55,
    // while anything larger goes straight to 150 with the deeper offset.
    float fRange = std::fmin(7.0f * r + 20.0f, 100.0f), fOffset = 7.0f;
    if (r > 5.0f) {
        fRange = 150.0f;
        fOffset = 20.0f;
    }
    if (AnyTopLevelPartAttached() && enableShadows && m_pPropData->pShadowModel.get() && CPart::propZ < fRange &&
        shadowVolumes[0] && shadowVolumes[1]) {
        bool bMoving = false;
        if (m_pPhysicsObject) {
            MAv3 v, w;
            phObjectGetVelocity(m_pPhysicsObject, &v);
            phObjectGetAngularVelocity(m_pPhysicsObject, &w);
            bMoving = v.dot(v) > 0.0001f || w.dot(w) > 0.0001f;
        }
        // A moving or bodiless prop, or any prop in the arena editor, holds the count at 3. A
        // resting one loses 1 per shadow drawn, and the 67th step, which would reach -64, puts it
        // back to 3.
        if (!m_pPhysicsObject || CMission::GetInstance()->GetMissionType() == EMS_MT_ArenaEditor || bMoving)
            FramesToMakeShadowsFor = kShadowFrames;
        else if (--FramesToMakeShadowsFor < kShadowRebuildFloor)
            FramesToMakeShadowsFor = kShadowFrames;
        // The depth offset is a global, so it is put back after the call to keep this prop's value
        // from reaching other shadows.
        const float fSaved = shadowDepthHack_g;
        shadowDepthHack_g = fOffset;
        PropSeam().RenderShadow(P, m_pPropData->pShadowModel.get(), shadowVolumes, shadowScale, shadowTranslate,
                                FramesToMakeShadowsFor);
        shadowDepthHack_g = fSaved;
    }
    RenderEffects();
    m_pRoot->OnRender();
}

void CProp::DetachAll(const MAv3& velocity, float fSpeed) {
    if (!m_pRoot || !m_pPhysicsObject) return;
    _tagPROP_PHYSICS physics = PhysicsRecord();
    m_pRoot->OnDetach(m_pPropData->gfxToPhysicsTransform, &physics, true, velocity, fSpeed);
}

void CProp::DetachPhysicsObject() {
    // Only the host's hold is undone here. The body stays in m_pPhysicsObject, and the caller
    // still has to kill it or keep it.
    if (m_hParent && (m_nFlags & PROPFLAG_INSTALLED)) SetPhysicsObject(m_hParent, nullptr, 0);
    m_nFlags &= ~static_cast<u32>(PROPFLAG_INSTALLED);
}

void CProp::GetPhysics2Gfx(MAm4& out) const {
    out = m_pPropData ? m_pPropData->gfxToPhysicsTransform.invertRotateTranslate() : MAm4::CreateIdentity();
}

void CProp::GetGfx2Physics(MAm4& out) const {
    out = m_pPropData ? m_pPropData->gfxToPhysicsTransform : MAm4::CreateIdentity();
}

int CProp::GetPartsPosition(MAm4* pOut, int nCapacity) {
    if (!m_pRoot || !m_pPropData || nCapacity <= 0) return 0;
    // Without a body the host's transform stands for the body's.
    MAm4 body = MAm4::CreateIdentity();
    if (m_pPhysicsObject)
        body = *phObjectTransform(&m_pPhysicsObject->head);
    else if (m_hParent)
        GetObjectTransform(m_hParent, body);
    // The parts get the end of the array as their limit and return the place where they stopped,
    // so the difference is the number of matrices written.
    return static_cast<int>(m_pRoot->ReportPartPosition(pOut, pOut + nCapacity, m_pPropData->gfxToPhysicsTransform, body) - pOut);
}

int CProp::RootSubType() const {
    const _tagPART* pRoot = m_pPropData ? m_pPropData->pParts.get() : nullptr;
    return pRoot ? pRoot->subtype : PROP_PST_NONE;
}

void CProp::CreatePropEffect(const MAv3& position, const MAm4& rotation) {
    // The same subtype later picks the cast in UpdateEffects, RenderEffects and Destroy, so a new
    // effect needs a matching case in each.
    switch (RootSubType()) {
    case PROP_PST_FIRE_EFFECT1: {
        CFlamingHoop* pHoop = new CFlamingHoop;
        if (!pHoop) return;
        const MAv3 at(position[0], position[1] + kHoopFireHeight, position[2]);
        pHoop->m_vecPos = position;
        // The sound is given the addresses of the hoop's own fields, so the position is set before
        // it is made. It sits at the prop's origin, while the flames start kHoopFireHeight above
        // it.
        pHoop->m_pFireSound = NewFireSound(&pHoop->m_vecPos, &pHoop->m_vecVel);
        pHoop->sfxHoopFire = new CSfxHoopFire(gSfxTsc, Vector3_32(at[0], at[1], at[2]), HoopFireAngle(rotation));
        if (pHoop->sfxHoopFire) pHoop->sfxHoopFire->StartEmittingFire();
        m_EffectData = pHoop;
        break;
    }
    case PROP_PST_FIRE_EFFECT2: m_EffectData = new CFireGateProp(position, this); break;
    default: break;
    }
}

void CProp::UpdateEffects() {
    if (!m_EffectData) return;
    switch (RootSubType()) {
    case PROP_PST_FIRE_EFFECT1:
        // The hoop burns where it was made, whatever its prop does since.
        if (CSfxHoopFire* pFire = static_cast<CFlamingHoop*>(m_EffectData)->sfxHoopFire) pFire->Update();
        break;
    case PROP_PST_FIRE_EFFECT2:
        // The gate, unlike the hoop, follows the prop, and takes its place from the shared pose,
        // which must therefore be set before this method is called.
        static_cast<CFireGateProp*>(m_EffectData)->update(Translation(CPart::currentParent2World));
        break;
    default: break;
    }
}

void CProp::RenderEffects() {
    if (!m_EffectData) return;
    switch (RootSubType()) {
    case PROP_PST_FIRE_EFFECT1:
        if (CSfxHoopFire* pFire = static_cast<CFlamingHoop*>(m_EffectData)->sfxHoopFire) pFire->Render();
        break;
    case PROP_PST_FIRE_EFFECT2: static_cast<CFireGateProp*>(m_EffectData)->render(); break;
    default: break;
    }
}

void CProp::SilenceFireGate() {
    if (m_EffectData && RootSubType() == PROP_PST_FIRE_EFFECT2) static_cast<CFireGateProp*>(m_EffectData)->Silence();
}

// The order and sizes here are the stored format, the same for reading and writing: flags, three
// switches, a body mark, the body if marked, then the parts.
void CProp::Serialise(ISerialise& s) {
    s.Serialise(&m_nFlags, 4);
    s.Serialise(&m_isGeo, 4);
    s.Serialise(&m_isDontDamage, 4);
    s.Serialise(&m_isDontBreak, 4);
    // The flags just read may say that the body was off its host when saved; the host then has to
    // give up the one it got at creation.
    if (s.IsReading() && m_hParent && !(m_nFlags & PROPFLAG_INSTALLED)) SetPhysicsObject(m_hParent, nullptr, 0);
    // On writing this tells whether a body follows; on reading the stored mark replaces it.
    u32 uBody = m_pPhysicsObject ? 1 : 0;
    if (s.Serialise(&uBody, 4) != 4) return;
    if (uBody) {
        // A snapshot of a body this prop no longer has cannot be placed; what follows would be
        // read out of step, so the rest is left as it is.
        if (!m_pPhysicsObject || !SerialisePhysicsObject(s, m_pPhysicsObject)) return;
    }
    if (m_pRoot) m_pRoot->Serialise(s);
}

// A part's damage field runs down from 1, so a root at 0.75 reports 0.25; a prop without parts
// reports 0.
float CProp::QueryDamage() const { return m_pRoot ? 1.0f - m_pRoot->damage : 0.0f; }
