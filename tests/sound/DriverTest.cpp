// The sound driver and its wire: the frame packet's bytes, the remote-call client's binding and
// retries, and the driver's channels, times, laws and bus, reverb and pause commands as the
// module receives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "SoundFixture.h"

namespace {

using kvtest::SoundTest;
namespace snd = hw::sound;

// Lays each 32-bit word out lowest byte first, as the packet holds it, so an expected packet can
// be written as plain numbers and compared byte for byte. Five words give 20 bytes.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
}

// ---- The frame packet ------------------------------------------------------------------------------

TEST_F(SoundTest, OneCommandGoesOutAsTwentyBytesAndAnEmptyFrameSendsNothing) {
    Start();
    Frame();
    // Call counts in these tests are compared with a figure taken after a first frame, so whatever
    // starting the driver sent does not disturb them.
    const int before = hw::sif::RpcCalls(RPC_FRAME_UPDATE);
    Frame();
    EXPECT_EQ(hw::sif::RpcCalls(RPC_FRAME_UPDATE), before) << "nothing queued, nothing sent";
    Sound::cmd_packet.queue_cmd(CMD_CNL_REG, 5, 1);
    Frame();
    EXPECT_EQ(hw::sif::RpcCalls(RPC_FRAME_UPDATE), before + 1);
    // The first word is the packet's whole size in bytes, the second its number of commands. The
    // low byte of a command word is that command's own size, word included: 0x010C is 12 bytes,
    // the word and two arguments. With the 8 bytes of header that makes 20.
    EXPECT_EQ(hw::sif::LastRequest(RPC_FRAME_UPDATE), Words({20, 1, 0x010C, 5, 1}));
}

TEST_F(SoundTest, AFullHalfIsSentBetweenTwoCommandsAndTheNextGoesToTheOtherHalf) {
    Start();
    Frame();
    const int before = hw::sif::RpcCalls(RPC_FRAME_UPDATE);
    // The half number is 0 or 1, so this is the half that is not current before the filling
    // starts. The first command queued after the full half has gone must land there.
    const int half = 1 - CmdPacket::sdb->bnum;
    // A registration takes 12 bytes, so 680 of them and the 8-byte header come to 8168, out of the
    // 8192 bytes a half holds. Nothing may be sent yet.
    for (int i = 0; i < 680; ++i) Sound::cmd_packet.queue_cmd(CMD_CNL_REG, 1000 + i, 1);
    EXPECT_EQ(hw::sif::RpcCalls(RPC_FRAME_UPDATE), before);
    EXPECT_EQ(CmdPacket::sdb->bpos, 8168) << "24 bytes left: enough for another";
    // The 681st registration brings the half to 8180 bytes and leaves 12. The send happens inside
    // this very call, without waiting for the frame, and takes the new command along.
    Sound::cmd_packet.queue_cmd(CMD_CNL_REG, 1680, 1);
    EXPECT_EQ(hw::sif::RpcCalls(RPC_FRAME_UPDATE), before + 1);
    const std::vector<uint8_t> sent = hw::sif::LastRequest(RPC_FRAME_UPDATE);
    ASSERT_EQ(sent.size(), 8180u);
    // The size and the count in the header must already include the command that caused the send:
    // 8 + 681 * 12 = 8180. The last 12 bytes of the packet are that command.
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 8), Words({8180, 681}));
    EXPECT_EQ(std::vector<uint8_t>(sent.end() - 12, sent.end()), Words({0x010C, 1680, 1}));
    Sound::cmd_packet.queue_cmd(CMD_CNL_UNREG, 1000);
    EXPECT_EQ(CmdPacket::sdb->bnum, half);
    // The other half starts afresh: 8 bytes of header, then the unregister command's word and its
    // one argument.
    EXPECT_EQ(CmdPacket::sdb->bpos, 16);
    Frame();
    // The module took all 681 registrations (48 voices: the rest found none) and the unregister.
    EXPECT_EQ(Sent(snd::kReg).size(), 681u);
    EXPECT_EQ(Sent(snd::kUnreg).size(), 1u);
}

