/*
 * Reads and writes an actor's flags, model and pose through its handle. The MAv3 position calls
 * and the MAm4 orientation calls choose where the pose lives: in the physics object if one is
 * attached and the matching entry of GetObjectPhysics() is set, otherwise in the object record.
 * Setters write to the chosen side only, so the record's pose can be out of date while a physics
 * object is attached. SetPhysicsObject can copy the pose back when the object is exchanged.
 */
#include "Mission/ObjectApi.h"

#include <cmath>

#include "Mission/HandleApi.h"
#include "Mission/ObjectPhysics.h"
#include "Mission/ObjectRecord.h"

namespace {

// The physics object of a record when the physics library is wired to read it.
OBobject* LivePhysics(_tagOBJECT* pRecord)
{
    if (pRecord == nullptr || pRecord->pPhysicsObject == nullptr)
        return nullptr;
    return pRecord->pPhysicsObject;
}

MAm4 Identity()
{
    MAm4 m;
    m.setId();
    return m;
}

} // namespace

_tagOBJECT* GetObjectRecord(HOBJECT hObject)
{
    _tagHANDLE* p = GetLiveHandle(hObject);
    return p != nullptr ? p->pObject : nullptr;
}

u32 GetObjectFlags(HOBJECT hObject)
{
    _tagOBJECT* r = GetObjectRecord(hObject);
    return r != nullptr ? r->uFlags : 0;
}

void SetObjectFlags(HOBJECT hObject, unsigned uFlags)
{
    if (_tagOBJECT* r = GetObjectRecord(hObject))
        r->uFlags = (uFlags & ~static_cast<u32>(OF_SUPPRESSRENDERING)) | (r->uFlags & OF_SUPPRESSRENDERING);
}

// Returns the whole flag word after the change, not just the bits added.
u32 AddObjectFlags(HOBJECT hObject, unsigned uFlags)
{
    _tagOBJECT* r = GetObjectRecord(hObject);
    if (r == nullptr)
        return 0;
    r->uFlags |= uFlags;
    return r->uFlags;
}

void RemoveObjectFlags(HOBJECT hObject, unsigned uFlags)
{
    if (_tagOBJECT* r = GetObjectRecord(hObject))
        r->uFlags &= ~uFlags;
}

void SetObjectGeometry(HOBJECT hObject, int iModelIndex)
{
    if (_tagOBJECT* r = GetObjectRecord(hObject))
        r->iModelIndex = iModelIndex;
}

int GetObjectGeometry(HOBJECT hObject)
{
    _tagOBJECT* r = GetObjectRecord(hObject);
    // 0 here means no record; a record without a model holds -1.
    return r != nullptr ? r->iModelIndex : 0;
}

OBobject* GetPhysicsObject(HOBJECT hObject)
{
    return LivePhysics(GetObjectRecord(hObject));
}

void SetPhysicsObject(HOBJECT hObject, OBobject* pObject, unsigned bKeepPose)
{
    _tagOBJECT* r = GetObjectRecord(hObject);
    if (r == nullptr)
        return;
    OBobject* pOld = LivePhysics(r);
    // The pose has to be read while the old object is still attached and alive, because the
    // getters take it from there; killing it first would lose the pose. Without bKeepPose the old
    // object is neither read nor killed here, and the record only lets go of its pointer.
    if (pOld != nullptr && bKeepPose) {
        MAv3 p = GetObjectPosition(hObject);
        MAm4 m = GetObjectOrientation(hObject);
        r->vectPosition = MAv4(p[0], p[1], p[2], 1.0f);
        r->matOrientation = m;
        ObjectPhysics& phys = GetObjectPhysics();
        if (phys.Kill != nullptr)
            phys.Kill(pOld);
    }
    r->pPhysicsObject = pObject;
}

void GetObjectPosition(HOBJECT hObject, MAv3& vectPosition)
{
    vectPosition = GetObjectPosition(hObject);
}

void GetObjectPosition(HOBJECT hObject, MAv4& vectPosition)
{
    MAv3 p = GetObjectPosition(hObject);
    vectPosition = MAv4(p[0], p[1], p[2], 1.0f);
}

MAv3 GetObjectPosition(HOBJECT hObject)
{
    _tagOBJECT* r = GetObjectRecord(hObject);
    if (r == nullptr)
        return MAv3(0.0f, 0.0f, 0.0f);
    ObjectPhysics& phys = GetObjectPhysics();
    if (OBobject* o = LivePhysics(r); o != nullptr && phys.Position != nullptr)
        return *phys.Position(o);
    return MAv3(r->vectPosition[0], r->vectPosition[1], r->vectPosition[2]);
}

void SetObjectPosition(HOBJECT hObject, MAv3 vectPosition)
{
    _tagOBJECT* r = GetObjectRecord(hObject);
    if (r == nullptr)
        return;
    ObjectPhysics& phys = GetObjectPhysics();
    // The record's position is left as it was when the physics object takes the new one.
    if (OBobject* o = LivePhysics(r); o != nullptr && phys.PositionSet != nullptr) {
        phys.PositionSet(o, &vectPosition);
        return;
    }
    r->vectPosition = MAv4(vectPosition[0], vectPosition[1], vectPosition[2], 1.0f);
}

