// A hundred pedestrian bodies a frame: each one's update (motion time, pending actions and their
// blends, turns towards a target facing that keeps changing, movement along the facing, idle
// pauses) on the sample disc's pedestrian motions, in the mix of skins and actions a busy street
// has.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Actors/AnimatedNPC.h"
#include "Game/GameInitialisation.h"
#include "Mission/Base.h"
#include "System/Heap/Heap.h"
#include "mdb/MdbWriter.h"
#include "ped/PedFigures.h"

namespace {

void BM_HundredBodiesUpdated(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = mdb::WriteMdb(ped::PedMotions());
    HeapInit();
    void* block = HeapAllocate(unsigned(bytes.size()), 16);
    std::memcpy(block, bytes.data(), bytes.size());
    pedMotionDB = static_cast<s_ASMotionDatabaseHeader*>(block);
    CBase::m_uGameFrame = 1;

    static constexpr e_Skin kSkins[] = {A1_MALE, A4_FEMALE, A6_CHILD, F1_FAT, LON5_BIRD, E7_DOG, M2_MALE, B5_FEMALE};
    static constexpr e_Action kActions[] = {ACTION_ID_WALK, ACTION_ID_IDLE1, ACTION_ID_RUN, ACTION_ID_IDLE7, ACTION_ID_STROLL};
    std::vector<std::unique_ptr<CAnimatedNPC>> bodies;
    for (int i = 0; i < 100; ++i) {
        auto b = std::make_unique<CAnimatedNPC>();
        b->setSkin(kSkins[i % 8]);
        b->setAction(kActions[i % 5]);
        b->next_action = ACTION_ID_MAX;
        b->SetMotions();
        b->current_position = MAv3(float(i % 10), 0.0f, float(i / 10));
        b->target_speed = 1.0f;
        bodies.push_back(std::move(b));
    }
    u32 frame = 0;
    for (auto _ : state) {
        CBase::IncreaseGameFrame();
        ++frame;
        for (size_t i = 0; i < bodies.size(); ++i) {
            CAnimatedNPC& b = *bodies[i];
            // Every so often a body is given somewhere else to face and something else to do.
            if ((frame + i) % 60 == 0) {
                const float s = (frame + i) % 120 == 0 ? 1.0f : -1.0f;
                b.target_direction = MAv3(s * 0.8f, 0.0f, 0.6f);
                b.setAction(kActions[(frame / 60 + i) % 5]);
            }
            b.Update();
        }
        benchmark::DoNotOptimize(bodies.front()->current_position);
    }
    bodies.clear();
    HeapFree(block);
    pedMotionDB = nullptr;
}
BENCHMARK(BM_HundredBodiesUpdated)->Unit(benchmark::kMicrosecond);

} // namespace
