/*
 * Builds the physics engine in one heap block, fills it with the level's static geometry and
 * answers the engine's callbacks. The terrain and material callbacks supply ground and surface
 * data. The collision callbacks turn engine objects into handles and pass each contact to both
 * sides as messages, the first of which may refuse it. CreatePhysicsEngine also connects the
 * object snapshot calls, and DestroyPhysicsEngine takes them away before the engine goes.
 */
#include "System/PhysicsSetup.h"

#include "Level/Level.h"
#include "Mission/Mission.h"
#include "Mission/ObjectPhysics.h"
#include "System/Heap/Heap.h"
#include "System/System.h"
#include "physics/model/mmBuilder.h"
#include "physics/objects/phObject.h"

#include <cmath>
#include <cstring>

// Null while no engine exists; DestroyPhysicsEngine and the snapshot Create test this.
PHengine* g_pPhysicsEngine = nullptr;
void* g_pPhysicsMemory = nullptr;
MAv3 g_vecGravity(0.0f, -9.81f, 0.0f);
float g_fPhysicsMinTimeStep = 1.0f / 150.0f;
// Room kept for mission volumes when the mission reports a count of 0.
int g_iMaxMissionVolumes = 100;

namespace {

// Answers for every material while no table is set.
const PHYSMATERIAL kNeutral = {0.3f, 0.7f, 1.0f, 1.0f};
// Borrowed, not copied: the table must stay alive as long as it is set.
const PHYSMATERIAL* gs_pMaterials = nullptr;
int gs_nMaterials = 0;

// Each pair is another group and the value passed for it with g1: {4, 1} in the first row sets
// groups 0 and 4 to 1. count must match the pairs written, because the unused ones are zero and
// would be applied as settings for group 0.
struct GroupRow {
    unsigned g1;
    unsigned pairs[10][2];
    int count;
};

// The game's collision groups, applied in this order; 2 is the level's static geometry.
const GroupRow kGroups[] = {
    {0, {{0, 2}, {2, 2}, {6, 2}, {1, 2}, {3, 2}, {7, 2}, {4, 1}, {5, 0}, {8, 2}}, 9},
    {2, {{2, 0}, {1, 2}, {3, 2}, {6, 2}, {7, 2}, {4, 0}, {5, 0}, {8, 2}}, 8},
    {5, {{5, 0}, {1, 1}, {4, 0}, {3, 0}, {6, 0}, {7, 0}, {8, 0}}, 7},
    {1, {{1, 0}, {3, 2}, {4, 1}, {6, 2}, {7, 2}, {8, 0}}, 6},
    {3, {{3, 2}, {7, 2}, {4, 1}, {6, 0}, {8, 2}}, 5},
    {4, {{4, 0}, {6, 0}, {7, 0}, {8, 0}}, 4},
    {6, {{6, 0}, {7, 0}, {8, 0}}, 3},
    {7, {{7, 0}, {8, 0}}, 2},
    {8, {{8, 0}}, 1},
    {9, {{0, 2}, {2, 2}, {5, 0}, {1, 0}, {3, 0}, {4, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}, 10},
};
enum { GROUP_STATIC_GEOMETRY = 2, MATERIAL_FLUID = 19, LINECHECK_FLUID = 4 };

// Gives null for a missing object or before the system exists; the callbacks send no message to a
// null handle.
HOBJECT HandleOf(PHbaseObj* o)
{
    if (o == nullptr || g_pSystem == nullptr)
        return nullptr;
    return g_pSystem->m_Handles.CallbackDataToHandle(phObjectPreCollisionCallBackData(o));
}

DWORD AsParam(HOBJECT h) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(h)); }

int MotionType(PHbaseObj* o)
{
    // The kind is tested first because only a dynamic object may be treated as an OBobject.
    return o->kind == OB_KIND_DYNAMIC ? phObjectMotionType(reinterpret_cast<OBobject*>(o)) : 0;
}

// The inverse of an object's rigid transform applied to a world point.
MAv3 IntoObject(PHbaseObj* o, const MAv3& world)
{
    // The dot products with the three axes apply the transposed rotation, which is the inverse
    // only while the axes are unit length and perpendicular. With the object at (10, 0, 0) and its
    // first axis along world z, the point (10, 0, 3) gets a local x of 3.
    const MAm4& t = o->toWorld;
    const MAv3 rel = world - MAv3(t[3]);
    return MAv3(MAv3(t[0]).dot(rel), MAv3(t[1]).dot(rel), MAv3(t[2]).dot(rel));
}

