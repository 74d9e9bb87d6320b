// The whole path, measured in the mix: banks from a writer-made block file, the sound objects and
// the driver of the game, the packets to the module, and what comes out of its mixer. Tones are
// at 1 kHz at 24 kHz, so a fifth of a second at pitch 1 has 400 zero crossings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "SoundFixture.h"
#include "hw/adpcm.h"
#include "SoundObj/SoundLoader.h"

namespace {

using kvtest::Measure;
using kvtest::SoundTest;
namespace snd = hw::sound;

// The loop's tone as the mixer hears it, against the tone written: its coding moves its level a
// little, and the mixer's cubic B-spline passes a tone at f of the sample's rate at sinc(f)^4
// (0.989 for 1 kHz at 24 kHz).
double ToneGain() {
    const std::vector<int16_t> pcm = kvblk::Tone(1000, 0.25, 24000);
    const std::vector<uint8_t> coded = hw::adpcm::EncodeAll(pcm.data(), pcm.size());
    const std::vector<int16_t> heard = hw::adpcm::DecodeAll(coded.data(), coded.size());
    double written = 0, decoded = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        written += double(pcm[i]) * pcm[i];
        decoded += double(heard[i]) * heard[i];
    }
    return std::sqrt(decoded / written) * std::pow(std::sin(M_PI / 24) / (M_PI / 24), 4);
}

// A voice at full level on full buses is a quarter of full scale in the mix (its headroom).
const double kFullVoice = 32767 / 4.0 * ToneGain();

class MixTest : public SoundTest {
protected:
    // Bank 0 of the common block: a one-shot of half a second and a loop of a quarter.
    void Load() {
        kvblk::BankDesc bank;
        bank.samples = {Tone(1000, 0.5, 24000), Tone(1000, 0.25, 24000, true)};
        Start(Block(0, bank));
        ASSERT_TRUE(Snd().bank_load(6, BLK_FILE_COMMON, 0, nullptr, nullptr));
    }
    // The game's frames: every sound object's update, then the driver's.
    std::vector<int16_t> Ticks(int n) {
        hw::sound::MixUntilNow();
        mix.clear();
        for (int i = 0; i < n; ++i) {
            SoundObjBase::list_update();
            Frames(1);
        }
        return mix;
    }
    static double Rms(const std::vector<int16_t>& m, int side) {
        return std::sqrt(Measure(m, side).energy / (m.size() / 2));
    }
};

TEST_F(MixTest, AOneShotPlaysAtItsPitchAndItsChannelIsFreedWhenItsTimeRunsOut) {
    struct Case {
        float pitch;
        int crossings; // in the first ten frames
        int frames;    // until the driver frees the channel
    };
    for (const Case& c : {Case{1.0f, 400, 25}, Case{2.0f, 800, 13}}) {
        Load();
        const int id = Snd().channel_reg(Sound::new_id(), 1);
        Snd().channel_set_vol(id, 1.0f);
        Snd().channel_set_pitch(id, c.pitch);
        Snd().channel_play(id, 6, 0);
        const auto first = TakeFrames(10);
        EXPECT_NEAR(Measure(first, 0).crossings, c.crossings, 6) << c.pitch;
        EXPECT_NEAR(Measure(first, 1).crossings, c.crossings, 6) << c.pitch;
        Frames(c.frames - 11);
        EXPECT_GE(snd::VoiceOf(id), 0) << c.pitch << ": still held";
        Frames(1);
        EXPECT_EQ(snd::VoiceOf(id), -1) << c.pitch << ": freed";
        for (const Sound::ChannelData& ch : Sound::cnl) EXPECT_NE(ch.id, id);
        EXPECT_EQ(Measure(TakeFrames(5), 0).energy, 0);
        m_pHold.reset();
    }
}

