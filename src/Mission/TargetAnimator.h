// TargetAnimator: plays the animated prop's key-frame animation on another actor of the mission,
// named by "pTarget" (a car, a character, a crate...), instead of a prop of its own. The target is
// placed at the pose every frame and, when it has a body and no parent is followed, given the
// segment's velocities. It draws nothing and takes no contacts. Logic nodes start it with 768 and
// stop it with 769; it tells itself 770 when the animation stops.
#pragma once

#include "Mission/AnimPath.h"
#include "Mission/BaseObject.h"
#include "Mission/PropStreamIn.h"
#include "system/Maths.h"

class TargetAnimator : public CBaseObject {
    DECLARE_CREATECLASS(TargetAnimator)

public:
    // The snapshot after the CCmdTarget part: seven words, then six quadwords.
    enum : unsigned { SNAPSHOT_SIZE = 28 + 96 };

    ~TargetAnimator() override;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;

    const SAnimPlayback& GetAnimation() const { return m_Anim; }

    SAnimPlayback m_Anim; // m_iAnimFlags and the playback state
    HOBJECT m_hTarget = nullptr;
    HOBJECT m_hParent = nullptr;
    MAm4 m_m4ParentChildTransform = MAm4::CreateIdentity();
    MAm4 m_m4ObjectTransform = MAm4::CreateIdentity(); // the pose, parent applied

private:
    void OnCreate(_tagCREATESTRUCT* pCreate);
    void OnReadProperties(IPropStreamIn* pStream);
    void OnInitialUpdate();
    void OnUpdate();
    void Start();
    void Stop();
    // The target's handle while it is a live object, else null: an empty or vanished target is
    // never moved.
    HOBJECT Target() const;
    OBobject* TargetBody() const;
    void PlaceTarget(bool bGiveVelocities);
};