// The physics calls of object snapshots that need the running engine: creation and the four
// motion-type switches.
void ConnectPhysicsSnapshots(bool bConnect)
{
    ObjectPhysics& ph = GetObjectPhysics();
    if (!bConnect) {
        ph.Create = nullptr;
        ph.MakeBallistic = ph.MakeStatic = ph.MakeSleeping = ph.MakeHackHeavyCar = nullptr;
        return;
    }
    // Looks up the engine at the time of the call, and gives null when there is none or the object
    // cannot be created.
    ph.Create = [](PHcollisionModel* pModel) -> OBobject* {
        if (g_pPhysicsEngine == nullptr)
            return nullptr;
        MAv3 origin(0.0f, 0.0f, 0.0f);
        MAq identity;
        OBobject* o = nullptr;
        return phObjectCreate(g_pPhysicsEngine, pModel, &origin, &identity, &o) == PH_succeeded ? o : nullptr;
    };
    ph.MakeBallistic = [](OBobject* o, PHsleepStats*) { phObjectMakeBallistic(o); };
    ph.MakeStatic = [](OBobject* o, PHsleepStats*) { phObjectMakeStatic(o); };
    ph.MakeSleeping = [](OBobject* o, PHsleepStats*) { phObjectMakeSleeping(o); };
    ph.MakeHackHeavyCar = [](OBobject* o, PHsleepStats*) { phObjectMakeHackHeavyCar(o); };
}

// Model memory is aligned to 16 bytes and must go back through PhysicsRelease, which is installed
// beside it.
void* PhysicsAllocate(unsigned size) { return HeapMemalign(16, size); }
void PhysicsRelease(void* p) { HeapFreeC(p); }

} // namespace

// Keeps pointer and count in step: a null table or a count of 0 or less clears both, so a stored
// table has at least entry 0.
void SetPhysicsMaterialTable(const PHYSMATERIAL* pEntries, int nEntries)
{
    gs_pMaterials = nEntries > 0 ? pEntries : nullptr;
    gs_nMaterials = gs_pMaterials != nullptr ? nEntries : 0;
}

void phErrorMsg(int) {}

// Replaces any engine that is already there. Returns 0 when the memory cannot be had, with no
// engine left behind. iGeometryObjects counts places wanted on top of the level's own objects.
int CSystem::CreatePhysicsEngine(int iObjects, int iGeometryObjects, bool bMissionVolumes)
{
    DestroyPhysicsEngine();
    CLevel& level = m_GameWorld;
    int nGeometry = iGeometryObjects;
    if (level.m_pPhysicsHeader != nullptr)
        nGeometry += level.m_pPhysicsHeader->nObjects;
    if (bMissionVolumes) {
        const int nVolumes = CMission::GetInstance()->GetTestVolumeCount();
        // With 20 places asked for, 300 level objects and no volumes counted, the pool gets 20 +
        // 300 + 100 = 420.
        nGeometry += nVolumes != 0 ? nVolumes : g_iMaxMissionVolumes;
    }
    const unsigned uSize =
        phEngineSizeOfEx(static_cast<unsigned>(iObjects), static_cast<unsigned>(nGeometry), 0, 0, 0, 0);
    g_pPhysicsMemory = HeapAllocate(uSize, 16, __LINE__, "Unspecified");
    if (g_pPhysicsMemory == nullptr)
        return 0;
    // The object counts must be the same as those given to phEngineSizeOfEx, since the block was
    // sized from them.
    phEngineCreateEx(static_cast<char*>(g_pPhysicsMemory), uSize, iObjects, static_cast<unsigned>(nGeometry),
                     &g_vecGravity, g_fPhysicsMinTimeStep, &g_pPhysicsEngine, 0, 0, 0, 0);
    for (const GroupRow& row : kGroups)
        for (int i = 0; i < row.count; ++i)
            phCollisionGroupsSet(g_pPhysicsEngine, row.g1, row.pairs[i][0], static_cast<unsigned char>(row.pairs[i][1]));

    if (level.m_pPhysicsHeader != nullptr && level.m_pPhysicsModels != nullptr) {
        auto* pTransforms = hw::ToHost<_tagPHYSICS_TRANSFORM>(level.m_pPhysicsHeader->pTransforms);
        for (int i = 0; i < level.m_pPhysicsHeader->nObjects && pTransforms != nullptr; ++i) {
            PHcollisionModel* pModel = mmGetModel(level.m_pPhysicsModels, i);
            // The first missing model ends the placing; the transforms after it are not used.
            if (pModel == nullptr)
                break;
            MAv3 position = pTransforms[i].position;
            MAq orientation = pTransforms[i].orientation;
            PHgeoObject* pGeo = nullptr;
            const PHstatus status = phGeoObjectCreate(g_pPhysicsEngine, pModel, &position, &orientation, &pGeo);
            if (status != PH_succeeded) {
                // A full pool leaves pGeo unset: nothing to place in a group.
                phErrorMsg(status);
                continue;
            }
            phObjectCollisionGroupSet(&pGeo->head, GROUP_STATIC_GEOMETRY);
            // The first primitive's material decides for the whole object, and the count is
            // checked so that primitive 0 exists.
            if (phCMGetCount(pModel) > 0 && phCMPrimitiveGetMaterial(phCMGetPrimitive(pModel, 0)) == MATERIAL_FLUID)
                phObjectSetLineCheck(&pGeo->head, LINECHECK_FLUID);
        }
    }
    phEngineTerrainCallBackSet(g_pPhysicsEngine, terrainCallback);
    phEngineMaterialCallBackSet(g_pPhysicsEngine, materialCallback);
    phEnginePreCollisionCallBackSet(g_pPhysicsEngine, preCollisionCallback);
    phEnginePostCollisionCallBackSet(g_pPhysicsEngine, postCollisionCallback);
    mmSetAllocator(PhysicsAllocate, PhysicsRelease);
    // Connected last, when the engine and its callbacks are ready to take objects.
    ConnectPhysicsSnapshots(true);
    return 1;
}

