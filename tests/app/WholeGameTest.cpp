// The whole game, headless, from start-up through the main menu's stunt to the score screen: left
// alone the stunt fails on time, driven over the gap it is won and paid, and the run is the same
// picture for picture and save for save every time, drawn on one thread or on four.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "MenuPicture.h"
#include "Process.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;
using kvtest::StateStacks;

using WholeGameTest = kvtest::GameRunTest;

std::string Script(const char* name) { return std::string(KV_SOURCE_DIR) + "/data/scripts/" + name; }

// What the score screen showed, by item ("score screen: item N: TEXT" lines).
std::map<int, std::string> ScoreScreen(const std::string& out) {
    std::map<int, std::string> items;
    std::istringstream in(out);
    const std::string head = "score screen: item ";
    // Another part of the game may have left its line unfinished before.
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(head);
        if (at == std::string::npos) continue;
        const size_t colon = line.find(": ", at + head.size());
        if (colon != std::string::npos) items[std::stoi(line.substr(at + head.size()))] = line.substr(colon + 2);
    }
    return items;
}

std::vector<char> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below a folder, by its path inside it, with its bytes.
std::map<std::string, std::vector<char>> Files(const fs::path& folder) {
    std::map<std::string, std::vector<char>> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = Bytes(e.path());
    return files;
}

// Start-up, the card check, the licence movie, the main menu, the career hub for a stunt chosen
// from the menu, the level load, the fly-by's load and its flight, the mission load, the play, the
// scoring state over it, and the play again once the score screen is confirmed.
const std::vector<std::string> kToTheScoreScreenAndPast = {
    "1 5112001", "1 f0e1d2c3", "1 90", "1 141179 3", "1 141179 330ff", "1 141179 202ec1",
    "1 141179 33100", "1 141179 700001",
    "1 141179 700001 17102001", "1 141179 700001",
};

// A failed stunt's score screen confirmed: in the same tick the end menu over the play, and its
// EXIT the main menu.
std::vector<std::string> ToTheEndMenuAndOut() {
    std::vector<std::string> stacks = kToTheScoreScreenAndPast;
    stacks.back() = "1 141179 700001 1612";
    stacks.push_back("1 90");
    return stacks;
}

TEST_F(WholeGameTest, LeftAloneTheStuntFailsOnTimeAndTwoRunsDrawTheSamePictures) {
    // The two runs draw on one thread and on four: the same pictures and the same card folder,
    // whatever the drawing threads. The four keep their workers drawing every field (--gs-steady):
    // adapting, they would leave the drawing to the game's thread on a busy machine.
    std::map<int, std::string> screens[2];
    const char* threads[2] = {"1", "4"};
    for (int run = 0; run < 2; ++run) {
        const fs::path shots = root / ("shots" + std::to_string(run));
        Child game = Run({"--gs-threads", threads[run], "--gs-steady", "--card", (root / ("card" + std::to_string(run))).string(), "--input",
                          Script("MainMenuToScoreScreen.txt"), "--frames", "1453", "--log-states", "--screenshots", shots.string()});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
        EXPECT_EQ(StateStacks(game.Out()), ToTheEndMenuAndOut());
        screens[run] = ScoreScreen(game.Out());
    }
    // The end menu at tick 1350, over the failed stunt: its heading, RESTART highlighted.
    tsc::Image endMenu;
    std::string why;
    ASSERT_TRUE(tsc::ReadPng((root / "shots0" / "frame-001350.png").string(), endMenu, why)) << why;
    using M = kvfep::MessageLayout;
    EXPECT_TRUE(kvtest::ShowsText(endMenu, u"STUNT OVER", M::left, M::top, M::right, M::bottom));
    EXPECT_TRUE(kvtest::ShowsPlate(endMenu, 0, 2));
    EXPECT_TRUE(kvtest::ShowsPlate(endMenu, 3, 1));
    EXPECT_EQ(screens[0][11], "SCENE FAILED : OUT OF TIME");
    // A failure on time is neither ranked nor paid: those lines are not shown at all.
    for (int item : {2, 3, 4, 6, 7, 20, 21}) EXPECT_EQ(screens[0].count(item), 0u) << "item " << item;
    EXPECT_EQ(screens[1], screens[0]);

    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(root / "shots0")) pictures.push_back(entry.path().filename());
    std::sort(pictures.begin(), pictures.end());
    // One picture every 50 ticks and one at exit: the menu, the loading, the play, the score screen,
    // the end menu and the main menu.
    ASSERT_GE(pictures.size(), 20u);
    for (const fs::path& name : pictures) {
        SCOPED_TRACE(name.string());
        ASSERT_TRUE(fs::exists(root / "shots1" / name));
        EXPECT_TRUE(Bytes(root / "shots0" / name) == Bytes(root / "shots1" / name)) << "the two runs drew different pictures";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "shots1"), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(pictures.size()));
    const auto card = Files(root / "card0");
    EXPECT_FALSE(card.empty());
    EXPECT_TRUE(card == Files(root / "card1")) << "the card folders differ";
}