TEST_F(MixTest, ALoopCirclingTheListenerMovesBetweenTheSpeakersByTheStereoLaw) {
    Load();
    const MAv3 listener(0.0f, 0.0f, 0.0f), still(0.0f, 0.0f, 0.0f);
    Snd().camera_set_pos(&listener);
    Snd().camera_set_vel(&still);
    Snd().camera_set_ang(0.0f);
    MAv3 pos(0.0f, 0.0f, 5.0f);
    auto* source = new SoundObj3D(6, 1, &pos, &still, false, 1.0f, 1.0f, false);
    struct Case {
        float bearing;
        double left, right; // levels by the stereo law at full volume
    };
    const float pi = 3.14159265f;
    for (const Case& c : {Case{0.0f, 8191, 8191}, Case{-pi / 2, 14335, 2047}, Case{pi, 8191, 8191}, Case{pi / 2, 2047, 14335}}) {
        pos = MAv3(-5.0f * std::sin(c.bearing), 0.0f, 5.0f * std::cos(c.bearing));
        Ticks(2); // the new levels go out with the frame
        const auto m = Ticks(5);
        EXPECT_NEAR(Rms(m, 0) / Rms(m, 1), c.left / c.right, 0.02 * c.left / c.right) << c.bearing;
        EXPECT_NEAR(Rms(m, 0), c.left / 16384.0 * 0.5 * kFullVoice / std::sqrt(2.0), 15) << c.bearing;
    }
    delete source;
    Snd().camera_set_pos(nullptr);
    Snd().camera_set_vel(nullptr);
}

TEST_F(MixTest, ABusFadeAndAPauseAreHeard) {
    Load();
    auto* loop = new SoundObj(6, 1, false, 1.0f, 1.0f); // effects bus
    Ticks(2);
    const double full = Rms(Ticks(5), 0);
    EXPECT_NEAR(full, 0.5 * kFullVoice / std::sqrt(2.0), 15);
    SoundBusVolume()(2, 0.25f);
    Ticks(1);
    EXPECT_NEAR(Rms(Ticks(5), 0) / full, 0.25, 0.01);
    SoundBusVolume()(2, 1.0f);

    SoundPause()(true);
    Ticks(1);
    const uint64_t held = snd::Voice(snd::VoiceOf(loop->query_id())).position;
    EXPECT_EQ(Measure(Ticks(5), 0).energy, 0) << "paused";
    EXPECT_EQ(snd::Voice(snd::VoiceOf(loop->query_id())).position, held);
    SoundPause()(false);
    Ticks(1);
    EXPECT_NEAR(Rms(Ticks(5), 0), full, 60) << "resumed";
    delete loop;
    Ticks(1);
    EXPECT_EQ(Measure(Ticks(3), 0).energy, 0) << "a destroyed object is stopped";
}

// ---- The sound objects -----------------------------------------------------------------------------

TEST_F(MixTest, ASourceOutOfRangeStopsAndComesBackOnAFreshChannel) {
    Load();
    const MAv3 listener(0.0f, 0.0f, 0.0f);
    Snd().camera_set_pos(&listener);
    MAv3 pos(0.0f, 0.0f, 10.0f);
    auto* source = new SoundObj3D(6, 1, &pos, nullptr, true, 1.0f, 1.0f, true);
    Ticks(1);
    const int first = source->query_id();
    ASSERT_GE(snd::VoiceOf(first), 0);
    EXPECT_EQ(snd::Voice(snd::VoiceOf(first)).priority, 1) << "3D objects register at priority 1";
    pos = MAv3(0.0f, 0.0f, 120.0f);
    Ticks(1);
    EXPECT_EQ(snd::VoiceOf(first), -1);
    EXPECT_EQ(source->query_id(), -1);
    pos = MAv3(0.0f, 0.0f, 10.0f);
    Ticks(1);
    EXPECT_NE(source->query_id(), first);
    EXPECT_TRUE(snd::Voice(snd::VoiceOf(source->query_id())).sounding);
    delete source;
    Snd().camera_set_pos(nullptr);
}

TEST_F(MixTest, AOneShotObjectRepeatsWhileWantedAndASelfDeletingOneGoesWhenItEnds) {
    Load();
    auto* repeating = new SoundObj(6, 0, false, 1.0f, 1.0f);
    auto* once = new SoundObj(6, 0, false, 1.0f, 1.0f);
    once->set_self_delete();
    Ticks(1);
    const int firstId = repeating->query_id();
    EXPECT_EQ(SoundObjBase::list_len, 2);
    Ticks(26); // the half-second one-shot has ended
    EXPECT_EQ(SoundObjBase::list_len, 1) << "the self-deleting object went";
    EXPECT_NE(repeating->query_id(), firstId) << "a fresh channel for the one still wanted";
    EXPECT_GE(snd::VoiceOf(repeating->query_id()), 0);
    // Destroyed while playing: its channel stops without its release callback being called.
    testing::internal::CaptureStdout();
    delete repeating;
    Ticks(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("not on my list"), std::string::npos);
    EXPECT_EQ(SoundObjBase::list_len, 0);
    for (const Sound::ChannelData& ch : Sound::cnl) EXPECT_EQ(ch.id, -1);
}

