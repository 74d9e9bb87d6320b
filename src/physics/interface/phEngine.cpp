/*
 * Lays out a physics world in one block supplied by the caller and advances it in equal sub-steps.
 * Each sub-step refreshes the broad phase's pairs, collides those whose bounds meet in height,
 * tests the remaining objects against the terrain, then integrates. The pair pass and the terrain
 * pass share each object's terrainTested flag, so the second does not repeat a test the first has
 * made. Callbacks and the collision group table are read from the engine record as the run goes
 * on, so a change to them needs no rebuild.
 */
#include "physics/interface/phEngine.h"

#include "physics/broadphase/bpBroadPhase.h"

#include <cstdio>
#include <cstring>

namespace {
// Shared by all engines, as it belongs to no engine record.
void (*g_progress)(void) = nullptr;
}

void CallOhMyGod(void)
{
    if (g_progress != nullptr)
        g_progress();
}

void (*phProgressHook(void))(void) { return g_progress; }

unsigned phEngineSizeOfEx(unsigned maxObjects, unsigned maxGeo, unsigned maxPairs, unsigned, unsigned, int)
{
    // The terms match what phEngineCreateEx places in the block: engine record, arena record,
    // geometry list, object list and broad phase. A pool added there needs its own rounded term
    // here, or the block comes out too small.
    return utMemAlign(sizeof(PHengine)) + utMemAlign(sizeof(UTmemoryBlock)) +
           utMemAlign(phGeoSizeOfObjectList(maxGeo)) + utMemAlign(obSizeOfObjectList(maxObjects)) +
           utMemAlign(bpSizeOf(maxObjects, maxGeo, maxPairs));
}

unsigned phEngineSizeOf(unsigned maxObjects, unsigned, unsigned b, unsigned c, int d)
{
    // One geometry slot and 0 pairs are the values phEngineCreate passes on, so this size fits
    // that creation.
    return phEngineSizeOfEx(maxObjects, 1, 0, b, c, d);
}

void phEngineCreateEx(char* block, unsigned size, int maxObjects, unsigned maxGeo, MAv3* gravity, float step,
                      PHengine** out, int maxPairs, int, int, int last)
{
    g_progress = nullptr;
    // The arena's own record occupies the start of the block and manages the rest, so size must be
    // larger than that record.
    UTmemoryBlock* arena = reinterpret_cast<UTmemoryBlock*>(block);
    const unsigned header = utMemAlign(sizeof(UTmemoryBlock));
    utMemInitialiseBlock(arena, block + header, size - header);
    char* p = nullptr;
    utMemAllocate(arena, sizeof(PHengine), &p);
    // The cast runs no constructor, so the fields depend on the assignments below for their
    // starting values.
    PHengine* e = reinterpret_cast<PHengine*>(p);
    e->memory = arena;
    e->time = 0.0f;
    e->step = step;
    e->preCollision = nullptr;
    e->postCollision = nullptr;
    e->terrain = nullptr;
    e->material = nullptr;
    e->gravity = *gravity;
    obCreateObjectList(arena, &e->objects, static_cast<unsigned>(maxObjects), static_cast<unsigned>(last));
    phGeoCreateObjectList(arena, &e->geometry, maxGeo);
    bpBroadPhaseCreate(arena, maxObjects, static_cast<int>(maxGeo), &e->broadPhase, static_cast<unsigned>(maxPairs));
    obTerrainDummyObjectInitialise(&e->terrainDummy, e, e->objects, &e->gravity);
    *out = e;
    // Every pair of groups starts at 2, so objects collide until phCollisionGroupsSet says
    // otherwise.
    for (auto& row : e->groups)
        for (int& v : row)
            v = 2;
}

void phEngineCreate(char* block, unsigned size, int maxObjects, MAv3* gravity, float step, PHengine** out, int,
                    int b, int c, int last)
{
    phEngineCreateEx(block, size, maxObjects, 1, gravity, step, out, 0, b, c, last);
}

void phEngineKill(PHengine* engine)
{
    // The engine record lies inside the arena, so the pointer is fetched first and the arena is
    // ended last, after the lists that live in it.
    UTmemoryBlock* arena = engine->memory;
    obObjectListKill(engine->objects);
    bpBroadPhaseKill(engine->broadPhase);
    utMemTerminateBlock(arena);
}

UTmemoryBlock* phEngineMemory(PHengine* engine) { return engine->memory; }

int phEngineSubSteps(PHengine* engine, float dt)
{
    // Rounded to nearest with a relative tolerance: 0.01 s at 1/150 s is 1.5 sub-steps in decimal
    // but 1.4999999 in single precision, and the game's frame rates expect it to round up.
    const float ratio = dt / engine->step;
    // The cast truncates, so adding 0.5 rounds to nearest: 1.4999999 + 0.5 + 0.000015 passes 2 and
    // gives 2 sub-steps, while a ratio of 0.4 gives 0.
    return static_cast<int>(ratio + 0.5f + ratio * 1e-5f);
}

