// The driver and passenger figures: which skin a car gets and where its bank lives, the bank
// shared by use counts, the driving pose following the steering, the leans and the passenger's
// sway, and the stunts' scripted ejections launching the driver off a real car.
#include "CarDriveFixture.h"

#include "Actors/Driver.h"
#include "Actors/Passenger.h"
#include "Game/GameInitialisation.h"
#include "System/Heap/Heap.h"
#include "mdb/MdbWriter.h"
#include "skin/SkinWriter.h"

#include <cmath>
#include <cstring>

namespace {

// A database of `count` one-bone motions, motion i with 10 + i frames (so each tells apart).
s_ASMotionDatabaseHeader* MotionDB(unsigned count, std::vector<MAv4>& storage)
{
    std::vector<mdb::Motion> motions(count);
    for (unsigned i = 0; i < count; ++i) {
        motions[i].frames = 10 + i;
        motions[i].bones = 1;
        motions[i].distances.assign(motions[i].frames, 0.0f);
        motions[i].keys.assign(motions[i].frames, mdb::Key{});
    }
    const std::vector<uint8_t> bytes = mdb::WriteMdb(motions);
    storage.assign((bytes.size() + 15) / 16, MAv4(0, 0, 0, 0));
    std::memcpy(storage.data(), bytes.data(), bytes.size());
    return reinterpret_cast<s_ASMotionDatabaseHeader*>(storage.data());
}

std::vector<uint8_t> FigureBank()
{
    skin::BankDesc b;
    b.skins = {skin::Arm(40.0f, 8.0f)};
    b.textures = skin::FlatMaterials({0x800000C0u}, 1);
    b.entries = {{0, 0, 0}};
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(skin::WriteSkinBank(b, out, error)) << error;
    return out;
}

// The motion databases the figures read, the game's own during the test.
class Figures : public kvtest::CarDrive {
protected:
    void SetUp() override
    {
        CarDrive::SetUp();
        m_driverDB = driverMotionDB;
        m_passengerDB = passengerMotionDB;
        driverMotionDB = MotionDB(MAX_DRIVER_MOTION_ENUM, m_driverMotions);
        passengerMotionDB = MotionDB(8, m_passengerMotions);
    }
    void TearDown() override
    {
        driverMotionDB = m_driverDB;
        passengerMotionDB = m_passengerDB;
        CarDrive::TearDown();
    }
    static s_ASMotion* DriverMotion(unsigned i) { return asGetMotion(driverMotionDB, i); }

    // A seated driver of `skin` with no bank (the pose rules need none).
    static void Seat(CDriver& d, e_DriverSkin skin, VEHICLE_DRIVE_SIDE side = LEFT_HAND_DRIVE)
    {
        d.m_currentSkin = skin;
        d.m_left_or_right_hand_drive = side;
        d.m_currentAction = DRIVER_DRIVE_ACTION;
        d.m_nextAction = DRIVER_ACTION_MAX;
        d.SetMotions();
    }

