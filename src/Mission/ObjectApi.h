// Placement of an actor through its handle: flags, model, physics object, position and
// orientation kept in the mission's object record. When the record has a physics object, the pose
// lives in the physics object instead. A handle without an object record (a logic node, a released
// handle) is ignored: getters answer 0, the origin or the identity.
#pragma once

#include "system/ClassInfo.h"

struct OBobject;
struct PHcollisionModel;
#include "system/Maths.h"

// The handle's object record, or 0 for logic nodes and released handles.
_tagOBJECT* GetObjectRecord(HOBJECT hObject);

u32 GetObjectFlags(HOBJECT hObject);
// OF_SUPPRESSRENDERING keeps its old state: only AddObjectFlags/RemoveObjectFlags change it.
void SetObjectFlags(HOBJECT hObject, unsigned uFlags);
u32 AddObjectFlags(HOBJECT hObject, unsigned uFlags);
void RemoveObjectFlags(HOBJECT hObject, unsigned uFlags);
void SetObjectGeometry(HOBJECT hObject, int iModelIndex);
int GetObjectGeometry(HOBJECT hObject);

OBobject* GetPhysicsObject(HOBJECT hObject);
// With bKeepPose, the record takes the old physics object's last pose before it is destroyed.
void SetPhysicsObject(HOBJECT hObject, OBobject* pObject, unsigned bKeepPose);

void GetObjectPosition(HOBJECT hObject, MAv3& vectPosition);
void GetObjectPosition(HOBJECT hObject, MAv4& vectPosition);
MAv3 GetObjectPosition(HOBJECT hObject);
void SetObjectPosition(HOBJECT hObject, MAv3 vectPosition);
void SetObjectPosition(HOBJECT hObject, MAv4 vectPosition);

void GetObjectOrientation(HOBJECT hObject, MAm4* pOrientation);
void GetObjectOrientation(HOBJECT hObject, MAm4& matOrientation);
MAm4 GetObjectOrientation(HOBJECT hObject);
void GetObjectOrientation(HOBJECT hObject, MAm3& matOrientation);
void SetObjectOrientation(HOBJECT hObject, const MAm4* pOrientation);
void SetObjectOrientation(HOBJECT hObject, MAq qOrientation);
void SetObjectOrientation(HOBJECT hObject, MAm3& matOrientation);
void GetObjectTransform(HOBJECT hObject, MAm4& matTransform);

// Orients the object to face the point; a point straight above or below has no side axis.
void PointAt(HOBJECT hObject, const MAv3* pTarget);
void PointAt(HOBJECT hObject, HOBJECT hOther);
float GetDistance(HOBJECT hObject, MAv3 vectPoint);
float GetDistance(HOBJECT hObject, HOBJECT hOther);

// The orientation whose rows are side = norm(d.z, 0, -d.x), up = d x side, forward = d.
MAm4 OrientationFromDirection(const MAv3& d);
