// A new career on an empty card folder, played by the pad script from start-up: the card check
// writes the options file, the name entry creates the career on the card, and the career's first
// stunt, started from the front end, is driven and won. The autosave then writes the result, and
// the career file is read back by the game's own loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameRun.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;
using kvtest::StateStacks;

class CareerRoadTest : public kvtest::GameRunTest {};

// The one folder on the card whose name ends with `suffix`, or an empty path.
fs::path CardFolder(const fs::path& card, const std::string& suffix) {
    fs::path found;
    for (const auto& entry : fs::directory_iterator(card)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            EXPECT_TRUE(found.empty()) << "two folders end with " << suffix;
            found = entry.path();
        }
    }
    return found;
}

TEST_F(CareerRoadTest, ANewCareerOnAnEmptyCardWinsItsFirstStuntAndTheCardKeepsTheResult) {
    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/NewCareer.txt";
    std::filesystem::create_directories(root / "card");
    Child game = Run({"--card", (root / "card").string(), "--input", script, "--frames", "1903", "--log-states"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::vector<std::string> stacks = StateStacks(game.Out());
    // Start-up, the card check, the licence movie, the main menu; the career hub for a new career
    // with its opening movie, back to the front end; then the hub for a chosen stunt, its level
    // load, its fly-by's load and flight, the mission load, the play, the scoring state once the stunt is won, the autosave, the
    // gallery of the car and toys won, the end menu over it, and EXIT back to the front end.
    const std::vector<std::string> opening = {"1 5112001",         "1 f0e1d2c3",       "1 90",
                                              "1 141179 f0e1d2c3", "1 90",             "1 141179 3",
                                              "1 141179 330ff",    "1 141179 202ec1",  "1 141179 33100",
                                              "1 141179 700001",   "1 141179 700001 17102001",
                                              "1 141179 700001 260402", "1 141179 700001 8732b",
                                              "1 141179 700001 8732b 1612", "1 90"};
    ASSERT_GE(stacks.size(), opening.size()) << game.Out();
    EXPECT_EQ(std::vector<std::string>(stacks.begin(), stacks.begin() + static_cast<long>(opening.size())), opening);

    // The card check created the options file on the empty card.
    const fs::path config = CardFolder(root / "card", "KVCONFIG");
    ASSERT_FALSE(config.empty());
    EXPECT_TRUE(fs::is_regular_file(config / "Config"));

    // The career folder holds a career file under the entered name with the first stunt won: the
    // career goes on to London's second stunt with 100% for the first.
    const fs::path career = CardFolder(root / "card", "CULO");
    ASSERT_FALSE(career.empty()) << "no career folder for the name ULO";
    ASSERT_TRUE(fs::is_regular_file(career / "Career"));
    Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"career", (career / "Career").string()}, root / "check.txt",
                root / "check-err.txt");
    ASSERT_EQ(check.Wait(), 0) << check.Err();
    const std::string record = check.Out();
    EXPECT_NE(record.find("name \"ULO\", level 0, mission 1"), std::string::npos) << record;
    EXPECT_NE(record.find("London percentages: 100 0 0 0 0\n"), std::string::npos) << record;
}

} // namespace
