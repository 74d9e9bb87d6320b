// The program as a user meets it: a damaged archive stops start-up with a clear error, bad
// counts are refused, and a run stopped by a signal ends cleanly with its log complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <cmath>
#include <thread>

#include "GameRun.h"
#include "Process.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;
using kvtest::StateStacks;

// The sample disc's copy, with its archive to damage.
class KestravaTest : public kvtest::GameRunTest {
protected:
    std::vector<uint8_t> Archive() {
        std::ifstream in(root / "disc" / "KESTRAVA.IMG", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void SetArchive(const std::vector<uint8_t>& bytes) {
        std::ofstream(root / "disc" / "KESTRAVA.IMG", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

bool AllPrintable(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); });
}

TEST_F(KestravaTest, ADamagedArchiveStopsStartUpWithExit1AndSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* why;
    };
    const Case cases[] = {
        {"truncated to 10 bytes", [](auto& v) { v.resize(10); }, "10 bytes is shorter than its header"},
        {"random bytes over the directory",
         [](auto& v) {
             uint32_t n;
             std::memcpy(&n, v.data() + 4, 4);
             std::mt19937 random(8);
             // High bytes only: no terminator, nothing printable.
             for (size_t i = 12; i < 12 + 56 * size_t(n) && i < v.size(); ++i) v[i] = uint8_t(0x80 | random());
         },
         "its name has no terminator"},
        {"a header claiming 3,684,314,108 files",
         [](auto& v) {
             const uint32_t n = 3684314108u;
             std::memcpy(v.data() + 4, &n, 4);
         },
         "a directory of 3684314108 files does not fit"},
    };
    const std::vector<uint8_t> good = Archive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        SetArchive(bad);
        Child game = Run({"--frames", "5"});
        ASSERT_TRUE(game.Started());
        EXPECT_EQ(game.Wait(), 1);
        const std::string err = game.Err(), out = game.Out();
        EXPECT_NE(err.find("the disc archive KESTRAVA.IMG was refused"), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_EQ(out.find("Program completed"), std::string::npos) << out;
        EXPECT_TRUE(AllPrintable(out)) << "raw bytes of a damaged name reached the log";
        EXPECT_TRUE(AllPrintable(err)) << "raw bytes of a damaged name reached the error";
    }
}

TEST_F(KestravaTest, BadCountsAreRefusedWithExit2) {
    for (const char* count : {"99999999999999999999", "9223372036854775808", "-1", "12x", "", "0x10", "+5", " 5", "1e3"}) {
        SCOPED_TRACE(count);
        Child game = Run({"--frames", count});
        EXPECT_EQ(game.Wait(), 2);
        EXPECT_NE(game.Err().find("--frames"), std::string::npos) << game.Err();
        EXPECT_EQ(game.Out(), "") << "the game did not start";
    }
    Child missing = Run({"--frames"});
    EXPECT_EQ(missing.Wait(), 2);
    Child largest = Run({"--frames", "9223372036854775807", "--help"});
    EXPECT_EQ(largest.Wait(), 0) << "the largest count is accepted: " << largest.Err();
}

// A developer switch whose file is missing or refused ends the run with exit 1, naming the file and
// the reason: a file of the PC's before the game starts, a stunt of the disc as soon as it is
// refused; and a census that cannot be written is reported the same way.
TEST_F(KestravaTest, ASwitchWhoseFileIsMissingOrRefusedEndsTheRunWithExit1) {
    std::ofstream(root / "short.cam", std::ios::binary) << "KV";
    std::ofstream(root / "ten-bytes", std::ios::binary) << "0123456789";
    const std::string missing = (root / "missing").string(), shortList = (root / "short.cam").string(),
                      tenBytes = (root / "ten-bytes").string();
    struct Case {
        std::vector<std::string> args;
        std::string err;   // on stderr
        bool beforeStart;  // nothing of the game is logged
    };
    const Case cases[] = {
        {{"--mission", "London/stunt1.mps", "--camera-list", missing}, "--camera-list " + missing + ": the file cannot be read", true},
        {{"--mission", "London/stunt1.mps", "--camera-list", shortList}, "--camera-list " + shortList + ": refused: ", true},
        {{"--trailer", missing}, "--trailer " + missing + ": the file cannot be read", true},
        {{"--trailer", tenBytes}, "--trailer " + tenBytes + ": 10 bytes is no film's trailer file", true},
        {{"--census", (root / "no-such-folder" / "census.txt").string()}, "cannot create the census file", true},
        {{"--mission", "London/nosuchstunt.mps"}, "content fault: stunts\\London\\nosuchstunt.mps", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--frames", "2000"});
        Child game = Run(args);
        SCOPED_TRACE(args.front() + " " + args[1]);
        EXPECT_EQ(game.Wait(), 1) << game.Err();
        EXPECT_NE(game.Err().find(c.err), std::string::npos) << game.Err();
        if (c.beforeStart) {
            EXPECT_EQ(game.Out(), "") << "the game did not start";
        }
        EXPECT_EQ(game.Out().find("Program completed"), std::string::npos) << game.Out();
    }
}

// Every switch that names a file or a folder refuses what cannot be one before the game starts: a
// folder or a device where a file belongs, a file where a folder belongs, a script past its size
// bound is a bad command line (exit 2); a file that cannot be read is exit 1 with the reason. Each
// message names the switch and the path; nothing is read without end, nothing aborts.
TEST_F(KestravaTest, BadFilesAndFoldersOnTheCommandLineAreRefusedNamingThePath) {
    const std::string folder = (root / "a-folder").string(), file = (root / "a-file").string(),
                      big = (root / "big.txt").string(), missing = (root / "missing.txt").string();
    fs::create_directories(folder);
    std::ofstream(file) << "0 1 plug dualshock2\n";
    {
        // One byte past the 16 MiB bound, every line a good one: only its size is at fault.
        std::ofstream out(big);
        const std::string line = "0 1 plug dualshock2\n";
        for (size_t n = 0; n <= (size_t(16) << 20); n += line.size()) out << line;
    }
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // on stderr
    };
    const Case cases[] = {
        {{"--input", folder}, 2, "--input " + folder + ": is a folder, not a file"},
        {{"--input", "/dev/zero"}, 2, "--input /dev/zero: is a character device, not a file"},
        {{"--input", big}, 2, "--input " + big + ": is 16777220 bytes, larger than the 16777216 bytes"},
        {{"--input", missing}, 1, "--input " + missing + ": cannot be read: No such file or directory"},
        {{"--window", "--window-keys", folder}, 2, "--window-keys " + folder + ": is a folder, not a file"},
        {{"--window", "--window-keys", missing}, 1, "--window-keys " + missing + ": cannot be read: No such file"},
        {{"--trailer", folder}, 2, "--trailer " + folder + ": is a folder, not a file"},
        {{"--mission", "London/stunt1.mps", "--camera-list", folder}, 2, "--camera-list " + folder + ": is a folder, not a file"},
        {{"--camera-list", "/dev/null"}, 2, "--camera-list /dev/null: is a character device, not a file"},
        {{"--disc", file}, 2, "--disc " + file + ": is a file, not a folder"},
        {{"--card", file}, 2, "--card " + file + ": is a file, not a folder"},
        {{"--screenshots", file}, 2, "--screenshots " + file + ": is a file, not a folder"},
        {{"--wav", folder}, 2, "--wav " + folder + ": is a folder, not a file"},
        {{"--census", folder}, 2, "--census " + folder + ": is a folder, not a file"},
        {{"--sound-packets", "/dev/zero"}, 2, "--sound-packets /dev/zero: is a character device, not a file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--frames", "5"});
        SCOPED_TRACE(::testing::PrintToString(args));
        Child game = Run(args);
        EXPECT_EQ(game.Wait(), c.status) << game.Err();
        EXPECT_NE(game.Err().find("kestrava: " + c.err), std::string::npos) << game.Err();
        EXPECT_EQ(game.Out(), "") << "the game did not start";
    }
}

