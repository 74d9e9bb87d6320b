// The score screen after a won stunt, through the program on a copy of the sample disc, headless:
// the time bonus paid from the seconds the stunt's clock had left when it was won, and the screen's
// sound (the effects silenced once, the stunt's music playing on under it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "RunSound.h"
#include "app/GameRun.h"
#include "hw/sound.h"

namespace {

using kvtest::Child;

std::string Match(const std::string& log, const std::string& pattern) {
    std::smatch m;
    const std::regex re(pattern);
    return std::regex_search(log, m, re) && m.size() > 1 ? m[1].str() : std::string();
}

// The daily pay of a rank, by its name on the screen.
unsigned Pay(const std::string& rank) {
    const char* names[] = {"Rookie", "Professional", "Senior", "Lead", "Assistant Coordinator", "Coordinator"};
    const unsigned pay[] = {200, 400, 600, 800, 1000, 1500};
    for (int i = 0; i < 6; ++i)
        if (rank == names[i]) return pay[i];
    ADD_FAILURE() << "no rank " << rank;
    return 0;
}

struct WonStunt {
    const char* mission; // as --mission takes it
    const char* script;  // under data/scripts/stunts/
};

class TimeBonus : public kvtest::GameRunTest, public ::testing::WithParamInterface<WonStunt> {};

// A won stunt is paid for the time its clock had left: its limit less the frames run until the
// winning update (the log names the frame counted after it), shown as seconds and hundredths (the
// minutes left out), at most 20 of them paid at the rank's daily pay a second, rounded up to ten.
TEST_P(TimeBonus, IsPaidFromTheSecondsTheClockHadLeftAtTheWin) {
    const WonStunt& s = GetParam();
    Child game = Run({"--mission", s.mission, "--no-draw", "--input",
                      std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/" + s.script, "--frames", "1200"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    const std::string limit = Match(log, "time limit ([0-9]+) s"), won = Match(log, "stunt complete at game frame ([0-9]+)");
    ASSERT_FALSE(limit.empty()) << log;
    ASSERT_FALSE(won.empty()) << log;
    const int left = std::atoi(limit.c_str()) * 50 - (std::atoi(won.c_str()) - 1);
    ASSERT_GT(left, 0);
    const int hundredths = left % 50 == 49 ? 99 : 2 * (left % 50);
    const float seconds = float((left / 50) % 60) + float(hundredths) * 0.01f;
    char shown[32];
    std::snprintf(shown, sizeof shown, "%d.%02d Secs", (left / 50) % 60, hundredths);
    EXPECT_EQ(Match(log, "score screen: item 21: ([^\n]*)"), shown);

    const unsigned pay = Pay(Match(log, "score screen: item 2: (.*) Daily Pay"));
    const unsigned bonus = (unsigned(std::min(seconds, 20.0f) * float(pay)) + 9) / 10 * 10;
    EXPECT_GT(bonus, 0u);
    EXPECT_EQ(Match(log, "score screen: item 6: \\$([0-9]+)"), std::to_string(bonus));
    const unsigned basic = unsigned(std::atoi(Match(log, "score screen: item 3: \\$([0-9]+)").c_str()));
    const unsigned accuracy = unsigned(std::atoi(Match(log, "score screen: item 4: \\$([0-9]+)").c_str()));
    EXPECT_EQ(basic, pay);
    EXPECT_EQ(Match(log, "score screen: item 7: \\$([0-9]+)"), std::to_string(basic + accuracy + bonus)) << "the scene's pay";
}

// Louisiana's first stunt is won with about five of its ten seconds left (paid in full); London's
// second with more than twenty of its forty (paid for twenty).
INSTANTIATE_TEST_SUITE_P(WonStunts, TimeBonus,
                         ::testing::Values(WonStunt{"Louis/stunt6.mps", "Louis/stunt6.txt"},
                                           WonStunt{"London/stunt2.mps", "London/stunt2.txt"}),
                         [](const ::testing::TestParamInfo<WonStunt>& info) {
                             return std::string(info.param.mission).substr(0, std::string(info.param.mission).find('/'));
                         });

using ScoreScreenSound = kvtest::GameRunTest;

// The main menu's stunt won and its score screen confirmed once the stunt is over. While the
// screen is up the effects bus is silenced once (not at every one of the screen's queries) and no
// other bus command goes out; the stunt's tune (four seconds long) plays on under the screen,
// restarted as it ends, until the confirmation silences the game.
TEST_F(ScoreScreenSound, TheEffectsFallSilentOnceAndTheMusicPlaysOnUntilTheConfirmation) {
    const auto packets = root / "packets.txt", wavPath = root / "run.wav";
    Child game = Run({"--input", std::string(KV_SOURCE_DIR) + "/data/scripts/MainMenuStuntDriven.txt", "--card",
                      (root / "card").string(), "--frames", "1353", "--log-states", "--sound-packets", packets.string(),
                      "--wav", wavPath.string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    int pushed = -1, confirmed = -1;
    for (const kvtest::TimedStack& s : kvtest::TimedStateStacks(game.Out())) {
        const bool scoring = s.states.size() >= 8 && s.states.compare(s.states.size() - 8, 8, "17102001") == 0;
        if (scoring && pushed < 0) pushed = s.tick;
        if (!scoring && pushed >= 0 && confirmed < 0) confirmed = s.tick;
    }
    ASSERT_GE(pushed, 0) << game.Out();
    ASSERT_GT(confirmed, pushed) << game.Out();

    std::vector<kvtest::SentCommand> buses;
    uint64_t confirmedNs = 0;
    for (const kvtest::SentCommand& c : kvtest::ReadSoundPackets(packets)) {
        if (c.tick >= confirmed && !confirmedNs) confirmedNs = c.ns;
        if (c.word == hw::sound::kBusVol && c.tick >= pushed && c.tick < confirmed) buses.push_back(c);
    }
    ASSERT_EQ(buses.size(), 1u) << "bus commands under the screen";
    EXPECT_EQ(buses[0].args, (std::vector<long>{2, 0})) << "the effects bus, silenced";
    ASSERT_GT(confirmedNs, buses[0].ns);

    // From the stunt's end to the confirmation, more than one play of the tune: every half second
    // holds some of it (its rests are a quarter of a second).
    const double over = double(buses[0].ns) * 1e-9, end = double(confirmedNs) * 1e-9;
    ASSERT_GT(end - over, 4.5) << "the screen was confirmed before the tune came round";
    const backend::WavData wav = kvtest::ReadRunWav(wavPath);
    for (double t = over + 0.1; t + 0.5 < end - 0.1; t += 0.5) {
        const kvtest::Window w = kvtest::Measure(wav, t, 0.5);
        EXPECT_GT(w.rms, 500) << "at " << t << " s";
        EXPECT_LT(w.hz, 600) << "at " << t << " s: the tune's notes";
    }
}

} // namespace
