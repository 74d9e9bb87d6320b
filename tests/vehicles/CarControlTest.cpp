// Car control: pad scans to control packets, packets to the control state, and wheelspin, on
// a car object alone (no body is needed for these).
#include "Actors/Car.h"
#include "System/Input.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Scan : _tagJOYPADSCAN {
    Scan() : _tagJOYPADSCAN{} {}
};

class Control : public ::testing::Test {
protected:
    void SetUp() override { car.cp.pOverrides = nullptr; }
    SCarControlPacket Packet(const _tagJOYPADSCAN& s)
    {
        SCarControlPacket p{};
        car.MakeScan(s, p);
        return p;
    }
    Car car;
};

TEST_F(Control, ThrottleFromCross)
{
    struct Case {
        VEHICLE_ID vid;
        int hack;
        u8 cross;
        int accel;
    } cases[] = {
        {0, 0, 255, 126},         // 141, x 9 / 10 for the player
        {0x80, 0, 255, 126},      // 141 clamped for a non-player car
        {0, 0, 16, 0},            // 8: below 9
        {0x80, HACK_AI, 18, 18},  // 10 + 8
        {0x80, HACK_AI, 16, 0},   // 8: none
        {0, 0, 100, 49},          // 55 x 9 / 10
    };
    for (const Case& c : cases) {
        car.vid = c.vid;
        car.m_iHackFlags = c.hack;
        Scan s;
        s.iCross = c.cross;
        EXPECT_EQ(Packet(s).acceleration, c.accel) << int(c.cross) << " vid " << c.vid;
    }
}

TEST_F(Control, BrakeOrReverseLatchesForThePress)
{
    Scan square;
    square.iSquare = 255; // 141 -> 126
    Scan none;
    // Rolling forward: brakes for the whole press, even once stopped.
    car.cp.wheelSpeed = 1.0f;
    car.cp.speed = 1.0f;
    SCarControlPacket p = Packet(square);
    EXPECT_EQ(p.brake, 126);
    EXPECT_EQ(p.acceleration, 0);
    car.cp.wheelSpeed = 0.0f;
    EXPECT_EQ(Packet(square).brake, 126);
    Packet(none);
    // At rest: reverses, and stays reverse.
    car.cp.speed = 0.0f;
    p = Packet(square);
    EXPECT_EQ(p.brake, 0);
    EXPECT_EQ(p.acceleration, -126);
    car.cp.wheelSpeed = 1.0f;
    EXPECT_EQ(Packet(square).acceleration, -126);
    Packet(none);
    // Handbrake with square at rest: no reverse for a player-model car.
    car.cp.wheelSpeed = 0.0f;
    Scan both = square;
    both.iTriangle = 13;
    p = Packet(both);
    EXPECT_EQ(p.padData & 1, 1);
    EXPECT_EQ(p.acceleration, 0);
    EXPECT_EQ(p.brake, 0);
}

TEST_F(Control, HornAndSteering)
{
    Scan s;
    s.iR1 = 1;
    EXPECT_EQ(Packet(s).padData, 0x80);
    struct Case {
        float stick;
        u8 left, right;
        int steer;
    } cases[] = {
        {7.0f / 127.0f, 0, 14, 0},  // both within 7: nothing
        {0.5f, 0, 255, 106},        // c = 127 -> 126, not the sum
        {-0.5f, 255, 0, -106},
        {20.0f / 127.0f, 0, 0, 2},  // the curve
        {64.0f / 127.0f, 0, 0, 25},
        {100.0f / 127.0f, 0, 0, 64},
        {1.0f, 0, 0, 106},
        {0.5f, 40, 0, 11},          // opposite signs: 64 - 20 = 44
    };
    for (const Case& c : cases) {
        Scan t;
        t.fAnalogueLeftX = c.stick;
        t.iLeft = c.left;
        t.iRight = c.right;
        EXPECT_EQ(Packet(t).steerAngle, c.steer) << c.stick << " " << int(c.left) << " " << int(c.right);
    }
    struct Curve {
        int c, angle;
    } curve[] = {{8, 0}, {9, 0}, {20, 2}, {64, 25}, {100, 64}, {126, 106}, {-126, -106}};
    for (const Curve& c : curve)
        EXPECT_EQ(SteerCurve(c.c), c.angle) << c.c;
}

TEST_F(Control, ThrustBrakeAndBars)
{
    struct Case {
        s8 accel, brake;
        float wheelSpeed;
        float thrust, brakePressure, green, yellow;
    } cases[] = {
        {126, 0, 0, 276.69597f, 0, 1, 0},
        {-126, 0, 0, -264.93075f, 0, 0, 1},
        {0, 30, 0, 0, 100 * 2.1616874f, 0, 0.770723f},
        {15, 0, 0, 50 * 2.7669597f, 0, 0.3298060f, 0},
    };
    for (const Case& c : cases) {
        car.cp.wheelSpeed = c.wheelSpeed;
        SCarControlPacket p{0, 0, c.accel, c.brake};
        car.ProcessCarPad(p);
        EXPECT_NEAR(car.cp.thrust, c.thrust, 1e-3f) << int(c.accel);
        EXPECT_NEAR(car.cp.brakePressure, c.brakePressure, 1e-3f);
        EXPECT_NEAR(car.GetGreenBarValue(), c.green, 1e-5f);
        EXPECT_NEAR(car.GetYellowBarValue(), c.yellow, 1e-5f);
    }
    // AI cars: the raw brake byte.
    car.m_iHackFlags = HACK_AI;
    SCarControlPacket p{0, 0, 0, 30};
    car.ProcessCarPad(p);
    EXPECT_NEAR(car.cp.brakePressure, 30 * 2.1616874f, 1e-4f);
}

