// Every way out of a run keeps what was won: SIGTERM, SIGINT, Escape in the window and the end of
// --frames all end the run through one stop, which finishes the tick, writes the save the game
// owes (a won stunt waiting on the score screen, the autosave under way) and then exits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Process.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;

// The sample disc's career folder for the name the NewCareer script keeps.
constexpr const char* kCareerFolder = "BESLES-12345CULO";
// The stacks of the stunt's score screen over the play, and of the autosave's "SAVING THE CAREER".
constexpr const char* kScoring = ": 1 141179 700001 17102001\n";
constexpr const char* kAutoSave = ": 1 141179 700001 260402\n";
// A key script's time is a pad frame of port 1: the game's first tick reads frame 60, and it reads
// one frame a tick from then on; the window takes the keys due by the next frame at the end of
// each tick, so a key typed at frame F is seen at the end of tick F - 60.
constexpr long kPadFramesAfterTick = 60;

enum class Way { Sigterm, Sigint, Escape, Frames };

struct WayRow {
    Way way;
    const char* name;
    int status;            // the exit status
    const char* stopLine;  // on stderr, followed by the last tick; null: none
};

const WayRow kWays[] = {
    {Way::Sigterm, "SIGTERM", 128 + SIGTERM, "stopped by SIGTERM after "},
    {Way::Sigint, "SIGINT", 128 + SIGINT, "stopped by SIGINT after "},
    {Way::Escape, "Escape", 0, "the window was closed after "},
    {Way::Frames, "--frames", 0, nullptr},
};

// A run ended one way in one tick: its status, its last tick (-1 when the log does not say) and
// what the card then holds.
struct Ended {
    int status = -1;
    long lastTick = -1;
    std::string career, trailer, out, err;
};

class StopPathTest : public kvtest::GameRunTest {
protected:
    void SetUp() override {
        kvtest::GameRunTest::SetUp();
#ifndef KV_HAVE_SDL2
        m_bWindow = false;
#endif
    }
    static std::string NewCareer() { return std::string(KV_SOURCE_DIR) + "/data/scripts/NewCareer.txt"; }

    // The NewCareer script up to (not including) the line at pad frame `before`: a player who
    // walks away from the score screen.
    std::string ScriptBefore(long before) {
        std::ifstream in(NewCareer());
        std::ostringstream kept;
        for (std::string line; std::getline(in, line);)
            if (line.empty() || line[0] == '#' || std::atol(line.c_str()) < before) kept << line << "\n";
        const fs::path path = root / ("script-before-" + std::to_string(before) + ".txt");
        std::ofstream(path) << kept.str();
        return path.string();
    }

    std::string Tool(const std::vector<std::string>& args) {
        Child tool(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), args, root / "tool.txt", root / "tool-err.txt");
        tool.Wait();
        return tool.Out();
    }

    // Starts the script's run on a fresh card folder `name`, to end `way` in tick `tick` (-1: left
    // alone until --frames `frames`).
    // A Child is never moved (a moved-from one would kill the program): it is made in place.
    std::unique_ptr<Child> Start(const std::string& name, const std::string& script, Way way, long tick, long frames,
                std::vector<std::string> extra = {}) {
        const fs::path card = root / name;
        fs::remove_all(card);
        fs::create_directories(card);
        std::vector<std::string> args = {"--card", card.string(), "--input", script};
        args.insert(args.end(), extra.begin(), extra.end());
        if (way == Way::Frames && tick >= 0) frames = tick;
        args.insert(args.end(), {"--frames", std::to_string(frames)});
        if (way == Way::Escape && tick >= 0) {
            const fs::path keys = root / (name + "-keys.txt");
            std::ofstream(keys) << tick + kPadFramesAfterTick << " tap Escape\n";
            args.insert(args.end(), {"--window", "--no-realtime", "--window-keys", keys.string(), "--gs-threads", "1"});
        } else {
            // A run without a window draws nothing: its log, saves and virtual time are a drawing run's.
            args.push_back("--no-draw");
        }
        // The environment is read when the program starts; each run sets its own.
        ::unsetenv("KV_TEST_SIGTERM_AT_TICK");
        ::unsetenv("KV_TEST_SIGINT_AT_TICK");
        if (way == Way::Sigterm && tick >= 0) ::setenv("KV_TEST_SIGTERM_AT_TICK", std::to_string(tick).c_str(), 1);
        if (way == Way::Sigint && tick >= 0) ::setenv("KV_TEST_SIGINT_AT_TICK", std::to_string(tick).c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::unique_ptr<Child> game(new Child(Run(args)));
        ::unsetenv("KV_TEST_SIGTERM_AT_TICK");
        ::unsetenv("KV_TEST_SIGINT_AT_TICK");
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("SDL_AUDIODRIVER");
        return game;
    }

    Ended Finish(Child& game, const std::string& name, const WayRow* row) {
        Ended e;
        e.status = game.Wait();
        e.out = game.Out();
        e.err = game.Err();
        if (row && row->stopLine)
            if (const size_t at = e.err.find(row->stopLine); at != std::string::npos)
                e.lastTick = std::stol(e.err.substr(at + std::string(row->stopLine).size()));
        const fs::path folder = root / name / kCareerFolder;
        e.career = fs::exists(folder / "Career") ? Tool({"career", (folder / "Career").string()}) : "";
        e.trailer = fs::exists(folder / "sLondon") ? Tool({"trailer", (folder / "sLondon").string()}) : "";
        return e;
    }

    // The tick in which the log's state stack first became `stack`.
    static long TickOf(const std::string& log, const std::string& stack) {
        const size_t at = log.find(stack);
        const size_t line = at == std::string::npos ? at : log.rfind("states ", at);
        return line == std::string::npos ? -1 : std::stol(log.substr(line + 7));
    }

    bool m_bWindow = true;
};

