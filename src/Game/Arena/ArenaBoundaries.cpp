/*
 * Turns one table of box extents, headings and centres into static physics boxes, and answers from
 * the same table where things may stand. A toy group or physics object is first tested against the
 * made boxes and then, by its position, against the wall lines, so something that has slipped past
 * the solid walls is still caught. The camera limits are separate: they come from constants in
 * getSafePos() and need neither the boxes nor the physics engine. The two global objects start
 * empty, and the boxes exist only between create() and destroy().
 */
#include "Game/Arena/ArenaBoundaries.h"

#include <cmath>
#include <cstdio>

#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaUtils.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmBuilder.h"
#include "physics/model/mmModels.h"
#include "physics/objects/phGeoObject.h"
#include "physics/objects/phObject.h"

CArenaBoundaryBoxes* g_pArenaBoundaryBoxes = nullptr;
CArenaBoundaryLines* g_pArenaBoundaryLines = nullptr;

// A row's index is its identity: the wall tests run over a range of rows, and row i describes the
// object in slot i, so rows can't be reordered freely. Centres are at half height for what stands
// on the floor, as with 40 high at y 20. Row 1 rests on row 0 instead: 6 + 2.788 / 2 = 7.394.
const SBoxDims g_aBoundaryBoxDims[SA_BOUNDARY_BOXES] = {
    {184.0f, 6.0f, 8.0f, 0.0f, MAv3(0.0f, 3.0f, 92.0f)},
    {185.0f, 2.788f, 8.959f, 0.0f, MAv3(0.0f, 7.394f, 92.0f)},
    {0.3f, 24.0f, 1.5f, 0.0f, MAv3(35.0f, 12.0f, 106.0f)},
    {295.0f, 40.0f, 16.0f, 0.0f, MAv3(0.0f, 20.0f, -136.0f)},
    {295.0f, 2.5f, 1.0f, 0.0f, MAv3(0.0f, 7.3f, -127.5f)},
    {95.0f, 40.0f, 26.0f, 0.056f, MAv3(159.2f, 20.0f, -128.9f)},
    {130.0f, 40.0f, 26.0f, 0.102f, MAv3(197.0f, 20.0f, -114.0f)},
    {130.0f, 40.0f, 23.0f, 0.202f, MAv3(240.0f, 20.0f, -58.0f)},
    {70.0f, 40.0f, 16.0f, 0.25f, MAv3(244.0f, 20.0f, 0.0f)},
    {130.0f, 40.0f, 23.0f, 0.298f, MAv3(240.0f, 20.0f, 58.0f)},
    {130.0f, 40.0f, 26.0f, 0.398f, MAv3(197.0f, 20.0f, 114.0f)},
    {95.0f, 40.0f, 26.0f, 0.444f, MAv3(159.2f, 20.0f, 128.9f)},
    {295.0f, 40.0f, 16.0f, 0.5f, MAv3(0.0f, 20.0f, 136.0f)},
    {295.0f, 2.5f, 1.0f, 0.5f, MAv3(0.0f, 7.3f, 127.5f)},
    {95.0f, 40.0f, 26.0f, 0.556f, MAv3(-159.2f, 20.0f, 128.9f)},
    {130.0f, 40.0f, 26.0f, 0.602f, MAv3(-197.0f, 20.0f, 114.0f)},
    {130.0f, 40.0f, 23.0f, 0.702f, MAv3(-240.0f, 20.0f, 58.0f)},
    {70.0f, 40.0f, 16.0f, 0.75f, MAv3(-244.0f, 20.0f, 0.0f)},
    {130.0f, 40.0f, 23.0f, 0.798f, MAv3(-240.0f, 20.0f, -58.0f)},
    {130.0f, 40.0f, 26.0f, 0.898f, MAv3(-197.0f, 20.0f, -114.0f)},
    {95.0f, 40.0f, 26.0f, 0.944f, MAv3(-159.2f, 20.0f, -128.9f)},
    {24.0f, 4.0f, 16.0f, 0.0f, MAv3(-72.0f, 2.0f, -88.0f)},
    {24.0f, 4.0f, 16.0f, 0.0f, MAv3(72.0f, 2.0f, -88.0f)},
    {24.0f, 4.0f, 16.0f, 0.0f, MAv3(120.0f, 2.0f, -88.0f)},
    {48.0f, 4.0f, 16.0f, 0.0f, MAv3(-124.0f, 2.0f, -32.0f)},
    {24.0f, 4.0f, 16.0f, 0.0f, MAv3(-64.0f, 2.0f, -32.0f)},
    {72.0f, 4.0f, 16.0f, 0.0f, MAv3(48.0f, 2.0f, -32.0f)},
};