// A command larger than the room left (a command may carry up to six arguments) is never split:
// the half goes first and the command opens the other.
TEST_F(SoundTest, ACommandLargerThanTheRoomLeftOpensTheOtherHalf) {
    Start();
    Frame();
    const int before = hw::sif::RpcCalls(RPC_FRAME_UPDATE);
    for (int i = 0; i < 680; ++i) Sound::cmd_packet.queue_cmd(CMD_CNL_REG, 1000 + i, 1);
    ASSERT_EQ(CmdPacket::sdb->bpos, 8168);
    // The low byte 0x1C is 28: the command word and six arguments. 8168 + 28 = 8196 is past the
    // 8192 of a half, so the half has to go at 8168 bytes before this command is written anywhere.
    Sound::cmd_packet.queue_cmd(0x201C, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(hw::sif::RpcCalls(RPC_FRAME_UPDATE), before + 1);
    EXPECT_EQ(hw::sif::LastRequest(RPC_FRAME_UPDATE).size(), 8168u);
    EXPECT_EQ(CmdPacket::sdb->bpos, 8 + 28);
    Frame();
    EXPECT_EQ(hw::sif::LastRequest(RPC_FRAME_UPDATE), Words({36, 1, 0x201C, 1, 2, 3, 4, 5, 6}));
}

TEST_F(SoundTest, AHalfInFlightIsNotRefilledAndTheNextSendWaitsForIt) {
    Start();
    Frame();
    // Three virtual milliseconds of latency keep the first call pending after update returns.
    // Without it the call could be over before the second command is queued, and the test would
    // show nothing about a busy half.
    hw::sif::SetCallLatency(3000000);
    Sound::cmd_packet.queue_cmd(CMD_CNL_REG, 1, 1);
    Sound::cmd_packet.update();
    EXPECT_EQ(hw::sif::PendingCalls(), 1);
    const int sent = CmdPacket::sdb->bnum;
    // Copies the 20 bytes on their way (8 of header, 12 of command) before anything else is
    // queued. The next queue_cmd must leave them as they are, because the pending call is still
    // using that half.
    const std::vector<uint8_t> inFlight(CmdPacket::sdb->buf[sent], CmdPacket::sdb->buf[sent] + 20);
    Sound::cmd_packet.queue_cmd(CMD_CNL_REG, 2, 1);
    EXPECT_EQ(std::vector<uint8_t>(CmdPacket::sdb->buf[sent], CmdPacket::sdb->buf[sent] + 20), inFlight);
    const uint64_t before = hw::NowNs();
    // One call at a time: the second send cannot be issued until the first has finished, so the
    // virtual clock has to move by at least the latency within this update. Both registrations
    // then arrive in the order they were queued.
    Sound::cmd_packet.update();
    EXPECT_GE(hw::NowNs() - before, 3000000u) << "waited for the first call";
    while (hw::sif::PendingCalls() > 0) hw::Idle();
    ASSERT_EQ(Sent(snd::kReg).size(), 2u);
    EXPECT_EQ(Sent(snd::kReg)[0].args[0], 1);
    EXPECT_EQ(Sent(snd::kReg)[1].args[0], 2);
}

TEST_F(SoundTest, EveryCommandTheDriverKnowsIsTakenByTheModuleWithItsArguments) {
    Start();
    Frame();
    const int commands[] = {CMD_NOP,       CMD_CNL_REG,   CMD_CNL_UNREG, CMD_CNL_PLAY,  CMD_CNL_STOP, CMD_CNL_PITCH,
                            CMD_CNL_PAUSE, CMD_CNL_RESUME, CMD_CNL_FLAGS, CMD_CNL_ADJ,  CMD_CNL_VOLM, CMD_CNL_VOLS,
                            CMD_BUS_VOL,   CMD_REV_SET,   CMD_SND_PUSH,  CMD_SND_POP,   CMD_REV_MODE};
    // Each command is handed six arguments whatever it needs. The packet must carry just as many
    // as the command's size byte allows, or the module would read the surplus as the next command.
    for (int c : commands) Sound::cmd_packet.queue_cmd(c, 1, 2, 3, 4, 5, 6);
    Frame();
    const auto& got = snd::Commands();
    // An assertion rather than an expectation, since the loop below uses the same index for both
    // lists.
    ASSERT_EQ(got.size(), std::size(commands));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].word, uint32_t(commands[i]));
        const std::vector<int32_t> all = {1, 2, 3, 4, 5, 6};
        // The argument count comes from the size byte, less the command word itself: for 0x010C
        // that is 12 / 4 - 1 = 2, so the module must have got 1 and 2.
        const auto args = static_cast<std::ptrdiff_t>((commands[i] & 0xFF) / 4 - 1);
        EXPECT_EQ(got[i].args, std::vector<int32_t>(all.begin(), all.begin() + args))
            << std::hex << commands[i];
    }
    EXPECT_EQ(snd::RefusedPackets(), 0);
}

