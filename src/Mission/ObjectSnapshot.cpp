/*
 * Saves and restores an actor's handle, object record and physics body, with the same code for
 * both directions. Live values are copied into locals, passed through the serialiser, and applied
 * to the object only after the transfer succeeds. The order and sizes of the fields are the
 * snapshot's layout, so changing either makes existing snapshots unreadable.
 * SerialisePhysicsObject2 puts an existence flag in front of the body, creates the body when
 * reading, and leaves its state to SerialisePhysicsObject.
 */
#include "Mission/ObjectSnapshot.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Mission/HandleApi.h"
#include "Mission/ObjectPhysics.h"
#include "Mission/ObjectRecord.h"

namespace {

// Moves one field through the serialiser; on reading, into a scratch copy so that a short
// snapshot leaves the object untouched.
bool Field(ISerialise& s, void* p, unsigned n)
{
    return s.Serialise(p, n) == n;
}

BOOL Short(const char* what)
{
    std::fprintf(stderr, "%s: the snapshot ended early; nothing restored\n", what);
    return 0;
}

// Every physics call a snapshot makes is wired.
bool Wired(const ObjectPhysics& ph)
{
    // The collision group and line check entries are not required here; they are tested where they
    // are used.
    return ph.MotionType && ph.HashValue && ph.HashSet && ph.Orientation && ph.OrientationSet && ph.Position &&
           ph.PositionSet && ph.Velocity && ph.VelocitySet && ph.AngularMomentum && ph.AngularMomentumSet &&
           ph.SleepStats && ph.SleepStatsSet && ph.MakeBallistic && ph.MakeStatic && ph.MakeSleeping &&
           ph.MakeHackHeavyCar;
}

// A body placed or moving by a value that is not a number, or infinite, would carry it into every
// body it touches.
bool Finite(const MAq& q, const MAv3& p, const MAv3& v, const MAv3& l)
{
    const float f[] = {q[0], q[1], q[2], q[3], p.x(), p.y(), p.z(), v.x(), v.y(), v.z(), l.x(), l.y(), l.z()};
    for (float x : f)
        if (!std::isfinite(x))
            return false;
    return true;
}

} // namespace

BOOL SerialiseObjectHandle(HOBJECT hObject, ISerialise& s)
{
    _tagHANDLE* pHandle = GetLiveHandle(hObject);
    if (pHandle == nullptr)
        return 0;
    _tagOBJECT* r = pHandle->pObject;

    u32 uHandleFlags = pHandle->uFlags;
    u32 uFrame = 0, uFlags = 0;
    MAm4 mat;
    MAv4 pos;
    if (r != nullptr) {
        uFrame = r->uFrameReference;
        mat = r->matOrientation;
        pos = r->vectPosition;
        uFlags = r->uFlags;
    } else {
        mat.setId();
        pos = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
    }

    bool ok = Field(s, &uHandleFlags, 4);
    // A handle with a record takes 4 + 4 + 64 + 16 + 4 = 92 bytes, one without takes 4. The handle
    // must therefore have a record on reading exactly when it had one on writing, or later fields
    // are read from the wrong place.
    if (ok && r != nullptr)
        ok = Field(s, &uFrame, 4) && Field(s, &mat, 64) && Field(s, &pos, 16) && Field(s, &uFlags, 4);
    if (!ok)
        return Short("SerialiseObjectHandle");

    if (s.IsReading()) {
        pHandle->uFlags = uHandleFlags;
        if (r != nullptr) {
            r->uFrameReference = uFrame;
            r->matOrientation = mat;
            r->vectPosition = pos;
            r->uFlags = uFlags;
        }
    }
    return 1;
}

