/*
 * Turns one contact between two bodies into an impulse and applies it. dyCollision expresses both
 * bodies' motion in a frame whose z axis is the contact normal, asks the pre-collision callback
 * whether to go on, and hands the frame to dyCollisionResolve. That builds the matrix linking
 * impulse to contact velocity, lets dyAlgebraic solve it under friction, and returns world-space
 * changes that dyCollision adds to the bodies. A body's motionType steers the whole path: it
 * decides which mass is used and whether a change is applied, so it must be settled before
 * resolving.
 */
#include "physics/impulse/dyCollision.h"

#include "physics/interface/phEngine.h"

#include <cmath>
#include <cstring>

namespace {

bool IsDynamic(const OBobject* o) { return o != nullptr && o->head.kind == OB_KIND_DYNAMIC; }

// A null record (a partner that is not dynamic) counts as immovable too. DY_HEAVY_CAR does not, so
// dyCollision swaps that type for another before resolving.
bool Immovable(const DYdynamics* d)
{
    return d == nullptr || d->motionType == DY_STATIC || d->motionType == DY_SLEEPING || d->motionType == DY_IMMUNE;
}

// Leaves out y, so only horizontal motion is compared.
float HDot(const MAv3& a, const MAv3& b) { return a[0] * b[0] + a[2] * b[2]; }

// The matrix form of a cross product with r. K uses it on both sides of the inverse inertia, so
// its sign convention cancels out.
MAm3 CrossMatrix(const MAv3& r)
{
    MAm3 m;
    m.cross(r);
    return m;
}

// Element (row, column) of a matrix kept as columns.
float At(const MAm3& m, int row, int col) { return m[col][row]; }

} // namespace

// Builds an orthonormal frame with the normal as its third column. The normal must not have zero
// length.
void dyCollisionFrameGet(PHframe* frame, MAv3* normal)
{
    const MAv3 n = *normal / normal->length();
    // i becomes the normal's largest component, at least 0.577 in size for a unit vector, so the
    // division by n[i] below stays well conditioned. For (0, 1, 0), i is 1 and the tangent is (1,
    // 0, 1) before scaling.
    int i = 0;
    if (std::fabs(n[0]) < std::fabs(n[1]))
        i = 1;
    if (std::fabs(n[i]) < std::fabs(n[2]))
        i = 2;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    MAv3 t(0.0f, 0.0f, 0.0f);
    t[j] = 1.0f;
    t[k] = 1.0f;
    t[i] = -(n[j] + n[k]) / n[i];
    t = t / t.length();
    const MAv3 b = n.cross(t);
    frame->frameToWorld.setColumns(t, b, n);
    // The columns are orthonormal, so the transpose is the inverse.
    frame->worldToFrame = frame->frameToWorld.getTranspose();
}

void dyCollisionFrameInfoGet(PHcollisionFrameInfo* info, MAv3* vA, MAv3* wA, MAv3* rA, MAv3* vB, MAv3* wB, MAv3* rB,
                             MAv3* normal, float microSpeed)
{
    dyCollisionFrameGet(&info->frame, normal);
    const MAm3& w = info->frame.worldToFrame;
    info->object[0].velocity = w * *vA;
    info->object[0].angularVelocity = w * *wA;
    info->object[0].impactPoint = w * *rA;
    info->object[1].velocity = w * *vB;
    info->object[1].angularVelocity = w * *wB;
    info->object[1].impactPoint = w * *rB;
    // Velocity of A's contact point relative to B's. The normal counts as pointing from B towards
    // A, so a negative z component means the two approach.
    const MAv3 u = (*vA + wA->cross(*rA)) - (*vB + wB->cross(*rB));
    info->uInit = w * u;
    if (info->uInit[2] >= 0.0f) {
        info->movingApart = 1;
        info->microCollision = 0;
    } else {
        info->movingApart = 0;
        // With microSpeed 1, an approach of -0.4 is a micro collision and one of -3 is not.
        info->microCollision = (-microSpeed < info->uInit[2]) ? 1 : 0;
    }
}

