// Snapshots of handles and physics objects through an ISerialise. Snapshots come back from memory
// cards, so on reading nothing is applied unless the whole record was read: a short snapshot
// returns 0 and leaves the object as it was.
#pragma once

#include "System/Serialise.h"
#include "system/ClassInfo.h"
#include "system/Maths.h"

struct OBobject;
struct PHcollisionModel;

enum : unsigned {
    SNAPSHOT_NODE_SIZE = 4,                        // handle flags
    SNAPSHOT_ACTOR_SIZE = 4 + 4 + 64 + 16 + 4,     // + frame reference, orientation, position, flags
    SNAPSHOT_PHYSICS_SIZE = 4 + 4 + 16 + 16 + 16 + 16 + 64,
};

BOOL SerialiseObjectHandle(HOBJECT hObject, ISerialise& s);
BOOL SerialisePhysicsObject(ISerialise& s, OBobject* pObject);
BOOL SerialisePhysicsObject2(ISerialise& s, OBobject** ppObject, float fMass, MAv3* pInertia, PHcollisionModel* pModel);
