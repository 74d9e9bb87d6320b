// TEMPORARY stand-in for the level package: no level is ever loaded. Replaced by the level's
// own CLevel (package, terrain grid, LOD tree).
#pragma once

#include "Level/TerrainGrid.h"
#include "system/Types.h"

#include <cstdint>

class CBasicRenderer;
struct MMmodelList;

// The level's static collision objects: object i is model i of the level's model list, placed by
// transform i. pTransforms is a guest address (a relocated package pointer).
struct _tagPHYSICS_TRANSFORM {
    MAv3 position;
    MAq orientation;
};
static_assert(sizeof(_tagPHYSICS_TRANSFORM) == 32);

struct _tagPHYSICS_HEADER {
    int nObjects;
    int iLength;
    uint32_t pTransforms;
    int iPad;
};

class CLevel {
public:
    CLevel();
    ~CLevel();

    void OnRender3D(CBasicRenderer* pRenderer);
    void DestroyLevel();

    BOOL m_bWorldActive;
    // What the physics set-up reads of a loaded level; all null while no level is loaded.
    MMmodelList* m_pPhysicsModels = nullptr;
    _tagPHYSICS_HEADER* m_pPhysicsHeader = nullptr;
    TCworldGrid* m_pTerrainGrid = nullptr;
};
