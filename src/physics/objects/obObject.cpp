/*
 * Keeps the pool of dynamic objects, steps them through time and turns their contacts into
 * responses. Creation takes a record from the pool, hashes its position, re-sorts the used
 * sequence and derives the transform and then the bounds. Each evolve pass walks that sequence,
 * applies a pending explosion, and either checks a sleeper's support or integrates the body and
 * refreshes its matrix and box. The collision entry points run the narrow phase, then choose
 * between buoyancy, a bare callback and an impulse with combined material values. Code that
 * changes angular momentum must derive the orientation change again afterwards.
 */
#include "physics/objects/obObject.h"

#include "physics/broadphase/bpBroadPhase.h"
#include "physics/impulse/dyCollision.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmTerrain.h"
#include "physics/objects/dynamics/dyForces.h"

#include <cmath>
#include <cstring>

unsigned obSizeOfObjectList(unsigned capacity)
{
    // The three terms mirror the three allocations in obCreateObjectList; a change to one needs
    // the same change in the other.
    return utMemAlign(sizeof(OBlist)) + utMemAlign(static_cast<unsigned>(capacity * sizeof(OBobject))) +
           utMemAlign(utASsizeOf(capacity, OB_LIST_ITERATORS));
}

void obCreateObjectList(UTmemoryBlock* block, OBlist** out, unsigned capacity, unsigned)
{
    char* p = nullptr;
    utMemAllocate(block, sizeof(OBlist), &p);
    OBlist* list = reinterpret_cast<OBlist*>(p);
    list->memory = block;
    utMemAllocate(block, static_cast<unsigned>(capacity * sizeof(OBobject)), &p);
    list->objects = reinterpret_cast<OBobject*>(p);
    utAScreate(block, capacity, OB_LIST_ITERATORS, &list->stack);
    for (unsigned i = 0; i < capacity; ++i) {
        // A placeholder that keeps hashes distinct until obCreateObject writes the one made from
        // the position.
        list->objects[i].head.hash = i;
        utASunusedItemAdd(list->stack, reinterpret_cast<char*>(&list->objects[i]));
    }
    list->capacity = capacity;
    list->explosionCentre = MAv3(0.0f, 0.0f, 0.0f);
    // A radius that is not positive means no explosion is pending; obEvolveAll tests for this.
    list->explosionRadius = -1.0f;
    list->explosionStrength = -1.0f;
    *out = list;
}

uint32_t obHash(const char* data, int length)
{
    // One-at-a-time over signed bytes with arithmetic right shifts, as the stored orders expect.
    uint32_t h = 0;
    // Copies the sign bit downwards, unlike a plain unsigned shift: 0x80000000 shifted by 6 gives
    // 0xFE000000. A logical shift would change the hashes and with them the processing order.
    auto sar = [](uint32_t v, int n) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> n); };
    for (int i = 0; i < length; ++i) {
        // The cast to signed char fixes the result on platforms where plain char is unsigned: byte
        // 0xFF adds 0xFFFFFFFF, not 255.
        h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(data[i])));
        h += h << 10;
        h ^= sar(h, 6);
    }
    h += h << 3;
    h ^= sar(h, 11);
    h += h << 15;
    return h;
}

// Dynamic objects come before all others, and the hash decides within each group. Equal hashes
// return 0 in both directions, so neither counts as smaller.
int obObjectIsSmallerThan(const PHbaseObj* a, const PHbaseObj* b)
{
    if (a->kind == OB_KIND_DYNAMIC && b->kind != OB_KIND_DYNAMIC)
        return 1;
    if (a->kind != OB_KIND_DYNAMIC && b->kind == OB_KIND_DYNAMIC)
        return 0;
    return a->hash < b->hash;
}

