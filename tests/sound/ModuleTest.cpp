// The sound module as the game's driver reaches it: its remote calls, the frame packet's commands
// heard in the mix, and what it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "ModuleRig.h"

namespace {

using kvtest::Measure;
using kvtest::ModuleRig;
using kvtest::RigSample;
using kvtest::Sine;
namespace snd = hw::sound;

// Feeds the sound module banks, frame packets and virtual time through ModuleRig, then judges it
// by the captured mix and by the module's own state queries. The usual order is Upload, Frame,
// Take: Upload loads a bank, Frame changes voices or buses without moving time on, and Take
// empties the capture before it advances, so it returns only the frames mixed since. A new
// ModuleRig resets the clock and the remote-call layer, which is why table-driven tests mostly
// build one per case and can expect refusal counts of exactly 1.
constexpr uint64_t kFifthNs = 200000000; // 9,600 frames

// A 1 kHz tone at 24 kHz (its own rate) in bank 3: 2,000 zero crossings a second at pitch 4096.
RigSample KiloHertz(bool loop = true, double seconds = 1.0) { return {Sine(1000, seconds, 24000), 24000, loop}; }

// Registers the voice, sets its levels, then plays, in that order within one packet. The commands
// come back as a list so that a caller can append to it or insert at a known index, as the pitch
// test does between the levels and the play.
std::vector<std::vector<uint32_t>> Start(uint32_t id, int bank, int sample, uint32_t left = 16383, uint32_t right = 16383) {
    return {{snd::kReg, id, 1}, {snd::kVolStereo, id, left, right}, {snd::kPlay, id, uint32_t(bank), uint32_t(sample)}};
}

// Request word 3 clears a bank and answers 1, while 32 is past the last bank and answers 0, as do
// the two bare function numbers.
TEST(SoundModule, AnswersTheDriversRemoteCalls) {
    struct Case {
        unsigned fno;
        uint32_t request;
        uint32_t answer;
    };
    const Case cases[] = {
        {snd::kRpcVersion, 0, 755}, {snd::kRpcInit, 0, 1},    {snd::kRpcBankClear, 3, 1},
        {snd::kRpcBankClear, 32, 0}, {0x8400, 0, 0},          {0x9000, 0, 0},
    };
    for (const Case& c : cases) {
        ModuleRig rig;
        uint8_t reply[64];
        // The 0xAA fill shows whether the module itself wrote the zeros after the first word.
        // ModuleRig::Call clears its reply beforehand and could not tell.
        std::memset(reply, 0xAA, sizeof reply);
        ASSERT_EQ(sceSifCallRpc(&rig.client, c.fno, 0, const_cast<uint32_t*>(&c.request), 4, reply, 64, nullptr, nullptr), 0);
        uint32_t w;
        std::memcpy(&w, reply, 4);
        EXPECT_EQ(w, c.answer) << std::hex << c.fno;
        for (int i = 4; i < 64; ++i) EXPECT_EQ(reply[i], 0) << "byte " << i << " of the answer to " << std::hex << c.fno;
    }
}

// A fresh start of the driver: every voice goes, the buses are full and the reverb is off, but the
// banks stay loaded and play again at once.
TEST(SoundModule, InitStopsEveryVoiceAndResetsTheMixButKeepsTheBanks) {
    ModuleRig rig;
    ASSERT_EQ(rig.Upload(3, {KiloHertz()}), 1u);
    std::vector<std::vector<uint32_t>> setUp = Start(9, 3, 0);
    setUp.push_back({snd::kBusVol, 1, 1024});
    setUp.push_back({snd::kReverbMode, 2, 20000, 0});
    setUp.push_back({snd::kReverbSet, 1, 0});
    // The push goes last, so it holds a voice that is already playing. The init must forget this
    // hold too, or the voice started after it would stay silent.
    setUp.push_back({snd::kPush});
    ASSERT_EQ(rig.Frame(setUp), 1u);
    uint32_t zero = 0;
    ASSERT_EQ(rig.Call(snd::kRpcInit, &zero, 4), 1u);
    EXPECT_EQ(snd::VoiceOf(9), -1);
    for (int bus = 0; bus < 4; ++bus) EXPECT_EQ(snd::BusVolume(bus), 4096) << bus;
    EXPECT_FALSE(snd::Reverb().on);
    EXPECT_EQ(Measure(rig.Take(kFifthNs / 10), 0).energy, 0);
    EXPECT_EQ(snd::Bank(3).samples, 1);
    rig.Frame(Start(9, 3, 0));
    // At 2,000 crossings a second, 20 ms give about 40, so 30 leaves room for the start. No upload
    // comes between the init and this play, so the sound can only come from the kept bank.
    EXPECT_GT(Measure(rig.Take(kFifthNs / 10), 0).crossings, 30) << "not held by the push before the start";
}

// 755 is 0x2F3, so the two bytes received are 0xF3 and 0x02, low byte first. The other six must
// keep their fill, because the copy back may not pass the receive size.
TEST(SoundModule, TheAnswerIsCutToTheReceiveSize) {
    ModuleRig rig;
    uint8_t reply[8];
    std::memset(reply, 0xAA, sizeof reply);
    uint32_t zero = 0;
    ASSERT_EQ(sceSifCallRpc(&rig.client, snd::kRpcVersion, 0, &zero, 4, reply, 2, nullptr, nullptr), 0);
    EXPECT_EQ(reply[0], 755 & 0xFF);
    EXPECT_EQ(reply[1], 755 >> 8);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(reply[i], 0xAA) << i;
}

TEST(RemoteCalls, ACallWithoutWaitingFinishesOnlyFromTheIdleHook) {
    ModuleRig rig;
    struct End {
        int runs = 0;
        static void Fn(void* p) { ++static_cast<End*>(p)->runs; }
    } end;
    // One buffer is both request and reply, so it needs the full 64 bytes of the receive size
    // although only 4 are sent.
    alignas(16) uint32_t buffer[16] = {};
    ASSERT_EQ(sceSifCallRpc(&rig.client, snd::kRpcVersion, SIF_RPCM_NOWAIT, buffer, 4, buffer, 64, &End::Fn, &end), 0);
    // The request was taken when the call was issued: changing the buffer now changes nothing.
    buffer[0] = 0xDEAD;
    EXPECT_EQ(end.runs, 0);
    // The answer may not land before the idle hook runs, so the caller's own word is still there.
    // It becomes 755 only together with the callback.
    EXPECT_EQ(buffer[0], 0xDEADu);
    EXPECT_EQ(sceSifCheckStatRpc(&rig.client), 1);
    EXPECT_EQ(hw::sif::PendingCalls(), 1);
    hw::Idle();
    EXPECT_EQ(end.runs, 1);
    EXPECT_EQ(buffer[0], 755u);
    EXPECT_EQ(sceSifCheckStatRpc(&rig.client), 0);
    EXPECT_EQ(hw::sif::PendingCalls(), 0);
}

TEST(RemoteCalls, ALatencyKeepsTheCallInFlightUntilItsTimeHasCome) {
    ModuleRig rig;
    hw::sif::SetCallLatency(5000000);
    int runs = 0;
    uint32_t buffer[16] = {};
    ASSERT_EQ(sceSifCallRpc(&rig.client, snd::kRpcInit, SIF_RPCM_NOWAIT, buffer, 4, buffer, 64,
                            [](void* p) { ++*static_cast<int*>(p); }, &runs),
              0);
    const uint64_t issued = hw::NowNs();
    while (!runs) hw::Idle();
    EXPECT_GE(hw::NowNs() - issued, 5000000u);
}

TEST(RemoteCalls, OnlyTheHeapServerTheSoundModuleAndTheStreamPlayerCanBeBound) {
    struct Case {
        unsigned id;
        bool found;
    };
    for (const Case& c : {Case{0x21166779, true}, Case{0x23112346, true}, Case{0x7F7F7F7F, true}, Case{0x7F7F7F7E, false}, Case{0, false}}) {
        hw::sif::Reset();
        sceSifClientData client = {};
        // Binding returns 0 even for an id nobody serves. Only a non-null serve tells that a
        // server was found, and a call on a client without one returns a negative value.
        EXPECT_EQ(sceSifBindRpc(&client, c.id, 0), 0);
        EXPECT_EQ(client.serve != nullptr, c.found) << std::hex << c.id;
        uint32_t word = 0;
        if (!c.found) {
            EXPECT_LT(sceSifCallRpc(&client, 1, 0, &word, 4, &word, 4, nullptr, nullptr), 0);
        }
    }
}

TEST(SoundModule, LevelWordsPlaceAVoiceAndTheUpperHalfInvertsIt) {
    struct Case {
        uint32_t left, right;
        const char* what;
    };
    // 16383 is full level and 16384, one higher, is full level with the sign turned. 8192 / 16383
    // is about 0.5, hence the half peak expected on the left.
    const Case cases[] = {{16383, 0, "left only"}, {0, 16383, "right only"}, {16383, 16384, "right inverted"},
                          {8192, 16383, "left at half"}};
    for (const Case& c : cases) {
        ModuleRig rig;
        ASSERT_EQ(rig.Upload(3, {KiloHertz()}), 1u);
        ASSERT_EQ(rig.Frame(Start(9, 3, 0, c.left, c.right)), 1u);
        const std::vector<int16_t> mix = rig.Take(kFifthNs);
        const auto l = Measure(mix, 0), r = Measure(mix, 1);
        EXPECT_GT(l.energy + r.energy, 0) << c.what;
        if (c.right == 0) {
            EXPECT_EQ(r.energy, 0) << c.what;
        }
        if (c.left == 0) {
            EXPECT_EQ(l.energy, 0) << c.what;
        }
        // The same size (to the rounding of the two levels) with the opposite sign.
        if (c.right == 16384) {
            for (size_t i = 0; i < mix.size(); i += 2) ASSERT_NEAR(mix[i + 1], -mix[i], 2) << c.what << " frame " << i / 2;
        }
        if (c.left == 8192) {
            EXPECT_NEAR(double(l.peak) / r.peak, 0.5, 0.01) << c.what;
        }
    }
}

TEST(SoundModule, ThePitchWordScalesTheRateOfTheSample) {
    struct Case {
        uint32_t pitch;
        int crossings; // in a fifth of a second
    };
    // A 1 kHz sine crosses zero twice a cycle, which makes 400 crossings in 0.2 s at pitch 4096.
    // Doubling the word to 8192 doubles that to 800. The tolerance of 4 covers crossings lost at
    // the two ends.
    for (const Case& c : {Case{4096, 400}, Case{8192, 800}, Case{2048, 200}}) {
        ModuleRig rig;
        ASSERT_EQ(rig.Upload(3, {KiloHertz()}), 1u);
        auto commands = Start(9, 3, 0);
        // Index 2 lies before the play command, so the pitch is in place when the sample starts.
        commands.insert(commands.begin() + 2, {snd::kPitch, 9, c.pitch});
        ASSERT_EQ(rig.Frame(commands), 1u);
        EXPECT_NEAR(Measure(rig.Take(kFifthNs), 0).crossings, c.crossings, 4) << c.pitch;
    }
}

TEST(SoundModule, AOneShotEndsByItselfStopSilencesAndPauseHoldsThePlace) {
    ModuleRig rig;
    ASSERT_EQ(rig.Upload(3, {KiloHertz(false, 0.1), KiloHertz(true)}), 1u);
    // The one-shot of a tenth of a second, in a fifth: it is heard, then ends.
    rig.Frame(Start(1, 3, 0));
    const auto shot = rig.Take(kFifthNs);
    // A tenth of a second is 4,800 output frames, and each frame is two interleaved values. The
    // silent stretch is measured from frame 4,810, which leaves ten frames for the tail of the
    // sample.
    EXPECT_GT(Measure(std::vector<int16_t>(shot.begin(), shot.begin() + 2 * 4800), 0).energy, 0);
    EXPECT_EQ(Measure(std::vector<int16_t>(shot.begin() + 2 * 4810, shot.end()), 0).energy, 0);
    EXPECT_FALSE(snd::Voice(snd::VoiceOf(1)).sounding);

    rig.Frame(Start(2, 3, 1));
    rig.Take(kFifthNs / 2);
    rig.Frame({{snd::kPause, 2}});
    const uint64_t held = snd::Voice(snd::VoiceOf(2)).position;
    EXPECT_EQ(Measure(rig.Take(kFifthNs), 0).energy, 0) << "paused";
    EXPECT_EQ(snd::Voice(snd::VoiceOf(2)).position, held);
    rig.Frame({{snd::kResume, 2}});
    EXPECT_GT(Measure(rig.Take(kFifthNs / 10), 0).energy, 0) << "resumed";
    // The voice had played 100 ms before the pause and only 20 ms since. Had it restarted from the
    // beginning it would now stand below held, so a greater position means it went on from its
    // place.
    EXPECT_GT(snd::Voice(snd::VoiceOf(2)).position, held);
    rig.Frame({{snd::kStop, 2}});
    EXPECT_EQ(Measure(rig.Take(kFifthNs), 0).energy, 0) << "stopped";
}

TEST(SoundModule, ABusVolumeScalesOnlyTheVoicesOnThatBus) {
    ModuleRig rig;
    ASSERT_EQ(rig.Upload(3, {KiloHertz()}), 1u);
    // Voice 1 on bus 2 on the left, voice 2 on no bus on the right.
    auto commands = Start(1, 3, 0, 16383, 0);
    commands.push_back({snd::kFlags, 1, snd::BusBit(2)});
    for (auto& c : Start(2, 3, 0, 0, 16383)) commands.push_back(c);
    rig.Frame(commands);
    const auto full = rig.Take(kFifthNs);
    rig.Frame({{snd::kBusVol, 2, 1024}});
    const auto quarter = rig.Take(kFifthNs);
    EXPECT_EQ(snd::BusVolume(2), 1024);
    // 1024 of 4096 is a quarter. Peaks are compared because they follow the volume directly,
    // whereas energy would fall to a sixteenth. The right side is the control and must not change.
    EXPECT_NEAR(double(Measure(quarter, 0).peak) / Measure(full, 0).peak, 0.25, 0.01);
    EXPECT_NEAR(double(Measure(quarter, 1).peak) / Measure(full, 1).peak, 1.0, 0.02);
}

TEST(SoundModule, PlayingWhatIsNotThereLeavesTheVoiceSilent) {
    ModuleRig rig;
    ASSERT_EQ(rig.Upload(3, {KiloHertz()}), 1u);
    // In turn: a bank never uploaded, a sample just past the single one loaded, a sample index
    // past the 24 a bank may hold, and a bank number past the last.
    for (auto [bank, sample] : {std::pair{4, 0}, std::pair{3, 1}, std::pair{3, 24}, std::pair{40, 0}}) {
        rig.Frame(Start(5, bank, sample));
        EXPECT_EQ(snd::VoiceOf(5) >= 0, true);
        EXPECT_FALSE(snd::Voice(snd::VoiceOf(5)).sounding) << bank << " " << sample;
        EXPECT_EQ(Measure(rig.Take(kFifthNs / 10), 0).energy, 0);
        // The rig is shared by these cases, so id 5 is released before the next one registers it
        // again.
        rig.Frame({{snd::kUnreg, 5}});
    }
}

TEST(SoundModule, AMalformedPacketIsRefusedWholeAndAnUnknownCommandSkipped) {
    // Eight words, 32 bytes: word 0 is the bytes used, word 1 the command count, words 2 to 4 the
    // first registration and words 5 to 7 the second. A command word's low byte is its size in
    // bytes, itself included. The cases that spoil word 5 leave the first command good, so voice 7
    // would appear if commands were carried out before the whole packet was checked.
    const std::vector<uint32_t> good = ModuleRig::Packet({{snd::kReg, 7, 1}, {snd::kReg, 8, 1}});
    struct Case {
        const char* what;
        std::vector<uint32_t> packet;
    };
    auto with = [&](size_t word, uint32_t value) {
        std::vector<uint32_t> p = good;
        p[word] = value;
        return p;
    };
    // 2,049 words are 8,196 bytes, so word 0 agrees with what is sent and is still over the limit.
    std::vector<uint32_t> huge(2049, 0);
    huge[0] = 8196;
    const Case cases[] = {
        {"bytes used over 8,192", huge},
        {"bytes used under 8", with(0, 4)},
        {"bytes used beyond what was sent", with(0, 36)},
        {"a command size under 4", with(5, 0x0102)},
        {"a command size not a multiple of 4", with(5, 0x010E)},
        {"a command running past the bytes used", with(5, 0x0120)},
        {"a known command of the wrong size", with(5, 0x0110)},
        {"a count that disagrees", with(1, 3)},
    };
    for (const Case& c : cases) {
        ModuleRig rig;
        EXPECT_EQ(rig.Send(c.packet), 0u) << c.what;
        EXPECT_EQ(snd::VoiceOf(7), -1) << c.what << ": nothing of it is carried out";
        EXPECT_EQ(snd::RefusedPackets(), 1) << c.what;
    }
    ModuleRig rig;
    // 0x2008 has size 8, so the module steps over the word and its one argument and reaches the
    // registration behind it.
    EXPECT_EQ(rig.Frame({{0x2008, 99}, {snd::kReg, 7, 1}}), 1u);
    EXPECT_GE(snd::VoiceOf(7), 0);
}

TEST(SoundModule, ABadUploadIsRefusedAndTheBankKeepsWhatItHad) {
    struct Case {
        const char* what;
        void (*spoil)(ModuleRig::Staged&);
    };
    const Case cases[] = {
        {"a sample past the data", [](ModuleRig::Staged& s) { s.table[4] = 0xFF, s.table[5] = 0xFF; }},
        {"more than 24 samples", [](ModuleRig::Staged& s) { s.record[0] = 25; }},
        {"a table shorter than its samples", [](ModuleRig::Staged& s) { s.record[2] = 8; }},
        {"an encoding it does not play", [](ModuleRig::Staged& s) { s.table[9] = 1; }},
        {"a one-shot at the rate 0", [](ModuleRig::Staged& s) { s.table[10] = s.table[11] = 0; }},
        {"a part over 409,600 bytes", [](ModuleRig::Staged& s) { s.record[4] = 409616; }},
        {"data outside the processor's memory", [](ModuleRig::Staged& s) { s.record[3] = 0x1FFFFF0; }},
    };
    for (const Case& c : cases) {
        ModuleRig rig;
        ASSERT_EQ(rig.Upload(4, {KiloHertz(), KiloHertz()}), 1u);
        // One sample against the two already loaded, so the count tells which bank survived. It is
        // a one-shot because the rate 0 is refused only for those, and its 6,000 bytes are fewer
        // than the 65,535 that the first case claims.
        ModuleRig::Staged bad = ModuleRig::Stage({KiloHertz(false, 0.5)});
        c.spoil(bad);
        EXPECT_EQ(rig.Upload(4, bad), 0u) << c.what;
        EXPECT_EQ(snd::Bank(4).samples, 2) << c.what;
        EXPECT_EQ(snd::RefusedUploads(), 1) << c.what;
        rig.Frame(Start(1, 4, 1));
        EXPECT_GT(Measure(rig.Take(kFifthNs / 10), 0).energy, 0) << c.what << ": the bank still plays";
    }
}

// A loop may carry the rate 0, as the bank loader allows: the bank is taken, that sample plays
// silent (never a held level) and the others play.
TEST(SoundModule, ALoopAtTheRate0IsTakenAndPlaysSilent) {
    ModuleRig rig;
    ASSERT_EQ(rig.Upload(4, {KiloHertz(), RigSample{Sine(1000, 0.1, 24000), 0, true}}), 1u);
    EXPECT_EQ(snd::RefusedUploads(), 0);
    rig.Frame(Start(1, 4, 1));
    EXPECT_FALSE(snd::Voice(snd::VoiceOf(1)).sounding);
    const std::vector<int16_t> still = rig.Take(kFifthNs / 10);
    EXPECT_EQ(Measure(still, 0).energy + Measure(still, 1).energy, 0);
    rig.Frame(Start(2, 4, 0));
    // Crossings are counted instead of energy, since a held level would have energy but never
    // change sign.
    EXPECT_GT(Measure(rig.Take(kFifthNs / 10), 0).crossings, 30);
}

TEST(SoundModule, ABankInTwoPartsPlaysFromTheSecondOnlyOnceItHasCome) {
    ModuleRig rig;
    // Sample 0 fills the first part exactly; sample 1 lies in the second.
    const RigSample filler{std::vector<int16_t>(819200, 0), 24000, false};
    // Two samples go into a byte, so 819,200 of them fill the 409,600 bytes of a part. The 2,400
    // of the second tone add 1,200 more, starting at offset 409,600.
    ModuleRig::Staged s = ModuleRig::Stage({filler, KiloHertz(true, 0.1)});
    ASSERT_EQ(s.data.size(), 409600u + 1200u);
    ModuleRig::Staged first = s;
    first.data.resize(409600);
    first.record[4] = 409600;
    // The table still lists both samples. Sample 1 lies wholly past this data, yet the upload is
    // taken, unlike the short bad bank above whose sample overruns its data.
    ASSERT_EQ(rig.Upload(6, first), 1u);
    rig.Frame(Start(1, 6, 1));
    EXPECT_FALSE(snd::Voice(snd::VoiceOf(1)).sounding) << "its data has not come";

    const std::vector<uint8_t> rest(s.data.begin() + 409600, s.data.end());
    std::memcpy(hw::sif::IopMemory(0x110000, rest.size()), rest.data(), rest.size());
    // The table from the first upload still lies at 0x100000. Its two entries of 12 bytes make 24,
    // padded to 32. The rest of the data reuses the staging address 0x110000.
    uint32_t second[16] = {2, 0x100000, 32, 0x110000, uint32_t(rest.size())};
    EXPECT_EQ(rig.Call(snd::kRpcUploadEx + 6, second, 64), 1u);
    EXPECT_EQ(snd::Bank(6).dataBytes, 409600u + 1200u);
    // Voice 1 kept its registration and levels from the silent attempt, so a play alone is enough.
    rig.Frame({{snd::kPlay, 1, 6, 1}});
    EXPECT_GT(Measure(rig.Take(kFifthNs / 10), 0).crossings, 30);
    // A third part has nowhere to go.
    EXPECT_EQ(rig.Call(snd::kRpcUploadEx + 6, second, 64), 0u);
}

TEST(SoundModule, StreamAudioIsAddedToTheMixInOrderAndItsQueueIsBounded) {
    ModuleRig rig;
    ASSERT_EQ(rig.Upload(3, {KiloHertz()}), 1u);
    rig.Frame(Start(1, 3, 0, 16383, 0)); // a voice on the left only
    std::vector<int16_t> ramp(2 * 960);
    for (int i = 0; i < 960; ++i) ramp[2 * i] = ramp[2 * i + 1] = static_cast<int16_t>(10 * i);
    EXPECT_EQ(snd::QueueStream(ramp.data(), 960), 960u);
    EXPECT_EQ(snd::StreamQueued(), 960u);
    const auto mix = rig.Take(kFifthNs / 10); // 960 frames
    // A ramp gives nearly every frame its own value, so a lost, repeated or swapped frame shows
    // up. The shift rounds down: frame 3 holds 30 and comes out as 7.
    ASSERT_EQ(mix.size(), ramp.size());
    // The stream comes down to a quarter with the voices (the mix's headroom).
    for (int i = 0; i < 960; ++i) EXPECT_EQ(mix[2 * i + 1], 10 * i >> 2) << "the right side is the stream alone, frame " << i;
    EXPECT_EQ(snd::StreamQueued(), 0u);
    EXPECT_EQ(Measure(rig.Take(kFifthNs / 10), 1).energy, 0) << "an empty queue adds nothing";
    // This holds 100 frames more than the queue takes. The return value counts the frames
    // accepted, so a caller must look at it to learn that the rest were not.
    std::vector<int16_t> second(2 * snd::kStreamFrames + 200, 1);
    EXPECT_EQ(snd::QueueStream(second.data(), snd::kStreamFrames + 100), snd::kStreamFrames);
    snd::ClearStream();
    EXPECT_EQ(snd::StreamQueued(), 0u);
}

} // namespace
