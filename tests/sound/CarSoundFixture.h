// Car sounds on a fresh console: a disc whose car block the bank writer made from entries given in
// code (each a list of records and as many short samples as its records number), the driver up,
// and a bare car (no model, no wheels) whose preset names the entry to play.
#pragma once

#include <map>
#include <memory>

#include "Actors/Car.h"
#include "Actors/VehiclePresets.h"
#include "SoundFixture.h"
#include "Sound/ee/CarSound.h"

namespace kvtest {

struct Rec {
    char type;
    std::vector<float> v;
};

inline kvblk::BankDesc CarEntry(const std::vector<Rec>& records, int samples) {
    kvblk::BankDesc b;
    b.name = "CAR";
    for (int i = 0; i < samples; ++i) {
        kvblk::SampleDesc s;
        s.pcm = kvblk::Harmonic(100.0 + 50.0 * i, 3, 0.1, 22050);
        s.loop = true;
        b.samples.push_back(s);
    }
    for (const Rec& r : records) b.records.push_back({static_cast<uint8_t>(r.type), r.v, {}});
    return b;
}

// An engine like the sample car's: two engine partials, one exhaust, one resonance, two pops.
inline std::vector<Rec> SampleEngine() {
    return {{'N', {2, 1, 1, 2, 0}},          {'E', {1500, 0, 500, 2500, 3500}}, {'E', {4500, 2500, 3500, 7000, 7500}},
            {'X', {3000, 0, 500, 7000, 8000}}, {'R', {-1, 2500, 3000, 4000, 4500}}, {'O', {0.5f, 0.4f, 0.2f, 0.3f}},
            {'T', {3000, 0.9f}},               {'e', {0, 0.5f, 255, 1}},           {'x', {0, 0.3f, 255, 0.8f}},
            {'r', {0, 0.2f, 255, 0.4f}},       {'M', {800, 7000, 5500, 4, 3.5f}},  {'G', {3.2f, 0, 300, 200}},
            {'G', {2.1f, 2500, 250, 150}},     {'G', {1.5f, 2800, 200, 120}},      {'G', {1.1f, 3000, 150, 100}}};
}

class CarSoundTest : public SoundTest {
protected:
    // The car block with these entries, then the driver.
    void StartCars(const std::map<int, kvblk::BankDesc>& entries) {
        kvblk::BlockDesc cars;
        cars.banks.resize(50);
        for (const auto& [at, bank] : entries) cars.banks[static_cast<size_t>(at)] = bank;
        WriteArchive({{"AUDIO/CARS.BLK", kvblk::WriteBlock(cars)}});
        m_pHold = std::make_unique<SoundHack>();
    }
    // A bare car of vehicle number vid whose preset names car-block entry `entry` (-1: none).
    std::unique_ptr<Car> MakeCar(VEHICLE_ID vid, int entry) {
        auto car = std::make_unique<Car>();
        car->vid = vid;
        presets.push_back(std::make_unique<TEVo>(VOEpresets[1]));
        presets.back()->soundBank = static_cast<float>(entry);
        car->cp.pOverrides = entry == -1 ? nullptr : presets.back().get();
        car->cp.radiusOfDrivenWheels = 0.3f;
        return car;
    }
    void TearDown() override {
        cars.clear();
        SoundTest::TearDown();
    }
    std::vector<std::unique_ptr<TEVo>> presets;
    std::vector<std::unique_ptr<Car>> cars;
};

} // namespace kvtest