// Insertion sort on the slot entries; the records themselves stay put, so object pointers remain
// valid. With hashes 5, 9, 3 the last entry swaps past 9 and then 5. Only a strictly greater hash
// causes a swap, so equal ones keep their order. An empty list fails the first loop test.
void obSortObjectList(OBlist* list)
{
    UTallocationStack* s = list->stack;
    for (char** slot = s->slots + 1; slot < s->used.position; ++slot) {
        for (char** p = slot; p > s->slots; --p) {
            const OBobject* lower = reinterpret_cast<OBobject*>(p[-1]);
            const OBobject* upper = reinterpret_cast<OBobject*>(p[0]);
            if (!(lower->head.hash > upper->head.hash))
                break;
            utASswapItemsTracked(s, p - 1, p);
        }
    }
}

void obMatrixFromQuaternion(MAm4* m, const MAq& q)
{
    const MAm3 r = dyRotationFromQuaternion(q);
    // Column 3 is left alone, so callers can change the rotation without losing the position.
    for (int i = 0; i < 3; ++i)
        (*m)[i] = MAv4(r[i][0], r[i][1], r[i][2], 0.0f);
}

// Rebuilds the matrix from position and orientation. It must follow any change to either, and
// precede a bounds refresh, which reads the matrix.
void obUpdateTransMatrix(OBobject* object)
{
    const DYdynamics& d = object->dynamics;
    obMatrixFromQuaternion(&object->head.toWorld, d.orientation);
    object->head.toWorld[3] = MAv4(d.position[0], d.position[1], d.position[2], 1.0f);
}

// Static bodies get a box only when one is built on purpose, not on per-step updates. DY_IMMUNE is
// in neither set, so such a body's box is left untouched.
static bool HasTightBounds(int motionType, bool includeStatic)
{
    return motionType == DY_DYNAMIC || motionType == DY_SLEEPING || motionType == DY_HEAVY_CAR ||
           (includeStatic && motionType == DY_STATIC);
}

void obBoundsUpdate(OBobject* object)
{
    if (HasTightBounds(object->dynamics.motionType, false))
        mmBuildTightBounds(object->head.model, &object->head.boundsMin, &object->head.boundsMax, &object->head.toWorld);
}

void obBoundsBuild(OBobject* object)
{
    if (HasTightBounds(object->dynamics.motionType, true))
        mmBuildTightBounds(object->head.model, &object->head.boundsMin, &object->head.boundsMax, &object->head.toWorld);
}

void _obBoundsInitialise(OBobject* object) { obBoundsBuild(object); }

int obPairBoundsOverlap(PHbaseObj* a, PHbaseObj* b)
{
    // Both comparisons are strict, so boxes that merely touch count as overlapping: a maximum of 2
    // against a minimum of 2 does not separate them.
    for (int i = 0; i < 3; ++i)
        if (a->boundsMax[i] < b->boundsMin[i] || b->boundsMax[i] < a->boundsMin[i])
            return 0;
    return 1;
}

// Returns 0 on success and 1 when the pool is used up, in which case *out is not written. Entering
// the object in the broad phase is left to the caller.
int obCreateObject(PHengine* engine, OBlist* list, PHcollisionModel* model, MAv3* position, MAq* orientation,
                   MAv3* gravity, OBobject** out)
{
    char** slot = nullptr;
    if (utASunusedItemGet(list->stack, &slot) != UT_succeeded)
        return 1;
    // Take the record pointer before sorting: the sort moves entries between slots, so slot may
    // name another object afterwards.
    OBobject* o = reinterpret_cast<OBobject*>(utASitemContents(slot));
    o->head.hash = obHash(reinterpret_cast<const char*>(position), 12);
    obSortObjectList(list);
    o->list = list;
    o->head.model = model;
    o->head.kind = OB_KIND_DYNAMIC;
    dyInitialise(&o->dynamics, position, orientation, gravity);
    o->head.engine = engine;
    o->head.preCollisionData = 0;
    o->head.postCollisionData = 0;
    *out = o;
    // The bounds are computed from toWorld and depend on the motion type, so this follows
    // dyInitialise and comes before the box is built.
    obUpdateTransMatrix(o);
    _obBoundsInitialise(o);
    o->terrainTested = 0;
    o->head.lineCheck = OB_LINECHECK_DEFAULT;
    o->head.group = 0;
    return 0;
}

