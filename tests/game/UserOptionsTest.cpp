// The options record: its stored defaults and layout, the clamped volume steps and where each one
// lands, and the restore point.
#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <vector>

#include "Frontend/UserOptions.h"
#include "sound/SoundProbe.h"
#include "SystemSupport.h"
#include "iop/xavstrm/StreamPlayer.h"
#include "xavstr/ee/XAVStr.h"

namespace {

// Checks the global options record and the outputs its setters drive: the music stream, the sound
// buses and the front end's hooks. Because the record, its defaults and the hooks are globals, the
// fixture puts them back around a test, and a sound probe stands in to read the bus levels. The
// tests go from the stored bytes to single volume steps, then to applying the whole record and
// restoring it.
class UserOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        m_pSound = std::make_unique<kvtest::SoundProbe>();
        userOptions = defaultOptions = InitialUserOptions();
        // The stream player is replaced here and not freed in TearDown, so the one from the test
        // before is deleted first.
        delete gs_pXAVStr;
        gs_pXAVStr = new XAVStr(2, 3);
    }
    void TearDown() override {
        m_pSound.reset();
        g_FEOptionsHooks = {nullptr, nullptr};
        userOptions = defaultOptions = InitialUserOptions();
        bChaseCameraAutoReverse = 0;
    }
    std::unique_ptr<kvtest::SoundProbe> m_pSound;
};

TEST_F(UserOptionsTest, TheStoredDefaultsAsFiftySixLittleEndianBytes) {
    unsigned char bytes[USER_OPTIONS_SIZE];
    UserOptionsWrite(InitialUserOptions(), bytes);
    // chase reverse 0, damage 1, auto-right 0, wrong-way lock 1, checkpoints 1, expert 0, music 0.7,
    // voice 1.0, effects 1.0, vibration 0, offsets 0 0, subtitles 0, camera 0.
    const std::vector<unsigned char> expected = {
        0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x33, 0x33, 0x33, 0x3F,
        0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + USER_OPTIONS_SIZE), expected);
    EXPECT_EQ(std::memcmp(UserOptionsBytes(), bytes, USER_OPTIONS_SIZE), 0) << "the live bytes are the stored form";

    FE_USER_OPTIONS o = InitialUserOptions();
    o.m_ScreenXOffset = -155;
    o.m_ScreenYOffset = 67;
    o.m_bSubtitlesEnabled = 1;
    UserOptionsWrite(o, bytes);
    // -155 is 0xFFFFFF65 in two's complement, so the low byte 0x65 comes first at 40 and the sign
    // fills up to 43.
    EXPECT_EQ(bytes[40], 0x65);
    EXPECT_EQ(bytes[43], 0xFF);
    EXPECT_EQ(bytes[44], 67);
    FE_USER_OPTIONS back = UserOptionsRead(bytes);
    EXPECT_EQ(std::memcmp(&back, &o, sizeof o), 0);

    EXPECT_TRUE(DamageOn());
    EXPECT_FALSE(IsAutoRightOn());
    EXPECT_TRUE(WrongWayLock());
    EXPECT_TRUE(CheckpointsOn());
    EXPECT_FALSE(ExpertModeOn());
    EXPECT_FALSE(IsRumbleActive());
    EXPECT_FALSE(SubtitlesEnabled());
    EXPECT_FLOAT_EQ(GetMusicVolume(), 0.7f);
}

TEST_F(UserOptionsTest, VolumeStepsAreClampedAndLandOnTheirOutputs) {
    userOptions.m_fMusicVolume = 0.005f;
    // The argument is a step added to the stored volume, not a level: 0.005 - 0.01 is below zero
    // and stops at 0, and the voice's 0.995 + 0.01 stops at 1.
    EXPECT_EQ(SetMusicVolume(-0.01f), 0.0f);
    EXPECT_EQ(hw::xav::View().volume, 0) << "the stream follows";
    userOptions.m_fVoiceVolume = 0.995f;
    EXPECT_EQ(SetVoiceVolume(0.01f), 1.0f);
    EXPECT_EQ(kvtest::SoundProbe::BusVolume(1), 1.0f);
    userOptions.m_fEffectsVolume = 0.5f;
    EXPECT_FLOAT_EQ(SetSfxVolume(-0.25f), 0.25f);
    EXPECT_FLOAT_EQ(kvtest::SoundProbe::BusVolume(2), 0.25f);
    SetEffectsVolume(0.75f);
    EXPECT_FLOAT_EQ(kvtest::SoundProbe::BusVolume(2), 0.75f);
    EXPECT_FLOAT_EQ(userOptions.m_fEffectsVolume, 0.25f) << "the record is left alone";
}

// The hooks' lambdas capture nothing, so they leave what they receive in these globals. -1 lies
// outside the 0 to 1 volume range and so marks a hook that has not been called.
float g_feMusic = -1.0f;
int g_feX = 0, g_feY = 0;

TEST_F(UserOptionsTest, TheFrontEndsVoicesAndPictureFollowOnlyWhileItIsThere) {
    userOptions.m_fMusicVolume = 0.5f;
    SetMusicVolume(0.1f);
    EXPECT_EQ(g_feMusic, -1.0f) << "outside the front end only the stream changes";
    g_FEOptionsHooks = {[](float v) { g_feMusic = v; }, [](int x, int y) { g_feX = x, g_feY = y; }};
    SetMusicVolume(0.1f);
    // 0.5 plus both steps of 0.1: the step made without hooks was still stored in the record.
    EXPECT_FLOAT_EQ(g_feMusic, 0.7f);
    userOptions.m_ScreenXOffset = 24;
    userOptions.m_ScreenYOffset = -12;
    userOptions.m_bChaseCameraAutoReverse = 1;
    userOptions.m_fVoiceVolume = 0.3f;
    SetUserOptions();
    EXPECT_EQ(g_feX, 24);
    EXPECT_EQ(g_feY, -12);
    EXPECT_TRUE(bChaseCameraAutoReverse);
    // The tolerance admits a level held in steps of 1/4096: 0.3 would be 1228.8 steps, while 0.25
    // is exactly 1024.
    EXPECT_NEAR(kvtest::SoundProbe::BusVolume(1), 0.3f, 1.0f / 4096);
}

TEST_F(UserOptionsTest, TheRestorePointTakesTheLoadedValues) {
    userOptions.m_bDamageOn = 0;
    // Takes the live record, damage off, as the restore point. Damage starts on, so a reset to the
    // initial values instead would fail the check below.
    SetDefaultUserOptions();
    userOptions.m_bDamageOn = 1;
    EXPECT_TRUE(TogglePadVibration());
    ResetDefaultUserOptions();
    EXPECT_FALSE(DamageOn());
    EXPECT_FALSE(IsRumbleActive());
}

} // namespace
