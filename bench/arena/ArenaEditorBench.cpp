// An arena editor frame with 40 groups placed, every toy model a crate prop: the edit camera reads
// the pad and moves the cursor, which carries one of the groups; each move attempt tests the
// carried group against the other 39 and the 27 boundary boxes. Free: the whole move fits at the
// first attempt. Blocked: the group is pushed into a floor block, so every frame the whole move
// and its eighth are refused before the slide along x fits.
#include <benchmark/benchmark.h>

#include "Actors/CameraSources.h"
#include "Game/Arena/ArenaBoundaries.h"
#include "Game/Arena/ArenaCamera.h"
#include "Game/Arena/ArenaCursor.h"
#include "Game/Arena/ArenaObjects.h"
#include "System/Input.h"

#include "PropWorld.h"

namespace {

_tagJOYPADSCAN s_pad{};
void ReadBenchPad(_tagJOYPADSCAN* pScan) { *pScan = s_pad; }

void BM_EditorFrameCarryingAToyAmong40Groups(benchmark::State& state) {
    const bool bBlocked = state.range(0) != 0;
    kvbench::OpenPropWorld(200);
    g_pSystem->CreatePhysicsEngine(200, SA_BOUNDARY_BOXES, false); // room for the boundary boxes
    CMission* pMission = kvbench::StartCrateMission(state, "settings type=3 level=29 timelimit=0\n");
    if (!pMission) return;
    for (int i = 0; i < CMission::MAX_ARENA_TOYS; ++i) CMission::GetArenaToy(i) = {-1, i, 0};
    g_pSystem->m_GameWorld.m_bWorldActive = 1;
    saCreateArenaObjects();
    _saCreateArenaBoundaryBoxes();
    _saCreateArenaBoundaryLines();
    _saCreateArenaCursor();
    _saCreateArenaCamera();
    g_pArenaBoundaryBoxes->create();
    CArenaObjects& objects = *g_pArenaObjects;
    for (int i = 0; objects.GetGroupCount() < 39; ++i) {
        const SAETGtoyGroupTypeId type = i % 2 ? SA_ETG_Crate : SA_ETG_Barrel;
        if (!objects.createToyGroup(type, MAv3(-60.0f + 4.0f * (i % 8), 0.0f, 4.0f * (i / 8)), 0.0f, 0)) break;
    }
    // Beside floor block 26 (z -40 to -24), or in the open.
    CArenaActorGroup* carried = objects.createToyGroup(SA_ETG_Crate, bBlocked ? MAv3(48, 0, -23.3f) : MAv3(0, 0, 40), 0.0f, 0);
    g_pArenaCursor->create();
    g_pArenaCamera->create(ESACTcameraType_edit);
    CArenaPropCursorActor* pCursor = saGetArenaCursorActor();
    CArenaCameraActor* pCamera = saGetArenaCameraActor();
    if (!carried || !pCursor || !pCamera || objects.GetGroupCount() != 40) {
        state.SkipWithError("the arena could not be set up");
    } else {
        pCursor->setCursorTypeToyGroup(carried);
        // The clash sound of the blocked stretch has played already (there is no sound driver here).
        pCursor->m_bSupressClashSample = true;
        CameraSources().ReadPad = ReadBenchPad;
        // Looking along +z: stick down pushes the group towards -z.
        pCamera->m_edit.orientation = 0.5f;
        s_pad = {};
        long frames = 0;
        for (auto _ : state) {
            // In the open the group goes back and forth; at the block it pushes into it.
            s_pad.fAnalogueLeftY = bBlocked || (frames / 50) % 2 ? 1.0f : -1.0f;
            g_pArenaCamera->update();
            g_pArenaCursor->update();
            ++frames;
        }
        state.counters["groups"] = objects.GetGroupCount();
        state.counters["boxes"] = g_pArenaBoundaryBoxes->GetBoxCount();
        CameraSources() = CameraDefaultSources();
    }
    _saDestroyArenaCamera();
    _saDestroyArenaCursor();
    _saDestroyArenaBoundaryLines();
    _saDestroyArenaBoundaryBoxes();
    saDestroyArenaObjects();
    for (int i = 0; i < CMission::MAX_ARENA_TOYS; ++i) CMission::GetArenaToy(i) = {-1, -1, -1};
    g_pSystem->m_GameWorld.m_bWorldActive = 0;
    kvbench::ClosePropWorld(pMission);
}
BENCHMARK(BM_EditorFrameCarryingAToyAmong40Groups)->ArgName("blocked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
