// The game's sounds on the host: make_crash_sound against full pair tables (64 sound materials,
// every pair holding six items, 256 physics materials mapped), including the one-shot it starts
// and its end; and one frame of a level's sound from the sample disc (the administrator's
// managers with their banks, a car's impacts every few frames, the sound objects' update, the
// driver's packet and the module's mix of the frame).
#include <benchmark/benchmark.h>

#include <cstring>

#include "../BenchGame.h"
#include "Sound/ee/CrashSound.h"
#include "Sound/ee/SoundAdmin.h"
#include "hw/sound.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "hw/clock.h"
#include "physics/objects/obObject.h"
#include "sce/sif.h"

namespace {

// The driver of the sample disc, as start-up brings it up (it opens the block files), held for
// the binary's life.
Sound* Driver() {
    static Sound* snd = [] {
        kvbench::EnsureGame("kv_bench_gamesound");
        hw::ResetClock();
        hw::sif::Reset();
        new SoundHack;
        return SoundObjBase::snd();
    }();
    return snd;
}

void BM_MakeCrashSoundFullTables(benchmark::State& state) {
    Sound* snd = Driver();
    static MAv3 listener(0.0f, 0.0f, 0.0f);
    snd->camera_set_pos(&listener);

    CrashSoundManager* m = new CrashSoundManager;
    CrashSoundManager::me = m;
    // Off the update list, so that emptying the list each round ends only the one-shots.
    SoundObjBase::unreg(m);
    CrashSBData d;
    d.curr_bank = IDB_CRASH0;
    d.num_phys_materials = CrashSBData::MAX_PHYS;
    d.num_sound_materials = CrashSBData::MAX_SOUND;
    d.default_sample = 1;
    CrashSoundManager::add_tables(d, m->elide, m->cst);
    for (int p = 0; p < CrashSBData::MAX_PHYS; ++p) {
        const int in = p;
        m->elide->add(Elision::Entry{p % CrashSBData::MAX_SOUND, 1, &in});
    }
    for (int a = 0; a < CrashSBData::MAX_SOUND; ++a)
        for (int b = a; b < CrashSBData::MAX_SOUND; ++b)
            for (int k = 0; k < CrashSoundTable::MAX_ITEMS; ++k)
                m->cst->insert(a, b, CrashItem{IDB_CRASH0, k, 1.0f, 1.0f, 300.0f * float(k)});
    m->add_bank(d, 99);

    void* storage = HeapAllocate(sizeof(OBobject), 16);
    std::memset(storage, 0, sizeof(OBobject));
    auto* body = static_cast<OBobject*>(storage);
    body->dynamics.position = MAv3(3.0f, 0.0f, 4.0f);
    COLLISIONINFO ci;
    std::memset(static_cast<void*>(&ci), 0, sizeof ci);
    int n = 0;
    for (auto _ : state) {
        ci.material[0] = 1 + (n * 7) % CrashSBData::MAX_PHYS;
        ci.material[1] = 1 + (n * 13) % CrashSBData::MAX_PHYS;
        ci.impulse = MAv3(0.0f, float(n % 400), 0.0f);
        ++n;
        m->timeout = 0;
        make_crash_sound(body, &ci, false);
        SoundObjBase::list_purge();
    }
    HeapFree(storage);
    CrashSoundManager::release();
    snd->camera_set_pos(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeCrashSoundFullTables)->Unit(benchmark::kNanosecond);

void AdvanceFrame() {
    bool due = false;
    hw::ScheduleEvent(20000000, [&] { due = true; });
    while (!due) hw::Idle();
}

void BM_SampleLevelSoundFrame(benchmark::State& state) {
    Sound* snd = Driver();
    static MAv3 listener(0.0f, 1.0f, 0.0f);
    snd->camera_set_pos(&listener);
    SoundAdmin::get(SoundAdmin::IN_GAME);
    hw::sound::SetSink([](const int16_t* f, size_t n) { benchmark::DoNotOptimize(f[2 * n - 1]); });

    void* storage = HeapAllocate(sizeof(OBobject), 16);
    std::memset(storage, 0, sizeof(OBobject));
    auto* body = static_cast<OBobject*>(storage);
    body->dynamics.position = MAv3(3.0f, 0.0f, 4.0f);
    COLLISIONINFO ci;
    std::memset(static_cast<void*>(&ci), 0, sizeof ci);
    ci.material[0] = 11; // a car
    int frame = 0;
    for (auto _ : state) {
        // The car bumps along the ground: impacts of every hardness, heard when the hold-off allows.
        ci.material[1] = 1 + frame % 6;
        ci.impulse = MAv3(0.0f, float(1 + (frame * 37) % 2000), 0.0f);
        make_crash_sound(body, &ci, false);
        sndCamera.Update();
        SoundObjBase::list_update();
        snd->update();
        while (hw::sif::PendingCalls() > 0) hw::Idle();
        AdvanceFrame();
        hw::sound::MixUntilNow();
        ++frame;
    }
    SoundAdmin::release();
    SoundObjBase::list_purge();
    HeapFree(storage);
    snd->camera_set_pos(nullptr);
    hw::sound::SetSink(nullptr);
}
BENCHMARK(BM_SampleLevelSoundFrame)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
