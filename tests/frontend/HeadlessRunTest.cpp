// The program on the sample disc, headless: the card check at start-up writes the options file
// into an empty card folder, and a run without a card, continued past the card screen by the pad,
// goes on into the menus and ends cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "Process.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;

class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() / ("kv_fe_run_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    Child Run(std::vector<std::string> args) {
        // These runs look at no picture: nothing is drawn.
        args.insert(args.begin(), {"--disc", kvtest::BuiltProgram("disc").string(), "--out", (root / "out").string(), "--log-debug",
                                   "--no-draw"});
        return Child(kvtest::BuiltProgram("app/kestrava"), args, root / "stdout.txt", root / "stderr.txt");
    }
    fs::path root;
};

TEST_F(HeadlessRun, AnEmptyCardFolderGetsTheOptionsFile) {
    const fs::path card = root / "card";
    Child game = Run({"--card", card.string(), "--frames", "220"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    EXPECT_NE(game.Out().find("Program completed"), std::string::npos);
    bool found = false;
    for (const auto& folder : fs::directory_iterator(card))
        if (folder.is_directory() && folder.path().filename().string().ends_with("KVCONFIG"))
            found = fs::exists(folder.path() / "Config") && fs::file_size(folder.path() / "Config") > 56;
    EXPECT_TRUE(found) << "no options file in the card's save folder";
}

TEST_F(HeadlessRun, WithoutACardContinuingReachesTheMenusAndTheRunEndsCleanly) {
    // "NOCA": its second button continues without a card.
    std::ofstream(root / "pad.txt") << "0 1 plug dualshock2\n"
                                       "80 1 tap down\n"
                                       "+10 1 tap cross\n";
    Child game = Run({"--no-card", "--input", (root / "pad.txt").string(), "--frames", "300"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    EXPECT_NE(game.Out().find("Program completed"), std::string::npos);
}

TEST_F(HeadlessRun, StartUpChecksTheCardBeforeTheLicenceMovieAndTheMainMenu) {
    const fs::path card = root / "card";
    Child game = Run({"--card", card.string(), "--frames", "160", "--log-states"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    // The stack after each change: start-up, the card check over it, the licence movie in its
    // place, then the front end.
    const std::string out = game.Out();
    size_t at = 0;
    for (const char* stack : {": 1 5112001\n", ": 1 f0e1d2c3\n", ": 1 90\n"}) {
        size_t found = out.find(stack, at);
        ASSERT_NE(found, std::string::npos) << stack << " after offset " << at << " in\n" << out;
        at = found;
    }
}

} // namespace
