// A copy of the sample disc the build wrote, the program run on it, and what its log tells.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "StartLine.h"

namespace kvtest {

// Each line must be found in the log after the one before it.
inline void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after byte " << at << " of\n" << log;
        at = found + line.size();
    }
}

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
    enum class Drawing { ForPictures, Always };
    // The program on the disc copy. A run that takes no picture (no --screenshots, --grab or
    // --window) draws nothing (--no-draw) unless asked to: its logic, log and saves are those of a
    // drawing run.
    Child Run(std::vector<std::string> args, Drawing drawing = Drawing::ForPictures) {
        const bool pictures = std::any_of(args.begin(), args.end(), [](const std::string& a) {
            return a == "--screenshots" || a == "--grab" || a == "--window";
        });
        // The tests read the game's reports of play, which a player's log leaves out.
        std::vector<std::string> head = {"--disc", (root / "disc").string(), "--out", (root / "out").string(),
                                         "--log-debug"};
        if (drawing == Drawing::ForPictures && !pictures) head.push_back("--no-draw");
        args.insert(args.begin(), head.begin(), head.end());
        // Each run its own log files, so that runs may go side by side.
        const std::string n = std::to_string(runs++);
        return Child(BuiltProgram("app/kestrava"), args, root / ("stdout" + n + ".txt"),
                     root / ("stderr" + n + ".txt"));
    }
    std::filesystem::path root;
    int runs = 0;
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

// The same with the tick of each change, for runs that look at the screenshots around it.
struct TimedStack {
    int tick;
    std::string states;
};

inline std::vector<TimedStack> TimedStateStacks(const std::string& out) {
    std::vector<TimedStack> stacks;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(": ");
        if (line.rfind("states ", 0) == 0 && colon != std::string::npos)
            stacks.push_back({std::atoi(line.c_str() + 7), line.substr(colon + 2)});
    }
    return stacks;
}

} // namespace kvtest
