/*
 * Plays an animation path on another actor, the target, while this object supplies the placement
 * the path is relative to. Creation takes the path data, the first update message fixes the
 * placement and puts the target in its first pose, and each later update advances the path and
 * moves the target. The playback state lives in m_Anim, which the AnimPath functions work on. The
 * target is looked up again at each use, since it may disappear while the animation runs.
 */
#include "Mission/TargetAnimator.h"

#include <cstdio>
#include <cstring>

#include "Mission/AnimProp.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropSeams.h"
#include "System/Serialise.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

IMPLEMENT_CREATECLASS(TargetAnimator, "CBaseObject", 0)

namespace {

// Linear velocity and angular momentum are both cleared, so the body neither drifts nor spins on.
void ZeroMotion(OBobject* pBody) {
    MAv3 zero(0.0f, 0.0f, 0.0f);
    phObjectVelocitySet(pBody, &zero);
    phObjectAngularMomentumSet(pBody, &zero);
}

} // namespace

TargetAnimator::~TargetAnimator() = default;

HOBJECT TargetAnimator::Target() const { return m_hTarget && GetLiveHandle(m_hTarget) ? m_hTarget : nullptr; }

// Null has two causes, no live target or a target without a body; a target without a body can
// still be placed.
OBobject* TargetAnimator::TargetBody() const {
    const HOBJECT h = Target();
    return h ? ::GetPhysicsObject(h) : nullptr;
}

DWORD TargetAnimator::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<_tagCREATESTRUCT*>(pMessage->pParam)); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(pMessage->pParam)); break;
    case MSG_UPDATE: OnUpdate(); break;
    case MSG_GETTRANSFORM:
        if (pMessage->pParam) *static_cast<MAm4*>(pMessage->pParam) = m_m4ObjectTransform;
        // Answered here without the base class, with the transform last given to the target and
        // not this object's own.
        return 1;
    case MSG_ANIM_START:
        // Once the animation is over, start and stop messages have no effect here, though they
        // still reach the base class.
        if (!m_Anim.m_bAnimOver) Start();
        break;
    case MSG_ANIM_STOP:
        if (!m_Anim.m_bAnimOver) Stop();
        break;
    default: break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

void TargetAnimator::OnCreate(_tagCREATESTRUCT* pCreate) {
    // Without creation data the path gets a null pointer and size 0, and the later steps check for
    // data before playing.
    AnimPathSetData(&m_Anim, pCreate ? pCreate->pContext : nullptr, pCreate ? pCreate->uContext : 0,
                    "TargetAnimator");
    GetObjectTransform(m_hThisObject, m_m4ParentChildTransform);
    // The animator's own body, if it has one, is fixed in place; only the target is moved.
    if (OBobject* pBody = ::GetPhysicsObject(m_hThisObject)) {
        phObjectMakeStatic(pBody);
        ZeroMotion(pBody);
    }
}

void TargetAnimator::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTarget", m_hTarget);
    pStream->ReadPropInt("pAnimationFlags", m_Anim.m_iAnimFlags);
    pStream->ReadPropActorRef("pParent", m_hParent);
}

void TargetAnimator::OnInitialUpdate() {
    // The mission places an actor after creating it: its placement is the one it has now.
    GetObjectTransform(m_hThisObject, m_m4ParentChildTransform);
    if (!AnimPathHasData(&m_Anim)) return;
    if (!Target()) {
        std::printf("TargetAnimator: no target to move: nothing will play\n");
        return;
    }
    // The direction is settled before AnimPathInit and the first placement, which work on the same
    // state.
    m_Anim.m_iDirection = (m_Anim.m_iAnimFlags & ANIMFLAG_BACKWARDS) ? -1 : 1;
    AnimPathInit(&m_Anim, TargetBody());
    // The target waits at the first pose even when the animation starts later.
    PlaceTarget(false);
    if (m_Anim.m_iAnimFlags & ANIMFLAG_START) Start();
}

void TargetAnimator::Start() {
    if (!AnimPathHasData(&m_Anim) || !Target()) return;
    // Each start prepares the path again, including the one that follows straight after the
    // initial placement.
    AnimPathInit(&m_Anim, TargetBody());
    m_Anim.m_bAnimActive = 1;
}

