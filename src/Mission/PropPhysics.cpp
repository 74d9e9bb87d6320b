/*
 * Turns prop and panel records into engine bodies and counts how many bodies a prop may need. Both
 * creators hand the record's collision model to phObjectCreate and then adjust group, line check
 * and motion; a panel's pose first goes through PropOrientationFromMatrix, because the engine
 * takes a quaternion. Mass and tensor are set here for a prop, but for a panel they are left to
 * the caller.
 */
#include "Mission/PropPhysics.h"

#include <cmath>

#include "physics/interface/phEngine.h"
#include "physics/model/mmModels.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

namespace {

// The third row must equal the cross product of the first two, which rejects mirrored matrices as
// well as skewed ones.
bool RowsOrthonormal(const MAm4& m) {
    const float r[3][3] = {{m[0][0], m[0][1], m[0][2]}, {m[1][0], m[1][1], m[1][2]}, {m[2][0], m[2][1], m[2][2]}};
    const float c[3] = {r[0][1] * r[1][2] - r[0][2] * r[1][1], r[0][2] * r[1][0] - r[0][0] * r[1][2],
                        r[0][0] * r[1][1] - r[0][1] * r[1][0]};
    float d = 0.0f;
    for (int i = 0; i < 3; ++i) d += (c[i] - r[2][i]) * (c[i] - r[2][i]);
    // Written as a negated less-than so that a NaN fails the test too.
    if (!(d < 1e-10f)) return false;
    for (const auto& row : r) {
        float l = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
        if (!(std::fabs(l - 1.0f) <= 1e-5f)) return false;
    }
    return true;
}

} // namespace

// Picks the formula whose square root is of a large term, so k never divides by something near
// zero. The results are ordered x, y, z, w.
MAq PropOrientationFromMatrix(const MAm4& m) {
    if (!RowsOrthonormal(m)) return MAq();
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const float m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    const float t = m00 + m11 + m22;
    // The identity has trace 3, giving s 2, k 0.25 and w 1.
    if (t >= 0.0f) {
        float s = std::sqrt(1.0f + t), k = 0.5f / s;
        return MAq((m12 - m21) * k, (m20 - m02) * k, (m01 - m10) * k, 0.5f * s);
    }
    // The largest diagonal term; a tie goes to the earlier term, so the square root below is
    // never of a negative number.
    if (m00 >= m11 && m00 >= m22) {
        // A half turn about x has the diagonal 1, -1, -1 and trace -1: s is 2 and x is 1.
        float s = std::sqrt(1.0f + m00 - m11 - m22), k = 0.5f / s;
        return MAq(0.5f * s, (m01 + m10) * k, (m20 + m02) * k, (m12 - m21) * k);
    }
    if (m11 >= m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22), k = 0.5f / s;
        return MAq((m01 + m10) * k, 0.5f * s, (m12 + m21) * k, (m20 - m02) * k);
    }
    float s = std::sqrt(1.0f + m22 - m00 - m11), k = 0.5f / s;
    return MAq((m20 + m02) * k, (m12 + m21) * k, 0.5f * s, (m01 - m10) * k);
}

OBobject* CreatePropPhysicsObject(PHengine* pEngine, _tagPROP* pProp, MAv3* pPosition, MAq* pOrientation, unsigned uFlags) {
    if (!pEngine || !pProp || !pProp->pCollision.get()) return nullptr;
    OBobject* o = nullptr;
    if (phObjectCreate(pEngine, pProp->pCollision.get(), pPosition, pOrientation, &o) != PH_succeeded || !o) return nullptr;
    PHbaseObj* head = &o->head;
    phObjectCollisionGroupSet(head, 0);
    phObjectSetLineCheck(head, 1);
    if (uFlags & PROPBODY_STATIC) {
        phObjectCollisionGroupSet(head, 2);
        phObjectSetLineCheck(head, 15);
        phObjectMakeStatic(o);
    }
    // Tested after the static flag, so with both set the group returns to 0 and the sleeping call
    // comes last.
    if (uFlags & PROPBODY_SLEEPING) {
        phObjectCollisionGroupSet(head, 0);
        phObjectMakeSleeping(o);
    } else if (pProp->objectId == 10) {
        phObjectSetLineCheck(head, 15);
    }
    MAv3 inertia(pProp->MomentsOfInertia[0], pProp->MomentsOfInertia[1], pProp->MomentsOfInertia[2]);
    phObjectMassSet(o, pProp->fMass);
    phObjectMassTensorSet(o, &inertia);
    return o;
}

// The output is nulled before any check, so after a 0 the caller holds no stale body.
int CreatePartDataPhysicsObject(PHengine* pEngine, _tagPART_PANEL* pPanel, OBobject** ppBody, const MAm4& transform) {
    *ppBody = nullptr;
    if (!pEngine || !pPanel || !pPanel->pCollision.get()) return 0;
    MAv3 position(transform[3][0], transform[3][1], transform[3][2]);
    MAq orientation = PropOrientationFromMatrix(transform);
    OBobject* o = nullptr;
    if (phObjectCreate(pEngine, pPanel->pCollision.get(), &position, &orientation, &o) != PH_succeeded || !o) return 0;
    phObjectCollisionGroupSet(&o->head, 0);
    *ppBody = o;
    return 1;
}

int CreatePartPhysicsObject(PHengine* pEngine, _tagPART* pPart, OBobject** ppBody, const MAm4& transform) {
    *ppBody = nullptr;
    // Only these two types have panel data behind pData, so the type is checked before it is used.
    if (!pPart || (pPart->type != Part_Panel && pPart->type != Part_Fragment)) return 0;
    return CreatePartDataPhysicsObject(pEngine, pPart->pData.get(), ppBody, transform);
}

// Loops along siblings and recurses only into children, so the stack grows with the tree's depth.
// Fragments are not counted, but their children are.
int PropQueryPanelCount2(const _tagPART* pPart) {
    int n = 0;
    for (; pPart; pPart = pPart->pSibling.get()) {
        if (pPart->type == Part_Panel && pPart->pData.get() && pPart->pData->pCollision.get()) ++n;
        n += PropQueryPanelCount2(pPart->pChild.get());
    }
    return n;
}

int PropQueryPanelCount(const _tagPROP* pProp, BOOL bAsStatic) {
    if (!pProp) return 0;
    PHcollisionModel* pModel = pProp->pCollision.get();
    if (bAsStatic) {
        if (!pModel) return 0;
        int n = phCMGetCount(pModel);
        return n <= 1 ? 1 : n - 1;
    }
    // A prop with its own model and two panels that have one counts 3.
    return (pModel ? 1 : 0) + PropQueryPanelCount2(pProp->pParts.get());
}