// The commands that start an object's channel, in the order they reach the module: a plain object
// asks for its start adjustment before its levels, a positional one after them, just before the
// start.
TEST_F(MixTest, AnObjectStartsItsChannelWithItsCommandsInOrder) {
    Load();
    const MAv3 listener(0.0f, 0.0f, 0.0f), source(0.0f, 0.0f, 4.0f), still(0.0f, 0.0f, 0.0f);
    Snd().camera_set_pos(&listener);
    struct Case {
        const char* what;
        bool positional;
        std::vector<uint32_t> words;
        uint32_t flags;
    };
    const Case cases[] = {
        {"a plain object", false, {snd::kReg, snd::kFlags, snd::kAdjust, snd::kVolStereo, snd::kPitch, snd::kPlay},
         SF_BUS2 | SF_LEFTONLY | SF_REVERB},
        {"a positional object", true, {snd::kReg, snd::kFlags, snd::kVolStereo, snd::kPitch, snd::kAdjust, snd::kPlay},
         SF_BUS2 | SF_POSITIONAL | SF_REVERB | SF_STEREO},
    };
    for (const Case& c : cases) {
        snd::ClearCommands();
        SoundObj* o = c.positional ? new SoundObj3D(6, 1, &source, &still, false, 1.0f, 1.0f, false)
                                   : new SoundObj(6, 1, false, 1.0f, 1.0f);
        o->adjust_startpos();
        if (!c.positional) {
            o->set_leftonly();
            o->set_reverb();
        }
        Ticks(1);
        std::vector<uint32_t> words;
        for (const snd::Logged& l : snd::Commands()) {
            if (l.args.empty() || l.args[0] != o->query_id()) continue;
            words.push_back(l.word);
            if (l.word == snd::kPlay) break;
            if (l.word == snd::kAdjust) {
                EXPECT_EQ(l.args[1], 640) << c.what;
            }
            if (l.word == snd::kFlags) {
                EXPECT_EQ(static_cast<uint32_t>(l.args[1]), c.flags) << c.what;
            }
        }
        EXPECT_EQ(words, c.words) << c.what;
        delete o;
        Ticks(1);
    }
    Snd().camera_set_pos(nullptr);
}

// With all 48 channels taken, a self-deleting object that cannot get one goes; any other counts as
// playing, silent, until it stops being wanted, and gets a channel when wanted again.
TEST_F(MixTest, AnObjectWithoutAFreeChannelGoesIfSelfDeletingAndOtherwiseWaitsSilent) {
    struct Wanted : SoundObj {
        Wanted() : SoundObj(6, 1, false, 1.0f, 1.0f) {}
        bool playback() override { return on; }
        bool on = true;
    };
    Load();
    std::vector<int> taken;
    for (int i = 0; i < Sound::CHANNELS; ++i) taken.push_back(Snd().channel_reg(Sound::new_id(), 1));
    ASSERT_EQ(std::count(taken.begin(), taken.end(), -1), 0);
    (new SoundObj(6, 1, false, 1.0f, 1.0f))->set_self_delete();
    auto* waiting = new Wanted;
    Ticks(1);
    EXPECT_EQ(SoundObjBase::list_len, 1) << "the self-deleting object went";
    EXPECT_NE(waiting->flags & Updateable::SOF_PLAYING, 0) << "counts as playing";
    for (int id : taken) Snd().channel_stop(id);
    EXPECT_EQ(Measure(Ticks(3), 0).energy, 0) << "no channel is asked for while it counts as playing";
    EXPECT_EQ(snd::VoiceOf(waiting->query_id()), -1);
    waiting->on = false;
    Ticks(1);
    waiting->on = true;
    EXPECT_GT(Measure(Ticks(5), 0).crossings, 30);
    EXPECT_GE(snd::VoiceOf(waiting->query_id()), 0);
}

TEST_F(MixTest, SwappingASampleRestartsTheChannelOnlyForAnotherSample) {
    Load();
    auto* obj = new SoundObj(6, 1, true, 1.0f, 1.0f);
    Ticks(1);
    hw::sound::ClearCommands();
    obj->swap(1);
    Ticks(1);
    EXPECT_TRUE(Sent(snd::kPlay).empty());
    obj->swap(0);
    Ticks(1);
    ASSERT_EQ(Sent(snd::kPlay).size(), 1u);
    EXPECT_EQ(Sent(snd::kPlay)[0].args, (std::vector<int32_t>{obj->query_id(), 6, 0}));
    delete obj;
}