// The order matters: first the snapshot calls that use the engine, then the engine, then the block
// it was built in. Clearing both pointers makes a second call do nothing.
void CSystem::DestroyPhysicsEngine()
{
    if (g_pPhysicsEngine == nullptr)
        return;
    ConnectPhysicsSnapshots(false);
    phEngineKill(g_pPhysicsEngine);
    HeapFree(g_pPhysicsMemory, __LINE__, "Unspecified");
    g_pPhysicsEngine = nullptr;
    g_pPhysicsMemory = nullptr;
}

void terrainCallback(MAv3* point, PHterrainData* out)
{
    out->pad[0] = out->pad[1] = 0;
    TCworldGrid* pGrid = g_pSystem != nullptr ? g_pSystem->m_GameWorld.m_pTerrainGrid : nullptr;
    TCface* pFace = nullptr;
    // A face standing on its edge has no height under a point: no ground, as outside the grid.
    if (pGrid != nullptr && tcQueryFace(pGrid, (*point)[0], (*point)[2], &pFace) == 0 && pFace != nullptr &&
        std::fabs(pFace->equation[1]) >= 1e-6f) {
        const float* q = pFace->equation;
        // Solves the plane equation q0*x + q1*y + q2*z + q3 = 0 for y. For (0.6, 0.8, 0, -8) at x
        // = 5 this is (8 - 3) / 0.8 = 6.25. The edge-on test above keeps the divisor away from 0.
        out->height = (-q[3] - q[0] * (*point)[0] - q[2] * (*point)[2]) / q[1];
        out->normal = MAv3(q[0], q[1], q[2]);
        out->materialIndex = pFace->matRef;
        return;
    }
    // The lowest finite float stands for no ground, so any ordinary height lies above it.
    out->height = -3.4028235e38f;
    out->normal = MAv3(0.0f, 1.0f, 0.0f);
    out->materialIndex = 0;
}

void materialCallback(int material, PHmaterialData* out)
{
    // Any primitive byte or terrain reference may come here: outside the table, entry 0 answers.
    const PHYSMATERIAL* m = &kNeutral;
    // With 20 entries, index 19 reads its own row, while 20 and -1 read row 0.
    if (gs_pMaterials != nullptr)
        m = &gs_pMaterials[material >= 0 && material < gs_nMaterials ? material : 0];
    out->elasticity = m->e;
    out->friction = m->mu;
    out->eT = m->eT;
    out->pad = 0.0f;
}

