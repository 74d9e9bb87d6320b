/*
 * Drives one actor from messages: creation data and properties arrive first, the initial update
 * poses the actor and may build its prop, and each later update advances playback in m_Anim and
 * places the result. m_m4ObjectTransformNoPhys holds the path's pose and m_m4ObjectTransform the
 * same pose taken through the prop's physics-to-graphics matrix. Once m_bMadeBallistic is set the
 * flow reverses: the object's own transform is read back and the path no longer moves it. Flags in
 * m_Anim.m_iAnimFlags decide when the prop exists, when it shows and how the animation ends.
 */
#include "Mission/AnimProp.h"

#include <cstdio>
#include <cstring>

#include "Actors/Character.h"
#include "Level/Level.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Sfx/SfxServices.h"
#include "Sound/ee/CrashSound.h"
#include "System/PhysicsSetup.h"
#include "System/Serialise.h"
#include "System/System.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"
#include "hw/trace.h"

IMPLEMENT_CREATECLASS(AnimProp, "CBaseObject", 0)

namespace {

// A body keeps the last velocities it was given, so a prop that has stopped must have both its
// linear and angular motion cleared or it would drift on.
void ZeroMotion(OBobject* pBody) {
    MAv3 zero(0.0f, 0.0f, 0.0f);
    phObjectVelocitySet(pBody, &zero);
    phObjectAngularMomentumSet(pBody, &zero);
}

// Splits a transform for the object API: row 3 holds the translation, so it is reset to (0, 0, 0,
// 1) to leave a pure rotation, and its first three components go in separately as the position.
void Place(HOBJECT hObject, const MAm4& m) {
    MAm4 rotation = m;
    rotation[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
    SetObjectOrientation(hObject, &rotation);
    SetObjectPosition(hObject, MAv3(m[3][0], m[3][1], m[3][2]));
}

// The explosion sound keeps its position's address while it plays: the point lives here.
MAv3 s_ExplosionPoint(0.0f, 0.0f, 0.0f);

} // namespace

AnimProp::~AnimProp() {
    FreeProp();
    FreeTrail();
}

OBobject* AnimProp::Body() const { return ::GetPhysicsObject(m_hThisObject); }

DWORD AnimProp::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<_tagCREATESTRUCT*>(pMessage->pParam)); break;
    case MSG_DESTROY:
        // The destructor frees the same two things again. That is harmless because both Free
        // methods null their pointer.
        FreeProp();
        FreeTrail();
        break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(pMessage->pParam)); break;
    case MSG_UPDATE: OnUpdate(); break;
    case MSG_DRAW3D: OnDraw(); break;
    case MSG_COLLISION:
        if (m_pProp && pMessage->pParam) m_pProp->OnPostCollision(static_cast<COLLISIONINFO*>(pMessage->pParam));
        break;
    case MSG_PRECOLLISION: {
        // The base class still sees the message, but its result is dropped: the sender gets the
        // answer of OnContact.
        const DWORD dwAnswer = OnContact(pMessage);
        CBaseObject::MessageHandler(pMessage);
        return dwAnswer;
    }
    // Answers with the path's pose, before the prop's physics-to-graphics matrix, and does not go
    // on to the base class.
    case MSG_GETTRANSFORM:
        if (pMessage->pParam) *static_cast<MAm4*>(pMessage->pParam) = m_m4ObjectTransformNoPhys;
        return 1;
    // m_bAnimOver gates both messages, so once playback has been stopped a further start or stop
    // message does nothing here.
    case MSG_ANIM_START:
        if (!m_Anim.m_bAnimOver) Start();
        break;
    case MSG_ANIM_STOP:
        if (!m_Anim.m_bAnimOver) Stop();
        break;
    case MSG_BREAKAPART:
        if (m_pProp) m_pProp->DetachAll(MAv3(0.0f, 0.0f, 0.0f), 0.0f);
        break;
    default: break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

void AnimProp::OnCreate(_tagCREATESTRUCT* pCreate) {
    // A missing creation record is passed on as null data of size 0. AnimPathHasData is asked
    // before playback, so such a prop can still stand still in the level.
    AnimPathSetData(&m_Anim, pCreate ? pCreate->pContext : nullptr, pCreate ? pCreate->uContext : 0, "AnimProp");
    GetObjectTransform(m_hThisObject, m_m4ParentChildTransform);
    m_bVisible = 0;
    m_bMadeBallistic = 0;
}

