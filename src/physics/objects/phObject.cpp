/*
 * Forms the public face of physics objects, forwarding calls to the dynamic or geometry code
 * according to the object's kind. Setters store a value, then refresh what depends on it, such as
 * derived state, the wake state, the matrix and the broad phase, in that kind of order. Getters
 * mostly hand out pointers to live fields. Sleep data is translated between offsets from the body
 * and offsets from the engine's block, so that it can be saved and restored.
 */
#include "physics/objects/phObject.h"

#include "physics/broadphase/bpBroadPhase.h"
#include "physics/model/mmTerrain.h"

#include <cstdint>
#include <cstring>

namespace {
bool IsDynamic(PHbaseObj* o) { return o->kind == OB_KIND_DYNAMIC; }
// Works because the head is the first member of OBobject; valid only for objects that pass
// IsDynamic.
OBobject* Dyn(PHbaseObj* o) { return reinterpret_cast<OBobject*>(o); }
} // namespace

PHstatus phObjectCreate(PHengine* engine, PHcollisionModel* model, MAv3* position, MAq* orientation, OBobject** out)
{
    OBobject* o = nullptr;
    // The engine's gravity is the starting value; phObjectGravitySet can change it per body later.
    if (obCreateObject(engine, engine->objects, model, position, orientation, &engine->gravity, &o) != 0) {
        *out = nullptr;
        return PH_failed;
    }
    bpConsiderObject(engine->broadPhase, &o->head);
    *out = o;
    return PH_succeeded;
}

void phObjectKill(PHbaseObj* o)
{
    if (o == nullptr)
        return;
    // The broad phase is left first, while the record is still live; after that the kind decides
    // which pool gets it back.
    bpRemoveObject(o->engine->broadPhase, o);
    if (IsDynamic(o))
        obDestroyObject(Dyn(o));
    else
        phGeoObjectKill(reinterpret_cast<PHgeoObject*>(o));
}

void phObjectApplyForceAtCOG(OBobject* o, MAv3* force) { obApplyForceCG(o, force); }
void phObjectApplyTorqueAtCOG(OBobject* o, MAv3* torque) { obApplyTorqueCG(o, torque); }
void phObjectApplyImpulseAtCOG(OBobject* o, MAv3* linear, MAv3* angular) { obApplyImpulseAtCOG(o, linear, angular); }
void phObjectApplyImpulse(OBobject* o, MAv3* impulse, MAv3* point) { obApplyImpulse(o, impulse, point); }

void phObjectPositionSet(PHbaseObj* o, MAv3* position)
{
    if (!IsDynamic(o)) {
        geoObjectPositionSet(reinterpret_cast<PHgeoObject*>(o), position);
        return;
    }
    DYdynamics* d = &Dyn(o)->dynamics;
    d->position = *position;
    _dyWakeUp(d);
    // The matrix is rebuilt from the new position before the broad phase is told, since that call
    // receives only the object.
    obUpdateTransMatrix(Dyn(o));
    bpUpdateBPObject(o);
}

void phObjectOrientationSet(PHbaseObj* o, MAq* q)
{
    if (!IsDynamic(o)) {
        obMatrixFromQuaternion(&o->toWorld, *q);
        return;
    }
    DYdynamics* d = &Dyn(o)->dynamics;
    d->orientation = *q;
    dyUpdateState(d);
    _dyWakeUp(d);
    obUpdateTransMatrix(Dyn(o));
    bpUpdateBPObject(o);
}

void phObjectVelocitySet(OBobject* o, MAv3* v)
{
    o->dynamics.velocity = *v;
    _dyWakeUp(&o->dynamics);
}

void phObjectAngularMomentumSet(OBobject* o, MAv3* l)
{
    o->dynamics.angularMomentum = *l;
    // Angular velocity and orientation rate depend on the momentum, so they are derived again
    // before the body is used.
    dyDeriveOrientationChange(&o->dynamics);
    _dyWakeUp(&o->dynamics);
}

// The inertia is stored separately and does not follow the mass; a caller changing both must also
// call phObjectMassTensorSet.
void phObjectMassSet(OBobject* o, float mass) { o->dynamics.mass = mass; }

void phObjectMassTensorSet(OBobject* o, MAv3* inertia)
{
    o->dynamics.inertia = *inertia;
    dyUpdateState(&o->dynamics);
}

// Does not wake the body, so a sleeper stays asleep under the new gravity.
void phObjectGravitySet(OBobject* o, MAv3* g) { o->dynamics.gravity = *g; }

