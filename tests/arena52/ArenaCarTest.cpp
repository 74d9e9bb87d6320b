// The arena player car's watch over its own motion (speed, spins and rolls, the jump and its
// landing, collisions) as the crowd hears it, and the car launcher's one shot.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Arena/ArenaCar.h"
#include "Game/Arena/ArenaCarLauncherCar.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaSpectator.h"
#include "System/Heap/Heap.h"
#include "sound/SoundProbe.h"

namespace {

using E = CArenaSpectator;

class ArenaCarFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!heap) HeapInit();
        probe = std::make_unique<kvtest::SoundProbe>();
        crowd = std::make_unique<CArenaSpectator>();
        crowd->Init();
        g_pArenaSpectator = crowd.get();
        car = std::make_unique<CArenaCar>();
        car->ResetArenaState();
    }
    void TearDown() override {
        car.reset();
        g_pArenaSpectator = nullptr;
        crowd.reset();
        probe.reset();
    }
    // A frame of a car standing level on four wheels at height h.
    SArenaCarMotion Still(u32 frame, float h = 0.5f) {
        SArenaCarMotion m{};
        m.frame = frame;
        m.velocity = MAv3(0, 0, 0);
        m.angularVelocity = MAv3(0, 0, 0);
        m.height = h;
        m.upY = 1.0f;
        m.wheelsOnGround = 4;
        m.wheelsAttached = 4;
        return m;
    }
    // What the crowd was told since the last call: the aim it gained and the remark queued.
    std::pair<float, E::ESpeech> Heard() {
        const std::pair<float, E::ESpeech> out{crowd->m_crowd.aimExcitement - 0.3f, crowd->m_queuedSpeech};
        crowd->m_crowd.aimExcitement = 0.3f;
        crowd->initSpeech();
        return out;
    }

    std::unique_ptr<kvtest::SoundProbe> probe;
    std::unique_ptr<CArenaSpectator> crowd;
    std::unique_ptr<CArenaCar> car;
};

TEST(CountPot, SumsTheLastSevenSamples) {
    CCountPot pot;
    pot.Init(2.0f); // triggers above 14
    const float values[] = {3, 3, 3, 3, 2, 0, 0, 4, 1};
    // Exactly 14 does not trigger; the 4 replacing the first 3 makes 15; the 1 replacing the
    // second 3 makes 13.
    const bool fires[] = {false, false, false, false, false, false, false, true, false};
    for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(pot.AddValue(values[i]), fires[i]) << i;
    EXPECT_FLOAT_EQ(pot.m_potTotal, 13.0f);
}

TEST_F(ArenaCarFixture, SpeedAndWheelFractionEvenWithEveryWheelGone) {
    SArenaCarMotion m = Still(5);
    m.velocity = MAv3(3, 0, 4);
    m.wheelsOnGround = 1;
    car->Observe(m);
    EXPECT_FLOAT_EQ(car->GetRealMilesPerHour(), 5.0f * 2.2374f);
    EXPECT_FLOAT_EQ(car->wheelsOnSurfaceFraction(), 0.25f);
    // All wheels off: on no surface, not 0 / 0.
    m.wheelsOnGround = 0;
    m.wheelsAttached = 0;
    car->Observe(m);
    EXPECT_EQ(car->wheelsOnSurfaceFraction(), 0.0f);
}

TEST_F(ArenaCarFixture, AccelerationFromSlowToFastWithinTheWindowOnce) {
    struct Case {
        u32 slowFrame, fastFrame;
        bool remark;
    };
    // Frame differences are unsigned from the last slow frame, which a remark sets to 0: late in a
    // game (these cases) a remark needs another slow-down first.
    const Case cases[] = {{1000, 1219, true}, {1000, 1220, false}, {1000, 1001, true}};
    for (const Case& c : cases) {
        car->ResetArenaState();
        SArenaCarMotion m = Still(c.slowFrame);
        m.drivingSpeed = 5.0f;
        car->Observe(m);
        m.frame = c.fastFrame;
        m.drivingSpeed = 30.0f;
        car->Observe(m);
        EXPECT_EQ(Heard().second == E::ESpeech_Acceleration, c.remark) << c.fastFrame;
        // Staying fast gives no second remark.
        m.frame = c.fastFrame + 1;
        car->Observe(m);
        EXPECT_EQ(Heard().second, E::ESpeech__Null);
    }
}

