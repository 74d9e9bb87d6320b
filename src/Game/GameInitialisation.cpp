/*
 * Loads the data that play needs before any mission can run: the ground material table, the motion
 * databases and one floor model. The material table comes first because it alone can stop
 * start-up; when it fails, a reason is recorded and nothing after it is loaded.
 */
#include "Game/GameInitialisation.h"


#include "Game/PhysMaterialManager.h"
#include "Renderer/Geometry.h"
#include "Renderer/MaterialGroup.h"
#include "System/File.h"
#include "System/Heap/Heap.h"
#include "System/StartupFailure.h"
#include "hw/trace.h"

s_ASMotionDatabaseHeader* pedMotionDB = nullptr;
s_ASMotionDatabaseHeader* driverMotionDB = nullptr;
s_ASMotionDatabaseHeader* passengerMotionDB = nullptr;

namespace {
RendererModel* gs_pWinFloorModel = nullptr;
const char kMaterialsFile[] = "Media\\cmat.dat";
} // namespace

BOOL LoadPhysicsMaterials() {
    hw::trace::Record("LoadPhysicsMaterials");
    CFile file;
    // The table is the ground's physics: without it no car can drive, so its absence stops the game.
    if (!file.Open(kMaterialsFile, CFILE_READ)) {
        StartupFailureSet("%s is missing from the disc archive; the ground materials cannot be set up", kMaterialsFile);
        return 0;
    }
    unsigned length = file.GetLength();
    // An empty file still asks for 16 bytes, so a null result means the heap refused, not that the
    // length was zero.
    void* block = HeapAllocate(length ? length : 16, 16);
    if (!block) {
        StartupFailureSet("%s (%u bytes) does not fit the game heap", kMaterialsFile, length);
        return 0;
    }
    unsigned got = file.Read(block, length);
    file.Close();
    // The length is tested first, so a partly read table never reaches the manager. The same test
    // then chooses which reason is reported.
    if (got != length || !CreatePhysMaterialManager(block, length)) {
        StartupFailureSet("%s was refused: %s", kMaterialsFile,
                          got != length ? "the file could not be read whole" : cmatLastReason());
        // A refused block is still owned here; an accepted one passes to g_pMaterialsTable
        // instead.
        HeapFree(block);
        return 0;
    }
    // Read once per start-up; the block stays for the run.
    g_pMaterialsTable = block;
    return 1;
}

void LoadAnimations() {
    pedMotionDB = asLoadMotion("Motions\\Ped.db");
    driverMotionDB = asLoadMotion("Motions\\Driver.db");
    passengerMotionDB = asLoadMotion("Motions\\Pass.db");
}

BOOL GameInitialisation() {
    if (!LoadPhysicsMaterials()) return 0;
    LoadAnimations();
    // GetWinFloorModel returns null until this has run.
    gs_pWinFloorModel = loadLod0FromGps2("Media\\WinFloor.gps", GetMaterialGroup(MAT_WINFLOOR));
    return 1;
}

RendererModel* GetWinFloorModel() { return gs_pWinFloorModel; }
