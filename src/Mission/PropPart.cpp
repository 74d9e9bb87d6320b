/*
 * Runs every walk over a prop's parts: building, contacts, break-up, per-frame motion, drawing,
 * position reports and snapshots. A contact enters at OnCollision, which calls OnDamage on the
 * attached panels flagged for it; a hard enough hit goes on to OnDetach, which sets bit 2 of
 * status and gives the part a body or a short debris flight. OnUpdate and OnRender then branch on
 * that bit: attached parts follow the transform passed down, broken-off ones their body or their
 * debris matrix. The statics, currentParent2World above all, must hold the current prop's values
 * before a walk starts.
 */
#include "Mission/PropPart.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Mission/ObjectSnapshot.h"
#include "Mission/Prop.h"
#include "Mission/PropPhysics.h"
#include "Mission/PropSeams.h"
#include "Renderer/Shadow.h"
#include "Sfx/SfxServices.h"
#include "Sound/ee/CrashSound.h"
#include "System/PhysicsSetup.h"
#include "System/Serialise.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/dynamics/dyDynamics.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

int CPart::rndIndex = 0;
MAm4 CPart::currentParent2World = MAm4::CreateIdentity();
float CPart::propZ = 0.0f;
bool CPart::propClip = false;
const MAv4* CPart::propScale = nullptr;
bool CPart::propCulled = false;
int g_nPartBodiesThisFrame = 0;

namespace {

// Counted down once per OnUpdate; at zero the debris neither moves nor draws any more.
constexpr int kDebrisFrames = 120;
// Taken off the vertical velocity at each update, so a full flight of 120 updates loses 0.36.
constexpr float kDebrisGravity = 0.003f;

MAv3 Translation(const MAm4& m) { return MAv3(m[3][0], m[3][1], m[3][2]); }

// The four floats are the centre's x, y, z and then the radius.
BoundingSphere SphereOf(const float* p) {
    BoundingSphere s{};
    s.initialise(MAv4(p[0], p[1], p[2], 1.0f), p[3]);
    return s;
}

} // namespace

CPart::CPart()
    : m_detachTransform(MAm4::CreateIdentity()), m_detachVel(0, 0, 0, 0), m_angVel(0, 0, 0, 0), m_pPartData(nullptr),
      m_pChild(nullptr), m_pSibling(nullptr), m_pPhysicsObject(nullptr), shadowVolumes{},
      shadowScale{MAv4(1, 1, 1, 1), MAv4(1, 1, 1, 1)}, shadowTranslate{MAv4(0, 0, 0, 0), MAv4(0, 0, 0, 0)},
      FramesToMakeShadowsFor(3), m_spinIndex(0), m_stillAlive(0), frames_until_crash(0), damage(1.0f), status(0) {}

CPart::~CPart() { Release(); }

// Each pointer is nulled once given back, so the destructor can run after an explicit Release
// without giving anything back twice.
void CPart::Release() {
    for (ModifiableModel*& v : shadowVolumes) {
        PropPoolDeleteShadow(v);
        v = nullptr;
    }
    PropPoolDeletePart(m_pChild);
    PropPoolDeletePart(m_pSibling);
    m_pChild = m_pSibling = nullptr;
    KillBody();
}

// Nulling the pointer is what lets OnUpdate make a new body for this part later.
void CPart::KillBody() {
    if (m_pPhysicsObject) phObjectKill(&m_pPhysicsObject->head);
    m_pPhysicsObject = nullptr;
}

// Builds the child and sibling branches before this part takes its record. A failure anywhere
// returns 0 up the whole recursion with the finished parts still linked, so releasing the top part
// gives them back.
int CPart::Create(_tagPART* pRecord) {
    if (!pRecord) return 0;
    if (pRecord->pChild.get()) {
        m_pChild = PropPoolNewPart();
        if (!m_pChild || !m_pChild->Create(pRecord->pChild.get())) return 0;
    }
    if (pRecord->pSibling.get()) {
        m_pSibling = PropPoolNewPart();
        if (!m_pSibling || !m_pSibling->Create(pRecord->pSibling.get())) return 0;
    }
    m_pPartData = pRecord;
    status = 0;
    damage = 1.0f;
    shadowVolumes[0] = shadowVolumes[1] = nullptr;
    _tagPART_PANEL* pPanel = GetPanel();
    // Shadows must be enabled at this moment for the part to have volumes at all. Either pointer
    // may still be null, for instance with a size guess of 0, which is why RenderPart tests both.
    if (pPanel && pPanel->pShadowModel.get() && enableShadows) {
        shadowVolumes[0] = PropPoolNewShadow(pRecord->iShadowSizeGuess);
        shadowVolumes[1] = PropPoolNewShadow(pRecord->iShadowSizeGuess);
    }
    return 1;
}

