// The vehicle table, presets and per-model tables, and the manager's counted loads from a disc.
#include "Actors/VehicleLoad.h"
#include "Actors/VehicleManager.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "System/ContentFault.h"
#include "files/DiscFixture.h"
#include "mps/MpsWriter.h"
#include "van/VanWriter.h"

#include <algorithm>
#include <array>

namespace {

TEST(VehicleTable, PathsOfPinnedRows)
{
    // Row ids don't follow model numbers: row 0 is Model001 and row 124 is Model000. The folder
    // can't be worked out from the number either, as Model115 lies in 090 but Model097 and
    // Model099 lie in 000.
    struct Case {
        u32 id;
        const char* path;
    } cases[] = {
        {0, "vehicles\\000\\Model001.van"},   {29, "vehicles\\090\\Model115.van"},  {40, "vehicles\\000\\Model012.van"},
        {102, "vehicles\\000\\Model097.van"}, {103, "vehicles\\000\\Model099.van"}, {118, "vehicles\\090\\Model119.van"},
        {124, "vehicles\\000\\Model000.van"}, {6, "vehicles\\030\\Model030.van"},   {123, "vehicles\\120\\Model124.van"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(vehicleDesc[c.id].sFile, c.path) << c.id;
    // The row-to-model map is a permutation of 0..124.
    std::array<int, VEHICLE_COUNT> seen{};
    // Each slot counts how many rows map to that model. A model used twice shows as 2 and leaves
    // another at 0, so the check for exactly 1 catches both.
    for (u32 i = 0; i < VEHICLE_COUNT; ++i)
        ++seen[vehicleRowModel[i]];
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
    EXPECT_STREQ(garage.GetVehicleTextDescription(5), "-");
}

TEST(VehicleTable, ModelNumberFromTheFileName)
{
    EXPECT_EQ(garage.GetVehicleModelNumber(118), 119);
    EXPECT_EQ(garage.GetVehicleModelNumber(124), 0);
    EXPECT_EQ(garage.GetVehicleModelNumber(0x80 | 118), 119); // by the low 7 bits
    // The table is shared by the whole test program, so the row is copied before its name is
    // overwritten and put back at the end. The checks between are EXPECTs, which don't return
    // early and skip the restore.
    VEHICLE_DESC saved = vehicleDesc[5];
    // Digits alone are not enough: without the "Model" prefix the answer is 0, the same number row
    // 124 has for its real Model000.
    std::snprintf(vehicleDesc[5].sFile, sizeof vehicleDesc[5].sFile, "vehicles\\000\\Car016.van");
    EXPECT_EQ(garage.GetVehicleModelNumber(5), 0);
    // Forward slashes and capitals must parse just like the table's own spelling.
    std::snprintf(vehicleDesc[5].sFile, sizeof vehicleDesc[5].sFile, "vehicles/000/MODEL016.VAN");
    EXPECT_EQ(garage.GetVehicleModelNumber(5), 16);
    vehicleDesc[5] = saved;
}

TEST(VehicleTable, PresetsGoThroughTheFileModelNumber)
{
    // Neither the row nor the model number is itself the preset index: row 29 is Model115, whose
    // preset is 80, and row 118 is Model119, whose preset is 83. Row 40 is Model012, which has
    // none.
    struct Case {
        u32 id;
        int preset; // -1: none
    } cases[] = {{124, 0}, {0, 1}, {1, 2}, {40, -1}, {41, -1}, {29, 80}, {54, -1}, {118, 83}};
    for (const Case& c : cases) {
        TEVo* t = garage.GetOverrides(c.id);
        // Addresses are compared, so the result must point into VOEpresets itself and not at a
        // copy.
        if (c.preset < 0)
            EXPECT_EQ(t, nullptr) << c.id;
        else
            EXPECT_EQ(t, &VOEpresets[c.preset]) << c.id;
    }
    EXPECT_EQ(std::count_if(VOEpresetIndices.begin(), VOEpresetIndices.end(), [](int i) { return i < 0; }), 39);
    const TEVo& p0 = VOEpresets[0];
    EXPECT_FLOAT_EQ(p0.pitchInertia, 829.141f);
    EXPECT_FLOAT_EQ(p0.rollInertia, 1409.8f);
    EXPECT_FLOAT_EQ(p0.momenthack, 0.414306f);
    EXPECT_FLOAT_EQ(VOEpresets[2].wsFatness, 0.0f);
    EXPECT_FLOAT_EQ(VOEpresets[1].susStiffness, 1.077f);
}

TEST(VehicleTable, SpecialPresetsAreExact)
{
    const std::array<float, 22> barrel = {1920, 80.0773f, 1920, 109.843f, 100, 250, 1.66983f, 0.61f, 0.297412f, 1, 60,
                                          30,   100,      49.0431f, 1260, 1, 0, 0, 0.104196f, 1, 0.84f, 0.403991f};
    const std::array<float, 22> ice = {1827.54f, 384, 1827.54f, 109.706f, 104.843f, 250, 3.00314f, 2.02543f, 0.118588f, 1, 4.29795f,
                                       74.5881f, 88.6274f, 50.0079f, 850.558f, 1, 0, 43, 0.502627f, 1, 0.84f, 0.503864f};
    // Both structs are read as 22 floats in a row, so the arrays above follow their field order.
    // Moving or inserting a field shifts the values after it, and the printed index shows where
    // the mismatch starts.
    for (size_t i = 0; i < 22; ++i) {
        EXPECT_EQ(reinterpret_cast<const float*>(&barrelStuntOverrides)[i], barrel[i]) << i;
        EXPECT_EQ(reinterpret_cast<const float*>(&iceCarOverrides)[i], ice[i]) << i;
    }
}

TEST(VehicleTable, ArenaDamageAndDriverSide)
{
    struct Damage {
        u32 id;
        float a, b, c;
    } damage[] = {{9, 0.008f, 1, 1}, {28, 0.3f, 1, 20}, {74, 0.5f, 0.7f, 5}, {50, 0.1f, 1, 1}, {0, 0.1f, 2.5f, 2.4f}, {10, 0.1f, 5, 3.9f}};
    for (const Damage& d : damage) {
        EXPECT_FLOAT_EQ(ArenaDamageValues[d.id].toughness, d.a) << d.id;
        EXPECT_FLOAT_EQ(ArenaDamageValues[d.id].wheelDamage, d.b) << d.id;
        EXPECT_FLOAT_EQ(ArenaDamageValues[d.id].engineImpulse, d.c) << d.id;
    }
    struct Side {
        u32 id;
        VEHICLE_DRIVE_SIDE side;
    } sides[] = {{1, RIGHT_HAND_DRIVE}, {8, DONT_BE_SILLY}, {0, LEFT_HAND_DRIVE}, {102, RIGHT_HAND_DRIVE},
                 {53, DONT_BE_SILLY},   {122, LEFT_HAND_DRIVE}, {116, DONT_BE_SILLY}, {117, LEFT_HAND_DRIVE}};
    for (const Side& s : sides)
        EXPECT_EQ(lhrh_drive[s.id], s.side) << s.id;
}

// Gives each test an initialised garage on level 0. A test packs its files with Disc before asking
// the garage for a car from the disc; TearDown then resets the fault text, level and mission,
// which outlive the fixture object.
class Garage : public kvtest::DiscTest {
protected:
    void SetUp() override
    {
        DiscTest::SetUp();
        garage.Initialise();
        gs_LevelList.SetLevel(0);
    }
    // Leaves the first arena level selected. IsArena answers for the current level, so SetLevel
    // has to come first. FAIL returns from this helper only, and the calling test carries on.
    static void EnterArena()
    {
        for (int i = 0; i < gs_LevelList.GetNumLevels(); ++i) {
            gs_LevelList.SetLevel(i);
            if (gs_LevelList.IsArena())
                return;
        }
        FAIL() << "no arena level";
    }
    void TearDown() override
    {
        ContentFaultClear();
        garage.Initialise(); // the heap starts over: forget every block
        gs_LevelList.SetLevel(0);
        CMission::GetInstance()->Unload();
        DiscTest::TearDown();
    }
    // Names are given with forward slashes, while the vehicle table uses backslashes; the loads
    // below find their files all the same.
    void Disc(std::vector<std::pair<std::string, std::vector<uint8_t>>> files)
    {
        std::vector<kvarchive::Entry> entries;
        for (auto& f : files)
            entries.push_back({f.first, f.second});
        // The archive has at least this one entry, even for an empty list.
        entries.push_back({"system/placeholder.txt", kvtest::Bytes("x")});
        WriteArchive(entries);
    }
};

TEST_F(Garage, CountedLoads)
{
    Disc({{"vehicles/000/Model001.van", van::Write(van::CanonicalCar())}});
    int ver = -1;
    VEHICLE* a = garage.Get(0, &ver);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ver, 0);
    EXPECT_EQ(garage.GetVehicleVersion(0), 0);
    VEHICLE* b = garage.Get(0, nullptr);
    EXPECT_EQ(a, b) << "loaded once";
    EXPECT_EQ(garage.GetUsage(0), 2);
    garage.Release(0);
    EXPECT_TRUE(garage.IsLoaded(0));
    garage.Release(0);
    EXPECT_FALSE(garage.IsLoaded(0));
    garage.Release(0); // already 0: nothing
    EXPECT_EQ(garage.GetUsage(0), 0);

    // Two Gets bring the count to 2. DeleteAll takes one off, leaving 1 and the model loaded; the
    // second call reaches 0 and unloads it.
    garage.Get(0, nullptr);
    garage.Get(0, nullptr);
    garage.DeleteAll();
    EXPECT_TRUE(garage.IsLoaded(0)) << "a model held twice stays loaded";
    EXPECT_EQ(garage.GetUsage(0), 1);
    garage.DeleteAll();
    EXPECT_FALSE(garage.IsLoaded(0));
}

TEST_F(Garage, MissingFilesAndTheArenaFallback)
{
    van::Vehicle gunv = van::Variant("gunv");
    // Model000 belongs to row 124 and Model002 to row 1. Row 0's Model001 is left out on purpose,
    // so row 0 tests the missing file and row 1 the refused one.
    Disc({{"vehicles/000/Model000.van", van::Write(gunv)}, {"vehicles/000/Model002.van", van::Write(van::CanonicalCar(), van::Corruption::BadVersion)}});
    // A car the disc cannot give stops the run, naming the file.
    EXPECT_EQ(garage.Get(0, nullptr), nullptr) << "no file outside the arena";
    EXPECT_EQ(garage.GetUsage(0), 0);
    EXPECT_STREQ(ContentFaultText(), "vehicles\\000\\Model001.van: the file is not in the disc archive");
    // Cleared so that the next check reads only the fault raised by its own load.
    ContentFaultClear();
    EXPECT_EQ(garage.Get(1, nullptr), nullptr) << "version 4";
    EXPECT_FALSE(garage.IsLoaded(1));
    EXPECT_EQ(std::string(ContentFaultText()), std::string("vehicles\\000\\Model002.van: ") + vehicleLastError());
    ContentFaultClear();

    EnterArena();
    int ver = -1;
    VEHICLE* v = garage.Get(0, &ver);
    ASSERT_NE(v, nullptr) << "Model000 stands in";
    EXPECT_STREQ(ContentFaultText(), "");
    EXPECT_EQ(ver, 1);
    EXPECT_EQ(garage.GetVehicleVersion(0), 1) << "stored on the requested row";
    EXPECT_EQ(garage.GetVehicleVersion(124), 1);
    garage.Release(0);
}

TEST_F(Garage, NonPlayerCarsAreTheMissions)
{
    // Four non-player cars; only car 3 has an image of its own.
    mps::Mission m = mps::EmptyCareer();
    for (int i = 0; i < 4; ++i)
        m.npcs.push_back({5, i == 3 ? van::Write(van::CanonicalCar()) : mps::Bytes{}});
    const mps::Bytes bytes = mps::Write(m);
    CMission* mission = CMission::GetInstance();
    ASSERT_TRUE(mission->LoadImage(bytes.data(), static_cast<unsigned>(bytes.size()))) << mission->GetLoadRefusal();
    // Bit 7 marks a non-player car, the bits from 8 up hold its index in the mission and the low 7
    // bits its row: 0x80 + 0x300 + 5 = 0x385. All four cars share row 5, so only the index tells
    // them apart.
    const VEHICLE_ID npc = 0x80 | (3 << 8) | 5;
    const u8* record = mission->GetNonPlayerCar(static_cast<int>(npc));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(garage.IsLoaded(npc));
    int ver = 0;
    // Get hands out the mission's own record, so the pointer is good only until the mission is
    // unloaded, and row 5's count stays 0.
    EXPECT_EQ(reinterpret_cast<u8*>(garage.Get(npc, &ver)), record);
    EXPECT_EQ(ver, 1);
    EXPECT_EQ(garage.Get(0x80 | (2 << 8) | 5, nullptr), nullptr) << "car 2 has no image";
    EXPECT_EQ(garage.GetUsage(5), 0);
    garage.Release(npc);
    garage.Delete(npc);
    // Load answers false although IsLoaded was true for this id: the image arrives with the
    // mission, not through the garage.
    EXPECT_FALSE(garage.Load(npc));
    mission->Unload();
    EXPECT_EQ(garage.Get(npc, &ver), nullptr) << "gone with the mission";
}

TEST(CreateVehicle, ClassByFlags)
{
    EXPECT_STREQ(VehicleClassName(0), "Car");
    EXPECT_STREQ(VehicleClassName(1), "CArenaCar");
    EXPECT_STREQ(VehicleClassName(8), "CArenaCarLauncherCar");
    // 9 is 8 + 1: when both bits are set, bit 0 wins over the launcher bit. Bits 1 and 2 alone
    // leave a plain Car.
    EXPECT_STREQ(VehicleClassName(9), "CArenaCar");
    EXPECT_STREQ(VehicleClassName(2 | 4), "Car");
}

} // namespace
