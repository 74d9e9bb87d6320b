/*
 * Loads compiled texture sets from files into a static table and hands out the materials in them.
 * A group holds either a block it read itself, marked by m_bRelease, or a borrowed set, and
 * Release frees only the first kind. The free functions look the group up by number, so a number
 * outside the table or an empty group comes back as 0 or null.
 */
#include "Renderer/MaterialGroup.h"

#include <cstdio>
#include <string>

#include "System/Heap/Heap.h"
#include "hw/trace.h"

namespace {
CMaterialGroup gs_MaterialGroups[MATERIAL_GROUPS];
}

BOOL CMaterialGroup::LoadGroup(const char* pszFilename) {
    // Emptying the group first means that a failed load leaves it empty instead of holding its old
    // set.
    Release();
    unsigned uLength = 0;
    void* p = loadAligned(pszFilename, 16, &uLength);
    if (!p) return 0;
    SCompiledTsdHeader* h = resolvePointers(static_cast<SCompiledTsdHeader*>(p), uLength);
    if (!h) {
        std::printf("%s: %s\n", pszFilename, tscLastError());
        HeapFree(p);
        return 0;
    }
    // The group owns what it read, so a release gives the block back.
    m_bRelease = 1;
    m_pBase = p;
    m_pResolved = h;
    return 1;
}

void CMaterialGroup::SetGroup(SCompiledTsdHeader* pSet) {
    // The old set goes first, so pSet must not lie in a block this group owns.
    Release();
    m_pResolved = pSet;
}

void CMaterialGroup::Release() {
    if (m_bRelease) HeapFree(m_pBase);
    m_bRelease = 0;
    m_pBase = nullptr;
    m_pResolved = nullptr;
}

CMaterialGroup* CMaterialGroup::GetMaterialGroup(MATERIAL_GROUP group) {
    if (group < 0 || group >= MATERIAL_GROUPS) return nullptr;
    return &gs_MaterialGroups[group];
}

BOOL LoadMaterialGroup(MATERIAL_GROUP group, const char* pszFilename) {
    hw::trace::Record("LoadMaterialGroup(" + std::to_string(static_cast<int>(group)) + "," +
                      (pszFilename ? pszFilename : "") + ")");
    CMaterialGroup* g = CMaterialGroup::GetMaterialGroup(group);
    return g ? g->LoadGroup(pszFilename) : 0;
}

SCompiledTsdHeader* GetMaterialGroup(MATERIAL_GROUP group) {
    CMaterialGroup* g = CMaterialGroup::GetMaterialGroup(group);
    return g ? g->GetSet() : nullptr;
}

Material* GetMaterial(MATERIAL_GROUP group, unsigned int uIndex) {
    SCompiledTsdHeader* h = GetMaterialGroup(group);
    return h ? materialFromTsc(h, uIndex) : nullptr;
}
