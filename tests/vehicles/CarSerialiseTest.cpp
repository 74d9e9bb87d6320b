// The car's snapshot records: the fixed part of 268 bytes and the control state of 144, with
// their stored offsets, and a write-read round trip.
#include "Actors/Car.h"
#include "Actors/Cosmetic.h"
#include "Actors/Vehicle.h"
#include "Sfx/SfxPedShadow.h"
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"
#include "System/SerialiseFields.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

float FloatAt(const u8* p, size_t at)
{
    float f;
    std::memcpy(&f, p + at, 4);
    return f;
}
u32 WordAt(const u8* p, size_t at)
{
    u32 w;
    std::memcpy(&w, p + at, 4);
    return w;
}

class CarSnapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool heap = [] { HeapInit(); return true; }();
        (void)heap;
        ASSERT_TRUE(stream.Open(MEMSTREAM_DATA, 1024));
    }
    CMemoryStream stream;
};

TEST_F(CarSnapshot, ControlStateIs144BytesAtItsOffsets)
{
    Car car;
    car.cp.thrust = 1;
    car.cp.brakePressure = 7;
    car.cp.wheelspin = 68;
    car.cp.autobrake = 3;
    car.cp.twist = MAv3(2, 3, 4);
    car.cp.impulse = MAv3(5, 6, 7);
    car.cp.carSkidAmount = 8;
    car.cp.gearchange = true;
    car.cp.radiusOfDrivenWheels = 0.3f;
    car.cp.pOverrides = &VOEpresets[1];
    car.cp.momenthack = 0.5f;
    car.cp.thisVel = MAv3(9, 10, 11);
    car.cp.lastVel = MAv3(12, 13, 14);
    SerialiseOut out(&stream);
    EXPECT_EQ(car.SerialiseControl(out), 144u);
    const u8* b = stream.GetRawBuffer();
    struct Field {
        size_t at;
        float value;
    } floats[] = {{0, 1}, {24, 7}, {48, 2}, {56, 4}, {64, 5}, {80, 8}, {100, 0.3f}, {108, 0.5f}, {112, 9}, {128, 12}, {136, 14}};
    for (const Field& f : floats)
        EXPECT_EQ(FloatAt(b, f.at), f.value) << f.at;
    EXPECT_EQ(WordAt(b, 28), 68u);
    EXPECT_EQ(WordAt(b, 36), 3u);
    EXPECT_EQ(WordAt(b, 96), 1u) << "a 4-byte bool";
    EXPECT_EQ(WordAt(b, 104), 0u) << "the preset pointer is never stored";
}

TEST_F(CarSnapshot, FixedPartIs268Bytes)
{
    Car car;
    car.wheelOnGroundCount = 3;
    car.pastCarData[0].vel = MAv3(1, 2, 3);
    car.pastCarData[1].angvel = MAv3(4, 5, 6);
    car.m_iHackFlags = 0x8008;
    car.shadowTranslate[1] = MAv4(7, 8, 9, 10);
    car.carDamageFactor = 0.3f;
    SerialiseOut out(&stream);
    EXPECT_EQ(car.SerialiseFixed(out), 268u);
    const u8* b = stream.GetRawBuffer();
    EXPECT_EQ(WordAt(b, 0), 3u);
    EXPECT_EQ(FloatAt(b, 24), 1.0f);   // pastCarData[0].vel
    EXPECT_EQ(FloatAt(b, 72), 4.0f);   // pastCarData[1].angvel
    EXPECT_EQ(WordAt(b, 116), 0x8008u); // m_iHackFlags
    EXPECT_EQ(FloatAt(b, 188), 7.0f);  // shadowTranslate[1]
    EXPECT_EQ(FloatAt(b, 264), 0.3f);  // carDamageFactor, last
}