// ---- The remote-call client ---------------------------------------------------------------------

TEST(SoundClient, TheAnswerSizeFollowsTheCommandsTopBits) {
    struct Case {
        int cmd, size;
    };
    // The top three of the sixteen bits decide: 100 (0x8000, 0x9123) gives 64 bytes and 110
    // (0xC000, 0xD0FF) gives 1024. Other patterns get a single word, among them 101 (0xA000) and
    // 111 (0xFFFF), so testing the top bit alone is not enough.
    for (const Case& c : {Case{0x8000, 64}, Case{0x9123, 64}, Case{0xC000, 1024}, Case{0xD0FF, 1024}, Case{0x1000, 4},
                          Case{0x1105, 4}, Case{0xFFFF, 4}, Case{0x0000, 4}, Case{0xA000, 4}})
        EXPECT_EQ(SoundRPCClient::reply_size(c.cmd), c.size) << std::hex << c.cmd;
}

TEST(SoundClient, ABindTriesUntilTheModuleIsThereAndARefusedCallRunsOnce) {
    hw::ResetClock();
    hw::sif::Reset();
    alignas(64) static int buffer[256];
    // With a delay of 3 the first three binds fail and the fourth succeeds, hence delay + 1
    // attempts. A delay of 0 covers the module that is there at once.
    for (int delay : {0, 3}) {
        hw::sif::Reset();
        hw::sif::DelayBind(delay);
        SoundRPCClient client;
        client.sbuff = buffer;
        client.init();
        EXPECT_EQ(hw::sif::BindAttempts(0x23112346), delay + 1);
        EXPECT_EQ(client.underway, 1);
        // The next four attempts to issue the call are turned down, and the client has to repeat
        // them by itself. A refused attempt does not reach the server, so the server's own count
        // must still be 1 at the end.
        hw::sif::RefuseCalls(4);
        client.iop_data()[0] = 0;
        client.send(RPC_Q_VER);
        EXPECT_EQ(client.blocked, 1) << "issued without waiting";
        client.wait_for_res();
        EXPECT_EQ(client.result(), 755);
        EXPECT_EQ(hw::sif::RpcCalls(RPC_Q_VER), 1) << "the server ran once";
    }
    hw::sif::Reset();
}

// A module slow to answer: the wait says so every 1,500,000,000 cycles (about 5.09 s of virtual
// time) and goes on waiting for the answer.
TEST(SoundClient, AWaitReportsAModuleThatKeepsTheGameWaitingAndTakesItsAnswer) {
    alignas(64) static int buffer[256];
    struct Case {
        uint64_t latencyNs;
        size_t warnings;
    };
    // The latencies lie around multiples of the 5.09 s interval: 5.0 s ends just before the first
    // report, 5.2 s just after it, and 11 s is past the second at about 10.2 s but short of the
    // third at about 15.3 s.
    for (const Case& c : {Case{1000000, 0}, Case{5000000000, 0}, Case{5200000000, 1}, Case{11000000000, 2}}) {
        hw::ResetClock();
        hw::sif::Reset();
        SoundRPCClient client;
        client.sbuff = buffer;
        client.init();
        hw::sif::SetCallLatency(c.latencyNs);
        client.iop_data()[0] = 0;
        testing::internal::CaptureStdout();
        client.send(RPC_Q_VER);
        client.wait_for_res();
        const std::string out = testing::internal::GetCapturedStdout();
        size_t warnings = 0;
        const std::string line = "WARNING: Still waiting for response from IOP...\n";
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++warnings;
        EXPECT_EQ(warnings, c.warnings) << c.latencyNs << " ns";
        EXPECT_EQ(client.result(), 755) << c.latencyNs << " ns";
    }
    hw::sif::Reset();
}

TEST(SoundClientDeathTest, ACallOnAnUnboundClientStopsTheProgram) {
    // The statement runs in a child process, which is expected to die with this text on its error
    // output. The client there has its buffer but was not initialised, so it has no binding to
    // send through.
    EXPECT_DEATH(
        {
            alignas(64) static int buffer[256];
            SoundRPCClient client;
            client.sbuff = buffer;
            client.send(RPC_Q_VER);
        },
        "not bound. The program does not continue");
}

