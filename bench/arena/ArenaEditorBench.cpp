// An arena editor frame with 40 groups placed, every toy model a crate prop: the edit camera reads
// the pad and moves the cursor, which carries one of the groups; each move attempt tests the
// carried group against the other 39 and the 27 boundary boxes. Free: the whole move fits at the
// first attempt. Blocked: the group is pushed into a floor block, so every frame the whole move
// and its eighth are refused before the slide along x fits. The editor's frame is the same carry
// run by the editor state itself: the pad, the camera and cursor, then the carried group's clash
// test against the other 39 with their tints.
#include <benchmark/benchmark.h>

#include "Actors/CameraSources.h"
#include "Game/Arena/ArenaBoundaries.h"
#include "Game/Arena/ArenaCamera.h"
#include "Game/Arena/ArenaCursor.h"
#include "Game/Arena/ArenaEditState.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaToyAllowances.h"
#include "Game/GameStateIds.h"
#include "System/Input.h"
#include "System/SystemUtilities.h"

#include "../BenchDisc.h"
#include "ArenaEditorRig.h"
#include "PropWorld.h"
#include "fep/ArenaProjects.h"
#include "fep/FepWriter.h"
#include "fep/SampleMenus.h"

namespace {

_tagJOYPADSCAN s_pad{};
void ReadBenchPad(_tagJOYPADSCAN* pScan) { *pScan = s_pad; }

void BM_EditorFrameCarryingAToyAmong40Groups(benchmark::State& state) {
    const bool bBlocked = state.range(0) != 0;
    kvbench::OpenPropWorld(200);
    g_pSystem->CreatePhysicsEngine(200, SA_BOUNDARY_BOXES, false); // room for the boundary boxes
    CMission* pMission = kvbench::StartCrateMission(state, "settings type=3 level=29 timelimit=0\n");
    if (!pMission) return;
    kvrig::OpenArenaEditorServices();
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
    kvrig::CloseArenaEditorServices();
    kvbench::ClosePropWorld(pMission);
}
BENCHMARK(BM_EditorFrameCarryingAToyAmong40Groups)->ArgName("blocked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_EditorStateFrameCarryingAToyAmong40Groups(benchmark::State& state) {
    const bool bBlocked = state.range(0) != 0;
    // The editor's menu project on a disc of the benchmark's own.
    std::vector<kvarchive::Entry> files;
    for (auto& [name, bytes] : kvfep::BuildProject(kvfep::ArenaEditorProject(), kvfep::kTrainingCarName))
        files.push_back({name, bytes});
    kvbench::BenchDisc disc("arena_editor", files);
    kvbench::OpenPropWorld(200);
    CMission* pMission = kvbench::StartCrateMission(state, "settings type=3 level=29 timelimit=0\n");
    if (!pMission) return;
    // The editor makes its own physics engine, with room for the boundary boxes, and an arena
    // holding the podium.
    g_pSystem->DestroyPhysicsEngine();
    CArenaEditState* editor = kvrig::StartArenaEditor(ReadBenchPad);
    CArenaObjects& objects = *g_pArenaObjects;
    for (int i = 0; editor && objects.GetGroupCount() < 39; ++i) {
        const SAETGtoyGroupTypeId type = i % 2 ? SA_ETG_Crate : SA_ETG_Barrel;
        if (!objects.createToyGroup(type, MAv3(-60.0f + 4.0f * (i % 8), 0.0f, 4.0f * (i / 8)), 0.0f, 0)) break;
    }
    CArenaActorGroup* carried =
        editor ? objects.createToyGroup(SA_ETG_Crate, bBlocked ? MAv3(48, 0, -23.3f) : MAv3(0, 0, 40), 0.0f, 0) : nullptr;
    CArenaPropCursorActor* pCursor = saGetArenaCursorActor();
    CArenaCameraActor* pCamera = saGetArenaCameraActor();
    if (!editor || !carried || !pCursor || !pCamera || objects.GetGroupCount() != 40) {
        state.SkipWithError("the editor could not be set up");
    } else {
        // Out of the show, the group carried as by MOVE, the view the edit camera's.
        pCamera->setCameraType(ESACTcameraType_edit);
        for (int i = 0; i < 200 && pCamera->getCameraType() != ESACTcameraType_edit; ++i) g_pArenaCamera->update();
        pCursor->setCursorTypeToyGroup(carried);
        pCursor->m_bSupressClashSample = true;
        editor->SetToyPositionPrevious(EToyPositionPrevious_Move);
        editor->SetFlowStatus(SA_EASF_edit_toyPosition);
        pCamera->setFlagFreezeCam(0);
        pCamera->m_edit.orientation = 0.5f;
        s_pad = {};
        const _tagJOYPADSCAN scan{};
        long frames = 0;
        for (auto _ : state) {
            s_pad.fAnalogueLeftY = bBlocked || (frames / 50) % 2 ? 1.0f : -1.0f;
            editor->UpdateWith(0, &scan);
            ++frames;
        }
        state.counters["groups"] = objects.GetGroupCount();
        state.counters["boxes"] = g_pArenaBoundaryBoxes->GetBoxCount();
    }
    kvrig::StopArenaEditor(editor != nullptr);
    kvbench::ClosePropWorld(pMission);
}
BENCHMARK(BM_EditorStateFrameCarryingAToyAmong40Groups)->ArgName("blocked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