namespace {

// The wall's inward direction: the heading half a turn from the wall's own.
void WallDirection(const SBoxDims& wall, float* pX, float* pZ) {
    // Headings are in turns. A wall at 0.25 gives 0.75, while one at 0 gives 1, which the next
    // line brings back to 0.
    float a = 1.0f - wall.orientY;
    if (a >= 1.0f) a -= 1.0f;
    saGetXandZfromOrientY(pX, pZ, 1.0f, a);
}

PHbaseObj* Head(PHgeoObject* p) { return p ? &p->head : nullptr; }

// The barrier's clearance along one axis: 1 over the middle, falling to 0 over the last 8 units
// at each end, 0 beyond.
float Ramp(float v, float lo, float hi) {
    if (v < lo || v > hi) return 0.0f;
    // 0.125 is 1/8, so the slope meets the flat part without a jump: with lo -100, a v of -96
    // gives 0.5 and -92 gives 1.
    if (v < lo + 8.0f) return (v - lo) * 0.125f;
    if (v > hi - 8.0f) return (hi - v) * 0.125f;
    return 1.0f;
}

} // namespace

bool createPhysicsBox(PHgeoObject** ppObject, MMmodelList** ppModels, float sizeX, float sizeY, float sizeZ, MAv3 pos,
                      MAq* pRotation) {
    *ppObject = nullptr;
    *ppModels = nullptr;
    // Both results are already null here, so every failure leaves the caller with a cleared pair.
    if (!g_pPhysicsEngine || mmInit() != MM_NO_ERROR) return false;
    mmBegin(MM_MODE_SOLIDS);
    mmLoadIdentity();
    mmSolidBox(sizeX, sizeY, sizeZ);
    mmEnd();
    const unsigned size = mmSizeOfModels();
    // The builder's errors are checked once, after the whole model is described, and the heap is
    // only asked for a block if there were none.
    char* pBlock = mmGetError() == MM_NO_ERROR ? static_cast<char*>(HeapAllocate(size, 16, __LINE__, "Unspecified")) : nullptr;
    MMmodelList* pList = nullptr;
    if (pBlock) {
        mmCopyModels(pBlock);
        if (mmResolveModelsSized(pBlock, size, &pList) != MM_NO_ERROR) pList = nullptr;
    }
    // The builder's own data goes on success and failure alike; from here on only the copy in the
    // heap block is used.
    mmDestroy();
    PHcollisionModel* pModel = pList ? mmGetModel(pList, 0) : nullptr;
    PHgeoObject* pGeo = nullptr;
    if (!pModel || phGeoObjectCreate(g_pPhysicsEngine, pModel, &pos, pRotation, &pGeo) != PH_succeeded || !pGeo) {
        // The engine took no object, so the block has no other owner and must go here.
        HeapFree(pBlock);
        return false;
    }
    phObjectCollisionGroupSet(&pGeo->head, SA_BOUNDARY_COLLISION_GROUP);
    *ppObject = pGeo;
    *ppModels = pList;
    return true;
}