TEST_F(KestravaTest, HelpSaysWhatTheProgramIsAndFitsAScreen) {
    Child help = Run({"--help"});
    EXPECT_EQ(help.Wait(), 0);
    const std::string out = help.Out();
    EXPECT_EQ(out.rfind("kestrava: a stunt driver's career", 0), 0u) << out;
    EXPECT_NE(out.find("--window plays it in a window"), std::string::npos) << out;
    EXPECT_NE(out.find("--frames N"), std::string::npos);
    // Wrapped lines read as one text: the frames default is said whole.
    std::string words;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\n' || out[i] == ' ') {
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
            words += out[i];
        }
    }
    EXPECT_NE(words.find("without it, or with 0, the game runs at full speed until"), std::string::npos) << out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100u) << line;
    // A word --help does not take beside it is a bad command line, not help.
    Child extra = Run({"--help", "extra"});
    EXPECT_EQ(extra.Wait(), 2);
    EXPECT_NE(extra.Err().find("extra"), std::string::npos) << extra.Err();
    EXPECT_EQ(extra.Out(), "");
}

TEST_F(KestravaTest, AStopSignalEndsTheRunAfterTheTickWithItsLogComplete) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        const fs::path shots = root / ("shots-" + std::to_string(sig));
        Child game = Run({"--screenshots", shots.string(), "--screenshot-every", "1"});
        ASSERT_TRUE(game.Started());
        // The first picture is written once the main loop runs.
        while (!(fs::exists(shots) && !fs::is_empty(shots)) && game.Running())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::exists(shots) && !fs::is_empty(shots)) << game.Out() << game.Err();
        game.Signal(sig);
        EXPECT_EQ(game.Wait(), 128 + sig);
        const std::string out = game.Out();
        ASSERT_GE(out.size(), 18u);
        EXPECT_EQ(out.substr(out.size() - 18), "Program completed\n") << "the game shut down and its log was flushed";
        EXPECT_NE(game.Err().find(sig == SIGINT ? "stopped by SIGINT after" : "stopped by SIGTERM after"),
                  std::string::npos)
            << game.Err();
    }
}

