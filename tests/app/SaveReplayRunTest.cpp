// A career replay saved under a typed name and watched again, as the player does it, headless:
// data/scripts/SaveReplay.txt wins the new career's first stunt, pauses its replay, saves it from
// the replay menu's SAVE REPLAY through the save menu ("SARE", "NAME"), goes back to the replay
// menu, and later loads it from the main menu's LOAD REPLAY. The states the stack goes through,
// the file on the card as kvcheck reads it, the screens read off the screenshots where the
// in-game project's layout and the drawn font put their texts, and the car (--watch-play logs it
// once a second of each run) where the live run had it, in the replay and in the loaded one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Screenshots.h"
#include "MenuPicture.h"
#include "fep/SampleMenus.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;
using kvtest::ShowsText;

constexpr int kFrames = 3503, kEvery = 10;

// The car lines of each run the log shows, a run from its "begun" line.
std::vector<std::vector<std::string>> CarRuns(const std::string& out) {
    std::vector<std::vector<std::string>> runs;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("mission: begun: ", 0) == 0) runs.emplace_back();
        else if (line.rfind("mission: car at ", 0) == 0 && !runs.empty()) runs.back().push_back(line);
    }
    return runs;
}

class SaveReplayRunTest : public kvtest::GameRunTest {
protected:
    tsc::Image Shot(int tick) { return kvtest::ShotAt(root / "shots", tick, kEvery); }
};

TEST_F(SaveReplayRunTest, AReplaySavedFromTheReplayMenuIsListedAndPlaysAgainFromTheMainMenu) {
    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/SaveReplay.txt";
    Child game = Run({"--card", (root / "card").string(), "--input", script, "--frames", std::to_string(kFrames),
                      "--log-states", "--watch-play", "--screenshots", (root / "shots").string(), "--screenshot-every",
                      std::to_string(kEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::vector<kvtest::TimedStack> stacks = kvtest::TimedStateStacks(game.Out());

    // From the won stunt's replay: the replay menu, the save menu over it (the deepest stack of a
    // career: hub, career hub, play, menu, save menu), back to the menu, the replay to its end
    // under the end menu, whose EXIT gives the main menu; then the loaded replay, and the end menu
    // over its end.
    const std::string play = "1 141179 700001", menu = play + " 1612", save = menu + " 270402";
    std::vector<std::string> after;
    bool saved = false;
    int saveTick = -1, loadedTick = -1;
    for (const kvtest::TimedStack& s : stacks) {
        if (s.states == save && saveTick < 0) saveTick = s.tick, saved = true;
        if (saved) after.push_back(s.states);
        if (saved && s.states == "1 141179 3") loadedTick = s.tick;
    }
    const std::vector<std::string> expected = {save, menu, play, menu, "1 90", "1 141179 3",
                                               "1 141179 33100", play, menu};
    ASSERT_EQ(after, expected);

    // The live run, its replay asked for from the end menu over the won-toy gallery, and the replay loaded from the card: the
    // car at the same place at each second of each.
    const std::vector<std::vector<std::string>> runs = CarRuns(game.Out());
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_GE(runs[0].size(), 7u) << "seven seconds to the stunt's end";
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(runs[2], runs[0]);

    // The file the typed name made, read as the game reads it: its header, then the stream.
    const fs::path file = root / "card" / "BESLES-12345CULO" / "rLondon - ACE";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 32u + 51200u);
    Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"replay", file.string()}, root / "check.txt",
                root / "check-err.txt");
    ASSERT_EQ(check.Wait(), 0) << check.Err();
    EXPECT_EQ(check.Out().rfind("replay file: 51200 bytes of replay, level 0, mission 0\n", 0), 0u) << check.Out();

    // The screens: the save menu's title and its new-file slot, the name as typed, the saved
    // file listed, and the end menu over the loaded replay's end.
    using L = kvfep::SaveMenuLayout;
    const tsc::Image browser = Shot(saveTick + 70), typed = Shot(saveTick + 200), listed = Shot(saveTick + 300);
    EXPECT_TRUE(ShowsText(browser, u"SAVE REPLAY", L::titleLeft, L::titleTop, L::titleRight, L::titleBottom));
    EXPECT_TRUE(ShowsText(browser, u"- CREATE NEW FILE -", L::slotX, L::slotY, L::slotX + L::slotW, L::slotY + L::slotH));
    EXPECT_TRUE(ShowsText(typed, u"ENTER A NAME", 0, L::titleTop, 640, L::titleBottom));
    EXPECT_TRUE(ShowsText(listed, u"LONDON - ACE", L::slotX, L::slotY, L::slotX + L::slotW, L::slotY + L::slotH));
    ASSERT_GT(loadedTick, 0);
    using B = kvfep::MenuLayout;
    const tsc::Image over = Shot(kFrames - 20);
    EXPECT_TRUE(ShowsText(over, u"WATCH REPLAY", B::x, B::y + B::step, B::x + B::w, B::y + B::step + B::h));
    EXPECT_TRUE(ShowsText(over, u"SAVE REPLAY", B::x, B::y + 2 * B::step, B::x + B::w, B::y + 2 * B::step + B::h));
}

} // namespace