// A module of another version: the driver stays inactive and sends nothing, whatever it is asked.
TEST_F(SoundTest, AModuleOfAnotherVersionLeavesTheDriverSilent) {
    // Has to come before Start, because the driver asks for the version while it starts: the
    // complaint is looked for in what Start prints.
    hw::sound::AnswerVersion(754);
    kvblk::BankDesc bank;
    bank.samples = {Tone(440, 0.1, 22050)};
    testing::internal::CaptureStdout();
    Start(Block(0, bank));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("version 754, not 755"), std::string::npos);
    EXPECT_EQ(Sound::active, 0);
    EXPECT_EQ(hw::sif::RpcCalls(RPC_INIT), 0);
    int calls = 0;
    // The load fails, yet its callback still runs once, with size 0 and a null pointer, so a
    // caller that waits for the callback is not left hanging. The lambda captures nothing and
    // reaches the counter through the user pointer.
    EXPECT_FALSE(Snd().bank_load(
        0, BLK_FILE_COMMON, 0,
        [](int size, const char* data, void* p) {
            EXPECT_EQ(size, 0);
            EXPECT_EQ(data, nullptr);
            ++*static_cast<int*>(p);
        },
        &calls));
    EXPECT_EQ(calls, 1) << "the callback is called all the same";
    const int id = Snd().channel_reg(Sound::new_id(), 1);
    EXPECT_EQ(id, -1) << "no channel without a module";
    // The id is -1 here. Game code does not check for that, so the setters have to take it without
    // sending or changing anything.
    Snd().channel_set_vol(id, 1.0f);
    Snd().bus_set_vol(1, 0.5f);
    Snd().reverb_set(true);
    // A self-deleting sound (a countdown's beep) cannot get a channel: it goes at once rather
    // than waiting for an end that never comes.
    (new SoundObj(0, 0, false, 1.0f, 1.0f))->set_self_delete();
    SoundObjBase::list_update();
    EXPECT_EQ(SoundObjBase::list_len, 0);
    TriggerSound()(0, 0, SF_NONE, 1.0f);
    Snd().update();
    int taken = 0;
    // An id of -1 marks a free channel record; after all these requests every record must still be
    // free.
    for (const Sound::ChannelData& ch : Sound::cnl) taken += ch.id != -1;
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(hw::sif::RpcCalls(RPC_FRAME_UPDATE), 0);
    EXPECT_EQ(hw::sif::RpcCalls(RPC_UPLOAD_SAMPLE), 0);
}

// ---- Ids and channels ---------------------------------------------------------------------------

TEST_F(SoundTest, IdsSkipMinusOneAndTheFortyNinthChannelIsRefusedSilently) {
    Start();
    // As a signed number this is -2, so the next id in line would be -1, the value that means no
    // channel. new_id has to step over it to 0 and count on from there.
    Sound::snd_id = static_cast<int>(0xFFFFFFFEu);
    EXPECT_EQ(Sound::new_id(), 0);
    EXPECT_EQ(Sound::new_id(), 1);
    Frame();
    hw::sound::ClearCommands();
    for (int i = 0; i < 48; ++i) EXPECT_EQ(Snd().channel_reg(100 + i, 1), 100 + i);
    // All 48 records are taken by ids 100 to 147. The refusal shows only in the returned -1: no
    // registration is queued for id 200, and the module sees 48.
    EXPECT_EQ(Snd().channel_reg(200, 1), -1);
    Frame();
    EXPECT_EQ(Sent(snd::kReg).size(), 48u);
    for (const Sound::ChannelData& c : Sound::cnl) {
        EXPECT_EQ(c.voll, 16383);
        EXPECT_EQ(c.time, -1);
    }
    for (int i = 0; i < 48; ++i) Snd().channel_stop(100 + i);
    Frame();
}

