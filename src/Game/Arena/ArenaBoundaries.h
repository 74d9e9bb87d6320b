// The arena's walls, its low barrier, the post and the fixed blocks on its floor. While the editor
// runs, CArenaBoundaryBoxes stands a solid box in each of them so that neither toys nor the
// editor's cursor can be put inside, and says whether a point lies within the ring of wall lines;
// CArenaBoundaryLines moves a wanted camera position to the nearest one the arena allows, so the
// editor's cameras never leave the arena, pass through the post or sink into the barrier.
#pragma once

#include "System/Heap/HeapNew.h"
#include "system/Maths.h"
#include "system/Types.h"

class CArenaActorGroup;
struct MMmodelList;
struct PHbaseObj;
struct PHgeoObject;
struct PHengine;

// One box: full extents, heading in turns, centre.
struct SBoxDims {
    float sizeX;
    float sizeY;
    float sizeZ;
    float orientY;
    MAv3 pos;
};

enum {
    SA_BOUNDARY_BOXES = 27,
    // Boxes 3 to 20 are the closed ring of outer walls; 0-1 the barrier and its rail, 2 the post,
    // 21-26 the blocks on the floor.
    SA_BOUNDARY_FIRST_WALL = 3,
    SA_BOUNDARY_LAST_WALL = 20,
    SA_BOUNDARY_COLLISION_GROUP = 2,
};

extern const SBoxDims g_aBoundaryBoxDims[SA_BOUNDARY_BOXES];

class CArenaBoundaryBoxes {
    KV_HEAP_NEW

public:
    CArenaBoundaryBoxes() = default;
    ~CArenaBoundaryBoxes() { destroy(); }
    CArenaBoundaryBoxes(const CArenaBoundaryBoxes&) = delete;
    CArenaBoundaryBoxes& operator=(const CArenaBoundaryBoxes&) = delete;

    // The 27 solid boxes in the game's physics engine (those made before go first). A box the
    // engine or the heap has no room for is left out and reported.
    void create();
    void destroy();

    // Whether the position lies inside every wall line; when it does not, the first wall it is
    // outside of writes its inward direction to *pOut. A point on a line is outside.
    bool checkIsWithinLines(MAv3 pos, MAv3* pOut = nullptr) const;
    // Whether a toy group touches a box or stands outside the wall lines.
    bool checkCollision(const CArenaActorGroup* pGroup) const;
    // Whether a physics object touches a box (then *pPush is the way out of the first such box)
    // or lies outside the wall lines (then *pPush is that wall's inward direction).
    bool checkCollision(PHbaseObj* pObject, MAv3* pPush = nullptr) const;

    unsigned GetBoxCount() const;
    PHgeoObject* GetBox(int i) const { return i >= 0 && i < SA_BOUNDARY_BOXES ? m_apPHObject[i] : nullptr; }

private:
    PHgeoObject* m_apPHObject[SA_BOUNDARY_BOXES] = {};
    MMmodelList* m_apModelList[SA_BOUNDARY_BOXES] = {};
    PHengine* m_pEngine = nullptr; // the engine the boxes were made in
};

class CArenaBoundaryLines {
    KV_HEAP_NEW

public:
    // The wanted camera position moved into the allowed ground area (x -249..249, z -125..125
    // with corners rounded to arcs of radius 93 about (+-156, +-32)), lifted over the barrier and
    // pushed off the post.
    MAv3 getSafePos(MAv3 wanted) const;
};

extern CArenaBoundaryBoxes* g_pArenaBoundaryBoxes;
extern CArenaBoundaryLines* g_pArenaBoundaryLines;
void _saCreateArenaBoundaryBoxes();
void _saDestroyArenaBoundaryBoxes();
void _saCreateArenaBoundaryLines();
void _saDestroyArenaBoundaryLines();

// A one-box collision model in a heap block of its own, placed as a static geometry object of the
// game's physics engine in the boundary group. False (and nothing kept) when the builder, the
// heap or the engine fails.
bool createPhysicsBox(PHgeoObject** ppObject, MMmodelList** ppModels, float sizeX, float sizeY, float sizeZ, MAv3 pos,
                      MAq* pRotation);
// The way out of a box for an object at a position: along the axis of least penetration for a box
// that is not turned, along the box's facing for one that is.
MAv3 saBoundaryPushAway(const SBoxDims& box, const MAv3& objectPos);