BOOL SerialisePhysicsObject(ISerialise& s, OBobject* o)
{
    ObjectPhysics& ph = GetObjectPhysics();
    if (o == nullptr || !Wired(ph))
        return 0;

    // These two are not part of the snapshot. They are taken from the live object and put back at
    // the end, so it keeps them through the change of motion type.
    int iGroup = ph.CollisionGroup != nullptr ? ph.CollisionGroup(o) : 0;
    unsigned uLineCheck = ph.GetLineCheck != nullptr ? ph.GetLineCheck(o) : 0;
    int iMotion = ph.MotionType(o);
    int iHash = ph.HashValue(o);
    MAq q = *ph.Orientation(o);
    MAv3 p = *ph.Position(o);
    MAv3 v = *ph.Velocity(o);
    MAv3 l = *ph.AngularMomentum(o);
    u8 sleep[64];
    // The sleep state travels as 64 raw bytes, a size that must agree with the physics library's
    // structure.
    std::memcpy(sleep, ph.SleepStats(o), sizeof(sleep));

    // The body takes 4 + 4 + 4 * 16 + 64 = 136 bytes; the chain stops at the first field that
    // comes up short.
    bool ok = Field(s, &iMotion, 4) && Field(s, &iHash, 4) && Field(s, &q, 16) && Field(s, &p, 16) &&
              Field(s, &v, 16) && Field(s, &l, 16) && Field(s, sleep, 64);
    if (!ok)
        return Short("SerialisePhysicsObject");
    // This check has to stay ahead of the first setter, or a refused snapshot would already have
    // changed part of the body.
    if (s.IsReading() && !Finite(q, p, v, l)) {
        std::fprintf(stderr, "SerialisePhysicsObject: the snapshot's body holds a value that is not a number; nothing restored\n");
        return 0;
    }

    // On writing this re-applies the values just read, which leaves the object as it was.
    PHsleepStats* pSleep = reinterpret_cast<PHsleepStats*>(sleep);
    ph.PositionSet(o, &p);
    ph.VelocitySet(o, &v);
    ph.AngularMomentumSet(o, &l);
    ph.OrientationSet(o, &q);
    // A motion type without a case, such as PH_MOTION_IMMUNE (140), leaves the object's current
    // type alone; its pose, velocity and sleep state are still set.
    switch (iMotion) {
    case PH_MOTION_DYNAMIC: ph.MakeBallistic(o, pSleep); break;
    case PH_MOTION_STATIC: ph.MakeStatic(o, pSleep); break;
    case PH_MOTION_SLEEPING: ph.MakeSleeping(o, pSleep); break;
    case PH_MOTION_HEAVYCAR: ph.MakeHackHeavyCar(o, pSleep); break;
    default: break;
    }
    // Set again after the switch, so the sleep state ends up as the snapshot's whatever the motion
    // change did to it.
    ph.SleepStatsSet(o, pSleep);
    ph.HashSet(o, iHash);
    if (ph.CollisionGroupSet != nullptr)
        ph.CollisionGroupSet(o, iGroup);
    if (ph.SetLineCheck != nullptr)
        ph.SetLineCheck(o, uLineCheck);
    return 1;
}

BOOL SerialisePhysicsObject2(ISerialise& s, OBobject** ppObject, float fMass, MAv3* pInertia, PHcollisionModel* pModel)
{
    if (ppObject == nullptr)
        return 0;
    // On reading, the snapshot's flag overwrites this one and decides whether a body follows.
    u32 uExists = *ppObject != nullptr ? 1 : 0;
    if (!Field(s, &uExists, 4))
        return Short("SerialisePhysicsObject2");
    if (uExists > 1) {
        std::fprintf(stderr, "SerialisePhysicsObject2: existence flag %u is not 0 or 1\n", uExists);
        return 0;
    }
    // An absent body is the flag alone, 4 bytes; a present one takes 4 + 136 = 140.
    if (uExists == 0)
        return 1;
    if (s.IsReading()) {
        ObjectPhysics& ph = GetObjectPhysics();
        if (ph.Create == nullptr || pModel == nullptr)
            return 0;
        // The snapshot stores neither model nor mass, so the caller has to supply both to rebuild
        // the body.
        OBobject* o = ph.Create(pModel);
        if (o == nullptr) {
            std::fprintf(stderr, "SerialisePhysicsObject2: the physics engine has no room for the object\n");
            return 0;
        }
        *ppObject = o;
        if (ph.MassSet != nullptr)
            ph.MassSet(o, fMass);
        if (ph.MassTensorSet != nullptr && pInertia != nullptr)
            ph.MassTensorSet(o, pInertia);
    }
    // A body just created stands at the origin; this call gives it the saved pose and motion,
    // while its collision group and line check stay as created.
    return SerialisePhysicsObject(s, *ppObject);
}
