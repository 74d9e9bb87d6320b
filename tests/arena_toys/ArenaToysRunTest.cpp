// The sample layout's toys played through the program, headless, with their pad scripts: the ramps
// ridden (data/scripts/ArenaRampJump.txt) and the car launcher fired (ArenaCarLauncher.txt), as a
// player's road through the arena's editor into a drive. The gates and the pyro report what they
// saw, the commentator what he says (and the sound module is told to play it), and the drive's
// end where the launcher's car went. The car choice on the podium: a car the career has not won
// is refused (ArenaCarChoice.txt), and a career that has won every car drives the ones it steps
// to (ArenaEverythingUnlocked.txt), in the arena and in training (TrainingCarChoice.txt). The
// loops are driven round (the lanes of ArenaToysRidden1.txt and ArenaToysRidden2.txt that hold
// them). A launcher whose car has no wheel down stays armed (ArenaLauncherNoWheelDown.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"
#include "app/RideLanes.h"

namespace {

using ArenaToysRun = kvtest::GameRunTest;

struct Place {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The groups of a layout of data/layouts/ (the sample layout by default), by name.
std::map<std::string, Place> SampleLayout(const std::string& file = "Sample.txt") {
    std::ifstream in(KV_SOURCE_DIR "/data/layouts/" + file);
    std::map<std::string, Place> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name;
        Place p;
        float heading = 0.0f;
        if (words >> name >> p.x >> p.y >> p.z >> heading) out[name] = p;
    }
    return out;
}

// The player's car as the mission logs it once a second: game frame -> place.
std::map<int, Place> CarPlaces(const std::string& log) {
    std::map<int, Place> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        Place p;
        int frame = 0;
        if (std::sscanf(line.c_str(), "mission: car at %f %f %f at game frame %d", &p.x, &p.y, &p.z, &frame) == 4)
            out[frame] = p;
    }
    return out;
}

size_t Count(const std::string& log, const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
}

// The tick the drive's state went on the stack (its game frame f runs in tick + f), or -1.
int DriveTick(const std::string& log) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        int tick = 0;
        if (line.find(" 7e 700000") != std::string::npos && std::sscanf(line.c_str(), "states %d:", &tick) == 1)
            return tick;
    }
    return -1;
}

// The sound module's play commands of a --sound-packets file: (tick, bank, sample).
std::vector<std::array<int, 3>> PlayCommands(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::array<int, 3>> out;
    for (std::string line; std::getline(in, line);) {
        long tick = 0;
        unsigned long long ns = 0;
        unsigned word = 0;
        int voice = 0, bank = 0, sample = 0;
        if (std::sscanf(line.c_str(), "%ld %llu %x %d %d %d", &tick, &ns, &word, &voice, &bank, &sample) == 6 &&
            word == 0x0310)
            out.push_back({int(tick), bank, sample});
    }
    return out;
}

