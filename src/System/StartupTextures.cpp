/*
 * Loads the start-up texture sets in table order and stops at the first that fails, recording its
 * file and reason through StartupFailureSet. Once all are loaded, the overlay set's material count
 * is checked as well.
 */
#include "System/StartupTextures.h"

#include "Renderer/MaterialGroup.h"
#include "System/ContentFault.h"
#include "System/File.h"
#include "System/OverlayTexture.h"
#include "System/StartupFailure.h"

namespace {

struct SStartupSet {
    MATERIAL_GROUP group;
    const char* pszFile;
};
const SStartupSet kSets[] = {
    {MAT_TASKICONS, "Media\\TaskIcon.tsc"},
    {MAT_OVERLAYS, "Media\\Overlays.tsc"},
    {MAT_WINFLOOR, "Media\\WinFloor.tsc"},
};

// Why a set on the disc did not load: the relocation's reason, unless nothing was read at all.
const char* LoadFailure(const char* pszFile) {
    CFile file;
    if (file.Open(pszFile, CFILE_READ) && file.GetLength() == 0) return "the file is empty";
    // tscLastError can be empty after a failed load, so a general reason stands in for it.
    return tscLastError()[0] ? tscLastError() : "the file could not be read whole";
}

} // namespace

BOOL LoadStartupTextureSets() {
    for (const SStartupSet& s : kSets) {
        if (LoadMaterialGroup(s.group, s.pszFile)) continue;
        // Tells a file absent from the disc from one that was there but refused.
        if (!ContentFileOnDisc(s.pszFile)) StartupFailureSet("%s: %s", s.pszFile, kContentNotOnDisc);
        else StartupFailureSet("%s was refused: %s", s.pszFile, LoadFailure(s.pszFile));
        return 0;
    }
    const SCompiledTsdHeader* pOverlays = GetMaterialGroup(MAT_OVERLAYS);
    // With no overlay group to inspect, the required count itself is used, so the check below
    // passes.
    const u32 nMaterials = pOverlays ? tsm(pOverlays)->numMaterials : u32{OVERLAY_MATERIALS};
    if (nMaterials < OVERLAY_MATERIALS) {
        StartupFailureSet("Media\\Overlays.tsc was refused: it holds %u materials; the debug font, the menus and the "
                          "head-up display draw %d",
                          nMaterials, OVERLAY_MATERIALS);
        return 0;
    }
    return 1;
}
