// The game's permanent texture sets: seven numbered material groups, each holding at most one
// relocated compiled texture set. Start-up loads groups 4, 0 and 6; the rest stay empty.
#pragma once

#include "Renderer/CompiledTextureSet.h"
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

class CMaterialGroup {
public:
    CMaterialGroup() = default;
    ~CMaterialGroup() = default;

    // Reads and relocates a set; 1, or 0 when the file does not open, the heap is full or the
    // set is refused (the group is then empty).
    BOOL LoadGroup(const char* pszFilename);
    // Takes a set that the group does not own.
    void SetGroup(SCompiledTsdHeader* pSet);
    void Release();
    SCompiledTsdHeader* GetSet() const { return m_pResolved; }

    static CMaterialGroup* GetMaterialGroup(MATERIAL_GROUP group);

    BOOL m_bRelease = 0;
    void* m_pBase = nullptr;
    SCompiledTsdHeader* m_pResolved = nullptr;
};

BOOL LoadMaterialGroup(MATERIAL_GROUP group, const char* pszFilename);
SCompiledTsdHeader* GetMaterialGroup(MATERIAL_GROUP group);
Material* GetMaterial(MATERIAL_GROUP group, unsigned int uIndex);
