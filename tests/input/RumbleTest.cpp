// Rumble: collision shakes on large-motor channel B, the ground's rumble on channel A, both only
// with a usable pad, shakes only while live play is recorded.
#include "PadFixture.h"

#include <algorithm>

#include "Mission/Mission.h"
#include "System/Rumble.h"

namespace {

using namespace hw::pad;

class RumbleTest : public kvtest::PadTest {
protected:
    void SetUp() override {
        PadTest::SetUp();
        BringUp(Model::DualShock2);
        Rumbler.Stop();
        CMission::GetInstance()->m_bRecording = 1;
        CBase::m_uGameFrame = 0;
    }
    // n game frames: the pad service first, then the in-play state's rumble update.
    std::vector<int> Frames(int n) {
        std::vector<int> large;
        for (int f = 0; f < n; ++f) {
            Frame({});
            large.push_back(PortMotors(0).large);
            Rumbler.Update();
            CBase::IncreaseGameFrame();
        }
        return large;
    }
};

TEST_F(RumbleTest, CollisionPlaysItsShakeOneByteEveryTwoFrames) {
    Frames(2); // arms the effect
    Rumbler.GameEventRumble(CRumbler::RUMBLE_COLLISION, 8000.0f, 0, 0.0f);
    std::vector<int> large = Frames(30);
    std::vector<int> expected;
    for (int b : {1, 200, 200, 100, 70, 70, 70, 70, 70, 10, 10, 10}) expected.insert(expected.end(), {b, b});
    expected.insert(expected.end(), 4, 0);
    // The level set in one frame reaches the motor with the next frame's pad update.
    EXPECT_EQ(std::vector<int>(large.begin() + 1, large.end() - 1), expected);
}

TEST_F(RumbleTest, StrengthPicksTheShakeAndAPlayingShakeIsNotInterrupted) {
    struct Case {
        float strength;
        int frames; // how long the motor runs
    } cases[] = {{2000.0f, 0}, {2001.0f, 18}, {7001.0f, 24}, {15001.0f, 44}};
    for (const Case& c : cases) {
        Rumbler.Stop();
        Frames(2);
        Rumbler.GameEventRumble(CRumbler::RUMBLE_COLLISION, c.strength, 0, 0.0f);
        std::vector<int> large = Frames(60);
        EXPECT_EQ(std::count_if(large.begin(), large.end(), [](int b) { return b > 0; }), c.frames) << c.strength;
    }
    Frames(2);
    Rumbler.GameEventRumble(CRumbler::RUMBLE_COLLISION, 3000.0f, 0, 0.0f);
    Frames(4);
    Rumbler.GameEventRumble(CRumbler::RUMBLE_COLLISION, 16000.0f, 0, 0.0f);
    std::vector<int> large = Frames(60);
    EXPECT_EQ(std::count(large.begin(), large.end(), 255), 0) << "the high shake never starts";
    EXPECT_EQ(std::count_if(large.begin(), large.end(), [](int b) { return b > 0; }), 15) << "the rest of the low shake";

    for (auto t : {CRumbler::ENTRYZERO, CRumbler::RUMBLE_GAMEEVENT, CRumbler::RUMBLE_EXPLOSION, CRumbler::RUMBLE_WHEELSPIN}) {
        Rumbler.GameEventRumble(t, 20000.0f, 0, 0.0f);
        EXPECT_EQ(Rumbler.padRumble.shakeType, CPadRumble::SHAKE_NONE);
    }
}

TEST_F(RumbleTest, NoShakeDuringAReplayOrWithoutAUsablePad) {
    CMission::GetInstance()->m_bRecording = 0;
    Frames(2);
    Rumbler.GameEventRumble(CRumbler::RUMBLE_COLLISION, 20000.0f, 0, 0.0f);
    std::vector<int> large = Frames(40);
    EXPECT_EQ(std::count(large.begin(), large.end(), 0), 40);

    SetPortModel(0, Model::None);
    Frame({});
    Rumbler.Stop();
    Rumbler.GameEventRumble(CRumbler::RUMBLE_COLLISION, 20000.0f, 0, 0.0f);
    EXPECT_EQ(Rumbler.padRumble.shakeType, CPadRumble::SHAKE_NONE);
}

TEST_F(RumbleTest, GroundRumbleByMaterialAndSpeed) {
    struct Case {
        int ground;
        float speed;
        int motor;
    } cases[] = {
        {CONCRETE, 60.0f, 127},      // 0.5 x 60 x 0.016666 = 0.49998
        {WATER, 60.0f, 0},
        {CORRUGATED_METAL, 200.0f, 255}, // capped at 1.0
        {DOREZEZUV_UR_ADAD, 10.0f, 25},  // 0.6 x 10 x 0.016666 = 0.099996
        {40, 60.0f, 0},               // later grounds: 0
        {45, 60.0f, 0},               // outside the table
        {-1, 60.0f, 0},
        {100000, 60.0f, 0},
    };
    for (const Case& c : cases) {
        Rumbler.SurfaceRumble(c.ground, c.speed);
        Frame({});
        EXPECT_EQ(PortMotors(0).large, c.motor) << c.ground;
    }
    // When the car stops calling, the waveform runs out after two frames.
    Rumbler.SurfaceRumble(CONCRETE, 60.0f);
    Frame({});
    Frame({});
    EXPECT_EQ(PortMotors(0).large, 127);
    Frame({});
    EXPECT_EQ(PortMotors(0).large, 0);
}

TEST_F(RumbleTest, StopThenUpdateOnAnEvenFrameArmsTheShakeChannelAgain) {
    Frames(2);
    Rumbler.Stop();
    EXPECT_FALSE(Rumbler.padRumble.bEffectSet);
    CBase::m_uGameFrame = 1;
    Rumbler.Update();
    EXPECT_FALSE(Rumbler.padRumble.bEffectSet) << "odd frames do nothing";
    CBase::m_uGameFrame = 2;
    Rumbler.Update();
    EXPECT_TRUE(Rumbler.padRumble.bEffectSet);
    EXPECT_EQ(Pad()->lmtable[1], Rumbler.padRumble.waveform);
    EXPECT_EQ(Pad()->lmtable[0], nullptr) << "the ground rumble has channel A";
}

} // namespace