// Pay rounded up to tens, as the scoring rules round it.
unsigned CeilTen(unsigned pay) { return (pay + 9) / 10 * 10; }

TEST_F(WholeGameTest, DrivenOverTheGapTheStuntIsWonAndPaidAsTheRulesSay) {
    // The run stops a few ticks after the score screen is confirmed (tick 1195).
    Child game = Run({"--card", (root / "card").string(), "--input", Script("MainMenuStuntDriven.txt"), "--frames", "1198",
                      "--log-states"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    EXPECT_EQ(StateStacks(game.Out()), kToTheScoreScreenAndPast);
    std::map<int, std::string> screen = ScoreScreen(game.Out());

    // The main menu's stunt is the first of the Louisiana film, played in filmography mode: the
    // film's rank (Professional, 1) and its pay of 400; the whole stunt won is 100 %, ten times
    // the pay as accuracy bonus; the time bonus is the pay for each second left, up to 20.
    const unsigned pay = 400, accuracy = pay * 10;
    const std::string left = screen[21];
    ASSERT_NE(left.find(" Secs"), std::string::npos) << left;
    const float seconds = std::min(std::stof(left), 20.0f);
    ASSERT_GE(seconds, 0.0f);
    ASSERT_LT(seconds, 10.0f) << "the stunt has 10 seconds";
    const unsigned time = CeilTen(static_cast<unsigned>(seconds * static_cast<float>(pay)));
    EXPECT_EQ(screen[0], "A Whoopin' and a Hollerin'");
    EXPECT_EQ(screen[2], "Professional Daily Pay");
    EXPECT_EQ(screen[3], "$" + std::to_string(pay));
    EXPECT_EQ(screen[4], "$" + std::to_string(accuracy));
    EXPECT_EQ(screen[6], "$" + std::to_string(time));
    EXPECT_EQ(screen[7], "$" + std::to_string(pay + accuracy + time));
    EXPECT_EQ(screen[20], "100%");
    // Won, so no failure line; filmography mode shows no promotion and no career earnings.
    for (int item : {8, 10, 11, 13}) EXPECT_EQ(screen.count(item), 0u) << "item " << item << ": " << screen[item];
}

// After a won stunt's score screen the stunt loads again to replay. The loading picture goes into
// the renderer's spare buffer while the vertical-blank handler still watches the other display
// list's chain beyond it; a picture that ran past the spare buffer's end once overwrote that
// chain and the program crashed in the handler.
TEST_F(WholeGameTest, AfterAWonStuntTheReplayLoadsWithoutACrash) {
    Child game = Run({"--card", (root / "card").string(), "--input", Script("MainMenuStuntDriven.txt"), "--frames", "1353",
                      "--log-states"});
    EXPECT_EQ(game.Wait(), 0) << game.Err();
}

} // namespace