void AnimProp::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropInt("pPropIndex", m_iPropIndex);
    pStream->ReadPropInt("pAnimationFlags", m_Anim.m_iAnimFlags);
    pStream->ReadPropActorRef("pParent", m_hParent);
    pStream->ReadPropInt("pRenderZones", m_iRenderZones);
}

void AnimProp::OnInitialUpdate() {
    // The mission places an actor after creating it: its placement is the one it has now.
    GetObjectTransform(m_hThisObject, m_m4ParentChildTransform);
    if (AnimPathHasData(&m_Anim)) {
        // The direction has to be set before AnimPathInit prepares the path, since a backwards
        // animation steps by -1.
        m_Anim.m_iDirection = (m_Anim.m_iAnimFlags & ANIMFLAG_BACKWARDS) ? -1 : 1;
        AnimPathInit(&m_Anim, Body());
    } else {
        // Nothing will play: the prop stays where the mission put it.
        m_Anim.m_vecPosition = m_m4ParentChildTransform[3];
        m_Anim.m_vecPosition[3] = 0.0f;
        m_Anim.m_quatRotation = MAq(m_m4ParentChildTransform);
    }
    m_m4ObjectTransformNoPhys = AnimPathPose(&m_Anim);
    Place(m_hThisObject, m_m4ObjectTransformNoPhys);
    // With APFLAG_WITH_WORLD_PHYSICS the prop is left to OnCreatePhysics and OnDeletePhysics.
    // Either way MakeProp reads the position and rotation in m_Anim, so these must be settled
    // first.
    if (!(m_Anim.m_iAnimFlags & APFLAG_WITH_WORLD_PHYSICS)) MakeProp();
    AddObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
    if (m_Anim.m_iAnimFlags & APFLAG_VISIBLE_AT_START) m_bVisible = 1;
    if ((m_Anim.m_iAnimFlags & APFLAG_ROCKET) && !m_SfxRocketTrail) m_SfxRocketTrail = new CSfxRocketSmokeTrail(gSfxTsc);
    // Starting comes last because Start() uses the prop and the smoke trail made above.
    if (m_Anim.m_iAnimFlags & ANIMFLAG_START) Start();
}

void AnimProp::Start() {
    if (!AnimPathHasData(&m_Anim)) return;
    // The prop may be absent here, for instance when it waits for the world physics. It must exist
    // before AnimPathInit is handed Body().
    if (!m_pProp && (m_Anim.m_iAnimFlags & APFLAG_MAKE_ON_START)) MakeProp();
    AnimPathInit(&m_Anim, Body());
    m_bVisible = 1;
    m_Anim.m_bAnimActive = 1;
    if ((m_Anim.m_iAnimFlags & APFLAG_ROCKET) && m_SfxRocketTrail) {
        m_SfxRocketTrail->SetRocketPosition(Vector3_32(m_m4ObjectTransform[3][0], m_m4ObjectTransform[3][1],
                                                       m_m4ObjectTransform[3][2]));
        m_SfxRocketTrail->StartEmittingSmoke();
    }
}

void AnimProp::Stop() {
    // Set even if the animation never ran, so a stop that comes before the start also blocks a
    // later start message. The end effects below need an animation that was active.
    m_Anim.m_bAnimOver = 1;
    if (m_Anim.m_bAnimActive) {
        m_Anim.m_bAnimActive = 0;
        SendMessage(m_hThisObject, MSG_ANIM_OVER);
        if (!(m_Anim.m_iAnimFlags & APFLAG_STAY_VISIBLE)) m_bVisible = 0;
        if (m_Anim.m_iAnimFlags & APFLAG_ROCKET) {
            if (m_SfxRocketTrail) m_SfxRocketTrail->StopEmittingSmoke();
            if (m_Anim.m_iAnimFlags & APFLAG_EXPLODE) Explode();
        }
        // The body still carries the last segment's velocities. It either flies on under physics,
        // after which OnUpdate follows it, or is brought to rest.
        if (OBobject* pBody = Body()) {
            if (m_Anim.m_iAnimFlags & APFLAG_BALLISTIC_AT_END) {
                phObjectMakeBallistic(pBody);
                m_bMadeBallistic = 1;
            } else {
                ZeroMotion(pBody);
            }
        }
    }
    // Outside the test above, so a prop that never started is removed too. It must come last, as
    // the explosion and the body handling still need the prop in place.
    if (m_pProp && (m_Anim.m_iAnimFlags & APFLAG_REMOVE_ON_STOP)) FreeProp();
}