// Asks b first, then a, and both are asked even if b refuses. A side without a handle counts as
// willing, because its answer starts at 1. A null info still sends the messages, but with a zeroed
// COLLISIONINFO.
int preCollisionCallback(PHbaseObj* a, PHbaseObj* b, PHcollisionFrameInfo* info)
{
    const HOBJECT hA = HandleOf(a), hB = HandleOf(b);
    COLLISIONINFO ci;
    std::memset(static_cast<void*>(&ci), 0, sizeof ci);
    DWORD dwB = 1, dwA = 1;
    if (info != nullptr) {
        const MAm3& r = info->frame.frameToWorld;
        const PHcollisionFrameObject& fa = info->object[0];
        const PHcollisionFrameObject& fb = info->object[1];
        // An explosion asks about one body alone: its point is measured from that body.
        ci.worldImpactPoint = *phObjectPosition(b != nullptr ? b : a) + r * fb.impactPoint;
        ci.objectImpactPoint = fb.impactPoint;
        ci.axis = r[2];
        // The contact frame's rotation takes the linear velocities to world axes; the angular
        // velocities are passed on as they are.
        ci.velocity = r * fb.velocity;
        ci.angularVelocity = fb.angularVelocity;
        ci.material[0] = fb.materialIndex;
        ci.material[1] = fa.materialIndex;
        ci.otherVelocity = r * fa.velocity;
        ci.otherAngularVelocity = fa.angularVelocity;
        ci.pOtherObject = a;
        if (hB != nullptr)
            dwB = ::SendMessage(hB, MSG_PRECOLLISION, &ci, AsParam(hA));
        // The same struct is refilled from a's side: own and other data change places and the axis
        // is reversed. The world impact point is shared and stays.
        ci.objectImpactPoint = fa.impactPoint;
        ci.axis = -r[2];
        ci.velocity = r * fa.velocity;
        ci.angularVelocity = fa.angularVelocity;
        ci.material[0] = fa.materialIndex;
        ci.material[1] = fb.materialIndex;
        ci.otherVelocity = r * fb.velocity;
        ci.otherAngularVelocity = fb.angularVelocity;
        ci.pOtherObject = b;
        if (hA != nullptr)
            dwA = ::SendMessage(hA, MSG_PRECOLLISION, &ci, AsParam(hB));
    } else {
        if (hB != nullptr)
            dwB = ::SendMessage(hB, MSG_PRECOLLISION, &ci, AsParam(hA));
        if (hA != nullptr)
            dwA = ::SendMessage(hA, MSG_PRECOLLISION, &ci, AsParam(hB));
    }
    if (dwB == 0 || dwA == 0)
        return PH_COLLISION_REFUSED;
    if (info == nullptr)
        return PH_COLLISION_ACCEPT;
    // The player's car gets a material of its own for this contact, unless it moves as a heavy
    // car. postCollisionCallback changes it back before anyone is told.
    const HOBJECT hPlayer = CMission::GetInstance()->m_hPlayer;
    if (hPlayer != nullptr) {
        if (hB == hPlayer && MotionType(b) != PH_MOTION_HEAVYCAR)
            info->object[1].materialIndex = PHYS_MATERIAL_PLAYER_CAR;
        if (hA == hPlayer && MotionType(a) != PH_MOTION_HEAVYCAR)
            info->object[0].materialIndex = PHYS_MATERIAL_PLAYER_CAR;
    }
    return PH_COLLISION_ACCEPT;
}

void postCollisionCallback(PHbaseObj* a, PHbaseObj* b, PHcollisionFrameInfo* info, MAv3* impulse)
{
    // Done before the messages, so receivers see the ordinary car material on either side.
    for (PHcollisionFrameObject& o : info->object)
        if (o.materialIndex == PHYS_MATERIAL_PLAYER_CAR)
            o.materialIndex = PHYS_MATERIAL_CAR;
    const MAm3& r = info->frame.frameToWorld;
    const HOBJECT hA = HandleOf(a), hB = HandleOf(b);
    COLLISIONINFO ci;
    std::memset(static_cast<void*>(&ci), 0, sizeof ci);
    if (hB != nullptr) {
        const PHcollisionFrameObject& fb = info->object[1];
        ci.worldImpactPoint = *phObjectPosition(b) + r * fb.impactPoint;
        // Given in the object's own axes here, while preCollisionCallback passes the contact
        // frame's offset.
        ci.objectImpactPoint = IntoObject(b, ci.worldImpactPoint);
        // The impulse comes as it acts on a, so b is told the opposite.
        ci.impulse = -*impulse;
        ci.axis = r[2];
        ci.velocity = fb.velocity;
        ci.angularVelocity = fb.angularVelocity;
        ci.material[0] = fb.materialIndex;
        ci.material[1] = info->object[0].materialIndex;
        ci.pOtherObject = a;
        ::SendMessage(hB, MSG_COLLISION, &ci, AsParam(hA));
    }
    // Every field written for b is written again here, so nothing of b's view reaches a.
    if (hA != nullptr) {
        const PHcollisionFrameObject& fa = info->object[0];
        ci.worldImpactPoint = *phObjectPosition(a) + r * fa.impactPoint;
        ci.objectImpactPoint = IntoObject(a, ci.worldImpactPoint);
        ci.impulse = *impulse;
        ci.axis = -r[2];
        ci.velocity = fa.velocity;
        ci.angularVelocity = fa.angularVelocity;
        ci.material[0] = fa.materialIndex;
        ci.material[1] = info->object[1].materialIndex;
        ci.pOtherObject = b;
        ::SendMessage(hA, MSG_COLLISION, &ci, AsParam(hB));
    }
}
