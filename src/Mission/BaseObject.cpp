/*
 * Passes pose reads and writes to the object API through m_hThisObject. The LookAt overloads all
 * end in the one taking a point, which derives a unit direction and gives it to
 * OrientFromDirection to build and store the matrix.
 */
#include "Mission/BaseObject.h"

#include "Mission/ObjectApi.h"

IMPLEMENT_CREATECLASS(CBaseObject, nullptr, 0)

void CBaseObject::LookAt(HOBJECT hTarget)
{
    LookAt(::GetObjectPosition(hTarget));
}

void CBaseObject::LookAt(float x, float y, float z)
{
    LookAt(MAv3(x, y, z));
}

void CBaseObject::LookAt(const MAv3& vectPoint)
{
    // Target minus own position points towards the target: from (1, 0, 0) to (1, 0, 5) the
    // difference is (0, 0, 5), which normalises to (0, 0, 1).
    MAv3 d = vectPoint - ::GetObjectPosition(m_hThisObject);
    d.Normalize();
    OrientFromDirection(d);
}

void CBaseObject::OrientFromDirection(MAv3& vectDirection)
{
    MAm4 m = OrientationFromDirection(vectDirection);
    ::SetObjectOrientation(m_hThisObject, &m);
}

void CBaseObject::GetPosition(MAv3& v) const { ::GetObjectPosition(m_hThisObject, v); }
void CBaseObject::GetPosition(MAv4& v) const { ::GetObjectPosition(m_hThisObject, v); }
void CBaseObject::SetPosition(MAv3 v) { ::SetObjectPosition(m_hThisObject, v); }
void CBaseObject::SetPosition(MAv4 v) { ::SetObjectPosition(m_hThisObject, v); }
void CBaseObject::SetPosition(float x, float y, float z) { ::SetObjectPosition(m_hThisObject, MAv3(x, y, z)); }
void CBaseObject::SetOrientation(const MAm4* p) { ::SetObjectOrientation(m_hThisObject, p); }
void CBaseObject::SetOrientation(MAq q) { ::SetObjectOrientation(m_hThisObject, q); }
void CBaseObject::SetOrientation(MAm3& m) { ::SetObjectOrientation(m_hThisObject, m); }
void CBaseObject::GetOrientation(MAm4* p) const { ::GetObjectOrientation(m_hThisObject, p); }
void CBaseObject::GetOrientation(MAm4& m) const { ::GetObjectOrientation(m_hThisObject, m); }
OBobject* CBaseObject::GetPhysicsObject() const { return ::GetPhysicsObject(m_hThisObject); }

void CBaseObject::GetDirection(MAv3* pDirection) const
{
    MAm4 m = ::GetObjectOrientation(m_hThisObject);
    // Row 2 of the orientation is the object's z axis, so an unrotated object faces (0, 0, 1).
    pDirection->Set(m[2][0], m[2][1], m[2][2]);
}