TEST_F(SoundTest, PlayingASlotWithoutASampleSaysSoAndSendsNothing) {
    Start();
    const int id = Snd().channel_reg(Sound::new_id(), 1);
    Frame();
    hw::sound::ClearCommands();
    testing::internal::CaptureStdout();
    // Bank 7 has nothing loaded here; bank -1, bank 32 and sample 24 try the edges of the index
    // ranges. Each must give the same message, so the indices have to be checked before the sample
    // table is read with them.
    for (auto [bank, sample] : {std::pair{7, 0}, std::pair{-1, 0}, std::pair{32, 0}, std::pair{0, 24}}) Snd().channel_play(id, bank, sample);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, std::string("Sound: Tried to play non-existant sample. Break\n"
                                              "Sound: Tried to play non-existant sample. Break\n"
                                              "Sound: Tried to play non-existant sample. Break\n"
                                              "Sound: Tried to play non-existant sample. Break\n"));
    Frame();
    EXPECT_TRUE(Sent(snd::kPlay).empty());
}

TEST_F(SoundTest, AOneShotEndsWhenItsTimeRunsOutAtItsPitchCallingItsReleaseThen) {
    struct Case {
        float pitch;
        int frames;
    };
    for (const Case& c : {Case{1.0f, 100}, Case{0.5f, 200}, Case{2.0f, 50}}) {
        Start();
        // The sample's time is written by hand, so no bank is needed. It runs down by 16 a frame
        // at pitch 1, so 1600 lasts 100 frames; at pitch 0.5 it loses 8 a frame and lasts 200, at
        // pitch 2 it loses 32 and lasts 50.
        for (auto& s : Sound::smp[3]) s.time = 1600;
        static int released;
        released = 0;
        const int id = Snd().channel_reg(Sound::new_id(), 1);
        Snd().channel_set_cback(id, [](void*) { ++released; }, nullptr);
        Snd().channel_set_pitch(id, c.pitch);
        Snd().channel_play(id, 3, 0);
        Snd().channel_unreg(id); // a running one-shot is left alone
        // Runs one frame fewer than the sample lasts, so the single update after the check is the
        // one that must end it. Ending a frame early or late fails either way.
        for (int f = 1; f < c.frames; ++f) Snd().update();
        EXPECT_EQ(released, 0) << c.pitch;
        Snd().update();
        EXPECT_EQ(released, 1) << c.pitch;
        for (const Sound::ChannelData& ch : Sound::cnl) EXPECT_NE(ch.id, id);
        m_pHold.reset();
    }
}

// A channel's source vectors belong to the object that registered it; once that channel is gone
// they may be too, so the next registration in the same record starts without them.
TEST_F(SoundTest, ANewRegistrationDoesNotReadTheLastOwnersVectors) {
    Start();
    const MAv3 listener(0.0f, 0.0f, 0.0f);
    Snd().camera_set_pos(&listener);
    // The vectors live on the heap so that they can really be freed while the driver runs. The
    // channel keeps bare pointers to them, which is why it is stopped before they are reset.
    auto pos = std::make_unique<MAv3>(0.0f, 0.0f, 3.0f);
    auto vel = std::make_unique<MAv3>(1.0f, 0.0f, 0.0f);
    const int first = Snd().channel_reg(Sound::new_id(), 1);
    Snd().channel_set_flags(first, static_cast<SoundFlag>(SF_POSITIONAL | SF_STEREO), SFO_RESET_ALL_SET);
    Snd().channel_set_pos(first, pos.get());
    Snd().channel_set_vel(first, vel.get());
    Frame();
    Snd().channel_stop(first);
    pos.reset();
    vel.reset();
    const int second = Snd().channel_reg(Sound::new_id(), 1);
    const Sound::ChannelData& record = Sound::cnl[0];
    ASSERT_EQ(record.id, second) << "the same record again";
    EXPECT_EQ(record.pos, nullptr);
    EXPECT_EQ(record.vel, nullptr);
    for (auto& s : Sound::smp[2]) s.time = -1;
    Snd().channel_play(second, 2, 0); // its first update reads no vectors
    Frame();
    Snd().channel_stop(second);
    Frame();
    // The driver holds the listener's address, not a copy, so it must let go before the local
    // vector goes out of scope. The tests below do the same.
    Snd().camera_set_pos(nullptr);
}

TEST_F(SoundTest, StopSendsStopAndUnregisterEvenForAnIdNoChannelHolds) {
    Start();
    Frame();
    hw::sound::ClearCommands();
    // The two calls together produce one stop and one unregister. Id 4242 is passed on although no
    // record holds it, while -1 sends nothing.
    Snd().channel_stop(4242);
    Snd().channel_stop(-1);
    Frame();
    ASSERT_EQ(snd::Commands().size(), 2u);
    EXPECT_EQ(snd::Commands()[0].word, uint32_t(snd::kStop));
    EXPECT_EQ(snd::Commands()[1].word, uint32_t(snd::kUnreg));
}