// PropThen applies its left matrix first. A part without a panel adds no transform, so its
// children sit directly in L.
MAm4 CPart::PartTransform(const MAm4& L) const {
    const _tagPART_PANEL* pPanel = GetPanel();
    return pPanel ? PropThen(pPanel->matTransform, L) : L;
}

// The pose of the panel's body frame in the world: inverse(gfx-to-physics) x T x world.
MAm4 CPart::BodyFramePose(const MAm4& T, const MAm4& world) const {
    const _tagPART_PANEL* pPanel = GetPanel();
    const MAm4 toBody = pPanel ? pPanel->matGfxToPhysics.invertRotateTranslate() : MAm4::CreateIdentity();
    return PropThen(PropThen(toBody, T), world);
}

// The sibling receives L, the frame both share, and the child receives T, this part's own frame.
void CPart::OnCollision(COLLISIONINFO* pContact, const MAm4& L, _tagPROP_PHYSICS* pPhysics, float j) {
    // The quadrupling reaches further than the sound: a j of 200 goes on to the siblings, the
    // damage and the child as 800, and the contact's impulse stays scaled too. The hold-off, 0 to
    // 15 updates, keeps this part from sounding again at once.
    if (m_pPhysicsObject && frames_until_crash <= 0 && j > 128.0f) {
        j *= 4.0f;
        pContact->impulse = pContact->impulse * 4.0f;
        make_crash_sound(m_pPhysicsObject, pContact, false);
        frames_until_crash = PropCrashHoldOff(j);
    }
    // Only the root passes this on, so one walk silences the gate at most once.
    if (pPhysics && pPhysics->prop && pPhysics->prop->m_pRoot == this) pPhysics->prop->SilenceFireGate();
    // Runs before the early return below, so a broken-off part or a fragment still lets the
    // contact through to its siblings, though not to its children.
    if (m_pSibling) m_pSibling->OnCollision(pContact, L, pPhysics, j);
    if (IsBrokenOff() || GetPartType() == Part_Fragment) return;
    const MAm4 T = PartTransform(L);
    if (GetPanelFlag() & (PANEL_DAMAGEABLE | PANEL_BREAKABLE | PANEL_BREAKABLE2)) OnDamage(pContact, L, pPhysics, j);
    if (m_pChild) m_pChild->OnCollision(pContact, T, pPhysics, j);
}