void AnimProp::Explode() {
    // The translation row of the last placed transform serves the effect, the sound, the physics
    // push and the pedestrian alert alike.
    MAv3 at(m_m4ObjectTransform[3][0], m_m4ObjectTransform[3][1], m_m4ObjectTransform[3][2]);
    hw::trace::Report("AnimProp: the rocket explodes at (%.2f, %.2f, %.2f) at game frame %u\n", at[0], at[1], at[2],
                static_cast<unsigned>(CBase::GetGameFrame()));
    if (gSfxExplosion) {
        gSfxExplosion->SetType(CSFXEXPLOSION_NORMAL);
        gSfxExplosion->Booom(Vector3_32(at[0], at[1], at[2]));
    }
    s_ExplosionPoint = at;
    make_explosion_sound(&s_ExplosionPoint);
    if (g_pPhysicsEngine) phSetExplosion(g_pPhysicsEngine, &at, kAnimPropExplosionRange, kAnimPropExplosionForce);
    CCharacter::pedExplosionAlert(at, kAnimPropExplosionRange);
}

void AnimProp::OnUpdate() {
    if (m_pProp) m_pProp->OnUpdate();
    // Physics owns the pose now. The transform is read back and taken through the inverse
    // direction, graphics to physics, so that MSG_GETTRANSFORM keeps answering in the same space
    // as before.
    if (m_bMadeBallistic) {
        GetObjectTransform(m_hThisObject, m_m4ObjectTransform);
        m_m4ObjectTransformNoPhys = PropThen(m_m4PropGfx2Phys, m_m4ObjectTransform);
        return;
    }
    // On the frame where the path ends or restarts nothing is placed, so the object keeps its
    // previous pose for that frame.
    switch (AnimPathAdvance(&m_Anim, CBase::GetGameFrame(), Body())) {
    case ANIMSTEP_ENDED: Stop(); return;
    case ANIMSTEP_RESTARTED: return;
    default: break;
    }
    PlaceAtPose(true);
}

// Shared by the update and the snapshot load. Only the update asks for velocities. The trail
// follows the transform after the prop's matrix, so it is moved after that is computed.
void AnimProp::PlaceAtPose(bool bGiveVelocities) {
    m_m4ObjectTransformNoPhys =
        AnimPathPlace(&m_Anim, m_hParent, m_m4ParentChildTransform, Body(), bGiveVelocities);
    m_m4ObjectTransform = PropThen(m_m4PropPhys2Gfx, m_m4ObjectTransformNoPhys);
    Place(m_hThisObject, m_m4ObjectTransform);
    if (m_SfxRocketTrail) {
        m_SfxRocketTrail->SetRocketPosition(
            Vector3_32(m_m4ObjectTransform[3][0], m_m4ObjectTransform[3][1], m_m4ObjectTransform[3][2]));
        m_SfxRocketTrail->Update();
    }
}

void AnimProp::OnDraw() {
    if (!m_pProp) return;
    // A zone mask of 0 means the prop is drawn regardless of zones, and without a system all zones
    // count as visible. For example, mask 0x4 against visible zones 0x3 gives 0 and nothing is
    // drawn, while 0x6 against 0x3 gives 0x2 and it is.
    const unsigned uVisible = g_pSystem ? g_pSystem->m_GameWorld.GetVisibleZones() : ~0u;
    if (m_iRenderZones != 0 && !(static_cast<unsigned>(m_iRenderZones) & uVisible)) return;
    if (m_bVisible) m_pProp->OnRender(nullptr, nullptr);
    // Not tied to m_bVisible, so the smoke can still be seen after the rocket itself is hidden.
    if (m_SfxRocketTrail) m_SfxRocketTrail->Render();
}