// Inside the object a support is an offset from its own record. A block handed out for saving
// holds them as offsets from the engine's block instead, so that it means the same supports when
// it is restored into another object (a snapshot restores into a newly created body).
static char* EngineBase(OBobject* o) { return o->head.engine->memory->start; }

// A block may come from a saved snapshot: a support is taken only where it names the dynamics of
// one of the engine's objects (its terrain stand-in or a record of its object list), never
// anywhere else in or out of the engine's memory. Addresses are compared as numbers: a damaged
// offset must not make a pointer outside any object.
static bool IsSupportRecord(OBobject* o, uintptr_t target)
{
    PHengine* const engine = o->head.engine;
    if (target == reinterpret_cast<uintptr_t>(&engine->terrainDummy.dynamics))
        return true;
    const OBlist* const list = engine->objects;
    if (list == nullptr || list->objects == nullptr)
        return false;
    const uintptr_t first = reinterpret_cast<uintptr_t>(&list->objects[0].dynamics);
    // Without this test the unsigned subtraction below would wrap round for addresses before the
    // first record.
    if (target < first)
        return false;
    const uintptr_t offset = target - first;
    // The target must fall exactly on a record's dynamics. With capacity 3, an offset of two
    // record sizes passes, two sizes plus 4 leaves a remainder, and three sizes is past the end.
    // Unused records pass too.
    return offset % sizeof(OBobject) == 0 && offset / sizeof(OBobject) < list->capacity;
}

// Rebases each support from the engine's block to this body. With the block at 1000 and the body
// at 1400, a stored 1000 names address 2000 and becomes 600. A target that is no support record,
// or is the body itself, becomes 0, meaning no support.
void phObjectSleepStatsSet(OBobject* o, PHsleepStats* stats)
{
    DYsleepBlock block;
    std::memcpy(static_cast<void*>(&block), stats, sizeof block);
    const uintptr_t self = reinterpret_cast<uintptr_t>(&o->dynamics);
    const uintptr_t base = reinterpret_cast<uintptr_t>(EngineBase(o));
    for (int32_t& s : block.supports) {
        if (s == 0)
            continue;
        // Going through intptr_t keeps the sign, so a negative offset moves backwards instead of
        // far ahead.
        const uintptr_t target = base + static_cast<uintptr_t>(static_cast<intptr_t>(s));
        s = IsSupportRecord(o, target) && target != self ? static_cast<int32_t>(static_cast<intptr_t>(target - self)) : 0;
    }
    o->dynamics.sleep = block;
}

// The reverse of phObjectSleepStatsSet: 600 in a body at 1400 with the block at 1000 becomes 1000.
// The result lives in one static buffer that the next call for any object overwrites, so copy it
// at once. The body's own block is unchanged.
PHsleepStats* phObjectSleepStats(OBobject* o)
{
    static DYsleepBlock portable;
    portable = o->dynamics.sleep;
    char* const self = reinterpret_cast<char*>(&o->dynamics);
    for (int32_t& s : portable.supports)
        if (s != 0)
            s = static_cast<int32_t>((self + s) - EngineBase(o));
    return reinterpret_cast<PHsleepStats*>(&portable);
}

void phObjectPreCollisionCallBackDataSet(PHbaseObj* o, int data) { o->preCollisionData = data; }
void phObjectPostCollisionCallBackDataSet(PHbaseObj* o, int data) { o->postCollisionData = data; }
int phObjectPreCollisionCallBackData(PHbaseObj* o) { return o->preCollisionData; }
int phObjectPostCollisionCallBackData(PHbaseObj* o) { return o->postCollisionData; }

void phObjectHashSet(OBobject* o, int hash)
{
    o->head.hash = static_cast<uint32_t>(hash);
    // Both the overlap list and the object list are ordered again here, because a new hash can
    // change an object's place.
    bpOrderOverlapList(o->head.engine->broadPhase);
    obSortObjectList(o->list);
}

uint32_t phObjectHashValue(PHbaseObj* o) { return o->hash; }

void phObjectMakeBallistic(OBobject* o)
{
    obChangeObjToBallistic(o);
    // Clears only the static bit, leaving the other line-check bits alone: the default 47 becomes
    // 15, and phObjectMakeStatic turns 15 back into 47.
    o->head.lineCheck &= ~unsigned(OB_LINECHECK_STATIC);
}

void phObjectMakeStatic(OBobject* o)
{
    obChangeObjToStatic(o);
    o->head.lineCheck |= OB_LINECHECK_STATIC;
}

