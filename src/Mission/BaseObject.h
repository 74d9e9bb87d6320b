// CBaseObject: an actor placed in the world. It keeps no pose of its own: position and orientation
// are read and written through its handle, in the mission's object record or the physics object.
#pragma once

#include "Mission/CmdTarget.h"
#include "system/Maths.h"

struct OBobject;

class CBaseObject : public CCmdTarget {
    DECLARE_CREATECLASS(CBaseObject)

public:
    BOOL AssertValid() const override { return m_hThisObject != nullptr; }

    virtual void LookAt(HOBJECT hTarget);
    virtual void LookAt(const MAv3& vectPoint);
    virtual void LookAt(float x, float y, float z);
    virtual void OrientFromDirection(MAv3& vectDirection);

    void GetPosition(MAv3& vectPosition) const;
    void GetPosition(MAv4& vectPosition) const;
    void SetPosition(MAv3 vectPosition);
    void SetPosition(MAv4 vectPosition);
    void SetPosition(float x, float y, float z);
    void SetOrientation(const MAm4* pOrientation);
    void SetOrientation(MAq qOrientation);
    void SetOrientation(MAm3& matOrientation);
    void GetOrientation(MAm4* pOrientation) const;
    void GetOrientation(MAm4& matOrientation) const;
    void GetDirection(MAv3* pDirection) const;
    OBobject* GetPhysicsObject() const;
};