void TargetAnimator::Stop() {
    // Set even when nothing was playing, so a stop that comes before the start also makes later
    // start messages ineffective.
    m_Anim.m_bAnimOver = 1;
    if (!m_Anim.m_bAnimActive) return;
    // Cleared before the message is sent, so a stop arriving in response returns early and the end
    // is announced once.
    m_Anim.m_bAnimActive = 0;
    SendMessage(m_hThisObject, MSG_ANIM_OVER);
    if (OBobject* pBody = TargetBody()) ZeroMotion(pBody);
}

void TargetAnimator::OnUpdate() {
    if (!Target()) return;
    switch (AnimPathAdvance(&m_Anim, CBase::GetGameFrame(), TargetBody())) {
    case ANIMSTEP_ENDED: Stop(); return;
    // A restart moves nothing in this frame; the next advance places the target.
    case ANIMSTEP_RESTARTED: return;
    case ANIMSTEP_IDLE: return; // a waiting or stopped target is left where it is
    default: break;
    }
    // Velocities are given only on a playing step; initial and restored poses are set without
    // them.
    PlaceTarget(true);
}

void TargetAnimator::PlaceTarget(bool bGiveVelocities) {
    const HOBJECT hTarget = Target();
    if (!hTarget) return;
    m_m4ObjectTransform =
        AnimPathPlace(&m_Anim, m_hParent, m_m4ParentChildTransform, TargetBody(), bGiveVelocities);
    MAm4 rotation = m_m4ObjectTransform;
    // Row 3 holds the translation. It is replaced to leave a pure rotation for the orientation
    // call, and the position is set separately from the untouched matrix.
    rotation[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
    SetObjectOrientation(hTarget, &rotation);
    SetObjectPosition(hTarget, MAv3(m_m4ObjectTransform[3][0], m_m4ObjectTransform[3][1], m_m4ObjectTransform[3][2]));
}

BOOL TargetAnimator::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    // Through a copy: a short or impossible record changes nothing.
    SAnimPlayback a = m_Anim;
    // The order of these words and of the fields below is the record's layout: 7 words and 6
    // groups of 4 floats, 28 + 96 = 124 bytes. Reading takes them back by the same indexes.
    s32 words[7] = {a.m_iDirection, a.m_iAnimFrameCount, a.m_iFrameBegin, a.m_iFrameLength,
                    a.m_iCurSample, a.m_bAnimActive, a.m_bAnimOver};
    float quads[6][4];
    float* fields[6] = {&a.m_vecPosIncrement[0], &a.m_quatSourceRotation[0], &a.m_quatTargetRotation[0],
                        &a.m_vecSourcePosition[0], &a.m_vecVelocity[0], &a.m_vecAngularMomentum[0]};
    for (int i = 0; i < 6; ++i) std::memcpy(quads[i], fields[i], 16);
    unsigned uMoved = s.Serialise(words, sizeof words);
    uMoved += s.Serialise(quads, sizeof quads);
    // Saving ends here; everything below applies to loading only.
    if (!s.IsReading()) return uMoved == SNAPSHOT_SIZE;
    if (uMoved != SNAPSHOT_SIZE) return 0;
    a.m_iDirection = words[0];
    a.m_iAnimFrameCount = words[1];
    a.m_iFrameBegin = words[2];
    a.m_iFrameLength = words[3];
    a.m_iCurSample = words[4];
    // Any nonzero word becomes a plain true.
    a.m_bAnimActive = words[5] != 0;
    a.m_bAnimOver = words[6] != 0;
    for (int i = 0; i < 6; ++i) std::memcpy(fields[i], quads[i], 16);
    // With no path data the record has been read to its end but is not applied, and loading still
    // succeeds.
    if (!AnimPathHasData(&m_Anim)) return 1;
    if (!AnimPathStateValid(&a)) {
        std::printf("TargetAnimator: snapshot refused: its animation state is out of range\n");
        return 0;
    }
    // The record keeps neither the pose nor the segment's target: both come back from the data.
    AnimPathRebuildPose(&a);
    // The live state is replaced only after the size and range checks have passed.
    m_Anim = a;
    // A playing target is put at the restored pose at once; an idle one is not moved.
    if (m_Anim.m_bAnimActive) PlaceTarget(false);
    return 1;
}