TEST_F(ArenaCarFixture, SustainedSpinIsRemarkedThenInhibitedForElevenSamples) {
    std::vector<u32> spins;
    for (u32 f = 0; f < 35 * 30; ++f) {
        SArenaCarMotion m = Still(f);
        m.angularVelocity = MAv3(0, 3.0f, 0); // 6 samples of 3 exceed 15.925
        car->Observe(m);
        if (Heard().second == E::ESpeech_Spin) spins.push_back(f);
    }
    ASSERT_GE(spins.size(), 2u);
    EXPECT_EQ(spins[0], 35u * 5);
    // 11 zero samples, then 6 more of 3 before the pot passes the mark again.
    EXPECT_EQ(spins[1] - spins[0], 35u * (11 + 6));
}

TEST_F(ArenaCarFixture, RampWithoutLeavingTheGroundTimesOutQuietly) {
    car->rampTrigger();
    EXPECT_EQ(car->m_jump.eStage, CArenaCar::EStage_planePassed);
    for (u32 f = 1; f <= 99; ++f) car->Observe(Still(f));
    EXPECT_EQ(car->m_jump.eStage, CArenaCar::EStage_planePassed);
    car->Observe(Still(100));
    EXPECT_EQ(car->m_jump.eStage, CArenaCar::EStage_ready);
    EXPECT_EQ(Heard(), (std::pair<float, E::ESpeech>{0.0f, E::ESpeech__Null}));
}

// Jumps from a ramp to an apex, then 80 frames on the ground with the given up axis.
struct JumpCase {
    const char* name;
    float apex, upY;
    int wheels;
    bool highJump;
    E::ESpeech landing;
};

class Jumps : public ArenaCarFixture, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(Jumps, ApexAndLandingDecideTheRemarks) {
    const JumpCase& c = GetParam();
    u32 f = 1;
    car->Observe(Still(f++, 0.5f));
    car->rampTrigger();
    // Up in a straight line to the apex, then down below 1.
    float h = 0.5f;
    bool high = false;
    for (; h < c.apex; h = std::fmin(h + 0.5f, c.apex)) {
        SArenaCarMotion m = Still(f++, h);
        m.wheelsOnGround = 0;
        car->Observe(m);
        if (h == c.apex) break;
    }
    // At the apex, then the first frame that does not rise.
    for (int k = 0; k < 2; ++k) {
        SArenaCarMotion top = Still(f++, c.apex);
        top.wheelsOnGround = 0;
        car->Observe(top);
    }
    high = crowd->m_bQueuedExclaim;
    Heard();
    EXPECT_EQ(high, c.highJump);
    EXPECT_EQ(car->m_jump.eStage, CArenaCar::EStage_fall);
    // The touch-down frame, then the 80 frames of the landing check.
    for (int i = 0; i <= 80; ++i) {
        SArenaCarMotion m = Still(f++, 0.5f);
        m.upY = c.upY;
        m.wheelsOnGround = c.wheels;
        car->Observe(m);
        if (i == 79) {
            EXPECT_FLOAT_EQ(car->m_jump.countLandWheel, 79.0f * c.wheels / 4.0f);
        }
    }
    EXPECT_EQ(car->m_jump.eStage, CArenaCar::EStage_ready);
    EXPECT_EQ(Heard().second, c.landing);
}