MAv3 saBoundaryPushAway(const SBoxDims& box, const MAv3& objectPos) {
    // Only the ground plane counts, and the result is a unit direction, not a distance. For the 24
    // by 16 block at (-72, -88), an object at (-62, -86) is 2 deep along x and 6 along z, so it
    // goes out along +x. A tie goes to x, and an offset of exactly 0 counts as positive.
    if (box.orientY < 0.001f) {
        const MAv3 d = objectPos - box.pos;
        const float sx = d.x() >= 0.0f ? 1.0f : -1.0f;
        const float sz = d.z() >= 0.0f ? 1.0f : -1.0f;
        const float px = box.sizeX * 0.5f - std::fabs(d.x());
        const float pz = box.sizeZ * 0.5f - std::fabs(d.z());
        return px <= pz ? MAv3(sx, 0.0f, 0.0f) : MAv3(0.0f, 0.0f, sz);
    }
    float x = 0.0f, z = 0.0f;
    // orientY is at least 0.001 here, so the heading stays below 1 and needs no wrap.
    saGetXandZfromOrientY(&x, &z, 1.0f, 1.0f - box.orientY);
    return MAv3(x, 0.0f, z);
}

void CArenaBoundaryBoxes::create() {
    destroy();
    unsigned missing = 0;
    // Remembered so that destroy() can tell whether the boxes still belong to the running engine.
    m_pEngine = g_pPhysicsEngine;
    for (int i = 0; i < SA_BOUNDARY_BOXES; ++i) {
        const SBoxDims& b = g_aBoundaryBoxDims[i];
        MAq q = saGetMAqFromOrientY(b.orientY);
        // A failed box leaves its slot null and the loop goes on; the code that uses the slots
        // skips null ones.
        if (!createPhysicsBox(&m_apPHObject[i], &m_apModelList[i], b.sizeX, b.sizeY, b.sizeZ, b.pos, &q)) ++missing;
    }
    if (missing) std::printf("CArenaBoundaryBoxes: %u of the %d boundary boxes could not be made\n", missing, SA_BOUNDARY_BOXES);
}

void CArenaBoundaryBoxes::destroy() {
    for (int i = 0; i < SA_BOUNDARY_BOXES; ++i) {
        // Boxes of an engine that has gone went with it.
        if (m_apPHObject[i] && g_pPhysicsEngine && g_pPhysicsEngine == m_pEngine) phObjectKill(&m_apPHObject[i]->head);
        m_apPHObject[i] = nullptr;
        // The object is killed before the block that holds its collision model is freed. The
        // blocks are the heap's, so they are freed even when the engine has gone.
        HeapFree(m_apModelList[i]);
        m_apModelList[i] = nullptr;
    }
    m_pEngine = nullptr;
}

unsigned CArenaBoundaryBoxes::GetBoxCount() const {
    unsigned n = 0;
    for (PHgeoObject* p : m_apPHObject) n += p != nullptr;
    return n;
}

bool CArenaBoundaryBoxes::checkIsWithinLines(MAv3 pos, MAv3* pOut) const {
    for (int i = SA_BOUNDARY_FIRST_WALL; i <= SA_BOUNDARY_LAST_WALL; ++i) {
        const SBoxDims& wall = g_aBoundaryBoxDims[i];
        float dx = 0.0f, dz = 0.0f;
        WallDirection(wall, &dx, &dz);
        // Signed distance from the line through the wall's centre, not its inner face, positive on
        // the inward side. It reads only the table, so it holds even for a wall whose box could
        // not be made.
        const float d = (pos.x() - wall.pos.x()) * dx + (pos.z() - wall.pos.z()) * dz;
        if (d <= 0.0f) {
            if (pOut) *pOut = MAv3(dx, 0.0f, dz);
            return false;
        }
    }
    return true;
}

bool CArenaBoundaryBoxes::checkCollision(const CArenaActorGroup* pGroup) const {
    if (!pGroup) return false;
    for (PHgeoObject* pBox : m_apPHObject)
        if (pBox && pGroup->checkCollisionAgainst(Head(pBox))) return true;
    // Only the group's position is held against the lines, not its extent; the boxes above cover
    // the extent.
    return !checkIsWithinLines(pGroup->GetPosition());
}