// Returns the record to the pool without touching the broad phase; an object still entered there
// must be removed first.
void obDestroyObject(OBobject* object)
{
    object->head.kind = OB_KIND_DEAD; // a pass still holding it sees that it is gone
    utASusedItemFree(object->list->stack, reinterpret_cast<char*>(object));
}

static void DestroyAll(OBlist* list, bool leaveBroadPhase)
{
    while (utASusedItemsCount(list->stack) > 0) {
        // Slot 0 is read afresh on each turn because freeing an object changes the used sequence.
        OBobject* o = reinterpret_cast<OBobject*>(list->stack->slots[0]);
        if (leaveBroadPhase && o->head.bpObject != nullptr)
            bpRemoveObject(o->head.engine->broadPhase, &o->head);
        obDestroyObject(o);
    }
}

void obObjectListKill(OBlist* list)
{
    DestroyAll(list, false);
    utASkill(list->stack);
}

void obFlushDynamicObjects(OBlist* list) { DestroyAll(list, true); }

void obTerrainDummyObjectInitialise(OBobject* dummy, PHengine* engine, OBlist* list, MAv3* gravity)
{
    std::memset(static_cast<void*>(dummy), 0, sizeof *dummy);
    MAv3 origin(0.0f, 0.0f, 0.0f);
    MAq identity;
    dyInitialise(&dummy->dynamics, &origin, &identity, gravity);
    dummy->head.kind = OB_KIND_DYNAMIC;
    obUpdateTransMatrix(dummy);
    dummy->head.engine = engine;
    dummy->list = list;
    dummy->head.hash = 0xFFFFFFFFu;
    dummy->head.preCollisionData = 0;
    dummy->head.postCollisionData = 0;
    dummy->dynamics.motionType = DY_IMMUNE;
}

void obChangeObjToBallistic(OBobject* object) { object->dynamics.motionType = DY_DYNAMIC; }

// Stops the body and fixes it in place. The static type is set after the wake calls, so it is the
// type that stands. The box is made with obBoundsBuild because obBoundsUpdate skips static bodies.
void obChangeObjToStatic(OBobject* object)
{
    DYdynamics* d = &object->dynamics;
    d->angularMomentum = MAv3(0.0f, 0.0f, 0.0f);
    dyDeriveOrientationChange(d);
    _dyWakeUp(d);
    d->velocity = MAv3(0.0f, 0.0f, 0.0f);
    _dyWakeUp(d);
    d->motionType = DY_STATIC;
    dyUpdateState(d);
    obBoundsBuild(object);
    if (object->head.bpObject != nullptr)
        bpUpdateListCoords(object->head.bpObject);
}

void obUpdateState(OBobject* object) { dyUpdateState(&object->dynamics); }

// Only records the request: the next obEvolveAll applies it to the bodies and clears it. A second
// call before then replaces the first.
void obSetExplosion(OBlist* list, MAv3* centre, float radius, float strength)
{
    list->explosionCentre = *centre;
    list->explosionRadius = radius;
    list->explosionStrength = strength;
}

void obEvolveAll(OBlist* list, float dt)
{
    obForEach(list, [&](OBobject* o) {
        DYdynamics* d = &o->dynamics;
        if (d->motionType == DY_STATIC)
            return;
        // The explosion comes before the sleep test, so a body woken by the blast can be
        // integrated in this same pass.
        if (list->explosionRadius > 0.0f) {
            dyExplode(d, o, &list->explosionCentre, list->explosionRadius, list->explosionStrength);
            if (o->head.kind != OB_KIND_DYNAMIC)
                return; // killed by a callback of the explosion
        }
        if (d->motionType == DY_SLEEPING) {
            _dyCheckSuport(d);
            return;
        }
        dyEvolveDynamics(d, dt);
        obUpdateTransMatrix(o);
        obBoundsUpdate(o);
    });
    list->explosionRadius = -1.0f;
    list->explosionStrength = -1.0f;
}