TEST_F(ArenaToysRun, TheRampsAreJumpedThroughTheirGatesAndTheHoopAndTheCrowdHearsOfIt) {
    const std::filesystem::path packets = root / "packets.txt";
    kvtest::Child game =
        Run({"--mission", "Arena/Arena.mps", "--input", KV_SOURCE_DIR "/data/scripts/ArenaRampJump.txt", "--frames",
             "1200", "--no-draw", "--log-states", "--sound-packets", packets.string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    kvtest::ExpectInOrder(log, {
                                   "CArenaGameState: 9 toy groups of the layout built",
                                   "CTriggerPlane: small ramp gate passed at ",
                                   "CArenaSpectator: the commentator's exclaim remark",
                                   "CTriggerPlane: ramp gate passed at ",
                                   "CArenaSpectator: the commentator's ramp remark",
                                   "CTriggerPlane: hoop gate passed at ",
                                   "CArenaSpectator: the commentator's hoop remark",
                                   "CArenaSpectator: the commentator's good landing remark",
                                   "CArenaTriggerVol: pyro set off at ",
                               });
    // Every gate passed fast enough to count.
    EXPECT_EQ(Count(log, "too slow"), 0u) << log;
    EXPECT_EQ(Count(log, "CTriggerPlane: "), 3u) << log;
    // Over the hoop's place the car flies inside its ring: the gate's band is 4.377 to 8.57 up.
    const Place hoop = SampleLayout().at("Hoop");
    bool through = false;
    for (const auto& [frame, p] : CarPlaces(log))
        if (std::abs(p.x - hoop.x) < 3.0f && std::abs(p.z - hoop.z) < 2.1f)
            through = through || (p.y > 4.377f && p.y < 8.57f);
    EXPECT_TRUE(through) << log;

    // Each remark the commentator starts reaches the sound module: a play of its bank's sample in
    // the tick of the game frame it was started.
    const int drive = DriveTick(log);
    ASSERT_GE(drive, 0) << log;
    const auto plays = PlayCommands(packets);
    std::istringstream in(log);
    int remarks = 0;
    for (std::string line; std::getline(in, line);) {
        int bank = 0, sample = 0, frame = 0;
        const size_t at = line.find("remark (bank ");
        if (line.rfind("CArenaSpectator: ", 0) != 0 || at == std::string::npos ||
            std::sscanf(line.c_str() + at, "remark (bank %d, sample %d) at game frame %d", &bank, &sample, &frame) != 3)
            continue;
        ++remarks;
        const bool played = std::any_of(plays.begin(), plays.end(), [&](const std::array<int, 3>& p) {
            return p[1] == bank && p[2] == sample && std::abs(p[0] - (drive + frame)) <= 1;
        });
        EXPECT_TRUE(played) << line;
    }
    EXPECT_GE(remarks, 6);
}

// The loops ridden: the small loop on the last lane of data/scripts/ArenaToysRidden1.txt
// (data/layouts/RideLane04.txt), the big one on the first of ArenaToysRidden2.txt (RideLane05.txt,
// alone on the card: it is first in the list). The car goes up a loop's way in, round the ring and
// out beside it: it passes the loop's first half, then its second within the loop's window (200
// game frames for the small loop, 300 for the big), on its wheels, and the commentator calls the
// loop-the-loop; the first half is met once, so the car did not come back into the loop.
TEST_F(ArenaToysRun, TheLoopsAreDrivenRoundPastBothHalvesAndTheCommentatorCallsIt) {
    struct Case {
        const char* script;
        int firstLane, lastLane; // the lanes on the card
        const char* frames;
        int window;
    };
    const Case cases[] = {
        {"ArenaToysRidden1.txt", 1, 4, "8500", 200},
        {"ArenaToysRidden2.txt", 5, 5, "2400", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::filesystem::path card = root / c.script;
        ASSERT_NO_THROW(kvtest::WriteRideLanes(card, c.firstLane, c.lastLane));
        kvtest::Child game = Run({"--card", card.string(), "--mission", "Arena/Arena.mps", "--input",
                                  std::string(KV_SOURCE_DIR "/data/scripts/") + c.script, "--frames", c.frames, "--no-draw"});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
        const std::string log = game.Out();
        kvtest::ExpectInOrder(log, {
                                       "CArenaTriggerVol: loop half 0 passed at game frame ",
                                       "CArenaTriggerVol: loop half 1 passed at game frame ",
                                       "CArenaSpectator: the commentator's loop-the-loop remark",
                                   });
        EXPECT_EQ(Count(log, "CArenaTriggerVol: loop half 0 passed"), 1u) << log;
        EXPECT_EQ(Count(log, "loop-the-loop remark"), 1u) << log;
        int first = 0, second = 0;
        const size_t a = log.find("loop half 0 passed at game frame "),
                     b = log.find("loop half 1 passed at game frame ");
        ASSERT_NE(a, std::string::npos);
        ASSERT_NE(b, std::string::npos);
        ASSERT_EQ(std::sscanf(log.c_str() + a, "loop half 0 passed at game frame %d", &first), 1);
        ASSERT_EQ(std::sscanf(log.c_str() + b, "loop half 1 passed at game frame %d", &second), 1);
        EXPECT_GT(second, first + c.window / 4) << "round the ring, not across it";
        EXPECT_LE(second, first + c.window);
    }
}

TEST_F(ArenaToysRun, TheCarLauncherFiresOnL1OnceAndItsCarLeavesAlongItsHeading) {
    kvtest::Child game =
        Run({"--mission", "Arena/Arena.mps", "--input", KV_SOURCE_DIR "/data/scripts/ArenaCarLauncher.txt", "--frames",
             "1100", "--log-states", "--no-draw"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    kvtest::ExpectInOrder(
        log, {
                 // The toy cars (the launcher's among them) are cars of the mission's, not props.
                 "CArenaGameState: 9 toy groups of the layout built, 14 world instances, 8 of them props, 6 cars",
                 ": 1 10101 7e 700000\n", "CArenaCarLauncherCar: launched at game frame ",
                 "CArenaSpectator: the commentator's car launcher remark",
                 ": 1 10101 7e 700000 1612\n", // paused
                 "CArenaGameState: launcher car 0 fired, at ",
                 ": 1 10101 7e\n", // EXIT: the editor again
             });
    EXPECT_EQ(Count(log, "CArenaCarLauncherCar: launched"), 1u) << "a launcher fires once";
    // The car started parked in its house at the launcher's place, facing -z (heading 0.5): it ends
    // well away along that heading, not beside it.
    const Place launcher = SampleLayout().at("Car_Launcher");
    Place end;
    const size_t at = log.find("launcher car 0 fired, at ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(log.c_str() + at, "launcher car 0 fired, at %f %f %f", &end.x, &end.y, &end.z), 3);
    EXPECT_LT(end.z, launcher.z - 20.0f);
    EXPECT_LT(std::abs(end.x - launcher.x), 0.5f * (launcher.z - end.z));
    EXPECT_NEAR(end.y, 0.0f, 0.2f) << "on its wheels on the floor";
}

// The launcher pressed with no wheel down: LANE12 hoists the car launcher 6 m above the floor, so
// that the arena sets its car down on nothing and it hangs in its house; both presses of L1 leave
// it armed, and the census notes it. The failing variant plays the same pads on LANE13, where the
// same launcher stands on the floor: the first press fires it and its car leaves along its heading.
TEST_F(ArenaToysRun, ALauncherWhoseCarHasNoWheelDownStaysArmedAndOneOnTheFloorFires) {
    struct Case {
        const char* script;
        const char* lane; // its layout
        bool hung;
    };
    const Case cases[] = {
        {"ArenaLauncherNoWheelDown.txt", "RideLane12.txt", true},
        {"ArenaLauncherNoWheelDown-fails.txt", "RideLane13.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::filesystem::path card = root / c.script, census = root / (std::string(c.script) + ".census");
        ASSERT_NO_THROW(kvtest::WriteRideLanes(card, 12, 13));
        kvtest::Child game = Run({"--card", card.string(), "--mission", "Arena/Arena.mps", "--input",
                                  std::string(KV_SOURCE_DIR "/data/scripts/") + c.script, "--frames", "1350",
                                  "--census", census.string()});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
        const std::string log = game.Out();
        const Place launcher = SampleLayout(c.lane).at("Car_Launcher");
        char state[16] = {};
        Place end;
        const size_t at = log.find("CArenaGameState: launcher car 0 ");
        ASSERT_NE(at, std::string::npos) << log;
        ASSERT_EQ(std::sscanf(log.c_str() + at, "CArenaGameState: launcher car 0 %15s at %f %f %f", state, &end.x, &end.y,
                              &end.z),
                  4);
        std::istringstream entries(kvtest::ReadText(census));
        bool noted = false;
        for (std::string line; std::getline(entries, line);) noted = noted || line == "launcher no-wheel-down";
        if (c.hung) {
            EXPECT_STREQ(state, "armed,");
            EXPECT_EQ(Count(log, "CArenaCarLauncherCar: launched"), 0u) << log;
            // Each press is held over two of the frames that read the pad; both presses are refused.
            EXPECT_EQ(Count(log, "CArenaCarLauncherCar: no wheel down at game frame "), 4u) << log;
            EXPECT_TRUE(noted);
            // Where the toy holds it: at its place, 0.575 above the group, not set down on the floor.
            EXPECT_NEAR(end.x, launcher.x, 0.1f);
            EXPECT_NEAR(end.y, launcher.y + 0.575f, 0.1f);
            EXPECT_NEAR(end.z, launcher.z, 0.1f);
        } else {
            EXPECT_STREQ(state, "fired,");
            EXPECT_EQ(Count(log, "CArenaCarLauncherCar: launched"), 1u) << log;
            EXPECT_EQ(Count(log, "no wheel down"), 0u) << log;
            EXPECT_FALSE(noted);
            // Facing -z: it ends well away along its heading, on its wheels on the floor.
            EXPECT_LT(end.z, launcher.z - 20.0f);
            EXPECT_NEAR(end.y, 0.0f, 0.2f);
        }
    }
}

// The car choice's reports of a run: each step of the row and each pick, with the drive's car.
struct Choice {
    std::vector<int> steps; // the vehicles the row stepped to, in order
    int picked = -1, driven = -1;
};
std::vector<Choice> Choices(const std::string& log) {
    std::vector<Choice> out(1);
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        int entry = 0, vehicle = 0;
        unsigned picked = 0, driven = 0;
        if (std::sscanf(line.c_str(), "CArenaEditState: the choice moves to car %d, vehicle %d", &entry, &vehicle) == 2)
            out.back().steps.push_back(vehicle);
        else if (std::sscanf(line.c_str(), "CArenaEditState: vehicle %u picked", &picked) == 1)
            out.back().picked = int(picked);
        else if (std::sscanf(line.c_str(), "CArenaGameState: the drive's car is vehicle %u", &driven) == 1) {
            out.back().driven = int(driven);
            out.emplace_back();
        }
    }
    out.pop_back();
    return out;
}

TEST_F(ArenaToysRun, TheCarChoiceRefusesACarTheCareerHasNotWonAndDrivesThePickedOne) {
    kvtest::Child game = Run({"--mission", "Arena/Arena.mps", "--input", KV_SOURCE_DIR "/data/scripts/ArenaCarChoice.txt",
                              "--frames", "900"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    // A fresh career holds the first car alone: the second is stepped to and refused, the first
    // stepped back to, picked and driven.
    kvtest::ExpectInOrder(log, {
                                   "CArenaEditState: the choice moves to car 1, vehicle 1\n",
                                   "CArenaEditState: not won, not picked: car 1, vehicle 1\n",
                                   "CArenaEditState: the choice moves to car 0, vehicle 0\n",
                                   "CArenaEditState: vehicle 0 picked, its preview on the podium\n",
                                   "CArenaGameState: the drive's car is vehicle 0\n",
                               });
    EXPECT_EQ(Count(log, " picked, its preview"), 1u) << log;
}

TEST_F(ArenaToysRun, ACareerThatHasWonEveryCarDrivesEachCarItStepsTo) {
    kvtest::Child game = Run({"--card", (root / "card").string(), "--input",
                              KV_SOURCE_DIR "/data/scripts/ArenaEverythingUnlocked.txt", "--frames", "10100"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    // Every toy taken to the cursor was placed: none was locked or refused.
    EXPECT_EQ(log.find("CArenaEditState: \""), std::string::npos) << log;
    // Two drives: the row stepped one car at a time from the first (each press a whole step, none
    // lost to a slide still running), to the tuk-tuk and then the ice racing car, each picked and
    // the very car driven.
    const std::vector<Choice> choices = Choices(log);
    ASSERT_EQ(choices.size(), 2u) << log;
    const int stepsTo[2] = {15, 22}, wanted[2] = {8, 29};
    for (size_t i = 0; i < 2; ++i) {
        const Choice& c = choices[i];
        EXPECT_EQ(c.steps.size(), size_t(stepsTo[i])) << log;
        ASSERT_FALSE(c.steps.empty());
        EXPECT_EQ(c.steps.back(), wanted[i]);
        EXPECT_EQ(c.picked, wanted[i]);
        EXPECT_EQ(c.driven, wanted[i]);
        // No car of the row is met twice on the way: each step went on to the next one.
        std::vector<int> sorted = c.steps;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << log;
    }
}

// The training's car choice, on the podium's screen "CARS" over a paused precision test, is the same
// row: a career that has won every car steps it to the tuk-tuk, picks it, and the test that starts
// again is driven in a tuk-tuk, a kind of car the first run did not drive.
TEST_F(ArenaToysRun, TrainingDrivesTheCarItsChoiceStepsToAndPicks) {
    const std::filesystem::path census = root / "census.txt";
    kvtest::Child game = Run({"--card", (root / "card").string(), "--input",
                              KV_SOURCE_DIR "/data/scripts/TrainingCarChoice.txt", "--frames", "2300", "--census",
                              census.string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    kvtest::ExpectInOrder(log, {
                                   "CTrainingGameCarSelect: vehicle 8 picked, the test starts again with it\n",
                                   "CArenaGames: gate 3 of 3 passed", // the test driven again, through its lane
                               });
    EXPECT_EQ(Count(log, "CTrainingGameCarSelect: vehicle "), 1u) << log;
    // The kinds of car the run's plays made: the first run's car, then the picked tuk-tuk.
    std::vector<std::string> vehicles;
    std::ifstream in(census);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("vehicle ", 0) == 0) vehicles.push_back(line.substr(8));
    ASSERT_EQ(vehicles.size(), 2u) << log;
    EXPECT_EQ(std::count(vehicles.begin(), vehicles.end(), "tuk-tuk"), 1) << vehicles[0] << ", " << vehicles[1];
}

} // namespace