TEST_F(KestravaTest, ACountedRunCompletesWithExit0) {
    // Enough ticks for the card check and the licence movie to pass on to the front end.
    Child game = Run({"--frames", "160"});
    EXPECT_EQ(game.Wait(), 0) << game.Err();
    EXPECT_EQ(game.Out().find("no front end is built yet"), std::string::npos) << game.Out();
    EXPECT_NE(game.Out().find("Program completed"), std::string::npos);
}

TEST_F(KestravaTest, TheMissionSwitchLooksThroughTheChaseCamera) {
    Child game = Run({"--mission", "London/stunt1.mps", "--frames", "1003", "--log-states"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    EXPECT_NE(game.Out().find("mission: looking through the chase camera"), std::string::npos) << game.Out();
    // A stunt in the level list is played as one chosen from the main menu: the front end ends and
    // the career hub replaces it. Left below the hub, the front end would stay on screen and its
    // state would outlive the play. The stunt's fly-by plays before it, as before any live stunt.
    const std::vector<std::string> expected = {"1 5112001",      "1 f0e1d2c3",      "1 90",
                                               "1 141179 3",     "1 141179 330ff",  "1 141179 202ec1",
                                               "1 141179 33100", "1 141179 700001"};
    const std::vector<std::string> stacks = StateStacks(game.Out());
    ASSERT_GE(stacks.size(), expected.size()) << ::testing::PrintToString(stacks);
    EXPECT_EQ(std::vector<std::string>(stacks.begin(), stacks.begin() + std::ptrdiff_t(expected.size())), expected);
}

// The lines the mission switch logged, in order.
std::vector<std::string> MissionLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("mission: ", 0) == 0) lines.push_back(line);
    return lines;
}

// The car's x at a game frame, from the switch's "car at X Y Z at game frame N" lines; NaN if absent.
double CarXAt(const std::vector<std::string>& lines, int frame) {
    const std::string tail = " at game frame " + std::to_string(frame);
    for (const std::string& line : lines)
        if (line.rfind("mission: car at ", 0) == 0 && line.size() > tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            return std::stod(line.substr(std::strlen("mission: car at ")));
    return std::nan("");
}

TEST_F(KestravaTest, UnderTheMissionSwitchThePadsDriveTheCarTheSameWayEveryRun) {
    // Full throttle from the start: the car leaves its start once the stunt hands it to the pads
    // (game frame 50), clears the gap of the sample stunt and wins it.
    std::ofstream(root / "pad.txt") << "0 1 plug dualshock2\n0 1 hold cross\n";
    std::vector<std::string> runs[2];
    for (auto& lines : runs) {
        Child game = Run({"--mission", "London/stunt1.mps", "--input", (root / "pad.txt").string(), "--frames", "853"});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
        lines = MissionLines(game.Out());
    }
    const std::vector<std::string>& lines = runs[0];
    EXPECT_EQ(CarXAt(lines, 50), 11.0) << "the car starts where the stunt puts it";
    EXPECT_GT(CarXAt(lines, 100), CarXAt(lines, 50) + 1.0);
    EXPECT_GT(CarXAt(lines, 200), 30.0) << "up to the ramp's lip";
    // The jump node (node 1) judges the jump, its success wins the score entry, and the stunt ends
    // complete with the entry's 100 and asks for the score screen with it, in that order.
    const auto at = [&](const std::string& start) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    const auto jumped = at("mission: node 1 (CSkillJumpNode) succeeded at game frame ");
    const auto won = at("mission: score entry 0 won at game frame ");
    const auto complete = at("mission: stunt complete at game frame ");
    const auto scoring = at("mission: state 0x17102001 requested with 100");
    ASSERT_NE(jumped, lines.end()) << ::testing::PrintToString(lines);
    ASSERT_NE(won, lines.end()) << ::testing::PrintToString(lines);
    ASSERT_NE(complete, lines.end()) << ::testing::PrintToString(lines);
    ASSERT_NE(scoring, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_LT(jumped, won);
    EXPECT_LT(won, complete);
    EXPECT_LT(complete, scoring);
    EXPECT_NE(complete->find(", status 0, score 100;"), std::string::npos) << *complete;
    EXPECT_EQ(at("mission: node 1 (CSkillJumpNode) failed"), lines.end());
    // The short timer's success reaches the complete node, which is the last node to report: the
    // stunt's end switches the still-marked timer off without a failure.
    const auto completeNode = at("mission: node 4 (CCompleteNode) succeeded at game frame ");
    ASSERT_NE(completeNode, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_LT(at("mission: node 3 (CTimerNode) succeeded at game frame "), completeNode);
    EXPECT_EQ(std::find_if(std::next(completeNode), lines.end(),
                           [](const std::string& l) { return l.rfind("mission: node ", 0) == 0; }),
              lines.end())
        << ::testing::PrintToString(lines);
    EXPECT_EQ(runs[1], runs[0]);
}

TEST_F(KestravaTest, UnderTheMissionSwitchTheCarLeftAloneFailsTheSampleStuntOnTime) {
    // A pad plugged in and nothing pressed: the car never reaches the ramp, the jump node never
    // reports, and the 30 seconds run out (reason 3).
    std::ofstream(root / "pad.txt") << "0 1 plug dualshock2\n";
    Child game = Run({"--mission", "London/stunt1.mps", "--input", (root / "pad.txt").string(), "--frames", "2203"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::vector<std::string> lines = MissionLines(game.Out());
    const auto failed = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("mission: stunt failed at game frame ", 0) == 0; });
    ASSERT_NE(failed, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_NE(failed->find(", status 3,"), std::string::npos) << *failed;
    EXPECT_EQ(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("CSkillJumpNode") != std::string::npos; }), lines.end());
    EXPECT_EQ(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("score entry") != std::string::npos; }), lines.end());
    EXPECT_NEAR(CarXAt(lines, 1450), CarXAt(lines, 50), 1.0) << "the car stayed near its start";
}