TEST_F(Control, SteeringSlew)
{
    struct Case {
        VEHICLE_ID vid;
        int hack;
        float after; // wheelAngle after one call with steerAngle 106 at speed 0
    } cases[] = {
        {0, 0, -240.0f},                 // player-model: 240 per call
        {0x80, 0, -180.0f},              // non-player: 180
        {9, 0, -424.0f},                 // snowmobile: no slew
        {0x80, HACK_AI, -424.0f},        // AI: no slew
    };
    for (const Case& c : cases) {
        Car k;
        k.vid = c.vid;
        k.m_iHackFlags = c.hack;
        SCarControlPacket p{0, 106, 0, 0};
        k.ProcessCarPad(p);
        EXPECT_FLOAT_EQ(k.cp.wheelAngle, c.after) << c.vid;
    }
    // The player's target at speed 0 is t x 60 / 45; reached after enough calls.
    Car k;
    SCarControlPacket p{0, 106, 0, 0};
    for (int i = 0; i < 5; ++i)
        k.ProcessCarPad(p);
    EXPECT_NEAR(k.cp.wheelAngle, -424.0f * 60.0f / 45.0f, 1e-3f);
}

TEST_F(Control, Wheelspin)
{
    struct Case {
        float accel, speed, wheelSpeed;
        int hack;
        int wheelspin;
    } cases[] = {
        {126, 0, 0, 0, 100},
        {126, 10, 0, 0, 68},
        {126, 10, 10, 0, 67},
        {0, 0, 0, 0, 0},
        {126, 0, 0, HACK_ICEARENA, 100}, // (0, 50, 200, 200)
        {60, 0, 0, HACK_ICEARENA, 74},
    };
    for (const Case& c : cases) {
        car.cp.speed = c.speed;
        car.cp.wheelSpeed = c.wheelSpeed;
        car.m_iHackFlags = c.hack;
        car.ComputeWheelspin(c.accel);
        EXPECT_EQ(car.cp.wheelspin, c.wheelspin) << c.accel << " " << c.speed << " " << c.wheelSpeed;
    }
}

TEST_F(Control, WheelspinWithZeroPresetValuesIsFinite)
{
    TEVo p = VOEpresets[2]; // wsFatness 0
    car.cp.pOverrides = &p;
    struct Case {
        float fatness, speedScale, kill, speed, wheelSpeed, accel;
        int wheelspin;
    } cases[] = {
        {0, 100, 70, 0, 0, 126, 100}, // numerator > 0: x = 1
        {0, 100, 70, 0, 0, 10, 0},    // numerator < 0: x = 0
        {30, 0, 70, 0, 0, 126, 100},  // speed scale 0 at rest: no slope term
        {30, 0, 70, 0, 5, 126, 0},    // speed scale 0 while turning: none
        {30, 100, 0, 0, 0, 126, 100}, // kill 0 at rest: factor 1
        {30, 100, 0, 3, 0, 126, 0},   // kill 0 moving: factor 0
    };
    for (const Case& c : cases) {
        p.wsBase = 60;
        p.wsFatness = c.fatness;
        p.wsSpeed = c.speedScale;
        p.wsKillSpeed = c.kill;
        car.cp.speed = c.speed;
        car.cp.wheelSpeed = c.wheelSpeed;
        car.ComputeWheelspin(c.accel);
        EXPECT_EQ(car.cp.wheelspin, c.wheelspin) << c.fatness << " " << c.speedScale << " " << c.kill;
    }
    car.cp.pOverrides = nullptr; // p ends with this test; the fixture's car must not keep it
}

TEST(Horn, PoliceCarsPulseAtEachCrossingOfSpeed4)
{
    Car police;
    police.vid = 0x80 | 43;
    const std::pair<float, bool> steps[] = {{3, false}, {4.5f, true}, {6, false}, {4, true}, {2, false}, {5, true}};
    for (auto [speed, horn] : steps) {
        police.m_fSpeedForSound = speed;
        EXPECT_EQ(police.CheckHorn(), horn) << speed;
    }
    Car player;
    player.m_fSpeedForSound = 10;
    EXPECT_FALSE(player.CheckHorn()) << "player-model cars never";
}

TEST(FastExp, PolynomialAndReciprocal)
{
    for (float x : {-3.0f, -1.0f, -0.5f, 0.0f, 0.25f, 1.0f, 2.0f}) {
        auto poly = [](float y) { return 1 + y * (1 + y * (0.5f + y * (0.16667f + y * (0.041667f + 0.0083333f * y)))); };
        const float expect = x > -1.0f ? poly(x) : 1.0f / poly(-x);
        EXPECT_FLOAT_EQ(fastExp(x), expect) << x;
        EXPECT_NEAR(fastExp(x), std::exp(x), 0.03f * std::exp(std::fabs(x)));
    }
}

TEST(SpinDebris, CodeByModel)
{
    const std::pair<u32, int> cases[] = {{0, 0}, {31, 31}, {32, 40}, {35, 32}, {36, 33}, {43, 34}, {58, 35},
                                         {61, 36}, {70, 37}, {74, 38}, {77, 39}, {119, 40}};
    for (auto [model, code] : cases)
        EXPECT_EQ(SpinDebrisCode(model), code) << model;
}

} // namespace
