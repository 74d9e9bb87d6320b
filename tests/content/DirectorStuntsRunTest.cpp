// The stunts that put the director's rarer nodes and vehicles in play, each played through the
// program headless by its winning and its failing driving script (data/scripts/stunts/CITY/NAME.txt
// and NAME-fails.txt): the log must show the script's "# expect:" lines in order (the clock
// commands with the clocks' readings after each, every camera cut, the checks that fail and the
// stunt's end), the run's census every "# census:" entry (the vehicles it drove, the sound banks
// it loaded), and its sound commands each "# sound:" line's sample, played from one main-loop tick
// and stopped at another ("bank 2 sample 3 plays from tick 404 to tick 502": the first non-player
// car's bank, its siren).
#include <filesystem>
#include <fstream>

#include "StuntScriptRuns.h"

namespace {

using kvtest::StuntDrive;

struct DirectorDrive {
    const char* city;
    StuntDrive drive;
};
void PrintTo(const DirectorDrive& d, std::ostream* os) { kvtest::PrintTo(d.drive, os); }

std::vector<std::string> LinesAfter(const std::filesystem::path& path, const std::string& head) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0) lines.push_back(line.substr(head.size()));
    return lines;
}

class DirectorStunts : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<DirectorDrive> {};

TEST_P(DirectorStunts, TheDrivingScriptReachesWhatItExpects) {
    const DirectorDrive& d = GetParam();
    const std::filesystem::path script =
        std::filesystem::path(KV_SOURCE_DIR) / "data/scripts/stunts" / d.city / d.drive.script;
    const std::vector<std::string> expected = kvtest::ExpectedStuntLines(script.string());
    ASSERT_FALSE(expected.empty()) << script;
    const std::vector<std::string> census = LinesAfter(script, "# census: ");
    ASSERT_FALSE(census.empty()) << script << " names no census entry";
    const int last = kvtest::LastExpectedFrame(expected);
    ASSERT_GT(last, 0) << script << " names no game frame";

    const std::filesystem::path censusFile = root / "census.txt", packetsFile = root / "packets.txt";
    kvtest::Child game = Run({"--mission", d.drive.mission, "--input", script.string(), "--frames",
                              std::to_string(last + kvtest::kTicksPastStuntFrame), "--census", censusFile.string(),
                              "--sound-packets", packetsFile.string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    kvtest::ExpectInOrder(game.Out(), expected);
    const bool wins = std::string(d.drive.script).find("-fails") == std::string::npos;
    EXPECT_EQ(game.Out().find(wins ? "stunt failed" : "stunt complete"), std::string::npos) << game.Out();

    const std::vector<std::string> reached = LinesAfter(censusFile, "");
    for (const std::string& entry : census)
        EXPECT_NE(std::find(reached.begin(), reached.end(), entry), reached.end()) << "census entry " << entry;

    // Packet lines "TICK TIME_NS WORD ARG...": play (0x0310 VOICE BANK SAMPLE), stop (0x0408 VOICE).
    const std::vector<std::string> packets = LinesAfter(packetsFile, "");
    for (const std::string& sound : LinesAfter(script, "# sound: ")) {
        int bank = 0, sample = 0, from = 0, to = 0;
        ASSERT_EQ(std::sscanf(sound.c_str(), "bank %d sample %d plays from tick %d to tick %d", &bank, &sample, &from, &to), 4)
            << sound;
        int voice = -1, played = -1, stopped = -1;
        for (const std::string& line : packets) {
            int tick = 0, v = 0, b = 0, s = 0;
            if (std::sscanf(line.c_str(), "%d %*d 0x0310 %d %d %d", &tick, &v, &b, &s) == 4 && b == bank && s == sample &&
                voice < 0) {
                voice = v;
                played = tick;
            } else if (voice >= 0 && stopped < 0 && std::sscanf(line.c_str(), "%d %*d 0x0408 %d", &tick, &v) == 2 && v == voice)
                stopped = tick;
        }
        EXPECT_EQ(played, from) << sound;
        EXPECT_EQ(stopped, to) << sound;
    }
}

std::string DirectorDriveName(const ::testing::TestParamInfo<DirectorDrive>& info) {
    return kvtest::StuntDriveName({info.param.drive, info.index});
}

INSTANTIATE_TEST_SUITE_P(Director, DirectorStunts,
                         ::testing::Values(DirectorDrive{"London", {"London/parking.mps", "parking.txt"}},
                                           DirectorDrive{"London", {"London/parking.mps", "parking-fails.txt"}}),
                         DirectorDriveName);

} // namespace
