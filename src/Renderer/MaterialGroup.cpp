// TEMPORARY: see MaterialGroup.h.
#include "Renderer/MaterialGroup.h"

#include <string>

#include "hw/trace.h"

BOOL LoadMaterialGroup(MATERIAL_GROUP group, const char* pszFilename) {
    hw::trace::Record("LoadMaterialGroup(" + std::to_string(static_cast<int>(group)) + "," +
                      (pszFilename ? pszFilename : "") + ")");
    return group > MAT_INVALID && group < MATERIAL_GROUPS;
}

Material* GetMaterial(MATERIAL_GROUP, unsigned int) { return nullptr; }