// ---- Distance, Doppler and the pan laws -------------------------------------------------------------

TEST(SoundLaws, DistanceAttenuationIsFullInsideFiveAndAHalfUnitsAndNoneBeyond109) {
    struct Case {
        float d, expected;
        bool near;
    };
    const Case cases[] = {{0.0f, 1.0f, true},        {0.00005f, 1.0f, true}, {5.0f, 1.0f, false},
                          {50.0f, 0.2056637f, false}, {100.0f, 0.029067f, false}, {109.2f, 0.0f, false}};
    const MAv3 listener(1.0f, 2.0f, 3.0f);
    for (const Case& c : cases) {
        // The listener is away from the origin and the source is offset from it along z, so a law
        // that measured from the origin instead would fail: at d = 0 the source is still about
        // 3.74 units from the origin.
        const MAv3 src(1.0f, 2.0f, 3.0f + c.d);
        bool near = false;
        EXPECT_NEAR(driver1volume(1.0f, &src, &listener, near), c.expected, 2e-5) << c.d;
        EXPECT_EQ(near, c.near) << c.d;
        // The attenuation multiplies the channel's own volume: at 50 units a volume of 0.5 gives
        // about 0.103.
        EXPECT_NEAR(driver1volume(0.5f, &src, &listener, near), c.expected * 0.5f, 2e-5) << c.d;
    }
}

TEST_F(SoundTest, TheListenerHearsUpTo109UnitsAndNothingWithoutAPosition) {
    Start();
    // The limit is inclusive: exactly 109 units is still heard, 109.1 is not.
    const MAv3 at(0.0f, 0.0f, 0.0f), inside(0.0f, 109.0f, 0.0f), outside(0.0f, 0.0f, 109.1f);
    Snd().camera_set_pos(nullptr);
    EXPECT_FALSE(Snd().camera_query_audible(&inside));
    EXPECT_EQ(Snd().camera_query_dist(&inside), -1.0f);
    Snd().camera_set_pos(&at);
    EXPECT_TRUE(Snd().camera_query_audible(&inside));
    EXPECT_FALSE(Snd().camera_query_audible(&outside));
    EXPECT_FALSE(Snd().camera_query_audible(nullptr));
    EXPECT_FLOAT_EQ(Snd().camera_query_dist(&inside), 109.0f);
    Snd().camera_set_pos(nullptr);
}

// A positional channel 5 units from the listener (full level) at a bearing, its levels by a law.
TEST_F(SoundTest, ThePanLawsGiveTheirLevelsAroundTheListener) {
    struct Case {
        unsigned law;
        float bearing; // radians, 0 ahead (+z)
        int left, right;
    };
    const float pi = 3.14159265f;
    // Full level is 16383. With no pan law both sides get 0.71 of it, 11631. Stereo splits it,
    // half each ahead and behind, 7/8 and 1/8 at the sides (14335 and 2047), so neither speaker
    // goes silent. A level above 16383 is an inverted one, counted down from 32767: 32767 - 22428
    // = 10339, the same strength as the other speaker in opposite phase.
    const Case cases[] = {
        {0, 0.0f, 11631, 11631},           {0, pi / 2, 11631, 11631},
        {SF_STEREO, 0.0f, 8191, 8191},     {SF_STEREO, -pi / 2, 14335, 2047},
        {SF_STEREO, pi / 2, 2047, 14335},  {SF_STEREO, pi, 8191, 8191},
        {SF_SRND2CF, 0.0f, 7736, 7736},    {SF_SRND2CS, pi, 10339, 22428},
        {SF_SRND2CS, 0.0f, 645, 32122},
    };
    Start();
    const MAv3 listener(0.0f, 0.0f, 0.0f);
    Snd().camera_set_pos(&listener);
    Snd().camera_set_ang(0.0f);
    for (const Case& c : cases) {
        const MAv3 src(-5.0f * std::sin(c.bearing), 0.0f, 5.0f * std::cos(c.bearing));
        const int id = Snd().channel_reg(Sound::new_id(), 1);
        Snd().channel_set_flags(id, static_cast<SoundFlag>(SF_POSITIONAL | c.law), SFO_RESET_ALL_SET);
        Snd().channel_set_pos(id, &src);
        Snd().channel_set_vol(id, 1.0f);
        Frame();
        Sound::ChannelData* ch = nullptr;
        for (Sound::ChannelData& x : Sound::cnl)
            if (x.id == id) ch = &x;
        ASSERT_NE(ch, nullptr);
        EXPECT_NEAR(ch->voll, c.left, 1) << std::hex << c.law << std::dec << " at " << c.bearing;
        EXPECT_NEAR(ch->volr, c.right, 1) << std::hex << c.law << std::dec << " at " << c.bearing;
        Snd().channel_stop(id);
    }
    Snd().camera_set_pos(nullptr);
}

