// Caching a car's files before its stunt: the car block's entry its vehicle plays (its preset's,
// else the player's or the non-player's default) is kept by the sound loader, and its driver's
// and passenger's skin banks by the file cache; a car without a driver or passenger caches none.
#include <cstring>
#include <optional>

#include "Actors/VehicleManager.h"
#include "Actors/VehiclePresets.h"
#include "CarSoundFixture.h"
#include "Sound/ee/BankLoader.h"
#include "Sound/ee/CarSoundManager.h"
#include "System/FileCache.h"

namespace {

using kvtest::CarEntry;

// The first vehicle number from 1 whose preset's sound entry passes the test (-1: no preset).
std::optional<VEHICLE_ID> VehicleWhoseEntry(bool (*wanted)(int entry)) {
    for (VEHICLE_ID v = 1; v < 124; ++v) {
        const TEVo* o = garage.GetOverrides(v);
        if (wanted(o ? static_cast<int>(o->soundBank) : -1)) return v;
    }
    return std::nullopt;
}

class CarFilesCache : public kvtest::CarSoundTest {
protected:
    void SetUp() override {
        CarSoundTest::SetUp();
        kvblk::BlockDesc cars;
        cars.banks.resize(50);
        for (size_t i = 0; i < cars.banks.size(); ++i) cars.banks[i] = CarEntry(kvtest::SampleEngine(), 1);
        WriteArchive({{"AUDIO/CARS.BLK", kvblk::WriteBlock(cars)},
                      {"DRV/DRIVER0/D04.DB", kvtest::Pattern(64, 4)},
                      {"DRV/PASS0/P01.DB", kvtest::Pattern(32, 1)}});
        m_pHold = std::make_unique<SoundHack>();
    }
    void TearDown() override {
        CSoundLoader::get()->flush_cache();
        CarSoundTest::TearDown();
    }
    static int CachedEntries() {
        int n = 0;
        for (const SB2_EE_Cache& c : CSoundLoader::get()->cache) n += c.bCached;
        return n;
    }
};

TEST_F(CarFilesCache, TheVehiclesEntryAndItsDriversAndPassengersSkinsAreKept) {
    // Vehicle 3: driver skin D04 and passenger skin P01, the only skin files on this disc.
    CacheCarFiles(3);
    const TEVo* o = garage.GetOverrides(3);
    const int entry = o ? static_cast<int>(o->soundBank) : CarSoundManager::OFFB_CAPRI;
    EXPECT_GE(CSoundLoader::get()->bank_cached(BLK_FILE_CARS, entry), 0);
    EXPECT_EQ(CachedEntries(), 1);
    CMemoryStream* driver = OpenCachedFile("drv\\driver0\\d04.db");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(std::memcmp(driver->GetRawBuffer(), kvtest::Pattern(64, 4).data(), 64), 0);
    EXPECT_NE(OpenCachedFile("drv\\pass0\\p01.db"), nullptr);
    // Again: nothing more is kept.
    CacheCarFiles(3);
    EXPECT_EQ(CachedEntries(), 1);
}

TEST_F(CarFilesCache, EachKindOfVehicleKeepsTheEntryItWillPlay) {
    const std::optional<VEHICLE_ID> none = VehicleWhoseEntry([](int e) { return e == -1; });
    const std::optional<VEHICLE_ID> zero = VehicleWhoseEntry([](int e) { return e == 0; });
    const std::optional<VEHICLE_ID> own = VehicleWhoseEntry([](int e) { return e > 9; });
    ASSERT_TRUE(none && zero && own);
    const int ownEntry = static_cast<int>(garage.GetOverrides(*own)->soundBank);
    struct Case {
        const char* what;
        VEHICLE_ID vid;
        int entry;
    };
    const Case cases[] = {
        {"player, no preset: the player's default", *none, CarSoundManager::OFFB_CAPRI},
        {"player, entry 0: its own", *zero, 0},
        {"player with its own entry", *own, ownEntry},
        {"non-player, no preset: the non-player's default", static_cast<VEHICLE_ID>(0x80 | *none), CarSoundManager::OFFB_NP_STARION},
        {"non-player, entry 0: the non-player's default", static_cast<VEHICLE_ID>(0x80 | *zero), CarSoundManager::OFFB_NP_STARION},
        {"non-player with its own entry", static_cast<VEHICLE_ID>(0x80 | *own), ownEntry},
    };
    for (const Case& c : cases) {
        CSoundLoader::get()->flush_cache();
        CacheCarFiles(c.vid);
        EXPECT_GE(CSoundLoader::get()->bank_cached(BLK_FILE_CARS, c.entry), 0) << c.what;
        EXPECT_EQ(CachedEntries(), 1) << c.what;
    }
}

TEST_F(CarFilesCache, ACarWithoutDriverOrPassengerCachesNoSkin) {
    // Vehicle 40 has neither (and its skin files are not on the disc either way).
    CacheCarFiles(40);
    for (const char* name : {"drv\\driver4\\d48.db", "drv\\pass0\\p05.db", "drv\\driver0\\d04.db"})
        EXPECT_EQ(OpenCachedFile(name), nullptr) << name;
    EXPECT_EQ(CachedEntries(), 1) << "its sound entry is still kept";
}

} // namespace