void phObjectMakeSleeping(OBobject* o)
{
    // Goes through the static change to zero the motion and rebuild the box, then replaces the
    // type. The order matters, as the static change writes the type itself.
    obChangeObjToStatic(o);
    o->dynamics.motionType = DY_SLEEPING;
    o->head.lineCheck &= ~unsigned(OB_LINECHECK_STATIC);
}

void phObjectWakeUp(PHbaseObj* o)
{
    if (IsDynamic(o))
        _dyWakeUp(&Dyn(o)->dynamics);
}

// Changes the type but keeps the current motion. Such a body is still integrated, yet explosions
// and obApplyImpulse pass it by.
void phObjectMakeHackHeavyCar(OBobject* o)
{
    o->dynamics.motionType = DY_HEAVY_CAR;
    o->head.lineCheck &= ~unsigned(OB_LINECHECK_STATIC);
}

int phObjectMotionType(OBobject* o) { return o->dynamics.motionType; }
void phObjectSetLineCheck(PHbaseObj* o, unsigned mask) { o->lineCheck = mask; }
unsigned phObjectGetLineCheck(PHbaseObj* o) { return o->lineCheck; }

void phObjectPrimitiveSetEnable(PHbaseObj* o, int i, int enable)
{
    // The top flag bit means disabled, and the other bits are preserved. The flag belongs to the
    // model's primitive, so every object using the same model is affected.
    PHprimitive* p = phCMGetPrimitive(o->model, i);
    if (enable != 0)
        p->flags &= ~0x80000000u;
    else
        p->flags |= 0x80000000u;
}

int phObjectPrimitiveGetEnable(PHbaseObj* o, int i)
{
    return (phCMGetPrimitive(o->model, i)->flags & 0x80000000u) == 0 ? 1 : 0;
}

float phObjectBoundingRadius(PHbaseObj* o) { return mmBoundingRadius(o->model); }

int phObjectsIntersect(PHbaseObj* a, PHbaseObj* b)
{
    // The broad phase rejects separate pairs cheaply before the narrow phase runs. Any contact
    // point then counts, without the minimum depth that obObjToObjCollision demands.
    if (bpObjectsAreSeparate(a->engine->broadPhase, a, b))
        return 0;
    PHclosestPoints* c = nullptr;
    mmCollisionDetection(a, b, &c);
    return c->count != 0 ? 1 : 0;
}

MAm4* phObjectTransform(PHbaseObj* o) { return &o->toWorld; }

MAv3* phObjectPosition(PHbaseObj* o)
{
    if (IsDynamic(o))
        return &Dyn(o)->dynamics.position;
    // The translation column read as a vector: its fourth lane (1) is not part of the value.
    return reinterpret_cast<MAv3*>(&o->toWorld[3]);
}

// The pointers returned from here on are to live fields, not copies. Writing through them skips
// the waking and the derived updates that the setters perform.
MAv3* phObjectVelocity(OBobject* o) { return &o->dynamics.velocity; }
MAv3* phObjectAngularMomentum(OBobject* o) { return &o->dynamics.angularMomentum; }
MAq* phObjectOrientation(OBobject* o) { return &o->dynamics.orientation; }
MAv3* phObjectForce(OBobject* o) { return &o->dynamics.force; }
MAv3* phObjectTorque(OBobject* o) { return &o->dynamics.torque; }
MAv3* phObjectGravity(OBobject* o) { return &o->dynamics.gravity; }
MAm3* phObjectToWorldMatrix(OBobject* o) { return &o->dynamics.rotation; }
MAm3* phObjectInverseMassMatrix(OBobject* o) { return &o->dynamics.invInertia; }
MAv3* phObjectAngularVelocity(OBobject* o) { return &o->dynamics.angularVelocity; }
MAq* phObjectOrientationChange(OBobject* o) { return &o->dynamics.orientationRate; }
MAv3* phObjectMassTensor(OBobject* o) { return &o->dynamics.inertia; }
float phObjectMass(OBobject* o) { return o->dynamics.mass; }
void phObjectGetVelocity(OBobject* o, MAv3* out) { *out = o->dynamics.velocity; }
void phObjectGetAngularVelocity(OBobject* o, MAv3* out) { *out = o->dynamics.angularVelocity; }
int phObjectPairArePenetrating(PHbaseObj*, PHbaseObj*) { return 0; }
float phObjectPairDistance(PHbaseObj*, PHbaseObj*) { return 0.0f; }
int phObjectPrePromotionCallBackData(PHbaseObj*) { return 0; }
int phObjectPostPromotionCallBackData(PHbaseObj*) { return 0; }

int phGetShortestDistancesToPoint(OBobject* o, MAv3* point, PHclosestPoints** out)
{
    return mmGetShortestDistancesToPoint(o, point, out);
}