void _phObjectToTerrainCollisionsHandle(OBlist* list, OBobject* terrainDummy, PHterrainCB terrain, PHmaterialCB material)
{
    obForEach(list, [&](OBobject* o) {
        if (o->terrainTested == 0)
            obObjectToTerrainCollision(o, terrainDummy, terrain, material);
        // Cleared for every object, tested here or earlier in the pair pass, so the next sub-step
        // starts afresh.
        o->terrainTested = 0;
    });
}

namespace {

// The pass's next pair whose two objects both exist and whose bounds meet in height, the pairs
// before it passed over. The broad phase lists pairs that overlap in x and z: in a pile most of
// them lie apart in height (a column's boxes pair with every other box of the column), and their
// heights are all the pass reads of them, so it passes them in this tight loop. The cursor moves
// past the pair returned before anything is done with it, as a callback may unlist pairs.
BPPair* NextPairMeetingInHeight(BPbroadPhase* bp, BPfetchAhead* ahead)
{
    BPPairArray* pairs = bp->pairs;
    for (UTlistItem* item = pairs->cursor; item != nullptr; item = item->next) {
        // Stepped once for each item, passed over or not, to keep pace with the walk.
        bpFetchAheadStep(ahead);
        BPPair* pair = reinterpret_cast<BPPair*>(utListItemContents(item));
        const PHbaseObj* a = BP_OBJA(bp, pair);
        const PHbaseObj* b = BP_OBJB(bp, pair);
        // The null checks come first because the bounds are read through these pointers. Touching
        // counts as meeting: heights 0 to 1 and 1 to 2 pass.
        if (a != nullptr && b != nullptr && b->boundsMax[1] >= a->boundsMin[1] && a->boundsMax[1] >= b->boundsMin[1]) {
            pairs->cursor = item->next;
            return pair;
        }
    }
    pairs->cursor = nullptr;
    return nullptr;
}

} // namespace

void _phPromotedPairsHandleCollisions(PHengine* engine, BPbroadPhase* bp, OBobject* terrainDummy, PHterrainCB terrain)
{
    // The pass cursor lives in the pair array: a callback that kills a body unlists its pairs, and
    // the cursor steps over them instead of following a pair that is gone.
    BPfetchAhead ahead;
    bpFetchAheadStart(bp->pairs->overlapList->usedHead, &ahead);
    BPPairArrayPassStart(bp->pairs);
    while (_BPobjectPair* pair = NextPairMeetingInHeight(bp, &ahead)) {
        PHbaseObj* a = BP_OBJA(bp, pair);
        PHbaseObj* b = BP_OBJB(bp, pair);
        const DYdynamics* da = &reinterpret_cast<OBobject*>(a)->dynamics;
        // With a non-dynamic b, a is taken to be the dynamic body, since its dynamics record is
        // read. If it is immune, nothing in the pair could respond.
        if (b->kind != OB_KIND_DYNAMIC) {
            if (dyImmuneToCollisions(da))
                continue;
        } else {
            // Two dynamic bodies are put in order with the smaller as a. The pair is skipped only
            // if both are immune, as one that is not can still respond.
            if (obObjectIsSmallerThan(b, a)) {
                PHbaseObj* t = a;
                a = b;
                b = t;
            }
            if (dyImmuneToCollisions(&reinterpret_cast<OBobject*>(a)->dynamics) &&
                dyImmuneToCollisions(&reinterpret_cast<OBobject*>(b)->dynamics))
                continue;
        }
        // 0 skips the pair, 2 sets the last argument of the collision call to true, and any other
        // value collides with it false.
        const int value = phCollisionGroupValue(engine, a->group, b->group);
        if (value == 0)
            continue;
        // Only a zero result leads to the terrain tests below. Otherwise a body's terrain test is
        // left to a later pair or to the terrain pass.
        if (obObjToObjCollision(a, b, engine->material, value == 2) != 0)
            continue;
        OBobject* oa = reinterpret_cast<OBobject*>(a);
        // The collision callbacks may have killed either body.
        if (oa->head.kind == OB_KIND_DYNAMIC && oa->terrainTested == 0) {
            // Testing the ground straight after the pair lets a body answer both contacts in the
            // same pass. The flag then keeps its other pairs from testing it again.
            obObjectToTerrainCollision(oa, terrainDummy, terrain, engine->material);
            oa->terrainTested = 1;
        }
        if (b->kind == OB_KIND_DYNAMIC) {
            OBobject* ob = reinterpret_cast<OBobject*>(b);
            if (ob->terrainTested == 0) {
                obObjectToTerrainCollision(ob, terrainDummy, terrain, engine->material);
                ob->terrainTested = 1;
            }
        }
    }
}