TEST_F(KestravaTest, TheWholeGameGoesFromStartUpThroughTheMainMenuToTheScoreScreenAndPastIt) {
    // The pad script that scripts/play.sh plays too: START on the main menu, then the car is left
    // alone and the main menu's stunt fails when its 10 seconds run out; cross, once the stunt is
    // over, confirms the score screen. The run is bounded by ticks.
    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/MainMenuToScoreScreen.txt";
    std::vector<std::string> runs[2];
    for (auto& stacks : runs) {
        std::error_code ec;
        fs::remove_all(root / "card", ec);
        fs::remove_all(root / "out", ec);
        Child game = Run({"--card", (root / "card").string(), "--input", script, "--frames", "1353", "--log-states"});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
        EXPECT_NE(game.Out().find("Program completed"), std::string::npos);
        stacks = StateStacks(game.Out());
    }
    // Start-up, the card check, the licence movie, the main menu; the career hub in its mode for a
    // stunt chosen from the menu, the level load, the fly-by's load and its flight over the course,
    // the mission load, the play, the scoring state with its score screen, and once the score
    // screen is confirmed (in the same tick) the end menu over the failed stunt.
    const std::vector<std::string> expected = {
        "1 5112001",      "1 f0e1d2c3",      "1 90",          "1 141179 3",
        "1 141179 330ff", "1 141179 202ec1", "1 141179 33100", "1 141179 700001",
        "1 141179 700001 17102001", "1 141179 700001 1612",
    };
    EXPECT_EQ(runs[0], expected);
    EXPECT_EQ(runs[1], runs[0]);
}

TEST_F(KestravaTest, ThePlayCommandsLogIsAFewLinesAPlayerReads) {
    // scripts/play.sh's run, with nothing asked of the log: the disc and the card, the options the
    // card check saves, the score screen's result and the end; nothing on the error stream.
    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/MainMenuToScoreScreen.txt";
    const std::string disc = (root / "disc").string(), card = (root / "card").string();
    Child game(kvtest::BuiltProgram("app/kestrava"),
               {"--disc", disc, "--out", (root / "out").string(), "--no-draw", "--card", card, "--input", script,
                "--frames", "1353"},
               root / "quiet-stdout.txt", root / "quiet-stderr.txt");
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    EXPECT_EQ(game.Err(), "");
    std::vector<std::string> lines;
    std::istringstream out(game.Out());
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    const std::vector<std::string> expected = {
        "kestrava: the disc " + disc + "; memory card slot 1: the folder " + card,
        "memory card: saved BESLES-12345KVCONFIG/Config (",
        "score screen: A Whoopin' and a Hollerin': Outta Town Nitro: SCENE FAILED : OUT OF TIME",
        "Program completed",
    };
    ASSERT_EQ(lines.size(), expected.size()) << game.Out();
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
}

} // namespace
