// Playing a stunt through the program, headless, under a driving script (data/scripts/stunts/CITY/
// NAME.txt), whose "# expect:" lines are what the log must show, in order: the goals' nodes, the
// score entries and the end line with its status (the failure's reason) and score. A script whose
// name holds "-fails" must end the stunt failed, any other one won.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"

namespace kvtest {

struct StuntDrive {
    const char* mission; // under stunts\, as --mission takes it
    const char* script;  // under data/scripts/stunts/CITY/
};
inline void PrintTo(const StuntDrive& d, std::ostream* os) { *os << d.mission << " driven by " << d.script; }

// A test name from the script's: "stunt13-fails-slow.txt" -> "stunt13_fails_slow".
inline std::string StuntDriveName(const ::testing::TestParamInfo<StuntDrive>& info) {
    std::string name = info.param.script;
    name = name.substr(0, name.find('.'));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

inline std::vector<std::string> ExpectedStuntLines(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# expect: ", 0) == 0) lines.push_back(line.substr(10));
    return lines;
}

// The last game frame the expected lines name: the run goes on a little beyond it.
inline int LastExpectedFrame(const std::vector<std::string>& lines) {
    int last = 0;
    for (const std::string& line : lines) {
        const size_t at = line.find("game frame ");
        if (at != std::string::npos) last = std::max(last, std::atoi(line.c_str() + at + 11));
    }
    return last;
}

// Under --mission a stunt's game frame F is logged by tick F + 132 (the career's states, the loads
// and the pads' 58 frames of lead); 60 ticks more leave room.
constexpr int kTicksPastStuntFrame = 132 + 60;

// A stunt with a fly-by (data/flybys/CITY/NAME.txt) begins that much later under --mission: the
// fly-by's 50 frames of settling, its flight (pTotalPathTime seconds, 50 frames each), the frame
// that sees it complete and the stunt's load. A mission played in a listed stunt's place
// ("NEW.mps:LISTED.mps") stands in for it without a fly-by.
inline int FlybyTicks(const std::string& mission) {
    if (mission.find(':') != std::string::npos) return 0;
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/flybys/" + mission.substr(0, mission.rfind('.')) + ".txt");
    const std::string key = "prop float pTotalPathTime ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return 50 + static_cast<int>(std::lround(50 * std::atof(line.c_str() + key.size()))) + 3;
    return 0;
}

// Runs the drive with the scripts of data/scripts/stunts/CITY/ and checks its log, which it
// returns; switches are added to the program's (a log such as --log-effects that the script expects).
class StuntScriptRun : public GameRunTest {
protected:
    std::string Play(const std::string& city, const StuntDrive& drive, const std::vector<std::string>& switches = {}) {
        const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/" + city + "/" + drive.script;
        const std::vector<std::string> expected = ExpectedStuntLines(script);
        if (expected.empty()) {
            ADD_FAILURE() << drive.script << " expects nothing";
            return {};
        }
        const int last = LastExpectedFrame(expected);
        if (last <= 0) {
            ADD_FAILURE() << drive.script << " names no game frame";
            return {};
        }
        std::vector<std::string> args = {"--mission", drive.mission, "--no-draw", "--input", script, "--frames",
                                         std::to_string(last + kTicksPastStuntFrame + FlybyTicks(drive.mission))};
        args.insert(args.end(), switches.begin(), switches.end());
        Child game = Run(args);
        const int status = game.Wait();
        EXPECT_EQ(status, 0) << game.Err();
        if (status != 0) return {};
        ExpectInOrder(game.Out(), expected);
        // A won stunt logs no failure and a failed one no completion.
        const bool wins = std::string(drive.script).find("-fails") == std::string::npos;
        EXPECT_EQ(game.Out().find(wins ? "stunt failed" : "stunt complete"), std::string::npos) << game.Out();
        return game.Out();
    }
};

} // namespace kvtest
