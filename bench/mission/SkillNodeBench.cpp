// 100 nodes polling one volume with the player's car inside it, in one frame: stop nodes, the car
// too fast to have stopped, and area-watch nodes, waiting for the car to leave. Each frame every
// node asks the volume and the car for their bodies (the stop nodes the car for its speed too)
// and makes one collision test on the physics engine.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Mission/BaseObject.h"
#include "Mission/Mission.h"
#include "Mission/SkillNodes.h"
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

// The player's car as the nodes query it: a body and a speed of 10 mph.
class BenchCar : public CBaseObject {
public:
    OBobject* m_pBody = nullptr;
    DWORD MessageHandler(_tagMESSAGE* m) override {
        switch (m->dwMessageID) {
        case 185: return 10;
        case 186: return static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_pBody));
        default: return CBaseObject::MessageHandler(m);
        }
    }
};

// Polls 100 nodes of the class on one volume; inside(node) says whether a node sees the car in it.
template <typename Inside>
void HundredNodesOnOneVolume(benchmark::State& state, int nodeClass, Inside inside) {
    HeapInit();
    hw::trace::SetGameLogQuiet(true);
    static bool registered = (new TClassInfo<BenchCar>("BenchCar", "CBaseObject", g_NoClassProperties), true);
    (void)registered;
    if (!g_pSystem->CreatePhysicsEngine(16, 8, false)) {
        state.SkipWithError("no physics engine");
        return;
    }
    std::string text = "settings type=1 level=1\ninstance class=3 key=1,1 pos=0,0,0\nbox 8 8 8\n";
    for (int i = 0; i < 100; ++i) text += "node class=" + std::to_string(nodeClass) + " key=2," + std::to_string(i + 1) + "\nprop ref pTestVolume 0\n";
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
    const HOBJECT hCar = g_pSystem->CreateActor("BenchCar", &cs);
    static_cast<BenchCar*>(__GetClassPointer(hCar))->m_pBody = body;
    pMission->SetPlayer(hCar);
    HOBJECT nodes[100];
    for (int i = 0; i < 100; ++i) {
        nodes[i] = pMission->ResolveNode(i);
        SendMessage(nodes[i], MSG_ENABLE);
        SendMessage(nodes[i], MSG_UPDATE);
    }
    if (!inside(__GetClassPointer(nodes[99]))) state.SkipWithError("the car is not inside the volume");
    for (auto _ : state)
        for (HOBJECT h : nodes) SendMessage(h, MSG_UPDATE);

    pMission->Unload();
    g_pSystem->DeleteObject(hCar);
    phObjectKill(&body->head);
    g_pSystem->DestroyPhysicsEngine();
}

void BM_HundredPollingSkillNodes(benchmark::State& state) {
    HundredNodesOnOneVolume(state, 21, [](auto* node) {
        return static_cast<CSkillStopNode*>(node)->m_Status == CSkillStopNode::STOP_INSIDE;
    });
}
BENCHMARK(BM_HundredPollingSkillNodes)->Unit(benchmark::kMicrosecond);

void BM_HundredAreaWatchNodes(benchmark::State& state) {
    HundredNodesOnOneVolume(state, 53, [](auto* node) {
        return static_cast<CAreaWatchNode*>(node)->m_Status == CAreaWatchNode::AREA_WATCH_EXIT;
    });
}
BENCHMARK(BM_HundredAreaWatchNodes)->Unit(benchmark::kMicrosecond);

} // namespace
