// The player's engine as the sound module is told it: kestrava --sound-packets on the sample disc,
// driven by the stunt-winning script. The sample car's sound (data/sound/banks.txt, car block
// entry 20, in the player's driver bank 1) numbers its samples engine partials first: sample 0 is
// the partial recorded at 1,500 rpm (window 0 .. 3,500), sample 1 the one at 4,500 rpm
// (2,500 .. 7,500), sample 2 the exhaust at 3,000 rpm. Each sounding partial's pitch word is
// engine speed / its rpm x 4,096 (times the same small Doppler factor for all of them, as they
// sound at one place), so every partial heard in a tick must tell the same engine speed, and
// that speed moves as the transmission lets it: never below min_rpm (800), by at most the gears'
// largest inertia (300 rpm) a tick.
// The sample car holds its first gear on this road (it spins its wheels up the run, which keeps
// the gearbox from changing), so no decoupled stretch is looked for here. The same run's score
// screen mutes buses 1 and 2 when confirmed; a second run, left alone, fails on time and hears
// the director's out-of-time prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "backend/Wav.h"

namespace {

struct Command {
    long tick = 0;
    uint64_t ns = 0;
    unsigned word = 0;
    std::vector<int> args;
};

// The --sound-packets file: a header line, then "TICK TIME_NS WORD ARG..." a command.
bool ReadPackets(const std::filesystem::path& path, std::vector<Command>& out, std::string& why) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || line != "kestrava sound packets 1") {
        why = path.string() + ": no header line";
        return false;
    }
    for (int n = 2; std::getline(in, line); ++n) {
        std::istringstream f(line);
        Command c;
        std::string word;
        if (!(f >> c.tick >> c.ns >> word) || word.rfind("0x", 0) != 0) {
            why = path.string() + ": line " + std::to_string(n) + " is not TICK TIME_NS WORD ARG...";
            return false;
        }
        c.word = static_cast<unsigned>(std::stoul(word, nullptr, 16));
        for (int a; f >> a;) c.args.push_back(a);
        out.push_back(std::move(c));
    }
    return true;
}

constexpr unsigned kPlay = 0x0310, kPitch = 0x050C, kBusVolume = 0x0C0C;
constexpr int kPlayerBank = 1, kMissionBank = 16, kOutOfTimePrompt = 15;
constexpr int kCrashBanks[2] = {10, 13};
constexpr const char* kScoring = "17102001"; // the score screen's state

struct Partial {
    int sample;
    double rpm, lowest, highest; // its recording speed and where it is silent (min1, min2)
};
constexpr Partial kPartials[] = {{0, 1500, 0, 3500}, {1, 4500, 2500, 7500}, {2, 3000, 0, 8000}};
constexpr double kMinRpm = 800, kLargestInertia = 300;
// The Doppler factor of a car the chase camera follows stays within a few per cent of 1.
constexpr double kDoppler = 0.03;

// Per tick, the engine speed each sounding partial of the player's car tells (by sample).
std::map<long, std::map<int, double>> EngineSpeeds(const std::vector<Command>& commands) {
    std::map<int, int> sampleOf; // channel id -> player's bank sample it last played
    std::map<long, std::map<int, double>> out;
    for (const Command& c : commands) {
        if (c.word == kPlay && c.args.size() == 3) {
            if (c.args[1] == kPlayerBank) sampleOf[c.args[0]] = c.args[2];
            else sampleOf.erase(c.args[0]);
        } else if (c.word == kPitch && c.args.size() == 2) {
            const auto it = sampleOf.find(c.args[0]);
            if (it == sampleOf.end()) continue;
            for (const Partial& p : kPartials)
                if (p.sample == it->second) out[c.tick][p.sample] = c.args[1] / 4096.0 * p.rpm;
        }
    }
    return out;
}

// The amplitude at hz over 100 ms of both sides' sum from frame at (Goertzel).
double Level(const backend::WavData& wav, size_t at, double hz) {
    constexpr size_t kWindow = 4800;
    if ((at + kWindow) * 2 > wav.samples.size()) return 0;
    const double c = 2 * std::cos(2 * M_PI * hz / 48000);
    double s1 = 0, s2 = 0;
    for (size_t i = at; i < at + kWindow; ++i) {
        const double s0 = (wav.samples[2 * i] + wav.samples[2 * i + 1]) / 2.0 + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) * 2 / kWindow;
}

class SoundPacketRun : public kvtest::GameRunTest {};

