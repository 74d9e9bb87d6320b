// 100 area-watch nodes polling in one frame: each watches one volume with the player's car inside
// it, waiting for the car to leave, so that each frame every node asks the volume and the car for
// their bodies and makes one collision test on the physics engine.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Mission/BaseObject.h"
#include "Mission/Mission.h"
#include "Mission/MissionPlaceholders.h"
#include "Mission/SwitchNodes.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "hw/trace.h"
#include "mps/MpsText.h"
#include "pdl/PdlWriter.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

namespace {

// The player's car as the nodes query it: a body.
class AreaBenchCar : public CBaseObject {
public:
    OBobject* m_pBody = nullptr;
    DWORD MessageHandler(_tagMESSAGE* m) override {
        switch (m->dwMessageID) {
        case 186: return static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_pBody));
        default: return CBaseObject::MessageHandler(m);
        }
    }
};

void BM_HundredAreaWatchNodes(benchmark::State& state) {
    HeapInit();
    hw::trace::SetGameLogQuiet(true);
    MissionRegisterPlaceholders();
    static bool registered = (new TClassInfo<AreaBenchCar>("AreaBenchCar", "CBaseObject", g_NoClassProperties), true);
    (void)registered;
    if (!g_pSystem->CreatePhysicsEngine(16, 8, false)) {
        state.SkipWithError("no physics engine");
        return;
    }
    std::string text = "settings type=1 level=1\ninstance class=3 key=1,1 pos=0,0,0\nbox 8 8 8\n";
    for (int i = 0; i < 100; ++i) text += "node class=53 key=2," + std::to_string(i + 1) + "\nprop ref pTestVolume 0\n";
    const mps::Bytes b = mps::Write(mps::ParseText(text));
    CMission* pMission = CMission::GetInstance();
    if (!pMission->LoadImage(b.data(), static_cast<unsigned>(b.size()))) {
        state.SkipWithError("refused");
        return;
    }
    pMission->Initialize(1);
    pMission->Begin();

    kvpdl::Model cube;
    cube.solids = {kvpdl::Box(1, 1, 1)};
    MMmodelList* models = kvpdl::Load({cube});
    MAv3 at(0.0f, 0.0f, 0.0f);
    MAq upright;
    OBobject* body = nullptr;
    phObjectCreate(g_pPhysicsEngine, mmGetModel(models, 0), &at, &upright, &body);
    phObjectMassSet(body, 1000.0f);
    MAv3 inertia(100.0f, 100.0f, 100.0f);
    phObjectMassTensorSet(body, &inertia);
    // One step places the body in the broad phase, overlapping the volume.
    phEngineRun(g_pPhysicsEngine, 0.02f);

    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.iGeometry = -1;
    const HOBJECT hCar = g_pSystem->CreateActor("AreaBenchCar", &cs);
    static_cast<AreaBenchCar*>(__GetClassPointer(hCar))->m_pBody = body;
    pMission->SetPlayer(hCar);
    HOBJECT nodes[100];
    for (int i = 0; i < 100; ++i) {
        nodes[i] = pMission->ResolveNode(i);
        SendMessage(nodes[i], MSG_ENABLE);
        SendMessage(nodes[i], MSG_UPDATE);
    }
    if (static_cast<CAreaWatchNode*>(__GetClassPointer(nodes[99]))->m_Status != CAreaWatchNode::AREA_WATCH_EXIT)
        state.SkipWithError("the car is not inside the volume");
    for (auto _ : state)
        for (HOBJECT h : nodes) SendMessage(h, MSG_UPDATE);

    pMission->Unload();
    g_pSystem->DeleteObject(hCar);
    phObjectKill(&body->head);
    g_pSystem->DestroyPhysicsEngine();
}
BENCHMARK(BM_HundredAreaWatchNodes)->Unit(benchmark::kMicrosecond);

} // namespace
