// Twenty drivers a frame: each one's update (steering, braking and cornering leans on varying
// inputs) and its pose (the driving motion blended with the lean), on the four-joint motions of
// the driver database's size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Actors/Driver.h"
#include "Game/GameInitialisation.h"
#include "System/Heap/Heap.h"
#include "mdb/MdbWriter.h"

namespace {

// Serialises generated motions into one 16-byte-aligned heap block, which the caller receives;
// nothing here frees it.
s_ASMotionDatabaseHeader* DriverDatabase()
{
    std::vector<mdb::Motion> motions(MAX_DRIVER_MOTION_ENUM);
    for (size_t i = 0; i < motions.size(); ++i) {
        mdb::Motion& m = motions[i];
        m.frames = 17;
        m.bones = 4;
        m.distances.assign(m.frames, 0.0f);
        for (uint32_t f = 0; f < m.frames; ++f)
            for (uint32_t b = 0; b < m.bones; ++b) {
                // The key turns the bone about x by this angle, hence the half angles. Frame 2,
                // bone 1, motion 3 gives 0.18 rad, so neighbouring motions differ and a blend has
                // something to mix.
                const float a = 0.03f * float(f + b + i);
                m.keys.push_back({{float(b), 40.0f, 0.0f}, {std::sin(a / 2), 0.0f, 0.0f, std::cos(a / 2)}});
            }
    }
    const std::vector<uint8_t> bytes = mdb::WriteMdb(motions);
    HeapInit();
    void* block = HeapAllocate(unsigned(bytes.size()), 16);
    std::memcpy(block, bytes.data(), bytes.size());
    return static_cast<s_ASMotionDatabaseHeader*>(block);
}

void BM_TwentyDriversUpdatedAndPosed(benchmark::State& state)
{
    driverMotionDB = DriverDatabase();
    // Static, so state from an earlier run carries over except for what the loop below sets again.
    static CDriver drivers[20];
    for (int i = 0; i < 20; ++i) {
        CDriver& d = drivers[i];
        d.m_currentSkin = i % 46;
        d.m_currentAction = DRIVER_DRIVE_ACTION;
        d.m_nextAction = DRIVER_ACTION_MAX;
        // Takes no arguments, so the skin and both actions are set first.
        d.SetMotions();
    }
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.02f;
        for (int i = 0; i < 20; ++i) {
            CDriver& d = drivers[i];
            // Drivers sit one radian apart and advance 0.06 a frame, so a single frame mixes
            // different steering, braking and leaning inputs.
            const float phase = t * 3.0f + float(i);
            const SDriverInputs in{t, std::sin(phase) * 0.8f, std::cos(phase) * 60.0f, std::sin(phase * 0.7f) * 30.0f, false,
                                   std::sin(phase * 0.3f) * 256.0f};
            d.Step(in);
            if (d.m_currentMotionPointer) {
                // Blending needs both a positive weight and a second motion; otherwise the current
                // motion alone fills the same skeleton.
                if (d.m_blendOffset > 0.0f && d.m_nextMotionPointer)
                    asBlendMotion(d.m_currentMotionPointer, d.m_nextMotionPointer, d.m_animationOffset, d.m_blendOffset,
                                  &d.m_currentSkeleton);
                else
                    asApplyMotion(d.m_currentMotionPointer, d.m_animationOffset, &d.m_currentSkeleton);
            }
        }
        benchmark::DoNotOptimize(drivers[19].m_currentSkeleton.joints[3].current_transform);
    }
    for (CDriver& d : drivers)
        d.m_currentSkin = MAX_DRIVER_SKIN_ENUM;
    driverMotionDB = nullptr;
}
// An iteration covers all twenty drivers: 40 microseconds reported means 2 per driver.
BENCHMARK(BM_TwentyDriversUpdatedAndPosed)->Unit(benchmark::kMicrosecond);

} // namespace