int CPart::OnDamage(COLLISIONINFO* pContact, const MAm4& L, _tagPROP_PHYSICS* pPhysics, float j) {
    if (IsBrokenOff() || !pPhysics || !pPhysics->prop) return 0;
    CProp* pProp = pPhysics->prop;
    const _tagPROP* pRecord = pProp->m_pPropData;
    _tagPART_PANEL* pPanel = GetPanel();
    // A fragility of exactly 1 exempts the whole prop from damage; -1 selects the default of a
    // thousandth of the mass below.
    if (!pRecord || !pPanel || pRecord->fragility == 1.0f) return 0;
    const float m = pPhysics->fMass;
    const float tough = pRecord->toughness == -1.0f ? 0.001f * m : pRecord->toughness * m;
    const float frag = pRecord->fragility == -1.0f ? 0.001f * m : pRecord->fragility * m;
    // The light-contact test uses j itself, before the distance to the panel is taken into
    // account.
    if (j < 0.1f * frag) return 0;

    // The panel's centre carried from its body frame through its graphics frame and its rest
    // transform into the prop body's frame.
    const MAm4 toProp = PropThen(PropThen(pPanel->matGfxToPhysics.invertRotateTranslate(), pPanel->matTransform), L);
    const float* c = pPanel->BoundingSphere;
    const MAv3 centre = toProp * MAv3(c[0], c[1], c[2]);
    const MAv3 d3 = pContact->objectImpactPoint - centre;
    const float d = std::sqrt(d3.dot(d3));
    // A hit on the centre itself counts as the hardest possible rather than as a division by 0.
    const float jd = d > 0.0f ? j / d : FLT_MAX;

    // With a mass of 200 and toughness and fragility of 0.5, tough and frag are both 100. A j of
    // 400 landing 2 units from the centre gives jd 200 and a step of 200 / 800, so damage drops
    // from 1 to 0.75; breaking would need jd above 1000.
    const float fStep = jd < 8.0f * tough ? jd / (8.0f * tough) : 1.0f;
    // This flag only stops the gradual wear; a hit past the break threshold still sets damage to
    // 0.
    if (!pProp->m_isDontDamage) {
        damage -= fStep;
        if (damage < 0.0f) damage = 0.0f;
    }
    // A panel that is merely PANEL_DAMAGEABLE never gets here, however hard the hit. The result is
    // 1 even when m_isDontBreak keeps the part on.
    if (jd > 10.0f * frag && (pPanel->iPanelFlags & (PANEL_BREAKABLE | PANEL_BREAKABLE2))) {
        damage = 0.0f;
        if (!pProp->m_isDontBreak) {
            const MAv3 v = pContact->impulse * (1.0f / jd);
            const float s = m > 0.0f ? jd / m : 0.0f;
            // Without PANEL_BREAKS_PROP only this part and its subtree come off: false leaves the
            // siblings attached.
            if (pPanel->iPanelFlags & PANEL_BREAKS_PROP)
                pProp->DetachAll(v, s);
            else
                OnDetach(L, pPhysics, false, v, s);
        }
        return 1;
    }
    return 0;
}

int CPart::OnDetach(const MAm4& L, _tagPROP_PHYSICS* pPhysics, bool bSiblings, const MAv3& v, float s) {
    // The sibling chain goes first, then the child subtree; the first that does not come off (one
    // that had already broken off included) ends the break-up there, parts nearer the root staying on.
    if (bSiblings && m_pSibling && !m_pSibling->OnDetach(L, pPhysics, true, v, s)) return 0;
    const MAm4 T = PartTransform(L);
    if (m_pChild && !m_pChild->OnDetach(T, pPhysics, true, v, s)) return 0;
    if (IsBrokenOff()) return 0;
    _tagPART_PANEL* pPanel = GetPanel();
    // Freezes the part's world pose at the moment of the break, from which a body or the debris
    // starts.
    m_detachTransform = BodyFramePose(T, pPhysics->prop2World);
    if (pPanel && pPanel->pCollision.get()) {
        // OnUpdate may already have made this body and parked it overhead while the player was
        // close; waking it brings it back to the break pose.
        if (m_pPhysicsObject) {
            waketempphys(m_detachTransform);
            // A static body is placed anew from the prop at each update, so it keeps the
            // prop-relative T instead of the world pose.
            if (pPanel->iPanelFlags & PANEL_STATIC_BODY) m_detachTransform = T;
        } else if (!CreatePhys(m_detachTransform, T)) {
            return 0;
        }
    } else if (!(GetPanelFlag() & PANEL_BREAKABLE2)) {
        // Successive debris pieces, whichever prop they belong to, take the spins 0 to 5 in turn.
        m_spinIndex = rndIndex % 6;
        ++rndIndex;
        m_stillAlive = kDebrisFrames;
        const float r1 = static_cast<float>(GameRand() & 0xFFF);
        const float r2 = static_cast<float>(GameRand() & 0xFFF);
        const float r3 = static_cast<float>(GameRand() & 0xFFF);
        const float k = s * 0.003f;
        // The random share runs from -0.2 to 0.2 sideways and from 0.3 to 0.9 upwards. With s 10
        // and v zero, k is 0.03 and the piece rises by 0.009 to 0.027 per update before gravity.
        m_detachVel = MAv4((v[0] - 0.2f + r1 * 0.4f / 4095.0f) * k, (v[1] + 0.3f + r2 * 0.6f / 4095.0f) * k,
                           (v[2] - 0.2f + r3 * 0.4f / 4095.0f) * k, 0.0f);
    }
    // Set last: a body that could not be made has returned 0 above, and the part stays attached.
    status |= 2;
    return 1;
}

