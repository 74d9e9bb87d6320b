// The gearbox the engine sound follows: the drive speed through the gear, one-step changes with a
// blended ratio over a length bounded to 1..40 updates, the square-root limit above the top speed,
// the idle floor, changes held off by wheelspin or the air, reversing, and the replay's record.
#include <cmath>
#include <cstring>

#include "SoundFixture.h"
#include "Sound/ee/Transmission.h"
#include "System/MemoryStream.h"
#include "System/Serialise.h"

namespace {

// Drives a Transmission over a made-up two-gear box whose overall ratios are round: 3 x 4 = 12 in
// gear 0 and 2 x 4 = 8 in gear 1. The transmission holds pointers to the fixture's fields, so a
// test sets wheel, gear, spin or ground and calls Step() to see the effect. Step() updates the
// transmission first and then its output, which slews towards the speed just worked out. The gear
// change length is also tested alone, as a plain function.
class TransmissionTest : public kvtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Start();
        std::memset(&ehp, 0, sizeof ehp);
        ehp.min_rpm = 800;
        ehp.max_rpm = 7000;
        ehp.upshift_rpm = 5500;
        ehp.final_ratio = 4;
        ehp.num_gears = 2;
        // The last two numbers are the most the output may rise and fall per update. 100,000 lets
        // it reach a higher speed at once, while 100 makes it come down in steps.
        ehp.gear[0] = {3.0f, 0, 100000, 100};
        ehp.gear[1] = {2.0f, 2000, 100000, 100};
        t = std::make_unique<Transmission>(&ehp, &wheel, &spin, &gear, &ground);
    }
    void TearDown() override {
        // The transmission is freed before the base class purges the sound list and drops the
        // driver.
        t.reset();
        SoundTest::TearDown();
    }
    // One pass of the sound list: the transmission, then its slew.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            t->update();
            t->output.update();
        }
    }
    // These are declared before t, so they outlive it: it reads them through pointers.
    EngineHandlingParam ehp;
    float wheel = 0, spin = 0, gear = 0;
    bool ground = true;
    std::unique_ptr<Transmission> t;
};

TEST_F(TransmissionTest, AChangeUpBlendsTheRatioFromTwelveToEightOverTwentyUpdates) {
    // 500 x 12 = 6,000 rpm. This first update only starts the change; the ratio begins to move on
    // the next.
    wheel = gear = 500;
    Step();
    EXPECT_EQ(t->drive_rpm, 6000.0f);
    EXPECT_TRUE(t->is_decoupled()) << "6,000 rpm is past the 5,500 change point";
    EXPECT_EQ(t->next_gear, 1);
    std::vector<float> ratios;
    // The cap of 50 makes a change that doesn't end fail the size check below rather than hang the
    // test.
    while (t->is_decoupled() && ratios.size() < 50) {
        Step();
        ratios.push_back(t->ratio);
    }
    EXPECT_EQ(t->gearChangeTime, 0);
    ASSERT_EQ(ratios.size(), 20u) << "int(500 x 1.0 x 4 / 100) = 20 updates";
    // Equal steps of 0.2: 11.8 after the first blended update and 8 after the twentieth.
    for (size_t i = 0; i < ratios.size(); ++i) EXPECT_NEAR(ratios[i], 12.0f - 4.0f * (i + 1) / 20.0f, 1e-4f) << i;
    EXPECT_EQ(t->curr_gear, 1);
    Step();
    // The new gear's ratio now drives: 500 x 8.
    EXPECT_EQ(t->drive_rpm, 4000.0f);
}