TEST_F(SoundPacketRun, TheEngineFollowsTheTransmissionAndTheScoreScreensConfirmMutesTheBuses) {
    const std::filesystem::path packets = root / "packets.txt", wav = root / "run.wav";
    kvtest::Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/MainMenuStuntDriven.txt", "--frames", "1353",
                              "--wav", wav.string(), "--sound-packets", packets.string(), "--log-states"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    std::vector<Command> commands;
    std::string why;
    ASSERT_TRUE(ReadPackets(packets, commands, why)) << why;
    ASSERT_FALSE(commands.empty());
    for (size_t i = 1; i < commands.size(); ++i) {
        ASSERT_LE(commands[i - 1].tick, commands[i].tick) << "line " << i + 2;
        ASSERT_LE(commands[i - 1].ns, commands[i].ns) << "line " << i + 2;
    }
    backend::WavData data;
    ASSERT_TRUE(backend::ReadWav(wav.string(), data, why)) << why;

    const auto speeds = EngineSpeeds(commands);
    ASSERT_GE(speeds.size(), 100u) << "the player's engine partials got few pitch words";
    double lowest = 1e9, highest = 0, previous = -1;
    long previousTick = -1;
    for (const auto& [tick, bySample] : speeds) {
        const double first = bySample.begin()->second;
        for (const auto& [sample, rpm] : bySample) {
            SCOPED_TRACE("tick " + std::to_string(tick) + ", sample " + std::to_string(sample));
            // Every partial heard tells the same speed, to the truncation of its pitch word.
            EXPECT_NEAR(rpm, first, 2 + first * 0.001);
            // A partial sounds only inside its window.
            const Partial& p = kPartials[sample];
            EXPECT_GT(rpm, p.lowest * (1 - kDoppler));
            EXPECT_LT(rpm, p.highest * (1 + kDoppler));
        }
        EXPECT_GE(first, kMinRpm * (1 - kDoppler)) << "tick " << tick;
        if (previousTick == tick - 1) {
            EXPECT_LE(std::abs(first - previous), kLargestInertia + first * 2 * kDoppler) << "tick " << tick;
        }
        lowest = std::min(lowest, first);
        highest = std::max(highest, first);
        previous = first;
        previousTick = tick;
    }
    // The engine idles at min_rpm on the start, and the throttle takes it past max_rpm (7,000),
    // where the wheels spin.
    EXPECT_NEAR(lowest, kMinRpm, kMinRpm * kDoppler);
    EXPECT_GT(highest, 7000);
    // Both engine partials are heard: the low one while idling, the high one near the limit.
    bool heard[2] = {false, false};
    for (const auto& [tick, bySample] : speeds)
        for (int s : {0, 1}) heard[s] |= bySample.count(s) > 0;
    EXPECT_TRUE(heard[0] && heard[1]);

    // The WAV (frame n at virtual time n / 48,000 s) sounds the engine the packets tell: over each
    // stretch of 11 ticks in which the engine speed holds within 1 % before the landing's crash sound, the
    // engine partials' harmonic of revs / 10 Hz that lies from 400 to 1,000 Hz stands out of its
    // neighbours 5 % either side (the crash and skid sounds lie further off). Such stretches at idle and at the limit show the frequency
    // rising with the speed.
    const std::vector<kvtest::TimedStack> stacks = kvtest::TimedStateStacks(game.Out());
    long scoring = -1;
    for (const kvtest::TimedStack& s : stacks)
        if (scoring < 0 && s.states.find(kScoring) != std::string::npos) scoring = s.tick;
    ASSERT_GT(scoring, 0) << game.Out();
    std::map<long, uint64_t> tickNs;
    long landing = scoring; // the first crash sound: its noise covers the engine's band
    for (const Command& c : commands) {
        tickNs.emplace(c.tick, c.ns);
        if (c.word == kPlay && c.args.size() == 3 && c.args[1] >= kCrashBanks[0] && c.args[1] <= kCrashBanks[1])
            landing = std::min(landing, c.tick);
    }
    double lowestHeard = 1e9, highestHeard = 0;
    for (auto it = speeds.begin(); it != speeds.end() && it->first + 10 < landing; ++it) {
        if (it->first % 5) continue;
        double lo = 1e9, hi = 0, sum = 0;
        bool whole = true;
        for (long t = it->first; t <= it->first + 10 && whole; ++t) {
            const auto at = speeds.find(t);
            whole = at != speeds.end();
            if (!whole) break;
            const double rpm = at->second.begin()->second;
            lo = std::min(lo, rpm);
            hi = std::max(hi, rpm);
            sum += rpm;
        }
        if (!whole || hi > lo * 1.01) continue;
        const double fundamental = sum / 11 / 10;
        const double hz = std::ceil(400 / fundamental) * fundamental;
        if (hz > 1000) continue;
        const size_t frame = static_cast<size_t>(tickNs[it->first] * 48000 / 1000000000);
        const double level = Level(data, frame, hz);
        SCOPED_TRACE("tick " + std::to_string(it->first) + ", " + std::to_string(hz) + " Hz");
        EXPECT_GT(level, 50); // the mix plays a quarter of each voice's level
        EXPECT_GT(level, 3 * Level(data, frame, hz * 0.95));
        EXPECT_GT(level, 3 * Level(data, frame, hz * 1.05));
        lowestHeard = std::min(lowestHeard, fundamental * 10);
        highestHeard = std::max(highestHeard, fundamental * 10);
    }
    EXPECT_LT(lowestHeard, 1500) << "no steady idle heard";
    EXPECT_GT(highestHeard, 7000) << "no steady limit heard";

    // The score screen's confirm takes it off the stack (--log-states) and mutes the voice and
    // effects buses (1 and 2) in that tick: the last level each is sent there is 0.
    long confirm = -1;
    for (size_t i = 1; i < stacks.size() && confirm < 0; ++i)
        if (stacks[i - 1].states.find(kScoring) != std::string::npos && stacks[i].states.find(kScoring) == std::string::npos)
            confirm = stacks[i].tick;
    ASSERT_GT(confirm, 0) << "the score screen was never confirmed:\n" << game.Out();
    std::map<int, int> bus;
    for (const Command& c : commands)
        if (c.tick == confirm && c.word == kBusVolume && c.args.size() == 2) bus[c.args[0]] = c.args[1];
    ASSERT_TRUE(bus.count(1) && bus.count(2)) << "no level for buses 1 and 2 in tick " << confirm;
    EXPECT_EQ(bus[1], 0);
    EXPECT_EQ(bus[2], 0);
}