// Callers pass m_detachTransform itself as pose, so it may be overwritten only after the body has
// been made from it. A null panel is refused by CreatePartDataPhysicsObject, which makes the later
// reads of pPanel valid.
int CPart::CreatePhys(const MAm4& pose, const MAm4& T) {
    _tagPART_PANEL* pPanel = GetPanel();
    OBobject* o = nullptr;
    if (!CreatePartDataPhysicsObject(g_pPhysicsEngine, pPanel, &o, pose)) return 0;
    m_pPhysicsObject = o;
    // A static body returns before the mass and tensor are set, and its m_detachTransform changes
    // meaning from world pose to T.
    if (pPanel->iPanelFlags & PANEL_STATIC_BODY) {
        phObjectCollisionGroupSet(&o->head, 2);
        phObjectSetLineCheck(&o->head, 15);
        phObjectMakeStatic(o);
        m_detachTransform = T;
        return 1;
    }
    phObjectCollisionGroupSet(&o->head, GetSubType() == PROP_PST_NONE ? 7 : 0);
    phObjectSetLineCheck(&o->head, GetSubType() == PROP_PST_LARGE_PANEL ? 15 : 1);
    MAv3 inertia(pPanel->MomentsOfInertia[0], pPanel->MomentsOfInertia[1], pPanel->MomentsOfInertia[2]);
    phObjectMassSet(o, pPanel->fMass);
    phObjectMassTensorSet(o, &inertia);
    return 1;
}

void CPart::waketempphys(const MAm4& pose) {
    if (!m_pPhysicsObject) return;
    MAv3 position = Translation(pose);
    MAq orientation = PropOrientationFromMatrix(pose);
    phObjectPositionSet(&m_pPhysicsObject->head, &position);
    phObjectOrientationSet(&m_pPhysicsObject->head, &orientation);
    if (!(GetPanelFlag() & PANEL_STATIC_BODY)) phObjectMakeBallistic(m_pPhysicsObject);
}

// Parks a body made in advance: lifted 2000 units and asleep, it stays clear of the attached part
// until waketempphys sets its pose again.
void CPart::sleeptempphys() {
    if (!m_pPhysicsObject) return;
    MAv3 position = *phObjectPosition(&m_pPhysicsObject->head) + MAv3(0.0f, 2000.0f, 0.0f);
    phObjectPositionSet(&m_pPhysicsObject->head, &position);
    if (!(GetPanelFlag() & PANEL_STATIC_BODY)) phObjectMakeSleeping(m_pPhysicsObject);
}

