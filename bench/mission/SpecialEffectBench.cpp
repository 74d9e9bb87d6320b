// Special-effect actors in one mission update: an impact series of 12 points fired by 20 actors
// sharing one bank (every actor fires one impact a frame, the bank's ten items are driven once
// each), and 50 actors of mixed kinds, half running, half idle.
#include <benchmark/benchmark.h>

#include <string>

#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Mission/SpecialEffect.h"
#include "Sfx/SfxServices.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "hw/trace.h"
#include "mps/MpsText.h"

namespace {

const std::string kPoints = "points 1,0,0 2,0,0 3,0,0 4,0,0 5,0,0 6,0,0 7,0,0 8,0,0\n";

std::string Series() {
    std::string s = "series";
    for (int i = 0; i < 12; ++i) s += " " + std::to_string(i) + ",0,2";
    return s + "\n";
}

// Loads the mission, begins it and activates the first nActive actors; false when refused.
bool Begin(benchmark::State& state, const std::string& text, int nActive) {
    HeapInit();
    hw::trace::SetGameLogQuiet(true);
    if (!g_pSystem->CreatePhysicsEngine(16, 8, false)) {
        state.SkipWithError("no physics engine");
        return false;
    }
    const mps::Bytes b = mps::Write(mps::ParseText("settings type=1 level=1\n" + text));
    CMission* pMission = CMission::GetInstance();
    if (!pMission->LoadImage(b.data(), static_cast<unsigned>(b.size()))) {
        state.SkipWithError("refused");
        return false;
    }
    pMission->Initialize(1);
    pMission->Begin();
    for (int i = 0; i < nActive; ++i) SendMessage(pMission->ResolveInstance(i), SpecialEffect::MSG_ACTIVATE);
    return true;
}

void End() {
    CMission::GetInstance()->Unload();
    g_pSystem->DestroyPhysicsEngine();
}

void BM_ImpactSeriesTwentyActorsOneBank(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "instance class=22 key=1," + std::to_string(i + 1) + " pos=0,0,0\nprop enum pType 16\nprop int pSfxFlags 2\n" + Series();
    if (!Begin(state, text, 20)) return;
    CMission* pMission = CMission::GetInstance();
    SpecialEffect* actors[20];
    for (int i = 0; i < 20; ++i) actors[i] = static_cast<SpecialEffect*>(__GetClassPointer(pMission->ResolveInstance(i)));
    for (auto _ : state) {
        CBase::IncreaseGameFrame();
        pMission->OnUpdate();
        // Each series starts again when it has fired its twelve points.
        for (SpecialEffect* a : actors)
            if (a->m_iCount == 12) a->m_iCount = 0;
    }
    const SpecialEffect::SImpactItem* bank = SpecialEffect::ImpactBank(16, 0);
    if (!bank[0].pSfx || (!bank[0].pSfx->m_bRunning && bank[0].pSfx->m_iFrameCounter <= 0))
        state.SkipWithError("the series did not fire");
    End();
}
BENCHMARK(BM_ImpactSeriesTwentyActorsOneBank)->Unit(benchmark::kMicrosecond);

void BM_FiftyMixedEffectActors(benchmark::State& state) {
    const int kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 15, 16, 20, 22};
    std::string text;
    for (int i = 0; i < 50; ++i) {
        const int type = kinds[i % std::size(kinds)];
        text += "instance class=22 key=1," + std::to_string(i + 1) + " pos=0,0,0\nprop enum pType " + std::to_string(type) +
                "\nprop int pSfxFlags " + std::to_string(3 | (i % 2 ? 4 : 0)) + "\nprop float pTimeValue 0.1\n" +
                (type == 15 || type == 16 || type == 20 || type == 22 ? Series() : kPoints);
    }
    if (!Begin(state, text, 25)) return;
    CMission* pMission = CMission::GetInstance();
    for (auto _ : state) {
        CBase::IncreaseGameFrame();
        pMission->OnUpdate();
    }
    End();
}
BENCHMARK(BM_FiftyMixedEffectActors)->Unit(benchmark::kMicrosecond);

} // namespace
