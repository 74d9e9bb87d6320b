// The picture's last lines through the program. The game's display registers ask for 511 lines
// (DH 510): the even field's 256, each the display buffer's row alone, and the odd field's 255,
// each a row merged with the one below it. A 256th odd line would merge the buffer's last drawn
// row with the row under the copy, which nothing of this frame draws (the tops of menu words
// showed there), so the screen has none: row 511 of every picture the game's own display shows is
// black in every column, and row 510, the copy's last row, still shows the screen down to its
// foot. Read off screenshots of SaveReplay.txt (the score screen of the won stunt, the replay's
// save menu) and ArenaEditor.txt (the editor, the layout's save menu), each on an empty card folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"
#include "app/Screenshots.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEvery = 50;
// A screen's first and last ticks may show the change to or from it.
constexpr int kSettle = 10;

struct Script {
    const char* name;
    int frames; // as far as its last screen below
};
const Script kScripts[] = {{"SaveReplay.txt", 2300}, {"ArenaEditor.txt", 2150}};

struct Screen {
    const char* what;
    int script; // into kScripts
    const char* states;
};
const Screen kScreens[] = {
    {"the score screen", 0, "1 141179 700001 17102001"},
    {"the replay's save menu", 0, "1 141179 700001 1612 270402"},
    {"the arena editor", 1, "1 10101 7e"},
    {"the layout's save menu", 1, "1 10101 7e 270402"},
};

// The stack of game states at each screenshot's tick, from the run's --log-states, for the
// screenshots taken well inside a stack.
std::map<int, std::string> SettledShots(const std::vector<kvtest::TimedStack>& stacks, int frames) {
    std::map<int, std::string> shots;
    for (size_t i = 0; i < stacks.size(); ++i) {
        const int end = i + 1 < stacks.size() ? stacks[i + 1].tick : frames + 1;
        for (int t = (stacks[i].tick + kSettle + kEvery - 1) / kEvery * kEvery; t + kSettle < end && t <= frames; t += kEvery)
            shots[t] = stacks[i].states;
    }
    return shots;
}

// The first column whose pixel of `row` is (or is not, with `black` false) black, or -1.
int FirstColumn(const tsc::Image& shot, uint32_t row, bool black) {
    for (uint32_t x = 0; x < shot.width; ++x)
        if (((shot.At(x, row) & 0xFFFFFF) == 0) == black) return int(x);
    return -1;
}

using BottomEdgeRun = kvtest::GameRunTest;

TEST_F(BottomEdgeRun, TheGamesScreensEndWithTheirLastDrawnRowAndABlackLine) {
    auto play = [&](const Script& s) {
        const fs::path card = root / (std::string("card-") + s.name);
        fs::create_directories(card);
        return Run({"--card", card.string(), "--input", std::string(KV_SOURCE_DIR "/data/scripts/") + s.name, "--frames",
                    std::to_string(s.frames), "--log-states", "--screenshots", (root / s.name).string(),
                    "--screenshot-every", std::to_string(kEvery)});
    };
    // Side by side (a child is not moved: it dies with its object).
    kvtest::Child first = play(kScripts[0]), second = play(kScripts[1]);
    std::vector<std::map<int, std::string>> shots;
    for (auto [game, script] : {std::pair{&first, &kScripts[0]}, std::pair{&second, &kScripts[1]}}) {
        ASSERT_EQ(game->Wait(), 0) << game->Err();
        shots.push_back(SettledShots(kvtest::TimedStateStacks(game->Out()), script->frames));
    }

    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.what);
        int seen = 0;
        for (const auto& [tick, states] : shots[size_t(screen.script)]) {
            if (states != screen.states) continue;
            SCOPED_TRACE("tick " + std::to_string(tick));
            const tsc::Image shot = kvtest::ShotAt(root / kScripts[screen.script].name, tick, kEvery);
            ASSERT_EQ(shot.width, 640u);
            ASSERT_EQ(shot.height, 512u);
            ++seen;
            EXPECT_EQ(FirstColumn(shot, 511, false), -1) << "a lit pixel on line 511";
            EXPECT_EQ(FirstColumn(shot, 510, true), -1) << "a black pixel on line 510, the copy's last row";
        }
        EXPECT_GE(seen, 2) << "screenshots inside the screen";
    }
    // And every other screen of play and of the arena (not the front end's, whose display is its own).
    for (size_t i = 0; i < shots.size(); ++i)
        for (const auto& [tick, states] : shots[i]) {
            if (states.rfind("1 141179 ", 0) != 0 && states.rfind("1 10101 ", 0) != 0) continue;
            SCOPED_TRACE(std::string(kScripts[i].name) + " tick " + std::to_string(tick) + ", states " + states);
            EXPECT_EQ(FirstColumn(kvtest::ShotAt(root / kScripts[i].name, tick, kEvery), 511, false), -1)
                << "a lit pixel on line 511";
        }
}

} // namespace