// An immovable body gets a million times its partner's mass instead of an infinite one, which
// keeps the impulse matrix finite. A body of mass 5 against a null record gives the latter mass
// 5,000,000 and an inverse inertia of 1/5,000,000 on the diagonal.
void _dyCollisionMassPropertiesGet(float* massA, MAm3* invInertiaA, float* massB, MAm3* invInertiaB, DYdynamics* a,
                                   DYdynamics* b, MAm3*)
{
    const bool fixedA = Immovable(a), fixedB = Immovable(b);
    const float ownA = a != nullptr ? a->mass : 1.0f;
    const float ownB = b != nullptr ? b->mass : 1.0f;
    MAm3 identity;
    identity.setId();
    *massA = fixedA ? 1000000.0f * ownB : ownA;
    *massB = fixedB ? 1000000.0f * ownA : ownB;
    *invInertiaA = fixedA ? identity * (1.0f / *massA) : a->invInertia;
    *invInertiaB = fixedB ? identity * (1.0f / *massB) : b->invInertia;
}

// Blends two impulses: jn alone stops the normal approach, while js stops all motion at the
// contact point. Elasticity scales the normal part by 1 + elasticity, and eT scales the rest.
int dyAlgebraic(MAv3* J, MAv3* u, float friction, float elasticity, float eT, MAm3* K, MAm3* Kinverse)
{
    const MAv3 z(0.0f, 0.0f, 1.0f);
    const float k22 = At(*K, 2, 2);
    const float jn = -(*u)[2] / k22;
    const MAv3 js = -(*Kinverse * *u);
    const MAv3 normalPart = z * ((1.0f + elasticity) * jn);
    MAv3 j = normalPart + (js - z * jn) * eT;
    const float tangential = j[0] * j[0] + j[1] * j[1];
    const float cone = friction * j[2];
    // Outside the friction cone, the part beyond the normal one is rescaled so that the result
    // lies on the cone. With K the identity, u = (3, 0, -1), friction 0.5, elasticity 0 and eT 1,
    // j starts as (-3, 0, 1), d is 3 and the result is (-0.5, 0, 1). The negated test also sends a
    // NaN in js here, where it ends as a zero impulse.
    if (!(tangential <= cone * cone)) {
        const float d = std::sqrt(js[0] * js[0] + js[1] * js[1]) - friction * (js[2] - jn);
        if (std::fabs(d) > 1e-5f)
            j = normalPart + (js - z * jn) * (friction * (1.0f + elasticity) * jn / d);
        else
            j = MAv3(0.0f, 0.0f, 0.0f);
    }
    *J = j;
    return 0;
}

