// The physics bodies of props and their panels: a dynamic (or plain static) body for a prop, a
// body for a panel once it comes off, the panel counts the arena budgets with, and the rotation
// of a stored matrix as a quaternion. Bodies are made from the relocated prop records.
#pragma once

#include "Mission/PropTable.h"
#include "physics/interface/phTypes.h"
#include "system/Maths.h"
#include "system/Types.h"

enum { PROPBODY_STATIC = 1, PROPBODY_SLEEPING = 2 };

// The rotation rows of m when they are orthonormal (|row0 x row1 - row2|^2 < 1e-10, each row's
// squared length within 1e-5 of 1) as a unit quaternion; the identity otherwise.
MAq PropOrientationFromMatrix(const MAm4& m);

// Null without a collision model or when the engine cannot make the body.
OBobject* CreatePropPhysicsObject(PHengine* pEngine, _tagPROP* pProp, MAv3* pPosition, MAq* pOrientation, unsigned uFlags);
// 1 and the body in *ppBody for a panel or fragment whose panel has a collision model, else 0.
int CreatePartPhysicsObject(PHengine* pEngine, _tagPART* pPart, OBobject** ppBody, const MAm4& transform);
int CreatePartDataPhysicsObject(PHengine* pEngine, _tagPART_PANEL* pPanel, OBobject** ppBody, const MAm4& transform);

// As a static toy: 0 without a collision model, 1 for one primitive, n - 1 for n. Else 1 for the
// prop's own body (when it has a collision model) plus the panels with one in the whole tree.
int PropQueryPanelCount(const _tagPROP* pProp, BOOL bAsStatic);
int PropQueryPanelCount2(const _tagPART* pPart);
