// The pause menu as the player meets it, headless: the sample stunt played through the game's own
// states with data/scripts/PauseMenu.txt. Start pauses it under the menu, whose screens are read
// off the screenshots where the in-game project's layout and the drawn font put their texts; the
// play's clock stands still under every pause and goes on from where it stopped; a pulled pad
// pauses once; RESTART begins the stunt again with its full clock; EXIT leads to the main menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Frontend/FECommands.h"
#include "GameRun.h"
#include "MenuPicture.h"
#include "fep/SampleMenus.h"
#include "Screenshots.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;
using kvtest::ShowsPlate;
using kvtest::ShowsText;

constexpr int kFrames = 1463, kEvery = 10;

// What the run logged, in order: the state stacks with the tick each began, the game frames of
// the car's once-a-second lines and the "begun" lines, each after the stack it came under.
struct Event {
    int tick = -1;             // a state stack's first tick
    std::string stack;         // or
    int carFrame = -1;         // a car line's game frame
    std::string begun;         // or a "begun" line
};

std::vector<Event> Events(const std::string& out) {
    std::vector<Event> events;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        line.erase(0, line.find_first_not_of(' '));
        const size_t colon = line.find(": ");
        Event e;
        if (line.rfind("states ", 0) == 0 && colon != std::string::npos) {
            e.tick = std::atoi(line.c_str() + 7);
            e.stack = line.substr(colon + 2);
        } else if (line.rfind("mission: car at ", 0) == 0) {
            e.carFrame = std::atoi(line.c_str() + line.rfind(' ') + 1);
        } else if (line.rfind("mission: begun: ", 0) == 0) {
            e.begun = line;
        } else {
            continue;
        }
        events.push_back(e);
    }
    return events;
}

class PauseMenuTest : public kvtest::GameRunTest {
protected:
    tsc::Image Shot(int tick) { return kvtest::ShotAt(root / "shots", tick, 1); }
};

TEST_F(PauseMenuTest, StartPausesTheStuntUnderTheMenuAndEachChoiceLeadsOn) {
    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/PauseMenu.txt";
    Child game = Run({"--card", (root / "card").string(), "--mission", "London/stunt1.mps", "--input", script, "--frames",
                      std::to_string(kFrames), "--log-states", "--screenshots", (root / "shots").string(),
                      "--screenshot-every", std::to_string(kEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::vector<Event> events = Events(game.Out());

    // The play, paused and continued, paused by the pulled pad and continued, paused and
    // restarted, paused and left for the main menu.
    std::vector<std::string> stacks;
    std::vector<int> ticks;
    for (const Event& e : events)
        if (e.tick >= 0) stacks.push_back(e.stack), ticks.push_back(e.tick);
    const std::string play = "1 141179 700001", menu = "1 141179 700001 1612";
    const std::vector<std::string> expected = {"1 5112001", "1 f0e1d2c3", "1 90", "1 141179 3", "1 141179 330ff",
                                               "1 141179 202ec1", "1 141179 33100", play, menu, play, menu, play, menu, play, menu, "1 90"};
    ASSERT_EQ(stacks, expected);

    // Under each pause no game frame passes: the car's once-a-second line stops, and after the
    // pause the next one is a second of play later. The restart counts from the start again.
    int lastFrame = -1, pauses = 0;
    bool paused = false, restarted = false;
    for (const Event& e : events) {
        if (e.tick >= 0) {
            paused = e.stack == menu;
            pauses += paused;
        } else if (!e.begun.empty()) {
            if (lastFrame >= 0) restarted = true, lastFrame = 0;
            EXPECT_NE(e.begun.find("time limit 30 s"), std::string::npos) << e.begun;
        } else if (e.carFrame >= 0) {
            EXPECT_FALSE(paused) << "game frame " << e.carFrame << " passed under the menu";
            if (lastFrame >= 0) {
                EXPECT_EQ(e.carFrame, lastFrame + 50) << "after game frame " << lastFrame;
            }
            lastFrame = e.carFrame;
        }
    }
    EXPECT_EQ(pauses, 4);
    EXPECT_TRUE(restarted) << "the restart began the stunt again";

    // The pause menu over the play: its heading, CONTINUE highlighted and RESTART not.
    using M = kvfep::MessageLayout;
    ASSERT_LT(ticks[8], 560);
    const tsc::Image paused1 = Shot(560);
    EXPECT_TRUE(ShowsText(paused1, u"PAUSED", M::left, M::top, M::right, M::bottom));
    EXPECT_TRUE(ShowsPlate(paused1, 0, 2));
    EXPECT_TRUE(ShowsPlate(paused1, 1, 1));
    // The volumes: the music at the options' 70, then 71 after one step right.
    using L = kvfep::MenuLayout;
    using S = kvfep::InGameSetupLayout;
    const int valueLeft = L::x + S::valueLeft, valueRight = L::x + S::valueRight;
    const tsc::Image setup = Shot(630), stepped = Shot(660);
    ASSERT_LT(660, ticks[9]);
    EXPECT_TRUE(ShowsText(setup, u"SETUP", M::left, M::top, M::right, M::bottom));
    EXPECT_TRUE(ShowsText(setup, u"70", valueLeft, L::y, valueRight, L::y + L::h));
    EXPECT_TRUE(ShowsText(stepped, u"71", valueLeft, L::y, valueRight, L::y + L::h));
    EXPECT_FALSE(ShowsText(stepped, u"70", valueLeft, L::y, valueRight, L::y + L::h));
    // The last pause, on EXIT (the fourth button) just before it is chosen.
    ASSERT_LT(ticks[14], 1410);
    const tsc::Image leaving = Shot(1410);
    EXPECT_TRUE(ShowsPlate(leaving, 3, 2));
    EXPECT_TRUE(ShowsPlate(leaving, 0, 1));
}

} // namespace