// Left alone, the main menu's stunt runs out of time: the director says the general bank's
// out-of-time prompt (15; the general bank sits in the first mission slot, driver bank 16) once,
// in the tick the failure brings up the score screen that reads "OUT OF TIME". Before the play,
// the fly-by's briefing (its bank's sample 0) is the one prompt said from that slot.
TEST_F(SoundPacketRun, TheOutOfTimePromptPlaysWhenTheStuntFails) {
    const std::filesystem::path packets = root / "packets.txt";
    kvtest::Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/MainMenuToScoreScreen.txt", "--frames", "1253",
                              "--sound-packets", packets.string(), "--log-states", "--watch-play"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    kvtest::ExpectInOrder(game.Out(), {"stunt failed", "status 3", "OUT OF TIME"});
    long play = -1, scoring = -1;
    for (const kvtest::TimedStack& s : kvtest::TimedStateStacks(game.Out())) {
        if (play < 0 && s.states == "1 141179 700001") play = s.tick;
        if (scoring < 0 && s.states.find(kScoring) != std::string::npos) scoring = s.tick;
    }
    ASSERT_GT(play, 0) << game.Out();
    ASSERT_GT(scoring, play) << game.Out();
    std::vector<Command> commands;
    std::string why;
    ASSERT_TRUE(ReadPackets(packets, commands, why)) << why;
    std::vector<long> briefings, prompts;
    for (const Command& c : commands)
        if (c.word == kPlay && c.args.size() == 3 && c.args[1] == kMissionBank) {
            EXPECT_EQ(c.args[2], c.tick < play ? 0 : kOutOfTimePrompt) << "tick " << c.tick;
            (c.tick < play ? briefings : prompts).push_back(c.tick);
        }
    EXPECT_EQ(briefings.size(), 1u) << "the fly-by's briefing";
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], scoring);
}

// A packet file that cannot be created stops the run before it starts, naming the file.
TEST_F(SoundPacketRun, AFileThatCannotBeCreatedIsNamed) {
    const std::string path = (root / "no such folder" / "packets.txt").string();
    kvtest::Child game = Run({"--frames", "10", "--sound-packets", path});
    EXPECT_EQ(game.Wait(), 1);
    EXPECT_NE(game.Err().find("cannot create the sound packet file " + path), std::string::npos) << game.Err();
}

} // namespace