DWORD AnimProp::OnContact(_tagMESSAGE* pMessage) {
    // A hidden prop answers 0 at once, so it cannot be knocked loose or pass the contact to its
    // prop.
    if (!m_bVisible) return 0;
    const HOBJECT hPlayer = CMission::GetInstance()->GetPlayer();
    const bool bPlayer = IsContactWith(pMessage, hPlayer) != 0;
    const s32 flags = m_Anim.m_iAnimFlags;
    // APFLAG_BALLISTIC_ON_ANY only widens APFLAG_BALLISTIC_ON_PLAYER: flags 0x500 react to any
    // contact, 0x100 to the player alone, and 0x400 by itself to nothing.
    if (!m_bMadeBallistic && (flags & APFLAG_BALLISTIC_ON_PLAYER) && (bPlayer || (flags & APFLAG_BALLISTIC_ON_ANY))) {
        if (OBobject* pBody = Body()) {
            hw::trace::Report("AnimProp: knocked loose at game frame %u\n", static_cast<unsigned>(CBase::GetGameFrame()));
            phObjectMakeBallistic(pBody);
            // Playback is ended by hand instead of through Stop(), so no MSG_ANIM_OVER is sent,
            // the prop stays visible and a rocket does not explode.
            m_Anim.m_bAnimActive = 0;
            m_Anim.m_bAnimOver = 1;
            m_bMadeBallistic = 1;
        }
    }
    if (m_pProp) m_pProp->OnPreCollision(static_cast<COLLISIONINFO*>(pMessage->pParam));
    // Refusing the player does not undo the effects above: with flags 0x1100 the player's touch
    // knocks the prop loose and the answer is still 0.
    return bPlayer && (flags & APFLAG_NO_PLAYER_CONTACT) ? 0 : 1;
}

void AnimProp::MakeProp() {
    if (m_pProp) return;
    const MAv3 at(m_Anim.m_vecPosition[0], m_Anim.m_vecPosition[1], m_Anim.m_vecPosition[2]);
    m_pProp = CMission::GetInstance()->CreateProp(m_hThisObject, m_iPropIndex, at, m_Anim.m_quatRotation, 0, 0);
    if (!m_pProp) {
        std::printf("AnimProp: prop %d could not be made\n", m_iPropIndex);
        return;
    }
    // Both matrices stay valid for as long as this prop lives, so they are fetched once, and the
    // transforms are recomputed because they may date from before the prop existed.
    m_pProp->GetPhysics2Gfx(m_m4PropPhys2Gfx);
    m_pProp->GetGfx2Physics(m_m4PropGfx2Phys);
    m_m4ObjectTransformNoPhys = AnimPathPose(&m_Anim);
    m_m4ObjectTransform = PropThen(m_m4PropPhys2Gfx, m_m4ObjectTransformNoPhys);
    if (OBobject* pBody = Body()) {
        // The path moves the body, so it is made static and still until phObjectMakeBallistic
        // hands it to physics.
        phObjectMakeStatic(pBody);
        ZeroMotion(pBody);
    }
}

void AnimProp::FreeProp() {
    // The prop goes back through the prop pool and not through delete, unlike the trail, which
    // this object allocates with new.
    if (m_pProp) PropPoolDeleteProp(m_pProp);
    m_pProp = nullptr;
}

void AnimProp::FreeTrail() {
    delete m_SfxRocketTrail;
    m_SfxRocketTrail = nullptr;
}

void AnimProp::OnCreatePhysics(_tagCREATE_ARGS*) {
    if (!m_pProp && (m_Anim.m_iAnimFlags & APFLAG_WITH_WORLD_PHYSICS)) MakeProp();
}

void AnimProp::OnDeletePhysics(_tagDELETE_ARGS*) {
    if (m_pProp && (m_Anim.m_iAnimFlags & APFLAG_WITH_WORLD_PHYSICS)) FreeProp();
}