// Fills out with world-space changes but does not add them to the bodies; the caller does. Every
// field starts at zero, so the early return means no change.
void dyCollisionResolve(PHcollisionFrameInfo* info, PHbaseObj* a, PHbaseObj* b, float friction, float elasticity,
                        float, float eT, _DYcollisionOutput* out)
{
    const MAv3 zero(0.0f, 0.0f, 0.0f);
    out->deltaVelocityA = out->deltaAngularMomentumA = zero;
    out->deltaVelocityB = out->deltaAngularMomentumB = zero;
    out->impulse = zero;
    OBobject* A = reinterpret_cast<OBobject*>(a);
    OBobject* B = reinterpret_cast<OBobject*>(b);
    DYdynamics* dA = &A->dynamics;
    DYdynamics* dB = IsDynamic(B) ? &B->dynamics : nullptr;
    if (dB == nullptr && Immovable(dA))
        return;
    // Waking comes before the masses are read, because Immovable treats a sleeping body as fixed.
    // A micro collision wakes neither body here.
    if (!info->microCollision) {
        _dyWakeUp(dA);
        if (dB != nullptr)
            _dyWakeUp(dB);
    }
    float mA, mB;
    MAm3 iA, iB;
    _dyCollisionMassPropertiesGet(&mA, &iA, &mB, &iB, dA, dB, nullptr);
    const MAm3& w = info->frame.worldToFrame;
    const MAm3& f = info->frame.frameToWorld;
    // Brings the inverse inertias into the contact frame, where the impact points already are.
    iA = w * iA * f;
    iB = w * iB * f;
    const MAm3 sA = CrossMatrix(info->object[0].impactPoint);
    const MAm3 sB = CrossMatrix(info->object[1].impactPoint);
    MAm3 identity;
    identity.setId();
    // K times an impulse on A, with its opposite on B, gives the change in relative contact
    // velocity. Two masses of 2 touching in line with their centres, without lever arms, give the
    // identity.
    const MAm3 K = identity * (1.0f / mA + 1.0f / mB) - sA * iA * sA - sB * iB * sB;

    MAv3 J;
    // The determinant grows with the cube of K's entries, so it is measured against the largest
    // diagonal entry cubed; the test then does not depend on the bodies' masses.
    const float det = K.determinant();
    float scale = std::fabs(At(K, 0, 0));
    for (int i = 1; i < 3; ++i)
        scale = std::fabs(At(K, i, i)) > scale ? std::fabs(At(K, i, i)) : scale;
    if (!(std::fabs(det) >= DY_SINGULAR_DETERMINANT * scale * scale * scale) || det == 0.0f) {
        // No inverse: stop the normal approach only, or do nothing when even that is undefined.
        const float k22 = At(K, 2, 2);
        J = !(std::fabs(k22) >= DY_SINGULAR_DETERMINANT * scale) || k22 == 0.0f
                ? zero
                : MAv3(0.0f, 0.0f, (1.0f + elasticity) * (-info->uInit[2] / k22));
    } else {
        MAm3 Kinv = K.getInverse();
        MAm3 Kcopy = K;
        dyAlgebraic(&J, &info->uInit, friction, elasticity, eT, &Kcopy, &Kinv);
    }
    const MAv3 jw = f * J;
    const MAv3 rA = f * info->object[0].impactPoint;
    const MAv3 rB = f * info->object[1].impactPoint;
    // Only DY_DYNAMIC bodies receive a change; B's is the opposite of A's. The angular part is a
    // change of momentum, not of angular velocity.
    if (dA->motionType == DY_DYNAMIC) {
        out->deltaVelocityA = jw / mA;
        out->deltaAngularMomentumA = rA.cross(jw);
    }
    if (dB != nullptr && dB->motionType == DY_DYNAMIC) {
        out->deltaVelocityB = -jw / mB;
        out->deltaAngularMomentumB = -rB.cross(jw);
    }
    out->impulse = jw;
}

// The callback is asked when either object carries nonzero data for it; otherwise the collision is
// accepted.
int _dyPreCollisionCallBackHandle(OBobject* a, OBobject* b, PHcollisionFrameInfo* info)
{
    PHengine* engine = a->head.engine;
    if (engine->preCollision == nullptr || (a->head.preCollisionData == 0 && b->head.preCollisionData == 0))
        return PH_COLLISION_ACCEPT;
    return engine->preCollision(&a->head, &b->head, info);
}

void _dyPostCollisionCallBackHandle(OBobject* a, OBobject* b, PHcollisionFrameInfo* info, MAv3* impulse)
{
    PHengine* engine = a->head.engine;
    if (engine->postCollision == nullptr || (a->head.postCollisionData == 0 && b->head.postCollisionData == 0))
        return;
    engine->postCollision(&a->head, &b->head, info, impulse);
}

