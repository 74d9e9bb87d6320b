// The whole driven run of the sample disc drawn on one thread and on four: the same pictures and
// the same memory card, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/GameRun.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;

using GsThreadsRunTest = kvtest::GameRunTest;

// Every file below a folder, by its path inside it, with its bytes.
std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[fs::relative(e.path(), folder).string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return files;
}

TEST_F(GsThreadsRunTest, OneAndFourDrawingThreadsGiveTheSamePicturesAndCard) {
    std::map<std::string, std::string> shots[2], cards[2];
    const int threads[2] = {1, 4};
    for (int run = 0; run < 2; ++run) {
        const std::string n = std::to_string(threads[run]);
        const fs::path card = root / ("card" + n), pictures = root / ("shots" + n);
        fs::create_directories(card);
        // The score screen is confirmed at tick 842: the run covers start-up, menus, loading, the
        // play, the scoring and the card's save.
        Child game = Run({"--gs-threads", n, "--card", card.string(), "--input",
                          std::string(KV_SOURCE_DIR) + "/data/scripts/MainMenuStuntDriven.txt", "--frames", "945",
                          "--screenshots", pictures.string(), "--screenshot-every", "5"});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
        shots[run] = Files(pictures);
        cards[run] = Files(card);
    }
    EXPECT_GT(shots[0].size(), 160u);
    EXPECT_FALSE(cards[0].empty());
    ASSERT_EQ(shots[0].size(), shots[1].size());
    for (const auto& [name, bytes] : shots[0]) EXPECT_TRUE(shots[1][name] == bytes) << name << " differs";
    EXPECT_TRUE(cards[0] == cards[1]) << "the card folders differ";
}

} // namespace
