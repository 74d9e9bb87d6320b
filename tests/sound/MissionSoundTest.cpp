// A mission's sound banks and the director's prompts: where the requests go, the banks the module
// holds, the general bank chosen per run, the introduction replaced when said again, one prompt at
// a time on the voice bus, and requests that name nothing or leave no slot for the general bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <initializer_list>
#include <vector>

#include "SoundFixture.h"
#include "Game/FlybySubtitles.h"
#include "Mission/Mission.h"
#include "Mission/PropSeams.h"
#include "Sound/ee/MissionSound.h"
#include "System/Heap/Heap.h"
#include "blk/Manifest.h"

namespace {

using kvtest::SoundTest;
using Requests = std::vector<MissionSoundBankRequest>;

TEST(MissionSoundPlan, RequestsFillTheSlotsInOrderAndTheGeneralBankKeepsOne) {
    struct Case {
        const char* what;
        Requests requests; // {-1, -1} ends the list; four at most are read
        std::array<int, 4> map;
        std::array<bool, 4> load;
        int general_slot;
    };
    // Request i fills slot i and is marked for loading, unless it names one of the general banks
    // of block 3: that one takes the general slot and waits for a run. With no such request the
    // next free slot is kept, with 0 in the map and load false. So {0, 14}, {3, 16} give the map
    // 14, 16, 0, -1 and the general slot 2, while four ordinary requests leave -1.
    const Case cases[] = {
        {"none", {{-1, -1}}, {0, -1, -1, -1}, {false, false, false, false}, 0},
        {"a stunt's bank and its director", {{0, 14}, {3, 16}, {-1, -1}}, {14, 16, 0, -1}, {true, true, false, false}, 2},
        {"a general bank asked for is not loaded now", {{3, 2}, {0, 14}, {-1, -1}}, {2, 14, -1, -1}, {false, true, false, false}, 0},
        {"block 3 past the general banks is an ordinary bank", {{3, 4}, {-1, -1}}, {4, 0, -1, -1}, {true, false, false, false}, 1},
        {"three leave the last slot", {{0, 1}, {0, 2}, {0, 3}, {-1, -1}}, {1, 2, 3, 0}, {true, true, true, false}, 3},
        {"four without a general bank leave none", {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {3, 0}}, {1, 2, 3, 4}, {true, true, true, true}, -1},
        {"four with a general bank", {{0, 1}, {0, 2}, {0, 3}, {3, 3}}, {1, 2, 3, 3}, {true, true, true, false}, 3},
        {"only {-1, -1} ends the list", {{-1, 5}, {-1, -1}}, {5, 0, -1, -1}, {true, false, false, false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list goes in as a bare pointer, so it must end in {-1, -1} or hold at least four
        // entries. The case with five shows that the last, a general bank, is not read: the slot
        // stays -1.
        const MissionSound::Plan p = MissionSound::PlanRequests(c.requests.data());
        EXPECT_EQ(std::vector<int>(p.map, p.map + 4), std::vector<int>(c.map.begin(), c.map.end()));
        EXPECT_EQ(std::vector<bool>(p.load, p.load + 4), std::vector<bool>(c.load.begin(), c.load.end()));
        EXPECT_EQ(p.general_slot, c.general_slot);
    }
}

TEST(MissionSoundPlan, TheBanksNameSaysGeneralOrMission) {
    HeapInit();
    struct Case {
        std::vector<char> data; // user data as stored
        bool general, mission;
    };
    // Zero-filled user data with the name cut to fit: size 5 keeps "missi". A name that fills its
    // size has no terminator, so data_cback has to respect the size it is given.
    auto named = [](const char* name, size_t size = 16) {
        std::vector<char> d(size, 0);
        std::memcpy(d.data(), name, std::min(std::strlen(name), size));
        return d;
    };
    std::vector<char> withRecord = named("mission12");
    // One record after the name: the count 1, the type 'N' and the bytes 0, 0, 0x80, 0x3F, which
    // are the little-endian float 1.0. It must not disturb the name test.
    withRecord.insert(withRecord.end(), {1, 'N', 0, 0, -128, 63});
    const Case cases[] = {
        {named("general1"), true, false},       {named("mission12"), false, true}, {withRecord, false, true},
        {named("mission general"), true, false}, // "general" wins
        {named("MISSION_12"), false, false},    // the bank numbers' names are not the director's
        {named("xxxxxxxxxxxxxxxmission", 22), false, false}, // only the 16-byte name counts
        {named("missi"), false, false},         {named("mission", 5), false, false}, // cut short
        {{}, false, false},
    };
    for (const Case& c : cases) {
        // The first flag means general and the second mission. Empty data goes in as null with the
        // size 0 and sets neither.
        bool flags[2] = {false, false};
        MissionSound::data_cback(static_cast<int>(c.data.size()), c.data.empty() ? nullptr : c.data.data(), flags);
        EXPECT_EQ(flags[0], c.general) << std::string(c.data.begin(), c.data.end());
        EXPECT_EQ(flags[1], c.mission) << std::string(c.data.begin(), c.data.end());
    }
}

// The sample disc's director block as data/sound/banks.txt describes it: the general banks hold
// every prompt the mission plays (the failure prompts go up to 19) and say "general", London's
// fifth stunt's bank says "mission", and the stunt's own bank in the common block is a loop.
TEST(MissionSoundPlan, TheSampleDiscsDirectorBanksAreNamedAndHoldEveryPrompt) {
    HeapInit();
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/sound/banks.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<kvblk::NamedBlock> blocks;
    std::string why;
    ASSERT_TRUE(kvblk::ParseManifest(text, std::string(KV_SOURCE_DIR) + "/data", blocks, why)) << why;
    auto block = [&](const char* name) -> const kvblk::BlockDesc* {
        for (const kvblk::NamedBlock& b : blocks)
            if (b.name == name) return &b.block;
        return nullptr;
    };
    const kvblk::BlockDesc* director = block("audio\\eng_dir.blk");
    const kvblk::BlockDesc* common = block("audio\\stunts.blk");
    ASSERT_TRUE(director && common);
    ASSERT_EQ(director->banks.size(), 41u);
    // Runs the user data as it would be stored through data_cback, so the manifest's names are
    // judged by the game's own test.
    auto flags = [](const kvblk::BankDesc& bank) {
        const std::vector<uint8_t> u = kvblk::UserData(bank);
        bool f[2] = {false, false};
        MissionSound::data_cback(static_cast<int>(u.size()), reinterpret_cast<const char*>(u.data()), f);
        return std::pair{f[0], f[1]};
    };
    for (int g = 0; g < 4; ++g) {
        ASSERT_TRUE(director->banks[static_cast<size_t>(g)]) << g;
        // Prompts are numbered from 0, so the highest one, 19, needs 20 samples.
        EXPECT_GE(director->banks[static_cast<size_t>(g)]->samples.size(), 20u) << g;
        EXPECT_EQ(flags(*director->banks[static_cast<size_t>(g)]), std::pair(true, false)) << g;
    }
    ASSERT_TRUE(director->banks[16]);
    EXPECT_EQ(flags(*director->banks[16]), std::pair(false, true));
    ASSERT_TRUE(common->banks[14]);
    EXPECT_TRUE(common->banks[14]->samples.at(0).loop);
}

// The director's block: four general banks told apart by their sample count (bank g has g + 3
// samples), this stunt's prompts in bank 16 ("mission"), and another bank in 20; the common
// block's bank 14 holds a loop.
class MissionSoundTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        kvblk::BlockDesc director;
        director.banks.resize(21);
        for (int g = 0; g < 4; ++g) {
            kvblk::BankDesc general;
            general.name = "general" + std::to_string(g + 1);
            // Three samples at the least, so prompts 0, 1 and 2 exist whichever general bank is
            // chosen.
            for (int k = 0; k < g + 3; ++k) general.samples.push_back(Tone(1000 + 100 * k, 0.1, 8000));
            director.banks[static_cast<size_t>(g)] = general;
        }
        kvblk::BankDesc prompts;
        prompts.name = "mission12";
        // Prompts 0 and 1 last a full second, so they are still sounding when a test starts the
        // next one; a prompt that had already ended would hide whether it was cut.
        prompts.samples = {Tone(3000, 1.0, 8000), Tone(2000, 1.0, 8000), Tone(2500, 0.1, 8000)};
        director.banks[16] = prompts;
        kvblk::BankDesc other;
        other.name = "other";
        other.samples = {Tone(700, 0.1, 8000)};
        director.banks[20] = other;
        kvblk::BlockDesc common;
        common.banks.resize(15);
        kvblk::BankDesc hum;
        hum.samples = {Tone(100, 0.5, 8000, true)};
        common.banks[14] = hum;
        WriteArchive({{"AUDIO/STUNTS.BLK", kvblk::WriteBlock(common)}, {"AUDIO/ENG_DIR.BLK", kvblk::WriteBlock(director)}});
        m_pHold = std::make_unique<SoundHack>();
        mission()->SetMissionTypeForTests(EMS_MT_Career);
        mission()->m_bRecording = 1;
        // Both are static and outlive a MissionSound: -1 means no general bank has been chosen
        // yet, and the fixed state makes the choices the same on every run of the test.
        MissionSound::pseudo_random = -1;
        MissionSound::random_state = 7;
    }
    void TearDown() override {
        mission()->SetMissionTypeForTests(EMS_MT_None);
        mission()->m_bRecording = 1;
        CFlybySubtitles::bActive = false;
        SoundTest::TearDown();
    }
    static CMission* mission() { return CMission::GetInstance(); }

    // What the module plays now: {bank, sample, voice bus} of every sounding voice, by bank and sample.
    struct Playing {
        // bank is the driver's number, 16 to 19 for the mission's slots, and not the number in the
        // block file.
        int bank, sample;
        bool voice;
        bool operator==(const Playing&) const = default;
    };
    // list_update comes first so that the frame runs with the sound objects brought up to date.
    // Each call therefore moves the sound on. Sorting makes the result independent of which voice
    // a sound was given.
    static std::vector<Playing> Sounding() {
        SoundObjBase::list_update();
        Frame();
        std::vector<Playing> out;
        for (int v = 0; v < hw::sound::kVoices; ++v) {
            const hw::sound::VoiceView voice = hw::sound::Voice(v);
            if (voice.sounding) out.push_back({voice.bank, voice.sample, (voice.flags & hw::sound::BusBit(1)) != 0});
        }
        std::sort(out.begin(), out.end(), [](const Playing& a, const Playing& b) {
            return a.bank != b.bank ? a.bank < b.bank : a.sample < b.sample;
        });
        return out;
    }
    static int Samples(int driverBank) {
        const hw::sound::BankView b = hw::sound::Bank(driverBank);
        return b.loaded ? b.samples : 0;
    }
};

TEST_F(MissionSoundTest, TheRequestedBanksLoadIntoTheMissionSlotsAndGoWithTheMission) {
    const Requests requests = {{BLK_FILE_COMMON, 14}, {BLK_FILE_DIRECTOR, 16}, {BLK_FILE_DIRECTOR, 20}, {-1, -1}};
    // Request i goes to driver bank 16 + i, so banks 14, 16 and 20 land in 16, 17 and 18, and the
    // slot left over, 19, is kept for the general bank.
    auto* sound = new MissionSound(requests.data());
    EXPECT_EQ(Samples(16), 1);
    EXPECT_EQ(Samples(17), 3);
    EXPECT_EQ(Samples(18), 1);
    EXPECT_EQ(Samples(19), 0) << "the general bank's slot stays empty until a run chooses one";
    EXPECT_EQ(sound->director_bank, 1) << "the bank named \"mission\"";
    EXPECT_EQ(sound->general_slot, 3);
    EXPECT_EQ(sound->general_bank, -1);
    EXPECT_TRUE(Snd().sample_query_loop(16, 0));
    // DriverBank turns a bank number from the requests into a driver bank. 0 is found in the
    // general slot, where the plan puts it, though nothing is loaded there yet; 15 was not asked
    // for and gives -1, as does -1 itself.
    for (auto [bank, driver] : std::initializer_list<std::pair<int, int>>{{14, 16}, {16, 17}, {20, 18}, {0, 19}, {15, -1}, {-1, -1}})
        EXPECT_EQ(sound->DriverBank(bank), driver) << bank;
    sound->LoadRandomDirector();
    EXPECT_GT(Samples(19), 1);
    delete sound;
    for (int b = 16; b < 20; ++b) EXPECT_EQ(Samples(b), 0) << b;
}

TEST_F(MissionSoundTest, EachRunLoadsAGeneralBankOtherThanTheLastOne) {
    const Requests requests = {{BLK_FILE_DIRECTOR, 16}, {-1, -1}};
    MissionSound sound(requests.data());
    std::vector<int> chosen;
    for (int run = 0; run < 12; ++run) {
        sound.LoadRandomDirector();
        EXPECT_EQ(sound.general_bank, 1);
        // Bank g holds g + 3 samples, so the count less 3 tells which one was loaded: 5 samples
        // mean bank 2.
        chosen.push_back(Samples(17) - 3);
        EXPECT_EQ(chosen.back(), MissionSound::pseudo_random);
        if (run > 0) {
            EXPECT_NE(chosen[run], chosen[run - 1]) << "run " << run;
        }
    }
    for (int g = 0; g < 4; ++g) EXPECT_NE(std::find(chosen.begin(), chosen.end(), g), chosen.end()) << g;
    // The choice leaves the game's own sequence where it was (pedestrians and impacts draw from it).
    GameSrand(5);
    const int next = GameRand();
    // Seeded again with the same value, the game's generator must still give the same first number
    // after the load; a draw from it inside LoadRandomDirector would move it on.
    GameSrand(5);
    sound.LoadRandomDirector();
    EXPECT_EQ(GameRand(), next);

    // Nothing is chosen for a fly-by or in the arena editor.
    for (int type : {EMS_MT_FlyThrough, EMS_MT_ArenaEditor}) {
        mission()->SetMissionTypeForTests(type);
        const int before = MissionSound::pseudo_random;
        MissionSound other(requests.data());
        other.LoadRandomDirector();
        EXPECT_EQ(other.general_bank, -1) << type;
        EXPECT_EQ(MissionSound::pseudo_random, before) << type;
        other.PlayGeneralDirectorPrompt(1);
        EXPECT_EQ(other.pLastVocal, nullptr);
    }
}

TEST_F(MissionSoundTest, AnIntroductionSaidAgainBecomesGeneralPromptsOneTwoThenNought) {
    const Requests requests = {{BLK_FILE_DIRECTOR, 16}, {-1, -1}};
    MissionSound sound(requests.data());
    sound.LoadRandomDirector();
    // Bank 16 is in driver bank 16 and the general one in 17. The first call plays the mission's
    // own introduction, the next three general prompts 1, 2 and 0, and the fifth 0 again. Each
    // step hears one entry, since a new prompt cuts the one before.
    const std::vector<Playing> expected[] = {{{16, 0, true}}, {{17, 1, true}}, {{17, 2, true}}, {{17, 0, true}}, {{17, 0, true}}};
    for (const std::vector<Playing>& heard : expected) {
        sound.play(16, 0, true);
        EXPECT_EQ(Sounding(), heard);
    }
    // Its other prompts are never replaced.
    sound.play(16, 1, true);
    EXPECT_EQ(Sounding(), (std::vector<Playing>{{16, 1, true}}));
}

TEST_F(MissionSoundTest, OnlyARecordedRunThatIsNoFlybyCountsTheIntroduction) {
    const Requests requests = {{BLK_FILE_DIRECTOR, 16}, {-1, -1}};
    struct Case {
        const char* what;
        int type;
        int recording;
    };
    for (const Case& c : {Case{"a replay", EMS_MT_Career, 0}, Case{"a fly-by", EMS_MT_FlyThrough, 1}}) {
        SCOPED_TRACE(c.what);
        // The general bank is loaded while the mission is still a career run, as a fly-by would
        // load none. With it present, only the type or the recording flag set afterwards can be
        // what keeps the introduction from being replaced.
        mission()->SetMissionTypeForTests(EMS_MT_Career);
        MissionSound sound(requests.data());
        sound.LoadRandomDirector();
        mission()->SetMissionTypeForTests(c.type);
        mission()->m_bRecording = c.recording;
        for (int i = 0; i < 3; ++i) {
            sound.play(16, 0, true);
            EXPECT_EQ(Sounding(), (std::vector<Playing>{{16, 0, true}}));
        }
        EXPECT_EQ(sound.said_intro_this_many_times, 0);
        // The replay has to come first: nothing in the loop clears the flag, so once the fly-by
        // has set it, it may stay set.
        EXPECT_EQ(CFlybySubtitles::bActive, c.type == EMS_MT_FlyThrough) << "a fly-by's prompt starts its subtitles";
    }
}

TEST_F(MissionSoundTest, ANewPromptCutsTheOneSpeakingEffectsPlayAlongside) {
    const Requests requests = {{BLK_FILE_DIRECTOR, 16}, {BLK_FILE_COMMON, 14}, {-1, -1}};
    MissionSound sound(requests.data());
    sound.LoadRandomDirector();
    sound.play(16, 1, true);
    EXPECT_EQ(Sounding(), (std::vector<Playing>{{16, 1, true}}));
    // The id is kept, not the object: once cut, the first prompt is no longer what pLastVocal
    // points to.
    const int first = sound.pLastVocal->query_id();
    sound.play(14, 0, false);
    EXPECT_EQ(Sounding(), (std::vector<Playing>{{16, 1, true}, {17, 0, false}})) << "an effect cuts nothing";
    sound.PlayGeneralDirectorPrompt(1);
    EXPECT_EQ(Sounding(), (std::vector<Playing>{{17, 0, false}, {18, 1, true}})) << "the general prompt cut the first";
    EXPECT_EQ(hw::sound::VoiceOf(first), -1);
    // The prompt's level: volume 0.6, sent as its square root, on both sides.
    const hw::sound::VoiceView v = hw::sound::Voice(hw::sound::VoiceOf(sound.pLastVocal->query_id()));
    // sqrt(0.6) is about 0.7746, and times 16383 that gives 12690 once the fraction is dropped.
    EXPECT_EQ(v.levelLeft, static_cast<int>(std::sqrt(0.6f) * 16383));
    EXPECT_EQ(v.levelRight, v.levelLeft);
    // When it ends it deletes itself and lets go of the mission's pointer.
    for (int i = 0; i < 30 && sound.pLastVocal; ++i) Frames(1), SoundObjBase::list_update();
    EXPECT_EQ(sound.pLastVocal, nullptr);
}

TEST_F(MissionSoundTest, BanksItDidNotAskForAndAMissingGeneralSlotPlayNothing) {
    // All four slots are taken and none by a general bank, so no general slot is left. The
    // director's block has nothing at 17, so driver bank 19 is empty from the start and must stay
    // so.
    const Requests four = {{BLK_FILE_COMMON, 14}, {BLK_FILE_DIRECTOR, 16}, {BLK_FILE_DIRECTOR, 20}, {BLK_FILE_DIRECTOR, 17}};
    MissionSound sound(four.data());
    EXPECT_EQ(sound.general_slot, -1);
    sound.LoadRandomDirector();
    EXPECT_EQ(sound.general_bank, -1);
    EXPECT_EQ(Samples(19), 0) << "no general bank over the fourth request";
    const int listed = SoundObjBase::list_len;
    sound.PlayGeneralDirectorPrompt(15);
    sound.play(3, 0, true);  // no slot holds bank 3
    sound.play(-1, 0, false);
    EXPECT_EQ(SoundObjBase::list_len, listed);
    EXPECT_EQ(Sounding(), std::vector<Playing>{});
    EXPECT_EQ(sound.vocals_started, 0);
    // The introduction with no general bank to replace it: the mission's own, every time.
    sound.play(16, 0, true);
    sound.play(16, 0, true);
    // Bank 16 was the second request, hence driver bank 17. The second call cut the first, so one
    // voice is left.
    EXPECT_EQ(Sounding(), (std::vector<Playing>{{17, 0, true}}));
}

TEST_F(MissionSoundTest, AMissionUnloadedMidPromptTakesThePromptWithIt) {
    const Requests requests = {{BLK_FILE_DIRECTOR, 16}, {-1, -1}};
    auto* sound = new MissionSound(requests.data());
    sound->play(16, 1, true);
    // The prompt must be heard before the mission goes, or the silence afterwards would prove
    // nothing.
    ASSERT_EQ(Sounding().size(), 1u);
    delete sound;
    EXPECT_EQ(Sounding(), std::vector<Playing>{});
    EXPECT_EQ(SoundObjBase::list_len, 0);
    Frames(60); // nothing left to end later and write into the mission's sound
}

} // namespace
