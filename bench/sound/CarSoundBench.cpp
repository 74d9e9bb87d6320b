// Twelve cars' engine sounds for one 50 Hz frame: each car sound's update (throttle, wheel speeds,
// gearbox, group volumes, pops, the tyres' slide and surface) and its partials', tyres' and
// gearbox's updates, as the sound list runs them, then the driver's frame (levels of every
// sounding partial and the packet to the module).
// One player car on the sample car's entry and eleven non-player cars on two other entries, all
// in earshot, throttles varied so that the gearboxes change gear during the run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Actors/Car.h"
#include "Actors/VehiclePresets.h"
#include "../BenchDisc.h"
#include "Sound/ee/CarSound.h"
#include "SoundObj/SoundObj.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "blk/BlkWriter.h"
#include "hw/clock.h"
#include "sce/sif.h"
#include "hw/sound.h"

namespace {

kvblk::BankDesc Entry(float rpmScale) {
    kvblk::BankDesc b;
    b.name = "BENCH_CAR";
    for (double hz : {150.0, 450.0, 150.0, 330.0}) {
        kvblk::SampleDesc s;
        s.pcm = kvblk::Harmonic(hz * rpmScale, 4, 0.5, 22050);
        s.loop = true;
        b.samples.push_back(s);
    }
    for (int i = 0; i < 3; ++i) {
        kvblk::SampleDesc s;
        s.pcm = kvblk::Noise(static_cast<uint32_t>(i + 1), 0.05, 22050);
        b.samples.push_back(s);
    }
    const std::vector<std::pair<char, std::vector<float>>> records = {
        {'N', {2, 1, 1, 2, 0}},        {'E', {1500, 0, 500, 2500, 3500}}, {'E', {4500, 2500, 3500, 7000, 7500}},
        {'X', {3000, 0, 500, 7000, 8000}}, {'R', {-1, 2500, 3000, 4000, 4500}}, {'O', {0.5f, 0.5f, 0.2f, 0.5f}},
        {'T', {3000, 0.5f}},           {'e', {0, 0.5f, 255, 1}},          {'x', {0, 0.3f, 255, 0.8f}},
        {'r', {0, 0.2f, 255, 0.4f}},   {'M', {800, 7000, 5500, 4, 3.5f}},  {'G', {3.2f, 0, 300, 200}},
        {'G', {2.1f, 2500, 250, 150}}, {'G', {1.5f, 2800, 200, 120}},     {'G', {1.1f, 3000, 150, 100}}};
    for (const auto& [type, values] : records) b.records.push_back({static_cast<uint8_t>(type), values, {}});
    return b;
}

std::vector<uint8_t> CarBlock() {
    kvblk::BlockDesc block;
    block.banks.resize(50);
    block.banks[8] = Entry(1.0f);
    block.banks[20] = Entry(1.2f);
    block.banks[21] = Entry(0.8f);
    return kvblk::WriteBlock(block);
}

void BM_TwelveCarSoundsPerFrame(benchmark::State& state) {
    kvbench::BenchDisc disc("carsound", {{"AUDIO/CARS.BLK", CarBlock()}});
    if (!disc.Ok()) {
        state.SkipWithError(disc.Error().c_str());
        return;
    }
    hw::ResetClock();
    hw::sif::Reset();
    {
        SoundHack hold;
        MAv3 listener(0.0f, 0.0f, 0.0f);
        SoundObjBase::snd()->camera_set_pos(&listener);
        std::vector<std::unique_ptr<TEVo>> presets;
        std::vector<std::unique_ptr<Car>> cars;
        std::vector<std::unique_ptr<CarSound>> sounds;
        for (int i = 0; i < 12; ++i) {
            auto car = std::make_unique<Car>();
            car->vid = i == 0 ? 0u : (VEHICLE_NPC_BIT | static_cast<VEHICLE_ID>(i));
            presets.push_back(std::make_unique<TEVo>(VOEpresets[1]));
            presets.back()->soundBank = static_cast<float>(i == 0 ? 20 : (i % 2 ? 21 : -1));
            car->cp.pOverrides = presets.back().get();
            car->cp.radiusOfDrivenWheels = 0.3f;
            car->cp.thrust = 1.0f;
            car->cp.speed = 5.0f + i;
            sounds.push_back(std::make_unique<CarSound>(car.get()));
            cars.push_back(std::move(car));
        }
        int frame = 0;
        for (auto _ : state) {
            // Throttles sweep up and down so that the engines cross their partials' windows.
            for (size_t i = 0; i < cars.size(); ++i)
                cars[i]->m_fAccelPressureForSound = static_cast<int>((frame * 3 + 20 * i) % 256);
            SoundObjBase::list_update();
            SoundObjBase::snd()->update();
            while (hw::sif::PendingCalls() > 0) hw::Idle();
            ++frame;
        }
        state.counters["cars"] = 12;
        sounds.clear();
        cars.clear();
        SoundObjBase::list_purge();
        SoundObjBase::snd()->camera_set_pos(nullptr);
    }
    // The heap server's client is bound to this run's console: the next run binds afresh.
    CRemoteHeap::release();
    hw::sif::Reset();
}
BENCHMARK(BM_TwelveCarSoundsPerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
