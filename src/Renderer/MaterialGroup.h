// TEMPORARY stand-in for the global material groups: notes which compiled texture set each
// group is loaded from, loads nothing. Replaced by the renderer's material-group code.
#pragma once

#include "system/Types.h"

enum MATERIAL_GROUP {
    MAT_INVALID = -1,
    MAT_OVERLAYS = 0,
    MAT_ICONS = 1,
    MAT_LEVEL = 2,
    MAT_MISSION = 3,
    MAT_TASKICONS = 4,
    MAT_SCOREICONS = 5,
    MAT_WINFLOOR = 6,
    MATERIAL_GROUPS = 7,
};

BOOL LoadMaterialGroup(MATERIAL_GROUP group, const char* pszFilename);
struct Material;
// No group is loaded yet: every look-up finds no material.
Material* GetMaterial(MATERIAL_GROUP group, unsigned int uIndex);