// A speed limit for the collision solver that grows with the square root of gravity: 9.81 gives 4
// * sqrt(0.1962), about 1.77, and zero gravity gives 0.
static float MicroSpeed(PHengine* engine)
{
    return 4.0f * std::sqrt(0.02f * engine->gravity.length());
}

// The input points into the contact, so c must outlive the call. The casts also cover geometry
// objects, for which only the shared head may be read. Returns 0 when the collision was resolved
// and 1 otherwise.
static int Respond(PHbaseObj* a, PHbaseObj* b, PHclosestPoints* c, float friction, float elasticity, float eT)
{
    DYcollisionInput in;
    in.rA = &c->pointA;
    in.A = reinterpret_cast<OBobject*>(a);
    in.materialA = c->materialA;
    in.rB = &c->pointB;
    in.B = reinterpret_cast<OBobject*>(b);
    in.materialB = c->materialB;
    const int r = dyCollision(&in, &c->normal, c->depth, friction, elasticity, eT, 0.0f, MicroSpeed(a->engine));
    return r == DY_RESOLVED ? 0 : 1;
}

static int LookUpAndRespond(PHbaseObj* a, PHbaseObj* b, PHclosestPoints* c, PHmaterialCB material)
{
    PHmaterialData ma, mb;
    material(c->materialA, &ma);
    material(c->materialB, &mb);
    // The values are stored on the contact because obResolveCollision takes all its material data
    // from there.
    c->frictionA = ma.friction;
    c->elasticityA = ma.elasticity;
    c->eTA = ma.eT;
    c->frictionB = mb.friction;
    c->elasticityB = mb.elasticity;
    c->eTB = mb.eT;
    return obResolveCollision(a, b, c);
}

int obResolveCollision(PHbaseObj* a, PHbaseObj* b, PHclosestPoints* c)
{
    // Friction and elasticity multiply, so a zero on either side wins: 0.5 and 0.8 give 0.4. The
    // eT values are averaged: 0.2 and 0.6 also give 0.4.
    return Respond(a, b, c, c->frictionA * c->frictionB, c->elasticityA * c->elasticityB, (c->eTA + c->eTB) * 0.5f);
}

enum { OB_MATERIAL_FLUID = 19, OB_MATERIAL_FLOATS = 11 };

// A fluid volume touching a floating body: buoyancy instead of an impulse, and the game is told.
static void Float(PHbaseObj* a, PHbaseObj* b, OBobject* body, PHbaseObj* volume, PHclosestPoints* c)
{
    // Done before the callback test, so bodies float even when the engine has no pre-collision
    // callback.
    phApplyBouyancy(body, volume);
    PHengine* engine = a->engine;
    if (engine->preCollision == nullptr)
        return;
    PHcollisionFrameInfo info;
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    info.frame.worldToFrame.setId();
    info.frame.frameToWorld.setId();
    // Entry 0 must describe a and entry 1 b, whichever of them floats. If the body is b, side is 1
    // and the volume's zero velocities go to entry 0.
    const int side = (&body->head == a) ? 0 : 1;
    info.object[side].velocity = body->dynamics.velocity;
    info.object[side].angularVelocity = body->dynamics.angularVelocity;
    info.object[1 - side].velocity = MAv3(0.0f, 0.0f, 0.0f);
    info.object[1 - side].angularVelocity = MAv3(0.0f, 0.0f, 0.0f);
    info.object[0].impactPoint = c->pointA;
    info.object[1].impactPoint = c->pointB;
    info.object[0].materialIndex = c->materialA;
    info.object[1].materialIndex = c->materialB;
    info.uInit = body->dynamics.velocity;
    engine->preCollision(a, b, &info);
}