TEST_F(MixTest, MenuMusicAndTriggeredSoundsTakeTheirFlagsAndSquaredVolume) {
    Load();
    auto* music = new FEMusicSound(6, 1, SF_LEFTONLY, 0.5f);
    TriggerSound()(6, 0, SF_RIGHTONLY, 1.0f);
    Ticks(1);
    const int musicVoice = snd::VoiceOf(music->id);
    ASSERT_GE(musicVoice, 0);
    // Asked for 0.25, the driver keeps its square root: a level of 8,191 on the left only.
    EXPECT_EQ(snd::Voice(musicVoice).levelLeft, 8191);
    EXPECT_EQ(snd::Voice(musicVoice).levelRight, 0);
    EXPECT_EQ(snd::Voice(musicVoice).flags, uint32_t(SF_LEFTONLY));
    music->SetVolume(0.5f);
    Ticks(1);
    EXPECT_EQ(snd::Voice(musicVoice).levelLeft, 8191);
    bool rightOnly = false;
    for (int v = 0; v < snd::kVoices; ++v)
        rightOnly |= snd::Voice(v).registered && snd::Voice(v).flags == SF_RIGHTONLY && snd::Voice(v).levelLeft == 0 &&
                     snd::Voice(v).levelRight == 16383;
    EXPECT_TRUE(rightOnly) << "the one-shot on the right at full level";
    const int musicId = music->id;
    delete music;
    Ticks(1);
    EXPECT_EQ(snd::VoiceOf(musicId), -1) << "the music stops with its object";
}

// An object the list no longer holds: unlinking it again leaves the count alone, so every listed
// object is still updated, and the end of a channel reported for it is warned about and ignored.
TEST_F(SoundTest, AnObjectOffTheListChangesNothingWhenUnlinkedOrWhenAChannelEndsForIt) {
    Start();
    auto* first = new SoundObj(0, 0, false, 1.0f, 1.0f);
    auto* stranger = new SoundObj(0, 0, false, 1.0f, 1.0f);
    auto* last = new SoundObj(0, 0, false, 1.0f, 1.0f);
    SoundObjBase::unreg(stranger);
    SoundObjBase::unreg(stranger);
    EXPECT_EQ(SoundObjBase::list_len, 2);
    SoundObjBase::list_update();
    EXPECT_NE(first->query_id(), -1);
    EXPECT_NE(last->query_id(), -1) << "the last listed object is updated too";
    EXPECT_EQ(stranger->query_id(), -1);

    stranger->set_self_delete();
    testing::internal::CaptureStdout();
    SoundObj::unreg_cb(stranger);
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "\x1b\x1f" "SoundObj::unreg_cb(%p) warning: this object is not on my list. Ignored\n" "\x1b\x1e",
                  static_cast<void*>(stranger));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(stranger->flags & Updateable::SOF_HARIKIRI, 0) << "not marked for deletion";
    delete stranger;
    EXPECT_EQ(SoundObjBase::list_len, 2);
}

TEST_F(SoundTest, TheFirstSoundObjectOpensTheFiveBlockFilesInOrder) {
    const char* names[] = {"AUDIO/STUNTS.BLK", "AUDIO/ENG_COM.BLK", "AUDIO/ENG_FLY.BLK", "AUDIO/ENG_DIR.BLK",
                           "AUDIO/CARS.BLK"};
    std::vector<kvarchive::Entry> entries;
    for (int i = 0; i < 5; ++i) {
        kvblk::BlockDesc block;
        block.banks.resize(static_cast<size_t>(i) + 2);
        entries.push_back({names[i], kvblk::WriteBlock(block)});
    }
    WriteArchive(entries);
    m_pHold = std::make_unique<SoundHack>();
    const char* expected[] = {"audio\\stunts.blk", "audio\\eng_com.blk", "audio\\eng_fly.blk", "audio\\eng_dir.blk",
                              "audio\\cars.blk"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(CSoundLoader::me->blocks[i].bInUse) << i;
        EXPECT_STREQ(CSoundLoader::me->blocks[i].fname, expected[i]);
        EXPECT_EQ(CSoundLoader::me->blocks[i].nOffsets, i + 2);
    }
    EXPECT_EQ(Sound::active, 1);
    m_pHold.reset();
    EXPECT_EQ(Sound::active, 0) << "the last sound object ends the driver";
}

} // namespace
