// kestrava --grab N: the run leaves one BMP of the displayed picture under the output folder, or
// says why it could not and goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Process.h"

namespace {

namespace fs = std::filesystem;

TEST(GrabRunTest, GrabTenOfTwentyLeavesOneBitmap) {
    fs::path root = fs::temp_directory_path() / ("kv_grab_run_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(kvtest::BuiltProgram("disc"), root / "disc", fs::copy_options::recursive);
    kvtest::Child game(kvtest::BuiltProgram("app/kestrava"),
                       {"--disc", (root / "disc").string(), "--out", (root / "out").string(), "--grab", "10", "--frames", "20"},
                       root / "stdout.txt", root / "stderr.txt");
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.Wait(), 0) << game.Err();
    fs::path bmp = root / "out" / "SCREENS" / "SCRN0000.BMP";
    ASSERT_TRUE(fs::exists(bmp));
    EXPECT_EQ(fs::file_size(bmp), 977214u);
    EXPECT_FALSE(fs::exists(root / "out" / "SCREENS" / "SCRN0001.BMP")); // one grab per run
    std::ifstream in(bmp, std::ios::binary);
    char magic[2] = {};
    in.read(magic, 2);
    EXPECT_EQ(magic[0], 'B');
    EXPECT_EQ(magic[1], 'M');
    fs::remove_all(root);
}

// A file stands where the output folder should be: nothing can be written, and the program says
// so, naming the file, then runs to its end as asked.
TEST(GrabRunTest, AnOutputFolderThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    fs::path root = fs::temp_directory_path() / ("kv_grab_refused_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(kvtest::BuiltProgram("disc"), root / "disc", fs::copy_options::recursive);
    std::ofstream(root / "out") << "not a folder";
    kvtest::Child game(kvtest::BuiltProgram("app/kestrava"),
                       {"--disc", (root / "disc").string(), "--out", (root / "out").string(), "--grab", "10", "--frames", "20"},
                       root / "stdout.txt", root / "stderr.txt");
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.Wait(), 0) << game.Err();
    const std::string err = game.Err();
    EXPECT_NE(err.find("kestrava: --grab: could not write " + (root / "out" / "SCREENS" / "SCRN0000.BMP").string() +
                       ": the output folder " + (root / "out").string() + " is not a folder"),
              std::string::npos)
        << err;
    EXPECT_NE(game.Out().find("Program completed"), std::string::npos);
    fs::remove_all(root);
}

// Three grabs in one run, given in any order, taken soonest first and numbered as taken; a folder
// stands at the second one's file name, so that grab cannot open its file: it still ends, is
// reported by its name, and the third takes the next number.
TEST(GrabRunTest, GrabsOfOneRunAreNumberedAsTakenAndOneThatCannotOpenItsFileIsSkipped) {
    fs::path root = fs::temp_directory_path() / ("kv_grab_three_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "out" / "SCREENS" / "SCRN0001.BMP");
    fs::copy(kvtest::BuiltProgram("disc"), root / "disc", fs::copy_options::recursive);
    kvtest::Child game(kvtest::BuiltProgram("app/kestrava"),
                       {"--disc", (root / "disc").string(), "--out", (root / "out").string(), "--grab", "30", "--grab",
                        "10", "--grab", "20", "--frames", "40"},
                       root / "stdout.txt", root / "stderr.txt");
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.Wait(), 0) << game.Err();
    const fs::path screens = root / "out" / "SCREENS";
    for (const char* name : {"SCRN0000.BMP", "SCRN0002.BMP"}) {
        ASSERT_TRUE(fs::is_regular_file(screens / name)) << name;
        EXPECT_EQ(fs::file_size(screens / name), 977214u) << name;
    }
    EXPECT_TRUE(fs::is_directory(screens / "SCRN0001.BMP")) << "left as it was";
    EXPECT_FALSE(fs::exists(screens / "SCRN0003.BMP"));
    EXPECT_NE(game.Err().find("kestrava: --grab: could not write " + (screens / "SCRN0001.BMP").string() +
                              ": something that is not a file stands at that name"),
              std::string::npos)
        << game.Err();
    EXPECT_NE(game.Out().find("Program completed"), std::string::npos);
    fs::remove_all(root);
}

} // namespace