TEST_F(CarSnapshot, RoundTripRebuildsThePreset)
{
    struct Case {
        int hack;
        TEVo* before;
        TEVo* after;
    } cases[] = {
        {HACK_BARREL, nullptr, &barrelStuntOverrides},
        {HACK_ICECAR, nullptr, &iceCarOverrides},
        {0, &VOEpresets[4], &VOEpresets[4]}, // kept from before the read
    };
    for (const Case& c : cases) {
        Car a;
        a.m_iHackFlags = c.hack;
        a.cp.speed = 12.5f;
        a.cp.wheelAngle = -240;
        a.cp.squareIsBrake = 1;
        a.damage = 0.25f;
        a.isSirenOn = true;
        a.noCollisionCounter = 77;
        stream.MoveTo(0);
        {
            SerialiseOut out(&stream);
            a.SerialiseFixed(out);
            a.SerialiseControl(out);
        }
        Car b;
        b.cp.pOverrides = c.before;
        stream.MoveTo(0);
        SerialiseIn in(&stream);
        EXPECT_EQ(b.SerialiseFixed(in) + b.SerialiseControl(in), 268u + 144u);
        EXPECT_EQ(b.cp.pOverrides, c.after);
        EXPECT_EQ(b.cp.speed, 12.5f);
        EXPECT_EQ(b.cp.wheelAngle, -240.0f);
        EXPECT_EQ(b.cp.squareIsBrake, 1);
        EXPECT_EQ(b.damage, 0.25f);
        EXPECT_TRUE(b.isSirenOn);
        EXPECT_EQ(b.noCollisionCounter, 77);
        EXPECT_EQ(b.m_iHackFlags & HACK_PRESET, c.hack ? HACK_PRESET : 0);
    }
}

// The counts of the car's tables come from its own part tree: a stored count is read past, and
// one outside its table is damage that refuses the whole fixed part. Each count at its table's
// size is taken as any other record, one past it (or below 0) changes nothing.
TEST_F(CarSnapshot, ACountOutsideItsTableRefusesTheFixedPart)
{
    struct Case {
        const char* what;
        size_t at;
        s32 stored;
        bool taken;
    } cases[] = {
        {"driven wheels at the table's 6", 4, kMaxDrivenWheels, true},
        {"driven wheels one past", 4, kMaxDrivenWheels + 1, false},
        {"driven wheels below 0", 4, -1, false},
        {"wheels at the table's 18", 136, kMaxVehicleWheels, true},
        {"wheels one past", 136, kMaxVehicleWheels + 1, false},
        {"cosmetic points at the table's 23", 260, kNumCosmetics, true},
        {"cosmetic points one past", 260, kNumCosmetics + 1, false},
        {"cosmetic points far past", 260, 0x7FFFFFFF, false},
        {"cosmetic points below 0", 260, -1, false},
        // Floats that are not numbers are damage too; the first, a middle and the last run.
        {"past velocity not a number", 24, 0x7FC00000, false},
        {"damage not a number", 228, 0x7FC00000, false},
        {"cull radius infinite", 132, 0x7F800000, false},
        {"damage factor, the last word, infinite", 264, static_cast<s32>(0xFF800000u), false},
        {"cull radius the largest float", 132, 0x7F7FFFFF, true},
    };
    for (const Case& c : cases) {
        Car saved;
        saved.damage = 0.5f;
        saved.noCollisionCounter = 9;
        stream.MoveTo(0);
        {
            SerialiseOut out(&stream);
            ASSERT_EQ(saved.SerialiseFixed(out), 268u);
        }
        std::memcpy(stream.GetRawBuffer() + c.at, &c.stored, 4);
        Car restored;
        restored.wheelCount = 4;
        restored.drivenWheelCount = 2;
        restored.nCosmeticsToUpdate = 1;
        stream.MoveTo(0);
        SerialiseIn in(&stream);
        EXPECT_EQ(restored.SerialiseFixed(in), c.taken ? 268u : 0u) << c.what;
        EXPECT_EQ(restored.damage, c.taken ? 0.5f : 0.0f) << c.what;
        EXPECT_EQ(restored.noCollisionCounter, c.taken ? 9 : 0) << c.what << ": the record is taken whole or not at all";
        EXPECT_EQ(restored.wheelCount, 4) << c.what;
        EXPECT_EQ(restored.drivenWheelCount, 2) << c.what;
        EXPECT_EQ(restored.nCosmeticsToUpdate, 1) << c.what << ": the car updates the cosmetic points its tree has";
    }
}

