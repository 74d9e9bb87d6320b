// The program's window as a player meets it, headless through SDL's dummy video driver: keys typed
// into the window play the game exactly as a scripted pad does, Esc ends the run, a machine with
// no display gets a clear refusal, and the key map the player reads is the one the window plays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Process.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;
using kvtest::StateStacks;

// Sets or removes environment variables for the programs a test starts, and puts them back.
class Environment {
public:
    void Set(const char* name, const char* value) {
        Keep(name);
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~Environment() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }

private:
    void Keep(const char* name) {
        const char* now = std::getenv(name);
        m_saved.emplace_back(name, now ? std::optional<std::string>(now) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class WindowRunTest : public kvtest::GameRunTest {
protected:
    void SetUp() override {
#ifndef KV_HAVE_SDL2
        GTEST_SKIP() << "this build has no window";
#endif
        kvtest::GameRunTest::SetUp();
    }
    std::string Write(const char* name, const std::string& text) {
        std::ofstream(root / name) << text;
        return (root / name).string();
    }
    Child RunIn(const char* folder, std::vector<std::string> args) {
        fs::create_directories(root / folder);
        args.insert(args.end(), {"--out", (root / folder / "out").string(), "--card", (root / folder / "card").string()});
        args.insert(args.begin(), {"--disc", (root / "disc").string()});
        return Child(kvtest::BuiltProgram("app/kestrava"), args, root / folder / "stdout.txt", root / folder / "stderr.txt");
    }
};

TEST_F(WindowRunTest, KeysTypedIntoTheWindowPlayTheMainMenusStuntAsTheScriptedPadDoes) {
    const std::string pad = std::string(KV_SOURCE_DIR) + "/data/scripts/MainMenuStuntDriven.txt";
    Environment env;
    env.Set("SDL_VIDEODRIVER", "dummy");
    // The stunt is won at tick 755, when the scoring state comes up over the play.
    Child scripted = RunIn("scripted", {"--input", pad, "--frames", "763", "--log-states"});
    struct Case {
        const char* what;
        const char* folder;
        const char* start; // START on the main menu
    };
    // As data/scripts/MainMenuStuntDriven.txt, on the keyboard: X is cross, plugged by the window.
    // A press let go before the game reads the pad again still counts, as one held for a read.
    const Case cases[] = {{"a tap held for one pad frame", "typed", "300 tap X\n"},
                          {"a tap let go in the same pad frame", "zero", "300 press X\n300 release X\n"}};
    const auto type = [&](const Case& c) {
        const std::string keys = Write((std::string(c.folder) + "-keys.txt").c_str(),
                                       std::string(c.start) + "310 press X     # the throttle\n1053 release X\n");
        return RunIn(c.folder, {"--window", "--no-realtime", "--window-keys", keys, "--frames", "763", "--log-states"});
    };
    // The runs go side by side; a Child is never copied (its copy would end the program).
    Child first = type(cases[0]), second = type(cases[1]);
    Child* typed[] = {&first, &second};
    ASSERT_EQ(scripted.Wait(), 0) << scripted.Err();
    for (size_t i = 0; i < std::size(typed); ++i) {
        SCOPED_TRACE(cases[i].what);
        ASSERT_EQ(typed[i]->Wait(), 0) << typed[i]->Err();
        // Whatever the machine's sound device, the sound libraries' own complaints stay out of the
        // log: a failure is one line of the program's.
        std::istringstream err(typed[i]->Err());
        for (std::string line; std::getline(err, line);) EXPECT_EQ(line.rfind("kestrava: ", 0), 0u) << line;

        const std::vector<std::string> intoPlayAndWon = {"1 5112001",       "1 f0e1d2c3",     "1 90",
                                                         "1 141179 3",      "1 141179 330ff", "1 141179 202ec1",
                                                         "1 141179 33100",  "1 141179 700001",
                                                         "1 141179 700001 17102001"};
        EXPECT_EQ(StateStacks(typed[i]->Out()), intoPlayAndWon);
        EXPECT_TRUE(kvtest::WithoutStartLine(typed[i]->Out()) == kvtest::WithoutStartLine(scripted.Out()))
            << "the typed run's log differs from the scripted one";
    }
}

TEST_F(WindowRunTest, WithAPadScriptTheScriptHoldsThePadAndTheKeysDoNothing) {
    // The script plugs the pad and presses nothing; X typed at the main menu would start the stunt.
    const std::string pad = Write("pad.txt", "0 1 plug dualshock2\n");
    const std::string keys = Write("keys.txt", "300 tap X\n");
    Environment env;
    env.Set("SDL_VIDEODRIVER", "dummy");
    Child game = RunIn("both", {"--input", pad, "--window", "--no-realtime", "--window-keys", keys, "--frames", "320", "--log-states"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::vector<std::string> stacks = StateStacks(game.Out());
    ASSERT_FALSE(stacks.empty());
    EXPECT_EQ(stacks.back(), "1 90") << "still on the main menu";
}

TEST_F(WindowRunTest, EscapeClosesTheWindowAndTheGameEndsCleanly) {
    Environment env;
    env.Set("SDL_VIDEODRIVER", "dummy");
    Child game = RunIn("escape", {"--window", "--no-realtime", "--window-keys", Write("keys.txt", "250 tap Escape\n"), "--log-states"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    EXPECT_NE(game.Out().find("Program completed"), std::string::npos) << game.Out();
    const std::vector<std::string> stacks = StateStacks(game.Out());
    ASSERT_FALSE(stacks.empty());
    EXPECT_EQ(stacks.back(), "1 90") << "stopped on the main menu";
}

TEST_F(WindowRunTest, WithoutADisplayNoWindowOpensAndTheRunStopsWithExit1) {
    struct Case {
        const char* what;
        const char* display;
        const char* driver;
        const char* why; // the one line stderr holds, after "no window could be opened: "
    };
    // Without a display or a driver named, nothing is probed; a display named but not there, or a
    // driver named without its display, fails to open. Each says which, in one line.
    const char* none = "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    for (const Case& c : {Case{"no display, no driver named", nullptr, nullptr, none},
                          Case{"no display for the named driver", nullptr, "x11", none},
                          Case{"a display that is not there", ":9876", nullptr, "the display DISPLAY=:9876 cannot be reached"}}) {
        SCOPED_TRACE(c.what);
        Environment env;
        env.Set("DISPLAY", c.display);
        env.Set("WAYLAND_DISPLAY", nullptr);
        env.Set("SDL_VIDEODRIVER", c.driver);
        const std::string leaks = "print_suppressions=0:suppressions=" +
                                  (fs::path(KV_SOURCE_DIR) / "tests/app/ThirdPartyLeaks.supp").string();
        env.Set("LSAN_OPTIONS", leaks.c_str());
        Child game = RunIn("nodisplay", {"--window", "--frames", "5"});
        EXPECT_EQ(game.Wait(), 1);
        const std::string err = game.Err(), head = std::string("kestrava: no window could be opened: ") + c.why;
        EXPECT_EQ(err.rfind(head, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line, nothing else:\n" << err;
        EXPECT_EQ(game.Out().find("Program completed"), std::string::npos) << "the game did not run";
    }
}

TEST_F(WindowRunTest, KeyScriptMistakesAreABadCommandLine) {
    const std::string bad = Write("bad.txt", "10 tap X\n20 tap F12\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--window", "--window-keys", bad}, "kestrava: key script " + bad + ", line 2: unknown key 'F12'"},
        {{"--window-keys", bad}, "kestrava: --window-keys types into the window: it needs --window"},
    };
    Environment env;
    env.Set("SDL_VIDEODRIVER", "dummy");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Child game = RunIn("bad", c.args);
        EXPECT_EQ(game.Wait(), 2);
        EXPECT_NE(game.Err().find(c.message), std::string::npos) << game.Err();
    }
}

// The key map --help prints, line by line, as README shows it.
TEST_F(WindowRunTest, HelpAndReadmeShowTheKeyMapTheWindowPlays) {
    Child help = RunIn("help", {"--help"});
    ASSERT_EQ(help.Wait(), 0);
    const std::string out = help.Out();
    const size_t from = out.find("the window's keys and game controller:\n");
    const size_t to = out.find("exit status:");
    ASSERT_NE(from, std::string::npos) << out;
    ASSERT_NE(to, std::string::npos) << out;
    std::istringstream map(out.substr(from, to - from));
    const std::string readme = kvtest::ReadText(fs::path(KV_SOURCE_DIR) / "README.md");
    std::string line;
    std::getline(map, line);
    int rows = 0;
    for (; std::getline(map, line); ++rows) EXPECT_NE(readme.find("\n" + line + "\n"), std::string::npos) << line;
    EXPECT_GE(rows, 18) << "sixteen buttons and two sticks";
}

} // namespace
