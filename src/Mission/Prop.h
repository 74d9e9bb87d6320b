// CProp: one placed, breakable prop, built from a record of the mission's prop table. It owns the
// tree of CPart objects, the physics body of the intact prop and its two shadow volumes; the actor
// that holds it forwards the body's collision callbacks and calls OnUpdate and OnRender each
// frame. The design choice: the prop is not an actor; it lives in a pool slot and reaches its
// host only through the host's handle, so clutter, animated props and the arena's toys share it.
#pragma once

#include "Mission/PropPart.h"
#include "Mission/PropTable.h"
#include "System/Heap/HeapNew.h"
#include "system/ClassInfo.h"
#include "system/Maths.h"
#include "system/Types.h"

class ISerialise;
class ModifiableModel;
struct COLLISIONINFO;
struct OBobject;

// Creation flags.
enum {
    PROPCREATE_GEO = 0x01,       // static geometry
    PROPCREATE_ASLEEP = 0x02,    // the body starts asleep
    PROPCREATE_NODAMAGE = 0x10,  // the parts' damage values are not reduced
    PROPCREATE_NOBREAK = 0x20,   // parts never break off through damage
};
enum { PROPFLAG_INSTALLED = 2 };

// The player's car closer than this sets PlayerClose.
constexpr float kPropPlayerCloseDistance = 20.0f;

class CProp {
    KV_HEAP_NEW

public:
    CProp();
    virtual ~CProp();
    CProp(const CProp&) = delete;
    CProp& operator=(const CProp&) = delete;

    // The record is the mission's prop iProp. Nonzero on success; a failed prop is left partly
    // built for the caller to give back to the pool.
    int Create(HOBJECT hParent, int iProp, const MAv3& position, const MAq& orientation, BOOL bInstall, unsigned uFlags,
               BOOL bStaticToy);
    // The same from a record the caller found itself (not a static toy: the toy cache knows its
    // toys by their index in the mission).
    int Create(HOBJECT hParent, _tagPROP* pRecord, const MAv3& position, const MAq& orientation, BOOL bInstall,
               unsigned uFlags, BOOL bStaticToy);
    bool CreateGeometryOnly(_tagPROP* pRecord);
    void GeometryUpdate(const MAv4& position, const MAm3& rotation);
    void Destroy();

    void OnUpdate();
    void OnRender(const MAm4* pWorld, const MAv4* pScale);
    void OnPreCollision(COLLISIONINFO*) {}
    void OnPostCollision(COLLISIONINFO* pContact);
    void DetachAll(const MAv3& velocity, float fSpeed);
    void DetachPhysicsObject();
    void GetPhysics2Gfx(MAm4& out) const;
    void GetGfx2Physics(MAm4& out) const;
    int GetPartsPosition(MAm4* pOut, int nCapacity);
    void CreatePropEffect(const MAv3& position, const MAm4& rotation);
    void UpdateEffects();
    void RenderEffects();
    // A fire gate's first hard contact deletes its fire sound; nothing for other props.
    void SilenceFireGate();
    void Serialise(ISerialise& s);

    float QueryDamage() const;
    static void SetTintingEnable(bool bOn) { isTinted = bOn; }
    static void SetTintingColour(const MAv4& colour) { tintColour = colour; }

    _tagPROP* m_pPropData;
    u32 m_nFlags;
    CPart* m_pRoot;
    HOBJECT m_hParent;
    OBobject* m_pPhysicsObject;
    ModifiableModel* shadowVolumes[2];
    MAv4 shadowScale[2];
    MAv4 shadowTranslate[2];
    s32 FramesToMakeShadowsFor;
    s32 frames_until_crash;
    BOOL m_isGeo;
    BOOL m_isDontDamage;
    BOOL m_isDontBreak;
    BOOL PlayerClose;
    void* m_EffectData;

    static MAv4 tintColour;
    static bool isTinted;

private:
    int Create(HOBJECT hParent, _tagPROP* pRecord, int iProp, const MAv3& position, const MAq& orientation, BOOL bInstall,
               unsigned uFlags, BOOL bStaticToy);
    // The root record's subtype, which chooses the prop's effect.
    int RootSubType() const;
    _tagPROP_PHYSICS PhysicsRecord() const;
    bool AnyTopLevelPartAttached() const;
    void KillBody();
};

// The crash-sound hold-off after a hard hit: the low four bits of the impulse's float bit pattern.
int PropCrashHoldOff(float j);