INSTANTIATE_TEST_SUITE_P(ArenaCar, Jumps,
                         ::testing::Values(JumpCase{"HighAtFourteen", 14.0f, 1.0f, 4, true, E::ESpeech_LandOk},
                                           JumpCase{"JustBelowHigh", 13.9f, 1.0f, 4, false, E::ESpeech_LandOk},
                                           JumpCase{"TooLowForARemark", 3.9f, 1.0f, 4, false, E::ESpeech__Null},
                                           JumpCase{"LandedTilted", 5.0f, 0.95f, 4, false, E::ESpeech__Null},
                                           JumpCase{"LandedOnOneWheel", 5.0f, 1.0f, 1, false, E::ESpeech__Null},
                                           JumpCase{"LandedOnTheRoof", 5.0f, -1.0f, 4, false, E::ESpeech_LandRoof}),
                         [](const ::testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.name); });

TEST_F(ArenaCarFixture, CollisionsCancelARiseLandAFallAndAlwaysReachTheCrowd) {
    car->m_jump.eStage = CArenaCar::EStage_rise;
    car->ObserveCollision(5000.0f);
    EXPECT_EQ(car->m_jump.eStage, CArenaCar::EStage_rise);
    EXPECT_NEAR(Heard().first, 0.0f, 1e-6f);
    car->ObserveCollision(12000.0f);
    EXPECT_EQ(car->m_jump.eStage, CArenaCar::EStage_ready);
    EXPECT_NEAR(Heard().first, 0.1f, 1e-6f);
    car->m_jump.eStage = CArenaCar::EStage_fall;
    car->m_jump.countLandWheel = 9.0f;
    car->ObserveCollision(100.0f);
    EXPECT_EQ(car->m_jump.eStage, CArenaCar::EStage_checkLanding);
    EXPECT_EQ(car->m_jump.timeout, 80u);
    EXPECT_EQ(car->m_jump.countLandWheel, 0.0f);
}

TEST_F(ArenaCarFixture, LauncherFiresOnceAndOnlyWithAWheelDown) {
    CArenaObjects objects;
    g_pArenaObjects = &objects;
    CArenaCarLauncherCar launcher;
    objects.setCarLauncherCar(&launcher);
    launcher.wheelOnGroundCount = 0;
    objects.fireArenaCarLauncher();
    EXPECT_FALSE(launcher.m_bFired); // stays armed
    EXPECT_EQ(Heard().first, 0.0f);
    launcher.wheelOnGroundCount = 2;
    objects.fireArenaCarLauncher();
    EXPECT_TRUE(launcher.m_bFired);
    EXPECT_NEAR(Heard().first, 0.5f, 1e-6f);
    objects.fireArenaCarLauncher();
    EXPECT_NEAR(Heard().first, 0.0f, 1e-6f); // never again
    const MAv3 j = launcher.LaunchImpulse(MAv3(0.6f, 0.0f, 0.8f));
    EXPECT_NEAR(j.length(), 50000.0f, 0.5f);
    EXPECT_NEAR(j[0], 30000.0f, 0.5f);
    launcher.setLaunchPower(2.0f);
    EXPECT_NEAR(launcher.LaunchImpulse(MAv3(0, 0, 1))[2], 100000.0f, 1.0f);
    g_pArenaObjects = nullptr;
}

// Only cars the launcher toys register fire, the first five of them; a car made outside a toy
// (or the sixth) stays parked, and a registered car that goes away leaves its slot empty.
TEST_F(ArenaCarFixture, OnlyTheFirstFiveRegisteredLauncherCarsFire) {
    CArenaObjects objects;
    g_pArenaObjects = &objects;
    std::vector<std::unique_ptr<CArenaCarLauncherCar>> cars;
    for (int i = 0; i < 7; ++i) {
        cars.push_back(std::make_unique<CArenaCarLauncherCar>());
        cars.back()->wheelOnGroundCount = 4;
        if (i < 6) objects.setCarLauncherCar(cars.back().get());
    }
    cars[1].reset(); // a launcher's car deleted frees its place
    EXPECT_EQ(objects.GetCarLauncherCar(1), nullptr);
    objects.fireArenaCarLauncher();
    for (int i = 0; i < 7; ++i) {
        if (cars[i]) {
            EXPECT_EQ(cars[i]->m_bFired, i < 5) << i;
        }
    }
    cars.clear();
    g_pArenaObjects = nullptr;
}

} // namespace
