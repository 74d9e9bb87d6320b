// The mission's HUD pieces of one frame: the task icon in its success fly-off (icon and twelve
// trail sprites) and a score block sliding with its 32 live trails, updated and drawn into a
// counting sink. Reports microseconds per frame and the sprites sent.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Mission/HudDraw.h"
#include "Mission/Mission.h"
#include "Mission/ScoreBlock.h"
#include "Mission/TaskManager.h"
#include "Renderer/MaterialGroup.h"
#include "System/Heap/Heap.h"
#include "System/OverlayTexture.h"
#include "hw/memory.h"
#include "tsc/TscWriter.h"

namespace {

long g_nPieceSprites = 0;

void LoadGroup(MATERIAL_GROUP group, int nMaterials) {
    tsc::SetDesc desc;
    tsc::TextureDesc t;
    t.image.width = t.image.height = 16;
    t.image.pixels.assign(256, 0x80FFFFFFu);
    desc.textures.push_back(t);
    desc.substances.push_back({});
    for (int i = 0; i < nMaterials; ++i) desc.materials.push_back({0, 0, {0}});
    std::vector<uint8_t> bytes;
    std::string error;
    tsc::WriteTsc(desc, bytes, error);
    void* p = HeapAllocate(static_cast<unsigned>(bytes.size()), 128);
    std::memcpy(p, bytes.data(), bytes.size());
    CMaterialGroup::GetMaterialGroup(group)->SetGroup(
        resolvePointers(static_cast<SCompiledTsdHeader*>(p), static_cast<unsigned>(bytes.size())));
}

void BM_HudPiecesFrame(benchmark::State& state) {
    hw::ResetMainMemory();
    HeapInit();
    LoadGroup(MAT_OVERLAYS, 16);
    LoadGroup(MAT_TASKICONS, 20);
    EnableOverlays(TRUE);
    CMission::GetInstance()->SetMissionTypeForTests(0);
    huddraw::Get().pfnSprite = [](const Sprite*) { ++g_nPieceSprites; };
    CTaskManager tasks;
    const int id = static_cast<int>(tasks.AddTaskIcon({MAT_TASKICONS, 3}, 0, 0, 1));
    tasks.SetTaskStatus(id, TSTATUS_SUCCESS);
    CScoreBlock block;
    // A target far to the left keeps the block sliding, so it always has 32 trails alive.
    block.Initialize(0, 80, 7, -1000000);
    for (int i = 0; i < 40; ++i) block.Update();
    g_nPieceSprites = 0;
    long frames = 0, trails = 0;
    for (auto _ : state) {
        gs_iTrailPos = frames % 16; // stay within the fly-off
        tasks.OnRender2D();
        block.Update();
        block.Render();
        trails += block.m_iTrailCount;
        ++frames;
    }
    state.counters["sprites/frame"] = static_cast<double>(g_nPieceSprites) / static_cast<double>(frames);
    state.counters["trails/frame"] = static_cast<double>(trails) / static_cast<double>(frames);
    huddraw::Get() = huddraw::Sink{};
    CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(nullptr);
    CMaterialGroup::GetMaterialGroup(MAT_TASKICONS)->SetGroup(nullptr);
}
BENCHMARK(BM_HudPiecesFrame)->Unit(benchmark::kMicrosecond);

} // namespace