void CPart::OnUpdate(CProp* pProp, const MAm4& L) {
    const MAm4 T = PartTransform(L);
    if (frames_until_crash > 0) --frames_until_crash;
    if (m_pSibling) m_pSibling->OnUpdate(pProp, L);
    _tagPART_PANEL* pPanel = GetPanel();
    const bool bCollision = pPanel && pPanel->pCollision.get();
    if (!IsBrokenOff()) {
        // Bodies are made ahead only near the player and dropped when the player leaves. With the
        // budget of one per walk, five attached panels need five updates before all have theirs.
        if (!pProp->PlayerClose) {
            KillBody();
        } else if (!m_pPhysicsObject && bCollision && g_nPartBodiesThisFrame == 0) {
            m_detachTransform = BodyFramePose(T, currentParent2World);
            if (CreatePhys(m_detachTransform, T)) {
                ++g_nPartBodiesThisFrame;
                sleeptempphys();
            }
        }
    } else if (bCollision) {
        // A broken-off part whose body could not be restored or made tries again here, from the
        // pose its parent has now.
        if (!m_pPhysicsObject && g_nPartBodiesThisFrame == 0) {
            m_detachTransform = BodyFramePose(T, currentParent2World);
            if (CreatePhys(m_detachTransform, T)) ++g_nPartBodiesThisFrame;
        }
        // A static piece has no motion of its own, so it is carried along with the prop: body
        // frame to panel graphics, through the stored T, then physics2Gfx and the prop's world
        // transform.
        if (m_pPhysicsObject && phObjectMotionType(m_pPhysicsObject) == DY_STATIC) {
            MAm4 physics2Gfx;
            pProp->GetPhysics2Gfx(physics2Gfx);
            const MAm4 pose = PropThen(PropThen(PropThen(pPanel->matGfxToPhysics.invertRotateTranslate(), m_detachTransform),
                                                physics2Gfx),
                                       currentParent2World);
            MAv3 position = Translation(pose);
            MAq orientation = PropOrientationFromMatrix(pose);
            phObjectPositionSet(&m_pPhysicsObject->head, &position);
            phObjectOrientationSet(&m_pPhysicsObject->head, &orientation);
        }
    } else if (!(GetPanelFlag() & PANEL_BREAKABLE2) && m_stillAlive > 0) {
        // Gravity changes the velocity before the move, so the first update already falls a
        // little.
        m_detachVel[1] -= kDebrisGravity;
        // The spin goes on the left, turning the piece in its own frame instead of swinging it
        // round the world origin.
        if (gSfxDebris) m_detachTransform = PropThen(gSfxDebris->GetSpinMatrix(m_spinIndex), m_detachTransform);
        m_detachTransform[3][0] += m_detachVel[0];
        m_detachTransform[3][1] += m_detachVel[1];
        m_detachTransform[3][2] += m_detachVel[2];
        m_detachTransform[3][3] = 1.0f;
        --m_stillAlive;
    }
    if (m_pChild) m_pChild->OnUpdate(pProp, T);
}

// Siblings draw first, while currentParent2World still holds the parent they share.
void CPart::OnRender() {
    if (m_pSibling) m_pSibling->OnRender();
    _tagPART_PANEL* pPanel = GetPanel();
    const int flags = GetPanelFlag();
    MAm4 world = pPanel ? PropThen(pPanel->matTransform, currentParent2World) : currentParent2World;
    if (IsBrokenOff()) {
        if (m_pPhysicsObject) {
            // The body's transform is in the physics frame, so the graphics-to-physics matrix has
            // to be applied before it.
            world = PropThen(pPanel->matGfxToPhysics, *phObjectTransform(&m_pPhysicsObject->head));
            RenderPart(world, 0.0f, false);
        } else if (m_stillAlive > 0 && !(flags & PANEL_BREAKABLE2)) {
            world = m_detachTransform;
            RenderPart(world, 0.0f, false);
        }
    } else if (!propCulled) {
        // Attached parts use the prop's cull, depth and clip results. Broken-off ones may be far
        // from the prop, so they skip this test and RenderPart makes their own.
        RenderPart(world, propZ, propClip);
    }
    // An attached PANEL_BREAKABLE2 panel hides its children; they appear once it has come off.
    if (m_pChild && !((flags & PANEL_BREAKABLE2) && !IsBrokenOff())) {
        // Restored afterwards because the caller goes on using the static for its own panel.
        const MAm4 saved = currentParent2World;
        currentParent2World = world;
        m_pChild->OnRender();
        currentParent2World = saved;
    }
}

