// The mission's HUD pieces of one frame: the task icon in its success fly-off (icon and twelve
// trail sprites), a score block sliding with its 32 live trails and ten task particles floating
// in the world (half of them in the near fade), updated and drawn into a counting sink. Reports
// microseconds per frame, the sprites and the particles sent.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Mission/BaseObject.h"
#include "Mission/HudDraw.h"
#include "Mission/Mission.h"
#include "Mission/ScoreBlock.h"
#include "Mission/ObjectApi.h"
#include "Mission/TaskManager.h"
#include "Mission/TaskParticle.h"
#include "Renderer/MaterialGroup.h"
#include "System/Heap/Heap.h"
#include "System/OverlayTexture.h"
#include "System/System.h"
#include "hw/memory.h"
#include "tsc/TscWriter.h"

namespace {

long g_nPieceSprites = 0, g_nPieceParticles = 0;

// What the particles measure their distance from.
class BenchEye : public CBaseObject {};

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
    huddraw::Get().pfnParticle = [](const Particles*, const ParticleInstanceData*) { ++g_nPieceParticles; };
    static bool registered = (new TClassInfo<BenchEye>("HudBenchEye", "CBaseObject", g_NoClassProperties), true);
    (void)registered;
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.iGeometry = -1;
    const HOBJECT hEye = g_pSystem->CreateActor("HudBenchEye", &cs);
    SetObjectPosition(hEye, MAv3(0.0f, 0.0f, 0.0f));
    g_pSystem->m_hCamera = hEye;
    // Ten icons 4 to 31 units ahead: the nearer five fade, the farther five keep their alpha.
    std::vector<TaskParticle*> particles;
    for (int i = 0; i < 10; ++i) {
        particles.push_back(new TaskParticle);
        particles.back()->setMaterial(static_cast<unsigned>(i % 4));
        particles.back()->SetPosition(MAv3(static_cast<float>(i - 5), -1.0f, 4.0f + 3.0f * static_cast<float>(i)));
    }
    CTaskManager tasks;
    const int id = static_cast<int>(tasks.AddTaskIcon({MAT_TASKICONS, 3}, 0, 0, 1));
    tasks.SetTaskStatus(id, TSTATUS_SUCCESS);
    CScoreBlock block;
    // A target far to the left keeps the block sliding, so it always has 32 trails alive.
    block.Initialize(0, 80, 7, -1000000);
    for (int i = 0; i < 40; ++i) block.Update();
    g_nPieceSprites = g_nPieceParticles = 0;
    long frames = 0, trails = 0;
    for (auto _ : state) {
        gs_iTrailPos = frames % 16; // stay within the fly-off
        tasks.OnRender2D();
        block.Update();
        block.Render();
        for (TaskParticle* p : particles) p->Render();
        trails += block.m_iTrailCount;
        ++frames;
    }
    state.counters["sprites/frame"] = static_cast<double>(g_nPieceSprites) / static_cast<double>(frames);
    state.counters["trails/frame"] = static_cast<double>(trails) / static_cast<double>(frames);
    state.counters["particles/frame"] = static_cast<double>(g_nPieceParticles) / static_cast<double>(frames);
    for (TaskParticle* p : particles) delete p;
    g_pSystem->m_hCamera = nullptr;
    g_pSystem->DeleteObject(hEye);
    huddraw::Get() = huddraw::Sink{};
    CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(nullptr);
    CMaterialGroup::GetMaterialGroup(MAT_TASKICONS)->SetGroup(nullptr);
}
BENCHMARK(BM_HudPiecesFrame)->Unit(benchmark::kMicrosecond);

} // namespace