// The control state is taken whole or not at all: a float that is not a number (the steering angle
// reaches integer steps of the control) or a short record leaves it as it was; the pad words are
// not read.
TEST_F(CarSnapshot, AControlStateWithAFloatThatIsNotANumberChangesNothing)
{
    struct Case {
        const char* what;
        size_t at;
        u32 stored;
        unsigned size;
        bool taken;
    } cases[] = {
        {"steering angle not a number", 4, 0x7FC00000u, 144, false},
        {"steering angle far past full lock", 4, 0x71000000u, 144, true},
        {"last velocity's z infinite", 136, 0x7F800000u, 144, false},
        {"a pad word not a number", 44, 0x7FC00000u, 144, true},
        {"one byte short", 4, 0x3F800000u, 143, false},
    };
    for (const Case& c : cases) {
        Car saved;
        saved.cp.speed = 12.5f;
        saved.cp.wheelAngle = 1.0f;
        stream.MoveTo(0);
        {
            SerialiseOut out(&stream);
            ASSERT_EQ(saved.SerialiseControl(out), 144u);
        }
        std::memcpy(stream.GetRawBuffer() + c.at, &c.stored, 4);
        CMemoryStream record;
        ASSERT_TRUE(record.Open(stream.GetRawBuffer(), c.size));
        Car restored;
        restored.m_iHackFlags = HACK_BARREL;
        restored.cp.speed = 3.0f;
        SerialiseIn in(&record);
        EXPECT_EQ(restored.SerialiseControl(in), c.taken ? 144u : 0u) << c.what;
        EXPECT_EQ(restored.cp.speed, c.taken ? 12.5f : 3.0f) << c.what;
        EXPECT_EQ(restored.cp.pOverrides, c.taken ? &barrelStuntOverrides : nullptr) << c.what << ": the preset comes with the record";
    }
}

// A record that ends inside the fixed part changes none of it.
TEST_F(CarSnapshot, AShortFixedPartChangesNothing)
{
    Car saved;
    saved.wheelOnGroundCount = 3;
    {
        SerialiseOut out(&stream);
        saved.SerialiseFixed(out);
    }
    CMemoryStream shorter;
    ASSERT_TRUE(shorter.Open(stream.GetRawBuffer(), 267));
    Car restored;
    SerialiseIn in(&shorter);
    EXPECT_EQ(restored.SerialiseFixed(in), 0u);
    EXPECT_EQ(restored.wheelOnGroundCount, 0) << "the first field, whole in the record, is not taken either";
}

// The blob-shadow slot is the car's own for its whole life: a snapshot taken from another car
// (or from this car in another session) must neither take it over nor leave it taken.
TEST_F(CarSnapshot, ReadingKeepsTheCarsOwnBlobShadowSlot)
{
    CSfxPedShadow pool(nullptr, 1, 50);
    CSfxPedShadow* const was = gSfxCarShadow;
    gSfxCarShadow = &pool;
    auto taken = [&] {
        int n = 0;
        for (int i = 0; i < pool.maxNumberShadows; ++i)
            n += pool.allocatedIndices[i] != 0;
        return n;
    };
    const int before = taken();
    {
        Car saved;
        ASSERT_GE(saved.shadowIndex, 0);
        {
            SerialiseOut out(&stream);
            saved.SerialiseFixed(out);
        }
        {
            Car restored;
            const int own = restored.shadowIndex;
            ASSERT_GE(own, 0);
            ASSERT_NE(own, saved.shadowIndex);
            stream.MoveTo(0);
            SerialiseIn in(&stream);
            EXPECT_EQ(restored.SerialiseFixed(in), 268u) << "the stored slot still takes its 4 bytes";
            EXPECT_EQ(restored.shadowIndex, own);
        }
        EXPECT_TRUE(pool.allocatedIndices[saved.shadowIndex]) << "the restored car freed the saved car's slot";
        EXPECT_EQ(taken(), before + 1) << "the restored car's own slot leaked";
    }
    EXPECT_EQ(taken(), before);
    gSfxCarShadow = was;
}

} // namespace