TEST_F(SoundTest, OneSpeakerSurroundInvertsASpeakerAsTheSourceCrossesBehind) {
    Start();
    const MAv3 listener(0.0f, 0.0f, 0.0f);
    // Not const, because the test moves the source by writing to it between frames. The driver
    // reads it again through the pointer each frame and needs the previous side to notice a
    // crossing.
    MAv3 src(0.0f, 0.0f, 5.0f);
    Snd().camera_set_pos(&listener);
    Snd().camera_set_ang(0.0f);
    const int id = Snd().channel_reg(Sound::new_id(), 1);
    Snd().channel_set_flags(id, static_cast<SoundFlag>(SF_POSITIONAL | SF_SRND1CH), SFO_RESET_ALL_SET);
    Snd().channel_set_pos(id, &src);
    Snd().channel_set_vol(id, 1.0f);
    Sound::ChannelData* ch = nullptr;
    for (Sound::ChannelData& x : Sound::cnl)
        if (x.id == id) ch = &x;
    ASSERT_NE(ch, nullptr);
    Frame(); // ahead
    // Behind, left of centre: the left speaker's gain is negative there, and it is inverted.
    src = MAv3(-0.5f, 0.0f, -5.0f);
    Frame();
    EXPECT_EQ(ch->flags & _SF_INVERTED, 0);
    EXPECT_GT(ch->voll, 16383);
    EXPECT_LT(ch->volr, 16383);
    // Crossing behind to the right toggles the inversion, so the same speaker stays inverted and
    // the phase does not jump.
    src = MAv3(0.5f, 0.0f, -5.0f);
    Frame();
    EXPECT_NE(ch->flags & _SF_INVERTED, 0);
    EXPECT_GT(ch->voll, 16383);
    EXPECT_LT(ch->volr, 16383);
    // Back round the front: no crossing behind, the inversion stays.
    src = MAv3(0.0f, 0.0f, 5.0f);
    Frame();
    EXPECT_NE(ch->flags & _SF_INVERTED, 0);
    Snd().channel_stop(id);
    Snd().camera_set_pos(nullptr);
}

TEST_F(SoundTest, ASourceClosingTooFastKeepsItsLastFiguresForThatFrame) {
    struct Case {
        float closing; // units a frame
        bool frozen;
    };
    for (const Case& c : {Case{1.0f, false}, Case{1.4f, true}}) {
        Start();
        const MAv3 listener(0.0f, 0.0f, 0.0f), still(0.0f, 0.0f, 0.0f);
        MAv3 src(0.0f, 0.0f, 50.0f), vel(0.0f, 0.0f, 0.0f);
        Snd().camera_set_pos(&listener);
        Snd().camera_set_vel(&still);
        const int id = Snd().channel_reg(Sound::new_id(), 1);
        Snd().channel_set_flags(id, static_cast<SoundFlag>(SF_POSITIONAL | SF_STEREO), SFO_RESET_ALL_SET);
        Snd().channel_set_pos(id, &src);
        Snd().channel_set_vel(id, &vel);
        Frame();
        Sound::ChannelData* ch = nullptr;
        for (Sound::ChannelData& x : Sound::cnl)
            if (x.id == id) ch = &x;
        ASSERT_NE(ch, nullptr);
        EXPECT_FLOAT_EQ(ch->dist, 50.0f);
        src = MAv3(0.0f, 0.0f, 40.0f);
        // Velocity is in units a second at 50 frames a second: closing at 1.4 units a frame is -70
        // along z.
        vel = MAv3(0.0f, 0.0f, -c.closing * 50.0f);
        hw::sound::ClearCommands();
        Frame();
        EXPECT_FLOAT_EQ(ch->dist, c.frozen ? 50.0f : 40.0f) << c.closing;
        // The first frame, with no movement, left a scale of 1.0, and a frozen frame keeps that.
        // Closing at one unit a frame gives 1.15085.
        EXPECT_FLOAT_EQ(ch->dscale, c.frozen ? 1.0f : 1.0f + c.closing * 0.15085231f) << c.closing;
        ASSERT_FALSE(Sent(snd::kPitch).empty());
        // Pitch goes to the module as a fixed-point number with 4096 for 1.0, cut to an integer:
        // 1.15085 becomes 4713. It is sent in a frozen frame too, with the kept figure.
        EXPECT_EQ(Sent(snd::kPitch).back().args[1], int(ch->dscale * 4096.0f)) << c.closing;
        Snd().channel_stop(id);
        Snd().camera_set_pos(nullptr);
        Snd().camera_set_vel(nullptr);
        m_pHold.reset();
    }
}

