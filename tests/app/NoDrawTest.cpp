// kestrava --no-draw: the GS stand-in skips only rasterising, so a run without drawing logs and
// saves exactly what a drawing run does; an option that needs a picture is refused beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Process.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;
using kvtest::StateStacks;

// Runs the program as child processes and judges it by exit code, output streams and the files it
// leaves. One test plays each of two input scripts twice, differing in the Drawing value and in
// folder names, then compares the pair's logs and the trees that Tree reads from disk. The other
// puts --no-draw beside each picture option and expects exit code 2 with both options named on the
// error stream. Whatever the runs write goes below the fixture's root, where a tag per run keeps
// them apart.
class NoDrawTest : public kvtest::GameRunTest {};

// Every file below folder by its relative path, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // A run that wrote no such folder counts as an empty tree; the iterator would throw on a
    // missing path.
    if (!fs::exists(folder)) return files;
    // Keys are relative to the folder, so trees under differently named parents can be compared.
    // Directories themselves are not recorded.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = kvtest::ReadText(entry.path());
    return files;
}

TEST_F(NoDrawTest, RunsWithAndWithoutDrawingLogAndSaveTheSame) {
    struct Script {
        const char* name;
        const char* frames;
        const char* reached; // a state stack the run passes through: the comparison is not of two early ends
        const char* folder;  // a save folder the run leaves on the card
    };
    const Script scripts[] = {
        {"MainMenuStuntDriven.txt", "1198", "1 141179 700001 17102001", "KVCONFIG"},
        {"NewCareer.txt", "1703", "1 141179 700001 260402", "CULO"},
    };
    // All four runs side by side, each with its own card and output folders.
    auto start = [&](const Script& s, Drawing drawing) {
        // The tag keeps the runs' files apart: "NewCareer.txt" gives "NewCareer.txt.drawn" and
        // "NewCareer.txt.blank".
        const std::string tag = std::string(s.name) + (drawing == Drawing::Always ? ".drawn" : ".blank");
        fs::create_directories(root / tag / "card");
        return Run({"--card", (root / tag / "card").string(), "--out", (root / tag / "out").string(), "--input",
                    std::string(KV_SOURCE_DIR) + "/data/scripts/" + s.name, "--frames", s.frames, "--log-states"},
                   drawing);
    };
    Child drivenDrawn = start(scripts[0], Drawing::Always), drivenBlank = start(scripts[0], Drawing::ForPictures);
    Child careerDrawn = start(scripts[1], Drawing::Always), careerBlank = start(scripts[1], Drawing::ForPictures);
    // Entry i must belong to scripts[i], as the loop indexes both. The pointers refer to the
    // locals above, which outlive the loop.
    const std::pair<Child*, Child*> pairs[] = {{&drivenDrawn, &drivenBlank}, {&careerDrawn, &careerBlank}};
    for (int i = 0; i < 2; ++i) {
        const Script& s = scripts[i];
        SCOPED_TRACE(s.name);
        Child& drawn = *pairs[i].first;
        Child& blank = *pairs[i].second;
        // Both runs must have exited before their folders are read; a failed exit leaves the test,
        // as a log cut short would prove nothing.
        ASSERT_EQ(drawn.Wait(), 0) << drawn.Err();
        ASSERT_EQ(blank.Wait(), 0) << blank.Err();
        const std::vector<std::string> stacks = StateStacks(drawn.Out());
        // Searching the drawn log is enough, because the comparison below holds the blank one to
        // the same text.
        EXPECT_NE(std::find(stacks.begin(), stacks.end(), s.reached), stacks.end()) << drawn.Out();
        EXPECT_EQ(kvtest::WithoutStartLine(blank.Out()), kvtest::WithoutStartLine(drawn.Out()));
        EXPECT_EQ(blank.Err(), drawn.Err());

        const std::string tag = s.name;
        const auto drawnCard = Tree(root / (tag + ".drawn") / "card");
        const auto blankCard = Tree(root / (tag + ".blank") / "card");
        // Without this, two empty cards would pass as equal.
        EXPECT_TRUE(std::any_of(drawnCard.begin(), drawnCard.end(),
                                [&](const auto& file) { return file.first.find(s.folder) != std::string::npos; }))
            << "no save folder ending " << s.folder;
        // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not every
        // file's bytes.
        EXPECT_TRUE(blankCard == drawnCard) << "the card folders differ";
        EXPECT_TRUE(Tree(root / (tag + ".blank") / "out") == Tree(root / (tag + ".drawn") / "out"))
            << "the output folders differ";
    }
}

TEST_F(NoDrawTest, AnOptionThatNeedsAPictureIsRefusedBesideIt) {
    const std::vector<std::vector<std::string>> withPictures = {
        {"--screenshots", (root / "shots").string()}, {"--grab", "10"}, {"--window"}};
    for (const auto& option : withPictures) {
        SCOPED_TRACE(option[0]);
        for (bool first : {true, false}) {
            std::vector<std::string> args = option;
            // Either end keeps an option next to its value: "--no-draw --grab 10", then "--grab 10
            // --no-draw".
            args.insert(first ? args.begin() : args.end(), "--no-draw");
            args.insert(args.end(), {"--frames", "5"});
            Child game = Run(args, Drawing::Always);
            EXPECT_EQ(game.Wait(), 2);
            EXPECT_NE(game.Err().find("--no-draw"), std::string::npos) << game.Err();
            EXPECT_NE(game.Err().find(option[0]), std::string::npos) << game.Err();
            EXPECT_EQ(game.Out(), "") << "the game did not start";
        }
    }
    // The refusal has to come before the screenshot folder is created.
    EXPECT_FALSE(fs::exists(root / "shots"));
    Child help = Run({"--help"});
    EXPECT_EQ(help.Wait(), 0);
    EXPECT_NE(help.Out().find("--no-draw"), std::string::npos) << help.Out();
}

} // namespace