    std::vector<MAv4> m_driverMotions, m_passengerMotions;
    s_ASMotionDatabaseHeader* m_driverDB = nullptr;
    s_ASMotionDatabaseHeader* m_passengerDB = nullptr;
};

TEST(DriverTables, SkinByModelMissionTypeStuntAndLevel)
{
    struct Case {
        VEHICLE_ID id;
        int missionType, stunt, level;
        e_DriverSkin skin;
    };
    const Case cases[] = {
        {0, 1, 1, 1, 0},          {1, 1, 1, 1, 1},           {19, 1, 1, 1, 13},       {19, 1, 23, 1, 46},
        {64, 1, 1, 1, 4},         {101, 1, 1, 1, 33},        {123, 1, 1, 1, 17},      {40, 1, 1, 1, 47},
        {124, 1, 1, 1, 47},       {0x80 | 49, 1, 1, 7, 47},  {0x80 | 61, 1, 1, 7, 47}, {0x80 | 49, 1, 1, 6, 26},
        {49, 1, 1, 7, 26},        // arena: the skeleton's arena skin
        {4, 2, 1, 1, 42},         {6, 3, 1, 1, 41},          {8, 2, 1, 1, 45},        {9, 2, 1, 1, 44},
        {13, 2, 1, 1, 43},        {1, 2, 1, 1, 0},           {40, 2, 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriverSkinFor(c.id, c.missionType, c.stunt, c.level), c.skin)
            << "id " << c.id << " type " << c.missionType << " stunt " << c.stunt << " level " << c.level;
}

TEST(DriverTables, PassengerSkinsAndBankNames)
{
    struct Case {
        VEHICLE_ID id;
        int missionType;
        e_PassengerSkin skin;
    };
    for (const Case& c : {Case{3, 1, 0}, Case{26, 1, 0}, Case{10, 1, 1}, Case{17, 1, 2}, Case{103, 1, 3}, Case{0, 1, 4},
                          Case{3, 2, 4}, Case{17, 3, 4}})
        EXPECT_EQ(PassengerSkinFor(c.id, c.missionType), c.skin) << "id " << c.id << " type " << c.missionType;

    char name[48];
    struct Name {
        e_DriverSkin skin;
        const char* file;
    };
    for (const Name& n : {Name{0, "drv\\driver0\\d01.db"}, Name{9, "drv\\driver1\\d10.db"}, Name{46, "drv\\driver4\\d47.db"}}) {
        DriverSkinFileName(n.skin, name);
        EXPECT_STREQ(name, n.file);
    }
    PassengerSkinFileName(0, name);
    EXPECT_STREQ(name, "drv\\pass0\\p01.db");
    PassengerSkinFileName(3, name);
    EXPECT_STREQ(name, "drv\\pass0\\p04.db");
}

TEST_F(Figures, TwoCarsShareOneBankFreedWithTheLastAndAMissingBankLeavesTheFigureUndrawn)
{
    WriteArchive({{"drv/driver0/d01.db", FigureBank()}});
    CDriver a, b;
    a.LoadDriverSkin(0);
    ASSERT_NE(a.m_currentSkinPointer, nullptr);
    void* file = CDriver::m_driverSkinBanks[0].buffer;
    b.LoadDriverSkin(0);
    EXPECT_EQ(b.m_currentSkinPointer, a.m_currentSkinPointer);
    EXPECT_EQ(CDriver::m_driverSkinBanks[0].buffer, file) << "loaded once";
    EXPECT_EQ(CDriver::m_driverSkinRefCount[0], 2);
    a.Delete();
    EXPECT_EQ(CDriver::m_driverSkinSlots[0], b.m_currentSkinPointer);
    EXPECT_NE(CDriver::m_driverSkinBanks[0].buffer, nullptr);
    b.Delete();
    EXPECT_EQ(CDriver::m_driverSkinRefCount[0], 0);
    EXPECT_EQ(CDriver::m_driverSkinSlots[0], nullptr);
    EXPECT_EQ(CDriver::m_driverSkinBanks[0].buffer, nullptr);

    // D02's bank is not on the disc: no skin, and the use is still counted and given back.
    CDriver c;
    c.LoadDriverSkin(1);
    EXPECT_EQ(c.m_currentSkinPointer, nullptr);
    EXPECT_EQ(CDriver::m_driverSkinRefCount[1], 1);
    c.Delete();
    EXPECT_EQ(CDriver::m_driverSkinRefCount[1], 0);
}

TEST_F(Figures, TheDrivingPoseFollowsTheWheelATenthAFrameWithinItsRange)
{
    struct Case {
        const char* what;
        float wheelAngle;
        std::vector<float> phases; // after each frame, from 0.5
    };
    const Case cases[] = {
        {"full lock one way stops at 0.01", 256.0f, {0.4f, 0.3f, 0.2f, 0.1f, 0.01f, 0.01f}},
        {"full lock the other way stops at 0.99", -256.0f, {0.6f, 0.7f, 0.8f, 0.9f, 0.99f, 0.99f}},
        {"within the dead band nothing moves", 2.0f, {0.5f, 0.5f}},
        {"a small turn is taken whole", 25.6f, {0.45f, 0.45f}},
    };
    for (const Case& c : cases) {
        CDriver d;
        Seat(d, 0);
        float t = 0.0f;
        for (size_t i = 0; i < c.phases.size(); ++i) {
            t += 0.02f;
            d.Step({t, 0.0f, 0.0f, 0.0f, false, c.wheelAngle});
            EXPECT_NEAR(d.m_animationOffset, c.phases[i], 1e-5f) << c.what << ", frame " << i;
        }
        d.m_currentSkin = MAX_DRIVER_SKIN_ENUM;
    }
}

TEST_F(Figures, ReversingLooksBackOverTheSeatSideAndBrakingAndCornersLean)
{
    struct Case {
        const char* what;
        VEHICLE_DRIVE_SIDE side;
        SDriverInputs in; // timeNow is stepped by the test
        e_DriverAction next;
        unsigned motion;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {"left-hand drive reversing", LEFT_HAND_DRIVE, {0, -0.6f, 0, 0, false, 0}, DRIVER_ACTION_BWD, 11, {0.15f, 0.3f, 0.45f}},
        {"right-hand drive reversing", RIGHT_HAND_DRIVE, {0, -0.6f, 0, 0, false, 0}, DRIVER_ACTION_RHS_BWD, 12, {0.15f, 0.3f}},
        {"braking at 33.5 leans forward by half, fading", LEFT_HAND_DRIVE, {0, 0, -33.5f, 0, false, 0}, DRIVER_ACTION_FWD, 9,
         {0.5f * 0.952381f}},
        {"a hard left-hand corner leans right", LEFT_HAND_DRIVE, {0, 0, 0, -30.0f, false, 0}, DRIVER_ACTION_RIGHT, 8, {1.0f, 1.0f}},
        {"a hard right-hand corner leans left", LEFT_HAND_DRIVE, {0, 0, 0, 30.0f, false, 0}, DRIVER_ACTION_LEFT, 7, {1.0f, 1.0f}},
        {"a wobble within the tolerance does nothing", LEFT_HAND_DRIVE, {0, 0, 0, 1.5f, false, 0}, DRIVER_ACTION_MAX, 0, {0.0f}},
        {"no lean while handbraking", LEFT_HAND_DRIVE, {0, 0, 0, 30.0f, true, 0}, DRIVER_ACTION_MAX, 0, {0.0f}},
        // Braking into a corner: the forward lean begun this update gives way to the corner's.
        {"braking into a right-hand corner leans left", LEFT_HAND_DRIVE, {0, 0, -33.5f, 30.0f, false, 0}, DRIVER_ACTION_LEFT, 7,
         {1.0f, 1.0f}},
        {"braking into a left-hand corner leans right", LEFT_HAND_DRIVE, {0, 0, -33.5f, -30.0f, false, 0}, DRIVER_ACTION_RIGHT, 8,
         {1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        CDriver d;
        Seat(d, 0, c.side);
        SDriverInputs in = c.in;
        for (size_t i = 0; i < c.weights.size(); ++i) {
            in.timeNow += 0.02f;
            d.Step(in);
            EXPECT_NEAR(d.m_blendOffset, c.weights[i], 1e-5f) << c.what << ", frame " << i;
        }
        EXPECT_EQ(d.m_nextAction, c.next) << c.what;
        EXPECT_EQ(d.m_nextMotionPointer, c.next == DRIVER_ACTION_MAX ? nullptr : DriverMotion(c.motion)) << c.what;
        EXPECT_EQ(d.m_currentMotionPointer, DriverMotion(10)) << c.what << ": the saloon's driving motion stays the base";
        d.m_currentSkin = MAX_DRIVER_SKIN_ENUM;
    }

    // A forward lean already under way holds a corner's lean off until it has faded.
    {
        CDriver d;
        Seat(d, 0);
        d.Step({0.02f, 0, -33.5f, 0, false, 0});
        d.Step({0.04f, 0, -33.5f, 30.0f, false, 0});
        EXPECT_EQ(d.m_nextAction, DRIVER_ACTION_FWD);
        EXPECT_NEAR(d.m_blendOffset, 0.5f * 0.952381f, 1e-5f);
        d.m_currentSkin = MAX_DRIVER_SKIN_ENUM;
    }

    // Letting off the reverse fades the look back out and ends it.
    CDriver d;
    Seat(d, 0);
    d.Step({0.02f, -0.6f, 0, 0, false, 0});
    d.Step({0.04f, 0.0f, 0, 0, false, 0});
    EXPECT_EQ(d.m_nextAction, DRIVER_ACTION_MAX);
    EXPECT_EQ(d.m_blendOffset, 0.0f);
    EXPECT_EQ(d.m_nextMotionPointer, nullptr);
    // A figure left in its pose by a database without the motion does not fall over.
    s_ASMotionDatabaseHeader* full = driverMotionDB;
    std::vector<MAv4> few;
    driverMotionDB = MotionDB(5, few);
    d.Step({0.06f, -0.6f, 0, 0, false, 0});
    EXPECT_EQ(d.m_nextMotionPointer, nullptr);
    EXPECT_EQ(d.m_currentMotionPointer, nullptr);
    driverMotionDB = full;
    d.m_currentSkin = MAX_DRIVER_SKIN_ENUM;
}

TEST_F(Figures, ThePassengerSwaysUnderHardBrakingAndInCorners)
{
    struct Case {
        const char* what;
        float forward, sideways, weightBefore;
        e_PassengerAction next;
        float weight;
    };
    const Case cases[] = {
        {"braking at 60 with a small lean", -60.0f, 0.0f, 0.1f, PASSENGER_ACTION_FWD, 0.2f * 0.917431f},
        {"braking at 40 is not enough", -40.0f, 0.0f, 0.1f, PASSENGER_ACTION_MAX, 0.1f * 0.917431f},
        {"a hard left corner sways right", 0.0f, -25.0f, 0.0f, PASSENGER_ACTION_RIGHT, 1.0f * 0.917431f},
        {"a right corner sways left", 0.0f, 15.0f, 0.0f, PASSENGER_ACTION_LEFT, 0.5f * 0.917431f},
        {"a slight sway fades to nothing", 0.0f, 0.0f, 0.05f, PASSENGER_ACTION_MAX, 0.0f},
        // A crash: the forward throw stands against a weaker sideways jolt of the same update, and
        // gives way only to a stronger one.
        {"a head-on crash with a slight slew", -450.0f, -7.0f, 0.0f, PASSENGER_ACTION_FWD, 1.0f * 0.917431f},
        {"a glancing crash", -90.0f, -25.0f, 0.0f, PASSENGER_ACTION_RIGHT, 1.0f * 0.917431f},
    };
    for (const Case& c : cases) {
        CPassenger p;
        p.m_currentSkin = 0;
        p.m_currentAction = PASSENGER_DRIVE_ACTION;
        p.SetMotions();
        p.m_blendOffset = c.weightBefore;
        p.Step({0.02f, 0.0f, c.forward, c.sideways, false, 0.0f});
        EXPECT_NEAR(p.m_blendOffset, c.weight, 1e-5f) << c.what;
        EXPECT_EQ(p.m_nextAction, c.next) << c.what;
        p.m_currentSkin = MAX_PASSENGER_SKIN_ENUM;
    }
}

// A recording input stream: the commands the car sends it.
class CommandLog : public kvtest::PadScanStream {
public:
    DWORD OnCommand(int command) override
    {
        commands.push_back(command);
        return 0;
    }
    std::vector<int> commands;
};

class Ejection : public Figures {
protected:
    // Selects a mission whose stunt number is n; false when the game has none.
    static bool SeekStunt(int n)
    {
        for (int l = 0; l < gs_LevelList.GetNumLevels(); ++l) {
            gs_LevelList.SetLevel(l);
            for (int m = 0; m < gs_LevelList.GetNumMissions(l); ++m) {
                gs_LevelList.SetMission(m);
                if (g_pSystem->GetStuntNum() == n)
                    return true;
            }
        }
        return false;
    }
};

TEST_F(Ejection, TheStuntsEjectTheDriverAtTheTriggerPhaseWithTheirLaunch)
{
    struct Case {
        int stunt;
        unsigned exitMotion, nextMotion;
        bool door;
        MAv4 launch; // in the car's frame (the car is not turned)
    };
    const Case cases[] = {
        {12, 20, 17, false, MAv4(1.0f, 0.7f, 0.0f, 0.75f)},
        {16, 37, 17, true, MAv4(1.0f, 0.7f, 0.0f, 0.7f)},
        {20, 28, 29, true, MAv4(1.0f, 0.7f, 0.0f, 0.7f)},
    };
    Plain(van::Write(van::SampleCar()));
    for (const Case& c : cases) {
        ASSERT_TRUE(SeekStunt(c.stunt)) << c.stunt;
        CommandLog input;
        Car* car = Place(MAv3(0, 1, 0), 0.0f, &input);
        ASSERT_NE(car, nullptr);
        CDriver* d = car->GetDriver();
        ASSERT_NE(d, nullptr) << "the sample car (model 0) has a driver";
        SendMessage(m_cars.back(), 806);
        EXPECT_TRUE(car->m_bEjection);
        EXPECT_EQ(car->m_bOpeningDoor, c.door) << c.stunt;
        EXPECT_EQ(d->m_currentMotionPointer, DriverMotion(c.exitMotion)) << c.stunt;
        EXPECT_EQ(d->m_nextMotionPointer, DriverMotion(c.nextMotion)) << c.stunt;
        // The exit motion runs at 30 frames a second through its frames; the launch waits for
        // the trigger phase.
        int frames = 0;
        while (!d->m_driverBody && frames < 200) {
            Step();
            ++frames;
        }
        ASSERT_NE(d->m_driverBody, nullptr) << c.stunt;
        EXPECT_GE(d->m_animationOffset, d->m_AnimationOffsetTrigger) << c.stunt;
        EXPECT_FALSE(car->m_bEjection);
        EXPECT_EQ(input.commands, std::vector<int>{9}) << c.stunt;
        EXPECT_EQ(d->m_currentAction, DRIVER_DRIVE_ACTION) << "an ejection keeps its own motions";
        // Launched with the car's velocity plus the unit direction times 8 times the factor.
        const MAv3 dir = MAv3(c.launch.x(), c.launch.y(), c.launch.z()) * (1.0f / std::sqrt(1.49f));
        const MAv3 expected = Velocity(*car) + dir * (c.launch.w() * 8.0f);
        const MAv3 v = *phObjectVelocity(d->m_driverBody);
        EXPECT_NEAR(v.x(), expected.x(), 0.5f) << c.stunt;
        EXPECT_NEAR(v.y(), expected.y(), 0.5f) << c.stunt;
        car->pInput = nullptr;
        g_pSystem->DeleteObject(m_cars.back());
        m_cars.pop_back();
    }
}

TEST_F(Ejection, StuntTwentyThreeThrowsTheDriverStraightUpAtOnceAndOtherStuntsNever)
{
    Plain(van::Write(van::SampleCar()));
    ASSERT_TRUE(SeekStunt(23));
    CommandLog input;
    Car* car = Place(MAv3(0, 1, 0), 0.0f, &input);
    ASSERT_NE(car, nullptr);
    CDriver* d = car->GetDriver();
    ASSERT_NE(d, nullptr);
    SendMessage(m_cars.back(), 806);
    ASSERT_NE(d->m_driverBody, nullptr);
    EXPECT_EQ(input.commands, std::vector<int>{9});
    EXPECT_FALSE(car->m_bEjection);
    EXPECT_NEAR(phObjectVelocity(d->m_driverBody)->y(), Velocity(*car).y() + 24.0f, 1e-3f);
    car->pInput = nullptr;

    ASSERT_TRUE(SeekStunt(3));
    Car* other = Place(MAv3(10, 1, 0));
    ASSERT_NE(other, nullptr);
    SendMessage(m_cars.back(), 806);
    for (int i = 0; i < 60; ++i)
        Step();
    EXPECT_FALSE(other->m_bEjection);
    EXPECT_EQ(other->GetDriver()->m_driverBody, nullptr);
    EXPECT_FALSE(other->GetDriver()->m_isDriverEjected);

    // Message 809 hides and shows the figure.
    SendMessage(m_cars.back(), 809, nullptr, 0);
    EXPECT_FALSE(other->GetDriver()->m_doRenderDriver);
    SendMessage(m_cars.back(), 809, nullptr, 1);
    EXPECT_TRUE(other->GetDriver()->m_doRenderDriver);
}

// A rider thrown off in a crash flies as a body of its own with the car's velocity plus the pop
// off the seat, plays the fall once through and then curls up.
// A figure's world matrix: the seat point is in the car's frame and turns with it.
TEST(SeatedFigures, TheSeatPointTurnsWithTheCar)
{
    VEHICLE_COSMETIC seat{};
    seat.position[0] = 0.38f; // the car's left
    seat.position[1] = 0.42f;
    seat.position[2] = -0.2f; // behind the middle
    struct Case {
        const char* what;
        float yawDegrees;
        MAv3 expected; // the car at (11, 0, 16)
    } cases[] = {
        {"facing +z", 0.0f, MAv3(11.38f, 0.42f, 15.8f)},
        {"facing +x", 90.0f, MAv3(10.8f, 0.42f, 15.62f)},
        {"facing -z", 180.0f, MAv3(10.62f, 0.42f, 16.2f)},
    };
    for (const Case& c : cases) {
        const float a = c.yawDegrees * 3.14159265f / 180.0f;
        MAm4 car = MAm4::CreateIdentity();
        // Columns: the car's left (x), up (y) and forward (z) axes in the world, then its place.
        car[0] = MAv4(std::cos(a), 0.0f, -std::sin(a), 0.0f);
        car[2] = MAv4(std::sin(a), 0.0f, std::cos(a), 0.0f);
        car[3] = MAv4(11.0f, 0.0f, 16.0f, 1.0f);
        const MAm4 w = SeatMatrix(car, &seat);
        EXPECT_NEAR(w[3][0], c.expected.x(), 1e-5f) << c.what;
        EXPECT_NEAR(w[3][1], c.expected.y(), 1e-5f) << c.what;
        EXPECT_NEAR(w[3][2], c.expected.z(), 1e-5f) << c.what;
        // The figure's own axes are the car's.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(w[0][k], car[0][k], 1e-6f) << c.what;
    }
}

TEST_F(Figures, ARiderThrownOffFliesWithTheCarAndCurlsUpAfterTheFall)
{
    Plain(van::Write(van::CanonicalCar()));
    Car* car = Place(MAv3(0, 1, 0));
    ASSERT_NE(car, nullptr);
    CDriver* d = car->GetDriver();
    ASSERT_NE(d, nullptr);
    MAv3 moving(3.0f, 0.0f, 5.0f);
    car->SetVelocity(moving);
    car->vid = 9; // a snowmobile: its rider falls at a hard blow
    MAm4 identity = MAm4::CreateIdentity();
    MAv3 point(0, 0, 0), blow(0, 16000.0f, 0), passed = blow;
    car->GetParts()->Dent(*car, identity, point, passed, blow);
    car->vid = 0;
    ASSERT_NE(d->m_driverBody, nullptr);
    EXPECT_TRUE(d->m_detached);
    const MAv3 v = *phObjectVelocity(d->m_driverBody);
    EXPECT_NEAR(v.x(), 3.0f, 1e-4f);
    EXPECT_NEAR(v.y(), 2.0f, 1e-4f);
    EXPECT_NEAR(v.z(), 5.0f, 1e-4f);
    // Thrown from the seat: the seat point of the canonical car, (0.35, 0.5, -0.1) above the body.
    const MAv3 at = *phObjectPosition(&d->m_driverBody->head);
    const MAv3 carAt = At(*car);
    EXPECT_NEAR(at.y() - carAt.y(), 0.5f, 0.05f);
    EXPECT_EQ(d->m_currentAction, DRIVER_DETACH_ACTION);
    EXPECT_EQ(d->m_currentMotionPointer, DriverMotion(25)) << "the saloon skeleton's fall";

    // The fall (25 + 10 frames at 30 a second) runs once through, then the curl blends in.
    int frames = 0;
    while (d->m_nextAction != DRIVER_SPECIAL_A_ACTION && frames < 200) {
        Step();
        ++frames;
    }
    EXPECT_NEAR(frames, 35.0f * 50.0f / 30.0f, 2.0f);
    EXPECT_EQ(d->m_nextMotionPointer, DriverMotion(17));
    Step();
    Step();
    EXPECT_NEAR(d->m_blendOffset, 0.3f, 1e-5f);
}

} // namespace