// From the stunt's win to the end of its save, each way of ending the run keeps the won stunt:
// the career and its trailer on the card are those of the run left alone. The ticks are read from
// that run's log: the win (the tick before the score screen is on the stack), the score screen
// waiting for the player, the autosave's request, the first ticks of its "SAVING THE CAREER"
// screen, the tick of the write (its twelfth update) and the tick after it.
TEST_F(StopPathTest, EveryWayOutFromTheWinToTheEndOfItsSaveKeepsTheWonStunt) {
    const Ended alone = Finish(*Start("alone", NewCareer(), Way::Frames, -1, 1703, {"--log-states"}), "alone", nullptr);
    ASSERT_EQ(alone.status, 0) << alone.err;
    ASSERT_NE(alone.career.find("London percentages: 100 0 0 0 0\n"), std::string::npos) << alone.career;
    const long scored = TickOf(alone.out, kScoring), saving = TickOf(alone.out, kAutoSave);
    ASSERT_GT(scored, 0) << alone.out;
    ASSERT_GT(saving, scored) << alone.out;
    const long win = scored - 1, write = saving + 11;
    const std::vector<long> moments = {win, scored, (scored + saving) / 2, saving - 1, saving, saving + 1, write, write + 1};
    for (long t : moments) {
        // One run of each way at a time, side by side.
        std::vector<std::pair<const WayRow*, std::unique_ptr<Child>>> runs;
        for (const WayRow& row : kWays) {
            if (row.way == Way::Escape && !m_bWindow) continue;
            const std::string name = std::string("card-") + row.name + "-" + std::to_string(t);
            runs.emplace_back(&row, Start(name, NewCareer(), row.way, t, 1703));
        }
        for (auto& [row, game] : runs) {
            SCOPED_TRACE(std::string(row->name) + " in tick " + std::to_string(t));
            const Ended e = Finish(*game, std::string("card-") + row->name + "-" + std::to_string(t), row);
            EXPECT_EQ(e.status, row->status) << e.err;
            if (row->stopLine) {
                EXPECT_GE(e.lastTick, t) << e.err;
                EXPECT_LE(e.lastTick, write + 1) << "the stop waited past the save: " << e.err;
            }
            EXPECT_EQ(e.career, alone.career);
            EXPECT_EQ(e.trailer, alone.trailer);
            EXPECT_NE(e.out.find("Program completed"), std::string::npos);
        }
    }
}

// A player who won the stunt and walks away from the score screen: the stop (a signal, Escape)
// saves the win in the tick it comes, long before the autosave would have, and nothing waits for
// a confirmation that will never come.
TEST_F(StopPathTest, AStopWhileTheScoreScreenWaitsSavesTheWinAtOnce) {
    // The score screen is confirmed at pad frame 1403; this player never does.
    const std::string script = ScriptBefore(1403);
    const Ended alone = Finish(*Start("alone", script, Way::Frames, -1, 1400, {"--log-states"}), "alone", nullptr);
    ASSERT_EQ(alone.status, 0) << alone.err;
    const long scored = TickOf(alone.out, kScoring);
    ASSERT_GT(scored, 0) << alone.out;
    ASSERT_LT(scored + 20, 1400) << "the score screen waits";
    for (const WayRow& row : kWays) {
        if (row.way == Way::Escape && !m_bWindow) continue;
        if (row.way == Way::Frames) continue; // the end of --frames in the same tick is the first test's
        SCOPED_TRACE(row.name);
        const long t = scored + 20;
        const std::string name = std::string("walked-away-") + row.name;
        const Ended e = Finish(*Start(name, script, row.way, t, 1400 + kPadFramesAfterTick), name, &row);
        EXPECT_EQ(e.status, row.status) << e.err;
        EXPECT_EQ(e.lastTick, t) << "the stop saved at once: " << e.err;
        EXPECT_NE(e.out.find("memory card: stop asked for on the score screen: the stunt's result was saved"),
                  std::string::npos)
            << e.out;
        EXPECT_NE(e.career.find("London percentages: 100 0 0 0 0\n"), std::string::npos) << e.career;
        EXPECT_EQ(e.err.find("stopping without it"), std::string::npos) << e.err;
    }
}

} // namespace
