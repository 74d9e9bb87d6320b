// The game's impact sounds on the host: make_crash_sound against full pair tables (64 sound
// materials, every pair holding six items, 256 physics materials mapped), including the one-shot
// it starts and its end.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Sound/ee/CrashSound.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "hw/clock.h"
#include "physics/objects/obObject.h"
#include "sce/sif.h"

namespace {

void BM_MakeCrashSoundFullTables(benchmark::State& state) {
    HeapInit();
    hw::ResetClock();
    hw::sif::Reset();
    // The driver up without a disc: the objects share it without opening block files.
    static Sound* snd = [] {
        auto* d = new Sound;
        d->init();
        return d;
    }();
    SoundObjBase::sound = snd;
    static SoundHack* hold = new SoundHack; // never ends the driver
    (void)hold;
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

} // namespace
BENCHMARK_MAIN();
