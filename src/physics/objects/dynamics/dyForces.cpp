/*
 * Turns outside influences into changes of a body's motion state. The apply functions overwrite
 * the stored force or torque and wake the body, so the last call before integration decides what
 * it feels. The explosion instead adds to the velocity at once, between the engine's pre- and
 * post-collision callbacks. Buoyancy measures how much of the body lies below a fluid surface and
 * hands its result to the apply functions.
 */
#include "physics/objects/dynamics/dyForces.h"

#include "physics/interface/phEngine.h"
#include "physics/model/mmTerrain.h"

#include <cmath>
#include <cstring>

void dyApplyForceCG(DYdynamics* d, MAv3* force)
{
    d->force = *force;
    _dyWakeUp(d);
}

void dyApplyTorqueCG(DYdynamics* d, MAv3* torque)
{
    d->torque = *torque;
    _dyWakeUp(d);
}

void dyApplyForceWorld(DYdynamics* d, MAv3* force, MAv3* point)
{
    d->force = *force;
    // The point is an offset in body axes while the force is already in world axes, so only the
    // point is rotated.
    d->torque = dyRotate(d->orientation, *point).cross(*force);
    _dyWakeUp(d);
}

void dyApplyForceBody(DYdynamics* d, MAv3* force, MAv3* point)
{
    d->force = dyRotate(d->orientation, *force);
    d->torque = dyRotate(d->orientation, point->cross(*force));
    _dyWakeUp(d);
}

void dyExplode(DYdynamics* d, OBobject* object, MAv3* centre, float radius, float strength)
{
    if (d->motionType == DY_HEAVY_CAR || d->motionType == DY_STATIC)
        return;
    // Scaling maps the radius to 30 and the test below drops lengths over 10, so the blast reaches
    // a third of the radius. With radius 60, a body 18 away scales to 9 and is pushed; one 24 away
    // scales to 12 and is not.
    MAv3 dir = (d->position - *centre) * (30.0f / radius);
    const float r2 = dir.MagnitudeSqr();
    if (r2 > 100.0f)
        return;
    PHengine* engine = object->head.engine;
    PHcollisionFrameInfo info;
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    info.frame.worldToFrame.setId();
    info.frame.frameToWorld.setId();
    info.object[0].velocity = d->velocity;
    info.object[0].angularVelocity = d->angularVelocity;
    info.uInit = d->velocity;
    if (engine->preCollision != nullptr)
        engine->preCollision(&object->head, nullptr, &info);

    float k;
    if (r2 < 1e-5f) {
        k = 100.0f;
        dir = MAv3(0.0f, 1.0f, 0.0f);
    } else {
        // dir keeps its length, so the impulse falls off as strength over scaled distance: at 2, k
        // is 0.25 and the impulse is half the strength. The cap takes over below a scaled distance
        // of 0.1.
        k = 1.0f / r2;
        if (k > 100.0f)
            k = 100.0f;
    }
    MAv3 J = dir * (k * strength);
    // Only the velocity change is shortened; the post-collision callback still receives the full
    // J.
    MAv3 dv = J / d->mass;
    const float len = dv.length();
    if (len > DY_EXPLOSION_MAX_DELTA_V)
        dv = dv * (DY_EXPLOSION_MAX_DELTA_V / len);
    d->velocity = d->velocity + dv;
    _dyWakeUp(d);
    if (engine->postCollision != nullptr)
        engine->postCollision(&object->head, nullptr, &info, &J);
}

namespace {

MAm3 PrimitiveToWorld(PHbaseObj* o, PHprimitive* p, MAv3* origin)
{
    // World axes of a primitive: its transform followed by the object's to-world matrix.
    const MAm4 w = o->toWorld * p->transform;
    *origin = MAv3(w[3]);
    return MAm3(w);
}

} // namespace

void phApplyBouyancy(OBobject* body, PHbaseObj* volume)
{
    DYdynamics* d = &body->dynamics;
    // The fluid's surface: the volume primitive's most upward axis, from the volume's position.
    PHprimitive* vp = phCMGetPrimitive(volume->model, 0);
    MAv3 vOrigin;
    const MAm3 vAxes = PrimitiveToWorld(volume, vp, &vOrigin);
    int up = 0;
    for (int i = 1; i < 3; ++i)
        if (vAxes[i][1] > vAxes[up][1])
            up = i;
    const float volumeY = volume->kind == OB_KIND_DYNAMIC ? reinterpret_cast<OBobject*>(volume)->dynamics.position[1]
                                                          : volume->toWorld[3][1];
    const float surface = volumeY + vp->dimensions[up];

    PHprimitive* bp = phCMGetPrimitive(body->head.model, 0);
    MAv3 o;
    const MAm3 axes = PrimitiveToWorld(&body->head, bp, &o);
    const float h0 = bp->dimensions[0], h1 = bp->dimensions[1], h2 = bp->dimensions[2];
    const MAv3 e0 = axes[0] * h0, e1 = axes[1] * h1, e2 = axes[2] * h2;
    int n = 0;
    MAv3 sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 10; ++i) {
        const float c0 = 0.9f - 0.2f * static_cast<float>(i);
        for (int j = 0; j < 10; ++j) {
            const float c1 = 0.9f - 0.2f * static_cast<float>(j);
            for (int k = 0; k < 10; ++k) {
                const float c2 = 0.9f - 0.2f * static_cast<float>(k);
                const MAv3 s = o + e0 * c0 + e1 * c1 + e2 * c2;
                if (s[1] < surface) {
                    ++n;
                    sum = sum + s;
                }
            }
        }
    }
    MAv3 zero(0.0f, 0.0f, 0.0f);
    // Force and torque persist between steps, so a body clear of the fluid must have its old
    // buoyancy wiped. Returning here also avoids dividing by n = 0.
    if (n == 0) {
        dyApplyForceCG(d, &zero);
        dyApplyTorqueCG(d, &zero);
        return;
    }
    const MAv3 centre = sum / static_cast<float>(n);
    const float V = 8.0f * h0 * h1 * h2;
    // n counts out of 1000 samples, so 0.001 * n is the submerged share of the volume. Half sizes
    // of 0.5 with 500 points under give V = 1 and a lift of 1500.
    const MAv3 fb(0.0f, 3000.0f * V * 0.001f * static_cast<float>(n), 0.0f);
    dyUpdateState(d);
    const MAv3 tb = ((centre - d->position).cross(fb)) * 2.0f;
    const float m = d->mass;
    const MAv3 approx(m * (h1 + h2) / 3.0f, m * (h0 + h2) / 3.0f, m * (h0 + h1) / 3.0f);
    const MAm3 approxInv = dyInverseInertia(d->rotation, approx);
    const MAm3 A = approxInv.getInverse();
    const MAm3 I = d->invInertia.getInverse();
    // Divided by the mass, the drag is a deceleration of twice the velocity, whatever the body
    // weighs.
    MAv3 force = fb - d->velocity * (2.0f * m);
    const MAv3 tau = tb - (A * d->angularVelocity) * 2.0f;
    // Multiplying by the body's own tensor cancels its inverse later, so the angular acceleration
    // becomes approxInv * tau, whose drag part is twice the angular velocity.
    MAv3 torque = I * (approxInv * tau);
    dyApplyForceCG(d, &force);
    dyApplyTorqueCG(d, &torque);
}