bool CArenaBoundaryBoxes::checkCollision(PHbaseObj* pObject, MAv3* pPush) const {
    if (!pObject) return false;
    const MAv3 at = *phObjectPosition(pObject);
    for (int i = 0; i < SA_BOUNDARY_BOXES; ++i) {
        if (!m_apPHObject[i] || !phObjectsIntersect(pObject, Head(m_apPHObject[i]))) continue;
        // The lowest index wins when several boxes are touched. *pPush is left alone when nothing
        // is hit.
        if (pPush) *pPush = saBoundaryPushAway(g_aBoundaryBoxDims[i], at);
        return true;
    }
    return !checkIsWithinLines(at, pPush);
}

MAv3 CArenaBoundaryLines::getSafePos(MAv3 wanted) const {
    float x = wanted.x(), y = wanted.y(), z = wanted.z();
    // The straight middle part. z is limited first because the lift and the post test below work
    // on the limited value.
    if (std::fabs(x) <= 156.0f) {
        if (z < -125.0f) z = -125.0f;
        if (z > 125.0f) z = 125.0f;
        const float wx = (z >= 80.0f && z <= 104.0f) ? Ramp(x, -100.0f, 100.0f) : 0.0f;
        const float wz = (x >= -100.0f && x <= 100.0f) ? Ramp(z, 80.0f, 104.0f) : 0.0f;
        // The smaller weight rules, so the lift fades out towards all four edges. At x 0, z 84 the
        // weights are 1 and 0.5, and y is raised to at least 5; a camera already higher keeps its
        // height.
        const float lift = 10.0f * std::fmin(wx, wz);
        if (y < lift) y = lift;
        float ox = x - 35.0f, oz = z - 106.0f;
        if (ox * ox + oz * oz <= 1.21f) {
            // Dead on the post's centre there is no direction to push in; the nudge picks +z,
            // giving z 107.1.
            if (ox == 0.0f && oz == 0.0f) oz = 0.01f;
            const float angle = std::atan2(ox, oz);
            x = 35.0f + 1.1f * std::sin(angle);
            z = 106.0f + 1.1f * std::cos(angle);
        }
    } else if (z >= -32.0f && z <= 32.0f) {
        if (x < -249.0f) x = -249.0f;
        if (x > 249.0f) x = 249.0f;
    } else {
        const float sx = x < 0.0f ? -1.0f : 1.0f, sz = z < 0.0f ? -1.0f : 1.0f;
        float dx = std::fabs(x) - 156.0f, dz = std::fabs(z) - 32.0f;
        // Corner: both offsets are above 0 here, so the division is defined and the angle lies in
        // the first quarter; the signs return afterwards. 8649 is 93 squared. From (256, -132)
        // both offsets are 100, which become 65.8, giving about (221.8, -97.8). The arc meets the
        // straight limits at 156 + 93 = 249 and 32 + 93 = 125.
        if (dx * dx + dz * dz > 8649.0f) {
            const float angle = std::atan(dz / dx);
            dx = 93.0f * std::cos(angle);
            dz = 93.0f * std::sin(angle);
        }
        x = sx * (156.0f + dx);
        z = sz * (32.0f + dz);
    }
    return MAv3(x, y, z);
}

void _saCreateArenaBoundaryBoxes() { g_pArenaBoundaryBoxes = new CArenaBoundaryBoxes; }
void _saDestroyArenaBoundaryBoxes() {
    // The destructor runs destroy(), so boxes still standing are removed as well.
    delete g_pArenaBoundaryBoxes;
    g_pArenaBoundaryBoxes = nullptr;
}
void _saCreateArenaBoundaryLines() { g_pArenaBoundaryLines = new CArenaBoundaryLines; }
void _saDestroyArenaBoundaryLines() {
    delete g_pArenaBoundaryLines;
    g_pArenaBoundaryLines = nullptr;
}