void SetObjectPosition(HOBJECT hObject, MAv4 vectPosition)
{
    // The fourth component is dropped; a position stored in the record gets 1 there.
    SetObjectPosition(hObject, MAv3(vectPosition[0], vectPosition[1], vectPosition[2]));
}

MAm4 GetObjectOrientation(HOBJECT hObject)
{
    _tagOBJECT* r = GetObjectRecord(hObject);
    if (r == nullptr)
        return Identity();
    ObjectPhysics& phys = GetObjectPhysics();
    if (OBobject* o = LivePhysics(r); o != nullptr && phys.Orientation != nullptr) {
        MAv3 p = GetObjectPosition(hObject);
        MAm4 m(*phys.Orientation(o), p);
        // The physics side gives rotation and position separately. Row 3 is written in full, so it
        // holds the position with a fourth component of 1 whatever the constructor put there.
        m[3] = MAv4(p[0], p[1], p[2], 1.0f);
        return m;
    }
    return r->matOrientation;
}

void GetObjectOrientation(HOBJECT hObject, MAm4* pOrientation)
{
    if (pOrientation != nullptr)
        *pOrientation = GetObjectOrientation(hObject);
}

void GetObjectOrientation(HOBJECT hObject, MAm4& matOrientation)
{
    matOrientation = GetObjectOrientation(hObject);
}

void GetObjectOrientation(HOBJECT hObject, MAm3& matOrientation)
{
    _tagOBJECT* r = GetObjectRecord(hObject);
    matOrientation = MAm3(r != nullptr ? r->matOrientation : Identity());
}

void SetObjectOrientation(HOBJECT hObject, const MAm4* pOrientation)
{
    _tagOBJECT* r = GetObjectRecord(hObject);
    if (r == nullptr || pOrientation == nullptr)
        return;
    ObjectPhysics& phys = GetObjectPhysics();
    if (OBobject* o = LivePhysics(r); o != nullptr && phys.OrientationSet != nullptr) {
        // A quaternion carries rotation alone, so the matrix's translation row does not reach the
        // physics object. The record branch below copies the whole matrix, row 3 included.
        MAq q(*pOrientation);
        phys.OrientationSet(o, &q);
        return;
    }
    r->matOrientation = *pOrientation;
}

void SetObjectOrientation(HOBJECT hObject, MAq qOrientation)
{
    // The zero translation does not move the object: its position is kept apart from the
    // orientation, and GetObjectTransform puts it into row 3 when asked.
    MAm4 m(qOrientation, MAv3(0.0f, 0.0f, 0.0f));
    SetObjectOrientation(hObject, &m);
}

void SetObjectOrientation(HOBJECT hObject, MAm3& matOrientation)
{
    MAm4 m(matOrientation, MAv4(0.0f, 0.0f, 0.0f, 1.0f));
    SetObjectOrientation(hObject, &m);
}

void GetObjectTransform(HOBJECT hObject, MAm4& matTransform)
{
    MAv3 p = GetObjectPosition(hObject);
    matTransform = GetObjectOrientation(hObject);
    // A matrix from the record may hold any translation in row 3, so the current position replaces
    // it.
    matTransform[3] = MAv4(p[0], p[1], p[2], 1.0f);
}

// Expects d at unit length, since d is copied unchanged into row 2 and also scales up. For d = (0,
// 0.6, 0.8) the side (0.8, 0, 0) is normalised to (1, 0, 0), and up becomes (0, 0.8, -0.6).
MAm4 OrientationFromDirection(const MAv3& d)
{
    MAv3 side(d[2], 0.0f, -d[0]);
    side.Normalize();
    MAv3 up = d.cross(side);
    MAm4 m;
    m[0] = MAv4(side[0], side[1], side[2], 0.0f);
    m[1] = MAv4(up[0], up[1], up[2], 0.0f);
    m[2] = MAv4(d[0], d[1], d[2], 0.0f);
    m[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
    return m;
}

void PointAt(HOBJECT hObject, const MAv3* pTarget)
{
    if (pTarget == nullptr || GetObjectRecord(hObject) == nullptr)
        return;
    MAv3 d = *pTarget - GetObjectPosition(hObject);
    // OrientationFromDirection does not normalise its argument, so it is done here.
    d.Normalize();
    MAm4 m = OrientationFromDirection(d);
    SetObjectOrientation(hObject, &m);
}

void PointAt(HOBJECT hObject, HOBJECT hOther)
{
    MAv3 p = GetObjectPosition(hOther);
    PointAt(hObject, &p);
}

// A handle without a record counts as standing at the origin, so the point (3, 4, 0) is then 5
// away.
float GetDistance(HOBJECT hObject, MAv3 vectPoint)
{
    return (vectPoint - GetObjectPosition(hObject)).length();
}

float GetDistance(HOBJECT hObject, HOBJECT hOther)
{
    return GetDistance(hObject, GetObjectPosition(hOther));
}
