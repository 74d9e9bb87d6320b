// Whole cars on real terrain through the real physics library: the sample level's flat start and
// ramp, and a long flat plain for runs at speed. Every run is repeated and must give the same
// poses bit for bit.
#include "CarDriveFixture.h"

#include "Actors/Wheel.h"
#include "Mission/Base.h"

#include <cmath>
#include <cstring>

namespace {

struct Pose {
    MAv3 at, velocity;
    bool operator==(const Pose& o) const
    {
        return std::memcmp(&at, &o.at, sizeof at) == 0 && std::memcmp(&velocity, &o.velocity, sizeof velocity) == 0;
    }
};

class CarOnGround : public kvtest::CarDrive {
protected:
    Pose Now(const Car& c) { return {At(c), Velocity(c)}; }
    // Runs `frames` frames with the pad script (if any) and returns the pose after each.
    std::vector<Pose> Run(Car* car, int frames, kvtest::ScriptedInput* input = nullptr)
    {
        std::vector<Pose> out;
        for (int f = 0; f < frames; ++f) {
            if (input)
                input->SetFrame(f);
            Step();
            out.push_back(Now(*car));
        }
        return out;
    }
    void Restart()
    {
        for (HOBJECT h : m_cars)
            g_pSystem->DeleteObject(h);
        m_cars.clear();
        CBase::ResetGameFrame();
    }
};

TEST_F(CarOnGround, DroppedFromAMetreComesToRestWhereSettlePutsIt)
{
    SampleLevel(van::Write(van::CanonicalCar()));
    Car* car = Place(MAv3(8, 3, 16)); // settled onto the flat start
    ASSERT_NE(car, nullptr);
    const MAv3 settled = At(*car);
    EXPECT_NEAR(settled.y(), 0.023f, 0.01f);
    MAv3 up = settled + MAv3(0, 1, 0);
    phObjectPositionSet(&car->body->head, &up);
    const std::vector<Pose> run = Run(car, 500);
    // It falls, lands on its springs and comes to rest at the settled height, neither sinking
    // onto its body nor bouncing away.
    float lowest = 10.0f;
    for (const Pose& p : run)
        lowest = std::min(lowest, p.at.y());
    EXPECT_GT(lowest, settled.y() - 0.2f);
    EXPECT_NEAR(run.back().at.y(), settled.y(), 0.005f);
    EXPECT_LT(run.back().velocity.length(), 0.01f);
    EXPECT_NEAR(run.back().at.x(), 8.0f, 0.1f); // the landing's bounce moves it a little
    EXPECT_NEAR(run.back().at.z(), 16.0f, 0.1f);
    for (int i = 0; i < car->wheelCount; ++i)
        EXPECT_GT(car->wheels[i]->susCompression, 0.0f) << i;
    // No creep on level ground: what is left of the landing's sideways motion dies away (the
    // tyre's grip is linear in the sliding speed, so it fades rather than stops).
    const float early = (run[299].at - run[199].at).length(), late = (run[499].at - run[399].at).length();
    EXPECT_LT(late, 0.005f);
    EXPECT_LT(late, early * 0.5f);

    Restart();
    Car* again = Place(MAv3(8, 3, 16));
    phObjectPositionSet(&again->body->head, &up);
    EXPECT_TRUE(Run(again, 500) == run);
}

TEST_F(CarOnGround, ReleasedAcrossTheRampItStaysOnItsWheels)
{
    SampleLevel(van::Write(van::CanonicalCar()));
    Car* car = Place(MAv3(24, 5, 16)); // facing across the slope, settled onto it
    ASSERT_NE(car, nullptr);
    const MAv3 start = At(*car);
    EXPECT_NEAR(start.y(), 4.0f, 0.05f);
    const std::vector<Pose> run = Run(car, 400);
    // The tread holds most of the slope's pull; on the ramp's sand the rest is a slow, steady
    // sideways creep, never a slide or a roll.
    for (const Pose& p : run)
        EXPECT_LT(p.velocity.length(), 0.6f);
    EXPECT_LT(run.back().velocity.length(), 0.1f);
    EXPECT_LT((run.back().at - start).length(), 1.0f);
    const MAm4& xf = *phObjectTransform(&car->body->head);
    EXPECT_GT(xf[1][1], 0.85f); // upright on the 27 degree ramp
    for (int i = 0; i < car->wheelCount; ++i)
        EXPECT_GT(car->wheels[i]->susCompression, 0.0f) << i;
}

TEST_F(CarOnGround, FullThrottleReachesASteadySpeedAlongItsNose)
{
    Plain(van::Write(van::CanonicalCar()));
    kvtest::ScriptedInput input("0 1 plug dualshock2\n0 1 hold cross\n");
    Car* car = Place(MAv3(0, 1, -400), 0.0f, &input);
    ASSERT_NE(car, nullptr);
    const std::vector<Pose> run = Run(car, 900, &input);
    const float v600 = run[599].velocity.z(), v900 = run[899].velocity.z();
    EXPECT_GT(run[49].velocity.z(), 5.0f); // it accelerates
    EXPECT_GT(v900, 30.0f);
    EXPECT_LT(v900 - v600, 1.0f);          // and levels off
    EXPECT_GE(v900, v600);
    EXPECT_NEAR(run.back().velocity.x(), 0.0f, 1e-3f); // straight ahead
    EXPECT_NEAR(run.back().at.x(), 0.0f, 1e-2f);
    EXPECT_NEAR(run.back().at.y(), 0.023f, 0.01f);

    Restart();
    kvtest::ScriptedInput input2("0 1 plug dualshock2\n0 1 hold cross\n");
    Car* again = Place(MAv3(0, 1, -400), 0.0f, &input2);
    EXPECT_TRUE(Run(again, 900, &input2) == run);
}

TEST_F(CarOnGround, FullLockDrivesARepeatableCircle)
{
    Plain(van::Write(van::CanonicalCar()));
    kvtest::ScriptedInput input("0 1 plug dualshock2\n0 1 hold cross\n0 1 hold right\n");
    Car* car = Place(MAv3(0, 1, 0), 0.0f, &input);
    ASSERT_NE(car, nullptr);
    const std::vector<Pose> run = Run(car, 1000, &input);
    // Steering right turns towards -x (x is the car's left). After the first turn the car stays
    // on a small circle: its path from frame 300 on keeps within a bounded area and its speed
    // steady.
    EXPECT_LT(run[60].at.x(), -1.0f);
    MAv3 lo = run[300].at, hi = run[300].at;
    for (size_t i = 300; i < run.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], run[i].at[k]);
            hi[k] = std::max(hi[k], run[i].at[k]);
        }
    EXPECT_LT(hi.x() - lo.x(), 8.0f);
    EXPECT_LT(hi.z() - lo.z(), 8.0f);
    EXPECT_GT(hi.x() - lo.x(), 1.0f); // it does go round
    for (size_t i = 300; i < run.size(); ++i) {
        EXPECT_GT(run[i].velocity.length(), 2.0f);
        EXPECT_LT(run[i].velocity.length(), 8.0f);
    }

    Restart();
    kvtest::ScriptedInput input2("0 1 plug dualshock2\n0 1 hold cross\n0 1 hold right\n");
    Car* again = Place(MAv3(0, 1, 0), 0.0f, &input2);
    EXPECT_TRUE(Run(again, 1000, &input2) == run);
}

} // namespace
