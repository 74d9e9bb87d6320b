// A copy of the sample disc the build wrote, the program run on it, and what its log tells.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"

namespace kvtest {

class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        root = std::filesystem::temp_directory_path() /
               ("kv_app_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(root);
        std::filesystem::copy(BuiltProgram("disc"), root / "disc", std::filesystem::copy_options::recursive);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    Child Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--disc", (root / "disc").string(), "--out", (root / "out").string()});
        return Child(BuiltProgram("app/kestrava"), args, root / "stdout.txt", root / "stderr.txt");
    }
    std::filesystem::path root;
};

// The stacks of game states a --log-states run passed through ("1 141179 3"), without their ticks.
// Some of the game's own texts end in "\n ", so a line may start with a space.
inline std::vector<std::string> StateStacks(const std::string& out) {
    std::vector<std::string> stacks;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        line.erase(0, line.find_first_not_of(' '));
        if (line.rfind("states ", 0) == 0 && line.find(": ") != std::string::npos) stacks.push_back(line.substr(line.find(": ") + 2));
    }
    return stacks;
}

} // namespace kvtest