TEST(GearChange, LastsBetweenOneAndFortyUpdatesWhateverTheInputs) {
    struct Case {
        float w, from, to, finalRatio, inertiaDown;
        int updates;
    };
    // The length is speed x ratio difference x final ratio / downward inertia, with the difference
    // taken without its sign. Results that are infinite, negative or no number still have to land
    // within 1..40: a standing wheel gives 1 even over zero inertia, while a turning one over zero
    // or negative inertia gives 40.
    const Case cases[] = {
        {500, 3, 2, 4, 100, 20},
        {500, 2, 3, 4, 100, 20},               // a change down takes as long
        {5000, 3, 2, 4, 100, 40},              // 200: the longest
        {1, 3, 2, 4, 100, 1},                  // 0.04: the shortest
        {0, 3, 2, 4, 100, 1},
        {500, 3, 2, 4, 0, 40},                 // no downward inertia: no finite length
        {0, 3, 2, 4, 0, 1},                    // 0 / 0
        {500, 3, 2, 4, -5, 40},
        {INFINITY, 3, 2, 4, 100, 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GearChangeTime(c.w, c.from, c.to, c.finalRatio, c.inertiaDown), c.updates)
            << c.w << " rpm, inertia " << c.inertiaDown;
}

TEST_F(TransmissionTest, AboveTheTopSpeedTheDriveGrowsWithTheSquareRootAndNeverIdlesBelowTheFloor) {
    // Puts the change point out of reach, so the speed stays in gear 0.
    ehp.upshift_rpm = 1e9f;
    wheel = 7400.0f / 12.0f; // 7,400 in gear 0: 400 above the top
    Step();
    // The 400 rpm above 7,000 come out as 80, four times their square root of 20. The tolerance is
    // there because 7,400 / 12 is not exact in a float.
    EXPECT_NEAR(t->drive_rpm, 7080.0f, 0.05f);
    wheel = 0;
    // Falling by 100 per update, 7,080 takes 71 updates to reach 0, so 200 are ample.
    Step(200);
    EXPECT_EQ(t->output.out, 0.0f);
    // The floor of min_rpm applies to what engine_rpm() reports; the output itself does go down to
    // 0.
    EXPECT_EQ(t->engine_rpm(), 800.0f);
}

TEST_F(TransmissionTest, WheelspinOrTheAirHoldsTheGearAndReversingCancelsAChange) {
    wheel = 500;
    gear = 1000; // (1 - 0.39) x 1,000 x 12 = 7,320: past the change point
    struct Case {
        float spin;
        bool ground, changes;
    };
    // At a spin of 0.4 the speed is still 0.6 x 1,000 x 12 = 7,200, past the change point, so it
    // is the wheelspin that holds the gear and not a lack of speed.
    for (const Case& c : {Case{0.4f, true, false}, Case{0.39f, true, true}, Case{0.0f, false, false}}) {
        // A change begun in one round would otherwise carry on into the next.
        t->changing_gear = 0;
        t->decoupled = false;
        spin = c.spin;
        ground = c.ground;
        Step();
        EXPECT_EQ(t->is_decoupled(), c.changes) << "wheelspin " << c.spin << ", on the ground " << c.ground;
    }
    wheel = -100;
    Step();
    EXPECT_FALSE(t->is_decoupled());
    EXPECT_EQ(t->changing_gear, 0);
    EXPECT_EQ(t->curr_gear, 0);
    EXPECT_EQ(t->ratio, 12.0f);
}

TEST_F(TransmissionTest, TheEngineSpeedSlewsByTheCurrentGearsInertia) {
    ehp.gear[0].inertia_up = 250;
    ehp.upshift_rpm = 1e9f;
    wheel = 500; // 6,000 rpm wanted
    std::vector<float> seen;
    for (int i = 0; i < 30; ++i) {
        Step();
        seen.push_back(t->output.out);
    }
    // 250 per update reaches 6,000 on the 24th, and the last six updates show that it stops there.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], std::min(250.0f * (i + 1), 6000.0f)) << i;
    wheel = 0;
    Step();
    EXPECT_EQ(t->output.out, 5900.0f) << "down by gear 0's 100";
}

TEST_F(TransmissionTest, TheReplayRecordIsTenWordsInOrderAndAForeignGearStartsOver) {
    wheel = gear = 500;
    // One update starts the change and four blend it, so the record is taken midway, at a ratio of
    // 11.2.
    Step(5);
    CMemoryStream stream;
    ASSERT_TRUE(stream.Open(MEMSTREAM_DATA, 256));
    SerialiseOut out(&stream);
    t->Serialise(out);
    ASSERT_EQ(stream.GetPosition(), 40u);
    const u8* b = stream.GetRawBuffer();
    auto word = [&](int i) { s32 v; std::memcpy(&v, b + 4 * i, 4); return v; };
    auto real = [&](int i) { float v; std::memcpy(&v, b + 4 * i, 4); return v; };
    EXPECT_EQ(word(0), 1);
    EXPECT_EQ(word(1), t->changing_gear);
    EXPECT_EQ(word(2), 0);
    EXPECT_EQ(word(3), 1);
    EXPECT_EQ(word(4), 20);
    EXPECT_EQ(real(5), t->drive_rpm);
    EXPECT_EQ(real(6), 100000.0f);
    EXPECT_EQ(real(7), 100.0f);
    EXPECT_EQ(real(8), t->output.out);
    EXPECT_EQ(real(9), t->ratio);

    const int savedChanging = t->changing_gear;
    const float savedOut = t->output.out, savedRatio = t->ratio;
    // Long enough to finish the change into gear 1, so the restore has a different state to undo.
    Step(30);
    stream.MoveTo(0);
    SerialiseIn in(&stream);
    t->Serialise(in);
    EXPECT_EQ(t->changing_gear, savedChanging);
    EXPECT_EQ(t->curr_gear, 0);
    EXPECT_EQ(t->output.out, savedOut);
    EXPECT_EQ(t->ratio, savedRatio);

    // A record naming gear 9 of this two-gear box.
    s32 nine = 9;
    // Byte 8 is the third word, the current gear; this box has only gears 0 and 1.
    std::memcpy(stream.GetRawBuffer() + 8, &nine, 4);
    stream.MoveTo(0);
    SerialiseIn again(&stream);
    t->Serialise(again);
    EXPECT_EQ(t->curr_gear, 0);
    EXPECT_EQ(t->changing_gear, 0);
    EXPECT_FALSE(t->is_decoupled());
    // Updating on from the refused record has to work with gear 0, as the gear is an index into
    // the box's table.
    Step(3);
}

} // namespace
