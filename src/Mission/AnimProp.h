// AnimProp: a breakable prop that moves along a recorded path, for instance a rocket that flies
// off trailing smoke and explodes. It plays the key-frame animation of its creation data
// (AnimPath) forwards or backwards, once, looping or ping-ponging, and drives the prop's body with
// the segment's velocities so that collisions behave; it can follow a parent actor, be knocked
// loose into free flight, and explode at the end. Logic nodes start it with 768 and stop it with
// 769; it tells itself 770 when the animation stops. As with clutter, the prop's body is the
// actor's physics object.
#pragma once

#include "Animation/AnimOp.h"
#include "Mission/AnimPath.h"
#include "Mission/BaseObject.h"
#include "Mission/PropStreamIn.h"
#include "system/Maths.h"

class CProp;
class CSfxRocketSmokeTrail;

// The messages that start and stop an animation, and the one an animation sends itself at its end.
enum : DWORD { MSG_ANIM_START = 768, MSG_ANIM_STOP = 769, MSG_ANIM_OVER = 770 };

// The physics explosion at a rocket's end, and the pedestrians it warns.
constexpr float kAnimPropExplosionRange = 30.0f;
constexpr float kAnimPropExplosionForce = 1700.0f;

class AnimProp : public CBaseObject {
    DECLARE_CREATECLASS(AnimProp)

public:
    enum : DWORD { MSG_DRAW3D = 21, MSG_BREAKAPART = 784 };
    // The animated prop's own flag bits, after the AnimPath ones (0x1 - 0x8).
    enum : s32 {
        APFLAG_VISIBLE_AT_START = 0x10,
        APFLAG_STAY_VISIBLE = 0x20,
        APFLAG_ROCKET = 0x40,
        APFLAG_EXPLODE = 0x80, // with APFLAG_ROCKET
        APFLAG_BALLISTIC_ON_PLAYER = 0x100,
        APFLAG_BALLISTIC_ON_ANY = 0x400, // with APFLAG_BALLISTIC_ON_PLAYER
        APFLAG_BALLISTIC_AT_END = 0x800,
        APFLAG_NO_PLAYER_CONTACT = 0x1000,
        APFLAG_WITH_WORLD_PHYSICS = 0x2000,
        APFLAG_MAKE_ON_START = 0x4000,
        APFLAG_REMOVE_ON_STOP = 0x8000,
    };
    // The snapshot's fixed tail: nine words, then eight quadwords.
    enum : unsigned { SNAPSHOT_TAIL_SIZE = 36 + 128 };

    ~AnimProp() override;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;
    void OnCreatePhysics(_tagCREATE_ARGS* pArgs) override;
    void OnDeletePhysics(_tagDELETE_ARGS* pArgs) override;

    CProp* GetProp() const { return m_pProp; }
    CSfxRocketSmokeTrail* GetTrail() const { return m_SfxRocketTrail; }
    const SAnimPlayback& GetAnimation() const { return m_Anim; }

    s32 m_iPropIndex = -1;
    CProp* m_pProp = nullptr;
    SAnimPlayback m_Anim; // m_iAnimFlags and the playback state
    BOOL m_bVisible = 0;
    BOOL m_bMadeBallistic = 0;
    HOBJECT m_hParent = nullptr;
    MAm4 m_m4ParentChildTransform = MAm4::CreateIdentity();
    MAm4 m_m4ObjectTransform = MAm4::CreateIdentity();
    MAm4 m_m4ObjectTransformNoPhys = MAm4::CreateIdentity();
    MAm4 m_m4PropPhys2Gfx = MAm4::CreateIdentity();
    MAm4 m_m4PropGfx2Phys = MAm4::CreateIdentity();
    s32 m_iRenderZones = 0;
    CSfxRocketSmokeTrail* m_SfxRocketTrail = nullptr;

private:
    void OnCreate(_tagCREATESTRUCT* pCreate);
    void OnReadProperties(IPropStreamIn* pStream);
    void OnInitialUpdate();
    void OnUpdate();
    void OnDraw();
    DWORD OnContact(_tagMESSAGE* pMessage);
    void Start();
    void Stop();
    void Explode();
    void MakeProp();
    void FreeProp();
    void FreeTrail();
    // The pose (and the parent) to the body's transform, and the object placed there.
    void PlaceAtPose(bool bGiveVelocities);
    OBobject* Body() const;
};