void CPart::RenderPart(const MAm4& world, float fDepth, bool bClip) {
    _tagPART_PANEL* pPanel = GetPanel();
    if (!pPanel || !pPanel->pRendererModel.get()) return;
    static const MAv4 kUnit(1.0f, 1.0f, 1.0f, 1.0f);
    const MAv4 scale = propScale ? *propScale : kUnit;
    if (IsBrokenOff()) {
        const BoundingSphere sphere = SphereOf(pPanel->BoundingSphere);
        if (PropSeam().IsCulled(world, scale, sphere)) return;
        // Also fills fDepth, which was passed in as 0 for a broken-off part; the shadow range and
        // closestZ below depend on it.
        bClip = PropSeam().IsClipped(world, scale, sphere, &fDepth);
        // Shadows stop at five radii: a panel of radius 2 casts one only when nearer than 10.
        if (enableShadows && pPanel->pShadowModel.get() && fDepth < 5.0f * pPanel->BoundingSphere[3] && shadowVolumes[0] &&
            shadowVolumes[1]) {
            if (!m_pPhysicsObject) {
                FramesToMakeShadowsFor = 3;
            } else {
                MAv3 v, w;
                phObjectGetVelocity(m_pPhysicsObject, &v);
                phObjectGetAngularVelocity(m_pPhysicsObject, &w);
                // Movement holds the counter at 3. At rest it counts down to -63 and then starts
                // again at 3, a cycle of 67 draws.
                if (v.dot(v) > 0.0001f || w.dot(w) > 0.0001f)
                    FramesToMakeShadowsFor = 3;
                else if (--FramesToMakeShadowsFor < -63)
                    FramesToMakeShadowsFor = 3;
            }
            PropSeam().RenderShadow(world, pPanel->pShadowModel.get(), shadowVolumes, shadowScale, shadowTranslate,
                                    FramesToMakeShadowsFor);
        }
    }
    ConvertedGeometry* pGeometry = pPanel->pRendererModel.get();
    PropRenderInstance instance{};
    // May be null when the geometry has no models; DefaultQueue drops such an instance.
    instance.model = pGeometry->numRendererModels ? pGeometry->model[0].get() : nullptr;
    instance.world = world;
    instance.scale = scale;
    instance.closestZ = fDepth;
    instance.clip = bClip;
    instance.morph = (pPanel->iPanelFlags & PANEL_DAMAGEABLE) != 0;
    instance.damage = damage;
    // Tint and morph exclude each other: a damageable panel is drawn with its damage and never
    // tinted.
    instance.tinted = !instance.morph && CProp::isTinted;
    instance.tint = CProp::tintColour;
    PropSeam().Queue(instance);
}

// Returns the next free slot, so the caller gets the count by subtracting its start. Parts without
// a collision model, and broken-off ones without a body, take no slot; the order is part, child,
// sibling.
MAm4* CPart::ReportPartPosition(MAm4* pOut, MAm4* pEnd, const MAm4& L, const MAm4& propBody) {
    if (pOut >= pEnd) return pOut;
    const MAm4 T = PartTransform(L);
    _tagPART_PANEL* pPanel = GetPanel();
    if (pPanel && pPanel->pCollision.get()) {
        if (IsBrokenOff()) {
            if (m_pPhysicsObject) *pOut++ = PropThen(pPanel->matGfxToPhysics, *phObjectTransform(&m_pPhysicsObject->head));
        } else {
            *pOut++ = BodyFramePose(T, propBody);
        }
    }
    if (m_pChild) pOut = m_pChild->ReportPartPosition(pOut, pEnd, T, propBody);
    if (m_pSibling) pOut = m_pSibling->ReportPartPosition(pOut, pEnd, L, propBody);
    return pOut;
}

// Reading and writing share this one sequence, so the order and sizes are the snapshot's layout.
// The tree itself is not stored: it must already have been built from the same record.
void CPart::Serialise(ISerialise& s) {
    s.Serialise(&m_detachTransform, 64);
    s.Serialise(&m_detachVel, 16);
    s.Serialise(&m_angVel, 16);
    s.Serialise(&m_spinIndex, 4);
    s.Serialise(&m_stillAlive, 4);
    s.Serialise(&frames_until_crash, 4);
    s.Serialise(&damage, 4);
    s.Serialise(&status, 4);
    _tagPART_PANEL* pPanel = GetPanel();
    MAv3 inertia = pPanel ? MAv3(pPanel->MomentsOfInertia[0], pPanel->MomentsOfInertia[1], pPanel->MomentsOfInertia[2])
                          : MAv3(1, 1, 1);
    // On reading, the snapshot decides whether the part has a body: one is made afresh when it
    // says so, so the body the part had goes first rather than being lost to the engine.
    if (s.IsReading()) KillBody();
    // A body that cannot be restored leaves the rest of the snapshot unread rather than misread.
    if (!SerialisePhysicsObject2(s, &m_pPhysicsObject, pPanel ? pPanel->fMass : 1.0f, &inertia,
                                 pPanel ? pPanel->pCollision.get() : nullptr))
        return;
    if (m_pChild) m_pChild->Serialise(s);
    if (m_pSibling) m_pSibling->Serialise(s);
}