void phEngineRun(PHengine* engine, float dt)
{
    const int n = phEngineSubSteps(engine, dt);
    // A dt below about half a step is dropped, not saved up: with a step of 1/150 s, 0.003 s gives
    // a ratio of 0.45 and no sub-step, and the clock stays still. This also keeps n from being
    // zero in the division.
    if (n < 1)
        return;
    // The sub-steps share dt exactly, so their length may differ from engine->step: 0.01 s in 2
    // sub-steps gives 0.005 s each, not 1/150 s.
    const float h = dt / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        bpUpdateAllCollisionDecisions(engine->broadPhase);
        // Must precede the terrain pass, which reads and then clears the terrainTested flags set
        // here.
        _phPromotedPairsHandleCollisions(engine, engine->broadPhase, &engine->terrainDummy, engine->terrain);
        if (engine->terrain != nullptr && engine->material != nullptr)
            _phObjectToTerrainCollisionsHandle(engine->objects, &engine->terrainDummy, engine->terrain, engine->material);
        obEvolveAll(engine->objects, h);
        engine->time += h;
    }
}

float phEngineTime(PHengine* engine) { return engine->time; }
MAv3* phEngineGravity(PHengine* engine) { return &engine->gravity; }
BPbroadPhase* phEngineGetBroadPhase(PHengine* engine) { return engine->broadPhase; }

void phInitialiseBroadPhase(PHengine* engine, void (*progress)(void))
{
    // Set around the same update that every sub-step makes, so only this first, explicit one
    // reports progress. A null progress is allowed, as CallOhMyGod checks for it.
    g_progress = progress;
    bpUpdateAllCollisionDecisions(engine->broadPhase);
    g_progress = nullptr;
}

void phFlushDynamicObjects(PHengine* engine) { obFlushDynamicObjects(engine->objects); }

void phSetExplosion(PHengine* engine, MAv3* centre, float radius, float strength)
{
    obSetExplosion(engine->objects, centre, radius, strength);
}

unsigned phEngineSaveSizeOf(PHengine*) { return 0; }
void phEngineSave(PHengine*, char*, unsigned) {}
void phSetReplayRecord(void) {}
void phSetReplayCheck(void) {}
void phSwitchOffReplayLog(void) {}
void phSwitchOnReplayLog(void) {}
int phAddItemToLog(char*, int) { return 0; }

// A null terrain callback switches off both the terrain pass of phEngineRun and the terrain part
// of phLineCollision.
void phEngineTerrainCallBackSet(PHengine* e, PHterrainCB cb) { e->terrain = cb; }
PHterrainCB phEngineTerrainCallBack(PHengine* e) { return e->terrain; }
void phEngineMaterialCallBackSet(PHengine* e, PHmaterialCB cb) { e->material = cb; }
PHmaterialCB phEngineMaterialCallBack(PHengine* e) { return e->material; }
void phEnginePreCollisionCallBackSet(PHengine* e, PHpreCollisionCB cb) { e->preCollision = cb; }
PHpreCollisionCB phEnginePreCollisionCallBack(PHengine* e) { return e->preCollision; }
void phEnginePostCollisionCallBackSet(PHengine* e, PHpostCollisionCB cb) { e->postCollision = cb; }
PHpostCollisionCB phEnginePostCollisionCallBack(PHengine* e) { return e->postCollision; }
// The terrain enters contacts through terrainDummy, so one value serves the whole terrain.
void phTerrainPreCollisionCallBackDataSet(PHengine* e, int data) { e->terrainDummy.head.preCollisionData = data; }
int phTerrainPreCollisionCallBackData(PHengine* e) { return e->terrainDummy.head.preCollisionData; }
void phTerrainPostCollisionCallBackDataSet(PHengine* e, int data) { e->terrainDummy.head.postCollisionData = data; }
int phTerrainPostCollisionCallBackData(PHengine* e) { return e->terrainDummy.head.postCollisionData; }

void phCollisionGroupsSet(PHengine* engine, unsigned a, unsigned b, unsigned char value)
{
    if (a >= PH_GROUPS || b >= PH_GROUPS) {
        std::printf("phCollisionGroupsSet: group out of range (%u, %u) ignored\n", a, b);
        return;
    }
    // Both orders are written because the pair pass may swap its two objects before the lookup.
    engine->groups[a][b] = value;
    engine->groups[b][a] = value;
}

int phCollisionGroupValue(PHengine* engine, unsigned a, unsigned b)
{
    // The mask works because PH_GROUPS is a power of two. It keeps the index inside the table:
    // group 17 would read row 1.
    return engine->groups[a & (PH_GROUPS - 1)][b & (PH_GROUPS - 1)];
}

void phObjectCollisionGroupSet(PHbaseObj* object, unsigned group)
{
    if (group >= PH_GROUPS) {
        std::printf("phObjectCollisionGroupSet: group %u out of range ignored\n", group);
        return;
    }
    // The pair pass reads the group afresh for each pair, so the change counts from the next pass.
    // A refused group leaves the old one in place.
    object->group = group;
}

unsigned phObjectCollisionGroupGet(PHbaseObj* object) { return object->group; }