// ---- Buses, reverb and pausing -----------------------------------------------------------------------

TEST_F(SoundTest, BusReverbAndPauseCommandsReachTheModule) {
    Start();
    const int onBus = Snd().channel_reg(Sound::new_id(), 1);
    Snd().channel_set_flags(onBus, SF_BUS1, SFO_RESET_ALL_SET);
    const int unpausable = Snd().channel_reg(Sound::new_id(), 1);
    Snd().channel_set_flags(unpausable, SF_UNPAUSABLE, SFO_RESET_ALL_SET);
    const int pausedBefore = Snd().channel_reg(Sound::new_id(), 1);
    Snd().channel_pause(pausedBefore);
    // Sends the set-up commands and forgets them, so a stereo volume for the bus channel seen
    // later can only have come from the bus change.
    Frame();
    hw::sound::ClearCommands();

    Snd().bus_set_vol(1, 0.5f);
    Snd().bus_set_vol(4, 0.5f);
    // Volumes above 1 are held to 1, so 7.0 arrives as 4096, while 0.5 on bus 1 arrives as 2048.
    Snd().bus_set_vol(2, 7.0f);
    Snd().reverb_init(5, 0.5f, true);
    Snd().reverb_set(true);
    Frame();
    EXPECT_EQ(snd::BusVolume(1), 2048);
    EXPECT_EQ(snd::BusVolume(2), 4096);
    EXPECT_EQ(Sent(snd::kBusVol).size(), 2u) << "bus 4 is ignored";
    ASSERT_EQ(Sent(snd::kReverbMode).size(), 1u);
    EXPECT_EQ(Sent(snd::kReverbMode)[0].args, (std::vector<int32_t>{5, 16383, 1}));
    EXPECT_EQ(Sent(snd::kReverbSet)[0].args, (std::vector<int32_t>{1, 0}));
    EXPECT_TRUE(snd::Reverb().on);
    // The bus-1 channel's pitch and levels went again with the frame.
    bool resent = false;
    for (const auto& c : Sent(snd::kVolStereo)) resent |= c.args[0] == onBus;
    EXPECT_TRUE(resent);

    Snd().state_push();
    Frame();
    EXPECT_TRUE(snd::Voice(snd::VoiceOf(onBus)).paused);
    EXPECT_FALSE(snd::Voice(snd::VoiceOf(unpausable)).paused);
    Snd().state_pop();
    Frame();
    // The pop resumes the channel that was already paused before the push as well; its earlier
    // pause is not put back.
    for (int id : {onBus, unpausable, pausedBefore}) EXPECT_FALSE(snd::Voice(snd::VoiceOf(id)).paused) << id;
    for (int id : {onBus, unpausable, pausedBefore}) Snd().channel_stop(id);
    Frame();
}

TEST_F(SoundTest, AFrameSendsOneCallWhateverItQueued) {
    Start();
    Frame();
    const int before = hw::sif::RpcCalls(RPC_FRAME_UPDATE);
    // Twenty registrations of 12 bytes take 240, far from filling a half, so no send is forced
    // before the frame's own.
    for (int i = 0; i < 20; ++i) Snd().channel_reg(Sound::new_id(), 1);
    Frame();
    EXPECT_EQ(hw::sif::RpcCalls(RPC_FRAME_UPDATE), before + 1);
    for (Sound::ChannelData& c : Sound::cnl)
        if (c.id != -1) Snd().channel_stop(c.id);
    Frame();
}

} // namespace
