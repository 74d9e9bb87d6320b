// The sound of a level or flyby: the administrator's managers and reverb, its record in the
// mission's saved state, and switching the game's sound off and on around the score screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "SoundFixture.h"
#include "Frontend/UserOptions.h"
#include "Sound/ee/CrashSound.h"
#include "Sound/ee/PedSound.h"
#include "Sound/ee/SoundAdmin.h"
#include "SoundObj/SkidSound.h"
#include "System/MemoryStream.h"
#include "System/Serialise.h"

namespace {

using kvtest::SoundTest;

// Runs the sound administrator on the fixture's driver and judges it mostly by what the sound
// module received. Reverb() sends a frame, picks the reverb commands out of the log and empties
// the log, so each call reports just what came since the one before. The tests cover the managers
// made and released with the administrator, the saved reverb record, and sound switched off and
// on.
class SoundAdminTest : public SoundTest {
protected:
    void TearDown() override {
        // The administrator goes while the driver is still held; the base class drops the driver.
        // The pause flag is static and would carry over into the next test.
        SoundAdmin::release();
        Updateable::pause(false);
        SoundTest::TearDown();
    }
    // The reverb commands the module received since the last call: {mode, depth, flag} and on.
    static std::vector<std::vector<int32_t>> Reverb() {
        // Queued commands reach the log only once the packet is sent and the module has taken it.
        Frame();
        std::vector<std::vector<int32_t>> out;
        for (const hw::sound::Logged& c : hw::sound::Commands())
            if (c.word == hw::sound::kReverbMode || c.word == hw::sound::kReverbSet) out.push_back(c.args);
        hw::sound::ClearCommands();
        return out;
    }
};

TEST_F(SoundAdminTest, ALevelGetsTheThreeManagersAndARoomReverbAFlybyNoPedestrians) {
    struct Case {
        int first;
        bool peds;
    };
    for (const Case& c : {Case{SoundAdmin::IN_GAME, true}, Case{SoundAdmin::FLYBY, false}}) {
        Start();
        hw::sound::ClearCommands();
        SoundAdmin* a = SoundAdmin::get(c.first);
        // The argument counts only when the administrator is made: in the flyby round this IN_GAME
        // call still brings no pedestrian manager.
        EXPECT_EQ(SoundAdmin::get(SoundAdmin::IN_GAME), a) << "the first one made is kept";
        EXPECT_NE(CrashSoundManager::me, nullptr);
        EXPECT_NE(SkidSoundManager::me, nullptr);
        EXPECT_EQ(PedSoundManager::me != nullptr, c.peds);
        EXPECT_EQ(Reverb(), (std::vector<std::vector<int32_t>>{{1, 4095, 1}, {1, 0}}));
        SoundAdmin::release();
        EXPECT_EQ(CrashSoundManager::me, nullptr);
        EXPECT_EQ(SkidSoundManager::me, nullptr);
        EXPECT_EQ(PedSoundManager::me, nullptr);
        EXPECT_EQ(Reverb(), (std::vector<std::vector<int32_t>>{{1, 0, 1}, {0, 0}})) << "off when the level ends";
        // Start() builds the new driver before its assignment destroys the old one, so the old one
        // must go first. It stays until here because Reverb() above still sends through it.
        m_pHold.reset();
    }
}

TEST_F(SoundAdminTest, TheSavedStateKeepsTheReverbAndRestoringAppliesIt) {
    Start();
    SoundAdmin* a = SoundAdmin::get(SoundAdmin::IN_GAME);
    const REVERB_SETTINGS hall{1, eReverb_Hall, 0.5f};
    ASSERT_TRUE(a->SetReverbSettings(&hall));
    u8 bytes[64] = {};
    CMemoryStream mem;
    ASSERT_TRUE(mem.Open(bytes, sizeof bytes));
    SerialiseOut out(&mem);
    a->Serialise(out);
    // Three words of four bytes: the on flag, the mode and the depth as a float.
    ASSERT_EQ(mem.GetPosition(), 12u);
    uint32_t words[3];
    std::memcpy(words, bytes, 12);
    float f;
    std::memcpy(&f, &words[2], 4);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 5u);
    EXPECT_EQ(f, 0.5f);

    const REVERB_SETTINGS off{0, eReverb_Room, 0.0f};
    a->SetReverbSettings(&off);
    // Drops the commands from switching off, so the next call holds only those of the restore.
    Reverb();
    mem.MoveTo(0);
    SerialiseIn in(&mem);
    a->Serialise(in);
    EXPECT_EQ(a->GetReverbSettings()->mode, eReverb_Hall);
    // Mode 5 is the hall, and the depth of 0.5 arrives as 16383.
    EXPECT_EQ(Reverb(), (std::vector<std::vector<int32_t>>{{5, 16383, 1}, {1, 0}}));

    // A record with a depth that is no number restores no depth.
    const float nan = std::nanf("");
    std::memcpy(bytes + 8, &nan, 4);
    mem.MoveTo(0);
    SerialiseIn again(&mem);
    a->Serialise(again);
    EXPECT_EQ(a->GetReverbSettings()->intensity, 0.0f);
    EXPECT_EQ(Reverb(), (std::vector<std::vector<int32_t>>{{5, 0, 1}, {1, 0}}));
}

TEST_F(SoundAdminTest, DisablingSilencesTheBusesAndEndsTheOneShotsEnablingBringsTheOptionsBack) {
    kvblk::BankDesc bank;
    // A looping tone doesn't run out, so a sound that is gone later was ended by DisableSounds.
    bank.samples = {Tone(500, 1.0, 22050, true)};
    Start(Block(0, bank));
    Snd().bank_load(IDB_FRONTEND, BLK_FILE_COMMON, 0, nullptr, nullptr);
    SoundObj* kept = new SoundObj(IDB_FRONTEND, 0, false, 1.0f, 1.0f);
    SoundObj* oneShot = new SoundObj(IDB_FRONTEND, 0, true, 1.0f, 1.0f);
    oneShot->set_self_delete();
    SoundObjBase::list_update();
    Frame();
    DisableSounds(false);
    Frame();
    EXPECT_EQ(hw::sound::BusVolume(1), 0);
    EXPECT_EQ(hw::sound::BusVolume(2), 0);
    EXPECT_TRUE(Updateable::paused);
    EXPECT_TRUE(SoundObjBase::registered(kept));
    // oneShot has been deleted by now and its pointer must not be used; kept is still the test's
    // to delete.
    EXPECT_EQ(SoundObjBase::list_len, 1) << "the self-deleting sound is gone";
    EnableSounds(false);
    Frame();
    // Full volume is 4096 and the product is cut to a whole number: 0.5 would give 2048.
    EXPECT_EQ(hw::sound::BusVolume(1), static_cast<int>(GetVoiceVolume() * 4096.0f));
    EXPECT_EQ(hw::sound::BusVolume(2), static_cast<int>(GetEffectsVolume() * 4096.0f));
    EXPECT_FALSE(Updateable::paused);
    delete kept;
}

} // namespace