BOOL AnimProp::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    // The record is one word telling whether a prop exists, the prop's own data, the trail's data
    // and the fixed tail. The prop must be made or freed to match before its data is read, or
    // everything after it would be read from the wrong place.
    u32 uProp = m_pProp ? 1 : 0;
    if (s.Serialise(&uProp, 4) != 4) return 0;
    if (s.IsReading()) {
        if (uProp && !m_pProp) MakeProp();
        if (!uProp && m_pProp) FreeProp();
        // A prop that cannot be made cannot take its record, whose length only the prop knows:
        // the rest of the snapshot is left unread.
        if (uProp && !m_pProp) return 0;
    }
    if (m_pProp) m_pProp->Serialise(s);
    // No marker is stored for the trail, so the reading object must have one exactly when the
    // writing object did.
    if (m_SfxRocketTrail && s.GetStream()) {
        if (s.IsReading()) m_SfxRocketTrail->onReadSnapshot(s.GetStream());
        else m_SfxRocketTrail->onWriteSnapshot(s.GetStream());
    }

    // The fixed tail goes through a copy: a short or impossible record changes nothing.
    SAnimPlayback a = m_Anim;
    s32 words[9] = {a.m_iDirection, a.m_iAnimFrameCount, a.m_iFrameBegin, a.m_iFrameLength, a.m_iCurSample,
                    a.m_bAnimActive, m_bVisible, a.m_bAnimOver, m_bMadeBallistic};
    float quads[8][4];
    auto put = [&](int i, const float* p) { std::memcpy(quads[i], p, 16); };
    put(0, &a.m_vecPosIncrement[0]);
    put(1, &a.m_quatSourceRotation[0]);
    put(2, &a.m_quatTargetRotation[0]);
    put(3, &a.m_vecSourcePosition[0]);
    put(4, &a.m_vecTargetPosition[0]);
    put(5, &a.m_vecAngularMomentum[0]);
    put(6, &a.m_vecPosition[0]);
    put(7, &a.m_quatRotation[0]);
    unsigned uMoved = s.Serialise(words, sizeof words);
    uMoved += s.Serialise(quads, sizeof quads);
    // Nine words of 4 bytes and eight quads of 16 make 36 + 128 = 164 bytes. Writing ends here,
    // and anything but the full size counts as failure.
    if (!s.IsReading()) return uMoved == SNAPSHOT_TAIL_SIZE;
    if (uMoved != SNAPSHOT_TAIL_SIZE) return 0;
    a.m_iDirection = words[0];
    a.m_iAnimFrameCount = words[1];
    a.m_iFrameBegin = words[2];
    a.m_iFrameLength = words[3];
    a.m_iCurSample = words[4];
    a.m_bAnimActive = words[5] != 0;
    a.m_bAnimOver = words[7] != 0;
    auto get = [&](int i, float* p) { std::memcpy(p, quads[i], 16); };
    get(0, &a.m_vecPosIncrement[0]);
    get(1, &a.m_quatSourceRotation[0]);
    get(2, &a.m_quatTargetRotation[0]);
    get(3, &a.m_vecSourcePosition[0]);
    get(4, &a.m_vecTargetPosition[0]);
    get(5, &a.m_vecAngularMomentum[0]);
    get(6, &a.m_vecPosition[0]);
    get(7, &a.m_quatRotation[0]);
    // A prop without a path keeps its idle state: there is nothing to go on with.
    if (!AnimPathHasData(&m_Anim)) return 1;
    if (!AnimPathStateValid(&a)) {
        std::printf("AnimProp: snapshot refused: its animation state is out of range\n");
        return 0;
    }
    // Starting from a copy of m_Anim keeps what the record does not hold, such as the animation
    // flags. The live state is replaced only after the range check and this step.
    AnimPathRebuildVelocity(&a);
    m_Anim = a;
    m_bVisible = words[6] != 0;
    m_bMadeBallistic = words[8] != 0;
    // A loose prop takes its pose from the object, as in OnUpdate. Otherwise it is placed from the
    // restored path state, without velocities.
    if (m_bMadeBallistic) {
        GetObjectTransform(m_hThisObject, m_m4ObjectTransform);
        m_m4ObjectTransformNoPhys = PropThen(m_m4PropGfx2Phys, m_m4ObjectTransform);
    } else {
        PlaceAtPose(false);
    }
    return 1;
}