// Returns 0 only when an impulse response was resolved; no contact, fluid contacts and
// callback-only contacts give 1. Fluid is handled before respond is looked at, so buoyancy acts
// even when respond is 0.
int obObjToObjCollision(PHbaseObj* a, PHbaseObj* b, PHmaterialCB material, unsigned char respond)
{
    PHclosestPoints* c = nullptr;
    mmCollisionDetection(a, b, &c);
    // Written as a negated comparison so that a NaN depth is rejected as well.
    if (c->count == 0 || !(c->depth > 0.00001f))
        return 1;
    if (c->materialA == OB_MATERIAL_FLUID) {
        if (c->materialB == OB_MATERIAL_FLOATS && b->kind == OB_KIND_DYNAMIC)
            Float(a, b, reinterpret_cast<OBobject*>(b), a, c);
        return 1;
    }
    if (c->materialB == OB_MATERIAL_FLUID) {
        if (c->materialA == OB_MATERIAL_FLOATS && a->kind == OB_KIND_DYNAMIC)
            Float(a, b, reinterpret_cast<OBobject*>(a), b, c);
        return 1;
    }
    // Contact is only reported here, with a null frame info, so a pre-collision callback must
    // accept null.
    if (!respond) {
        if (a->engine->preCollision != nullptr)
            a->engine->preCollision(a, b, nullptr);
        return 1;
    }
    return LookUpAndRespond(a, b, c, material);
}

// Returns 6 when no terrain contact was made or tested, which keeps that case apart from the 0 and
// 1 of the response.
int obObjectToTerrainCollision(OBobject* object, OBobject* terrainDummy, PHterrainCB terrain, PHmaterialCB material)
{
    // An engine without ground callbacks has no terrain to meet.
    if (terrain == nullptr || material == nullptr || dyImmuneToCollisions(&object->dynamics))
        return 6;
    PHclosestPoints c;
    std::memset(static_cast<void*>(&c), 0, sizeof c);
    if (mmObjectToTerrainCollisionDetection(object, terrain, &c) != MM_CONTACT)
        return 6;
    return LookUpAndRespond(&object->head, &terrainDummy->head, &c, material);
}

int obPairArePenetrating(PHbaseObj*, PHbaseObj*) { return 0; }
float obPairDistance(PHbaseObj*, PHbaseObj*) { return 0.0f; }

void obApplyForceCG(OBobject* object, MAv3* force) { dyApplyForceCG(&object->dynamics, force); }
void obApplyTorqueCG(OBobject* object, MAv3* torque) { dyApplyTorqueCG(&object->dynamics, torque); }
void obApplyForceBody(OBobject* object, MAv3* force, MAv3* point) { dyApplyForceBody(&object->dynamics, force, point); }
void obApplyForceWorld(OBobject* object, MAv3* force, MAv3* point) { dyApplyForceWorld(&object->dynamics, force, point); }

// Either pointer may be null to skip that part. The motion type is not consulted here, unlike in
// obApplyImpulse.
void obApplyImpulseAtCOG(OBobject* object, MAv3* linear, MAv3* angular)
{
    DYdynamics* d = &object->dynamics;
    if (linear != nullptr) {
        d->velocity = d->velocity + *linear / d->mass;
        _dyWakeUp(d);
    }
    if (angular != nullptr) {
        d->angularMomentum = d->angularMomentum + *angular;
        dyDeriveOrientationChange(d);
        _dyWakeUp(d);
    }
}

void obApplyImpulse(OBobject* object, MAv3* impulse, MAv3* point)
{
    DYdynamics* d = &object->dynamics;
    if (d->motionType == DY_STATIC || d->motionType == DY_HEAVY_CAR)
        return;
    d->velocity = d->velocity + *impulse / d->mass;
    _dyWakeUp(d);
    // The point is used directly as the lever arm, so it must be an offset from the centre in
    // world axes. An impulse (0, 0, 2) at (1, 0, 0) adds (0, -2, 0) to the angular momentum.
    d->angularMomentum = d->angularMomentum + point->cross(*impulse);
    dyDeriveOrientationChange(d);
    _dyWakeUp(d);
}