// Returns DY_NOT_RESOLVED, with no impulse and no push-out, when the bodies move apart or the
// callback refuses.
int dyCollision(DYcollisionInput* in, MAv3* normal, float depth, float friction, float elasticity, float eT, float,
                float microSpeed)
{
    OBobject* A = in->A;
    OBobject* B = in->B;
    DYdynamics* dA = &A->dynamics;
    DYdynamics* dB = IsDynamic(B) ? &B->dynamics : nullptr;
    // The terrain dummy is a dynamic record but immune: it moves nothing and is moved by nothing.
    const MAv3 zero(0.0f, 0.0f, 0.0f);
    MAv3 vB = dB != nullptr ? dB->velocity : zero;
    MAv3 wB = dB != nullptr ? dB->angularVelocity : zero;
    PHcollisionFrameInfo info;
    dyCollisionFrameInfoGet(&info, &dA->velocity, &dA->angularVelocity, in->rA, &vB, &wB, in->rB, normal, microSpeed);
    info.object[0].materialIndex = in->materialA;
    info.object[1].materialIndex = in->materialB;
    info.pad[0] = info.pad[1] = 0;
    if (info.movingApart)
        return DY_NOT_RESOLVED;

    PHengine* engine = A->head.engine;
    const int result = _dyPreCollisionCallBackHandle(A, B, &info);
    // The callback may have swapped a material index in info, so the caller's coefficients are
    // replaced: friction and elasticity multiply (0.5 and 0.8 give 0.4), eT is averaged.
    if ((info.object[0].materialIndex != in->materialA || info.object[1].materialIndex != in->materialB) &&
        engine->material != nullptr) {
        PHmaterialData ma, mb;
        engine->material(info.object[0].materialIndex, &ma);
        engine->material(info.object[1].materialIndex, &mb);
        friction = ma.friction * mb.friction;
        elasticity = ma.elasticity * mb.elasticity;
        eT = (ma.eT + mb.eT) * 0.5f;
    }
    if (result != PH_COLLISION_ACCEPT)
        return DY_NOT_RESOLVED;

    // A heavy car is immovable against things that move, an ordinary body against the world.
    int restoreA = 0, restoreB = 0;
    // The type is changed only for the length of this contact. No return may be added between here
    // and the restores below, or the car would keep the borrowed type.
    if (dA->motionType == DY_HEAVY_CAR) {
        restoreA = 1;
        if (dB != nullptr && dB->motionType != DY_STATIC && dB->motionType != DY_IMMUNE) {
            dA->motionType = DY_STATIC;
            _dyWakeUp(dB);
        } else {
            dA->motionType = DY_DYNAMIC;
        }
    }
    if (dB != nullptr && dB->motionType == DY_HEAVY_CAR) {
        restoreB = 1;
        // When both are heavy cars, A has just become DY_STATIC, so B becomes DY_DYNAMIC and takes
        // the whole impulse.
        dB->motionType = (dA->motionType != DY_STATIC && dA->motionType != DY_IMMUNE) ? DY_STATIC : DY_DYNAMIC;
        _dyWakeUp(dA);
    }

    _DYcollisionOutput out;
    dyCollisionResolve(&info, &A->head, &B->head, friction, elasticity, 0.0f, eT, &out);

    const MAv3 vA = dA->velocity;
    // A slow contact counts towards sleep only for a slow body whose horizontal motion the impulse
    // opposes and which is pushed along +y. B receives the opposite impulse, hence the reversed
    // sign in its test. Velocities are still those from before the impulse.
    if (info.uInit.length() < microSpeed) {
        if (dA->motionType == DY_DYNAMIC && HDot(out.deltaVelocityA, vA) < 0.0f && vA.length() < microSpeed &&
            out.impulse[1] > 0.0f)
            _dyNewSleepCounterIncrement(dA, dB, in->rA);
        if (dB != nullptr && dB->motionType == DY_DYNAMIC && HDot(out.deltaVelocityB, dB->velocity) < 0.0f &&
            dB->velocity.length() < microSpeed && out.impulse[1] < 0.0f)
            _dyNewSleepCounterIncrement(dB, dA, in->rB);
    } else {
        _dySleepCounterReset(dA);
        if (dB != nullptr)
            _dySleepCounterReset(dB);
    }

    if (dA->motionType == DY_DYNAMIC) {
        dA->velocity = dA->velocity + out.deltaVelocityA;
        dA->angularMomentum = dA->angularMomentum + out.deltaAngularMomentumA;
        // Must follow the momentum change, from which the body's rotation is brought up to date.
        dyDeriveOrientationChange(dA);
        _dyWakeUp(dA);
    }
    if (dB != nullptr && dB->motionType == DY_DYNAMIC) {
        dB->velocity = dB->velocity + out.deltaVelocityB;
        dB->angularMomentum = dB->angularMomentum + out.deltaAngularMomentumB;
        dyDeriveOrientationChange(dB);
        _dyWakeUp(dB);
    }
    // Restored only after the updates above, which test for DY_DYNAMIC, and before the callback,
    // which thus sees the car's own type.
    if (restoreA)
        dA->motionType = DY_HEAVY_CAR;
    if (restoreB)
        dB->motionType = DY_HEAVY_CAR;

    // info still holds the velocities from before the impulse. This and the push-out also run when
    // resolving returned early with a zero impulse.
    _dyPostCollisionCallBackHandle(A, B, &info, &out.impulse);
    dyPushOut(normal, depth, &A->head, &B->head);
    return DY_RESOLVED;
}
