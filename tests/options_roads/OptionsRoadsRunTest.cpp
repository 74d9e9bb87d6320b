// The options and the replay saves as the player reaches them, headless, through the stored pad
// scripts: OptionsSubtitlesSaved.txt sets the options from the main menu's options screens, saves
// them and plays the career's first stunt, whose fly-by then carries the director's subtitles;
// a later run on the same card subtitles the fly-by from the saved options alone.
// ArenaReplaySaved.txt saves an arena drive's replay from the replay's pause menu and loads it
// again from the editor; TrainingRunSaved.txt saves a training run from its end menu. The files on
// the card are read as the game reads them (kvcheck), the screens off the screenshots where the
// projects' layouts and the drawn font put their texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/MenuPicture.h"
#include "app/Screenshots.h"
#include "app/TextCells.h"
#include "fep/SampleMenus.h"
#include "font/FontWriter.h"
#include "frontend/TextPlacement.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;

std::string Script(const char* name) { return std::string(KV_SOURCE_DIR) + "/data/scripts/" + name; }

// kvcheck's reading of a card file: its output, or the failure.
::testing::AssertionResult Check(const fs::path& root, const char* format, const fs::path& file, std::string& out) {
    if (!fs::exists(file)) return ::testing::AssertionFailure() << file << " is not on the card";
    Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {format, file.string()}, root / "check.txt",
                root / "check-err.txt");
    if (check.Wait() != 0) return ::testing::AssertionFailure() << check.Out() << check.Err();
    out = check.Out();
    return ::testing::AssertionSuccess();
}

// The first tick at which this stack of states began, after `after`; -1 when never.
int FirstTick(const std::vector<kvtest::TimedStack>& stacks, const std::string& states, int after = 0) {
    for (const kvtest::TimedStack& s : stacks)
        if (s.states == states && s.tick >= after) return s.tick;
    return -1;
}

// The main menu's texts are drawn on the display's lines as they are laid out: each glyph's lit
// cells stand out from its dark ones, or, for a text whose glyphs have no dark cell of their own
// ("100%"), every lit cell from the brightest of the plate under it.
::testing::AssertionResult ShowsFrontText(const tsc::Image& shot, const std::u16string& text, int left, int top, int right,
                                          int bottom, int align, int plate = 255) {
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    const kvtest::Cells c = kvtest::ReadCells(shot, font, kvtest::PlaceText(font, text, left, top, right, bottom, align, 1.0f),
                                              [](float y) { return int(y); });
    if (c.lit > 0 && c.dark > 0 && c.contrastMin >= 40) return ::testing::AssertionSuccess();
    if (c.lit > 0 && c.dark == 0 && c.litMin >= plate + 40) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "lit " << c.lit << ", dark " << c.dark << ", contrast from " << c.contrastMin
                                         << ", darkest lit " << c.litMin << " over a plate up to " << plate;
}

// An options screen's row r shows its name and its value.
::testing::AssertionResult ShowsRow(const tsc::Image& shot, int r, const std::u16string& name, const std::u16string& value) {
    using L = kvfep::OptionsLayout;
    const int y = L::y + r * L::step;
    const int nameTop = y + (L::h - kvfont::DrawnFont(2).lineHeight) / 2;
    if (auto shown = ShowsFrontText(shot, name, L::x + L::labelLeft, nameTop, L::x + L::labelRight, y + L::h, 0); !shown)
        return shown << " (the name of row " << r << ")";
    // The plate's brightest, at its right end where no text reaches.
    int plate = 0;
    for (int py = y + 2; py < y + L::h - 2; ++py)
        for (int px = L::x + L::w - 8; px < L::x + L::w - 2; ++px)
            plate = std::max(plate, kvtest::Luma(shot.At(uint32_t(px), uint32_t(py))));
    if (auto shown = ShowsFrontText(shot, value, L::x + L::valueLeft, y, L::x + L::valueRight, y + L::h, 2, plate); !shown)
        return shown << " (the value of row " << r << ")";
    return ::testing::AssertionSuccess();
}

// The briefing's white lines in the subtitle slot of the game's screen (line 3 of the 24-line
// font up from the 448-line screen's foot, shown 512 lines high).
int WhiteInSubtitleSlot(const tsc::Image& shot) {
    const int top = int(std::floor((448 - 16 - 3 * 24) * 512.0 / 448.0)) - 1;
    const int bottom = int(std::ceil((448 - 16 - 2 * 24 + 1) * 512.0 / 448.0)) + 1;
    int white = 0;
    for (int y = 0; y < int(shot.height); ++y)
        for (uint32_t x = 0; x < shot.width; ++x) {
            const uint32_t c = shot.At(x, uint32_t(y));
            if ((c & 0xFF) >= 245 && (c >> 8 & 0xFF) >= 245 && (c >> 16 & 0xFF) >= 245) {
                if (y < top || y > bottom) return -1; // white outside the slot: not the briefing
                ++white;
            }
        }
    return white;
}

using OptionsRoads = kvtest::GameRunTest;

TEST_F(OptionsRoads, OptionsSetInTheMenusAreSavedAndSubtitleTheFlyby) {
    constexpr int kEvery = 10;
    const fs::path card = root / "card";
    Child game = Run({"--card", card.string(), "--input", Script("OptionsSubtitlesSaved.txt"), "--frames", "1600",
                      "--log-states", "--screenshots", (root / "shots").string(), "--screenshot-every",
                      std::to_string(kEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    auto shot = [&](int tick) { return kvtest::ShotAt(root / "shots", tick, kEvery); };

    // The game options with subtitles and vibration switched on, the rest as they start.
    {
        SCOPED_TRACE("GAME OPTIONS");
        const tsc::Image s = shot(440);
        const std::pair<std::u16string, std::u16string> rows[] = {
            {u"SUBTITLES", u"ON"},  {u"VIBRATION", u"ON"},     {u"CAR DAMAGE", u"ON"},
            {u"AUTO-RIGHT", u"OFF"}, {u"EXPERT MODE", u"OFF"}, {u"CAMERA", u"CHASE"},
            {u"CAMERA AUTO-REVERSE", u"OFF"}};
        for (int r = 0; r < 7; ++r) EXPECT_TRUE(ShowsRow(s, r, rows[r].first, rows[r].second));
    }
    {
        SCOPED_TRACE("SOUND");
        const tsc::Image s = shot(710);
        EXPECT_TRUE(ShowsRow(s, 0, u"MUSIC", u"40%"));
        EXPECT_TRUE(ShowsRow(s, 1, u"EFFECTS", u"100%"));
        EXPECT_TRUE(ShowsRow(s, 2, u"VOICE", u"80%"));
    }

    // The options file as the game reads it: the options as set.
    std::string config;
    ASSERT_TRUE(Check(root, "config", card / "BESLES-12345KVCONFIG" / "Config", config));
    EXPECT_EQ(config.substr(0, config.find('\n')),
              "options: flags 0 1 0 1 1 0, volumes 0.40 0.80 1.00, vibration 1, screen 0 0, subtitles 1, camera 0");

    // The career's first stunt: its fly-by, with the briefing's lines in the subtitle slot while
    // they run (from 0.2 to 4.8 s of the briefing, which starts 50 frames in).
    const std::vector<kvtest::TimedStack> stacks = kvtest::TimedStateStacks(game.Out());
    const int flyby = FirstTick(stacks, "1 141179 202ec1");
    ASSERT_GE(flyby, 0) << game.Out();
    for (int frame : {110, 160, 210, 280}) {
        SCOPED_TRACE("fly-by frame " + std::to_string(frame));
        EXPECT_GE(WhiteInSubtitleSlot(shot(flyby + frame)), 200);
    }
}

// The options file written by the menus is the one the next start-up loads: the fly-by of a stunt
// played straight away is subtitled with no menu visited, where a fresh card's is not.
TEST_F(OptionsRoads, SavedOptionsSubtitleTheNextRunsFlyby) {
    const fs::path card = root / "card";
    Child setUp = Run({"--card", card.string(), "--input", Script("OptionsSubtitlesSaved.txt"), "--frames", "1000"});
    ASSERT_EQ(setUp.Wait(), 0) << setUp.Err();
    constexpr int kEvery = 10;
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "the saved options" : "a fresh card");
        const fs::path shots = root / (saved ? "saved" : "fresh");
        Child game = Run({"--card", (saved ? card : root / "fresh-card").string(), "--mission", "London/stunt1.mps",
                          "--frames", "400", "--log-states", "--screenshots", shots.string(), "--screenshot-every",
                          std::to_string(kEvery)});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
        const int flyby = FirstTick(kvtest::TimedStateStacks(game.Out()), "1 141179 202ec1");
        ASSERT_GE(flyby, 0) << game.Out();
        const int white = WhiteInSubtitleSlot(kvtest::ShotAt(shots, flyby + 160, kEvery));
        if (saved) EXPECT_GE(white, 200);
        else EXPECT_EQ(white, 0);
    }
}

TEST_F(OptionsRoads, AnArenaReplaySavedFromItsPauseMenuLoadsAgainInTheEditor) {
    constexpr int kEvery = 10;
    Child game = Run({"--card", (root / "card").string(), "--mission", "Arena/Arena.mps", "--input",
                      Script("ArenaReplaySaved.txt"), "--frames", "2300", "--log-states", "--screenshots",
                      (root / "shots").string(), "--screenshot-every", std::to_string(kEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::vector<kvtest::TimedStack> stacks = kvtest::TimedStateStacks(game.Out());
    // The save menu over the replay's pause menu, the menu again; later the load menu over the
    // editor, and the loaded replay played from it.
    const std::string editor = "1 10101 7e", play = editor + " 700000", menu = play + " 1612";
    const int save = FirstTick(stacks, menu + " 270402");
    ASSERT_GE(save, 0) << game.Out();
    EXPECT_GE(FirstTick(stacks, menu, save), 0);
    const int load = FirstTick(stacks, editor + " 270402", save);
    ASSERT_GE(load, 0) << game.Out();
    const int replay = FirstTick(stacks, play, load);
    ASSERT_GE(replay, 0) << "the loaded replay plays\n" << game.Out();
    EXPECT_GE(FirstTick(stacks, menu, replay), 0) << "its end menu over its end\n" << game.Out();

    // The file: the replay, then the layout that was driven.
    std::string file;
    ASSERT_TRUE(Check(root, "replay", root / "card" / "BESLES-12345ARENA" / "r-Save 0", file));
    EXPECT_EQ(file.rfind("arena replay file: 51200 bytes of replay, ", 0), 0u) << file;
    EXPECT_EQ(file.find(" 0 of layout"), std::string::npos) << file;

    // The save menu on the editor's screens over the paused replay, and the saved file listed by
    // the load menu.
    using L = kvfep::SaveMenuLayout;
    const tsc::Image browser = kvtest::ShotAt(root / "shots", save + 40, kEvery);
    EXPECT_TRUE(kvtest::ShowsText(browser, u"SAVE REPLAY", L::titleLeft, L::titleTop, L::titleRight, L::titleBottom));
    // The listed file, highlighted, is told by the house red of its plate (the in-game menus'
    // highlighted plate at the library's half intensity), in the first slot and in no other.
    const tsc::Image listed = kvtest::ShotAt(root / "shots", load + 55, kEvery);
    const uint32_t red = kvfep::ScorePlateColour(2);
    auto highlighted = [&](int slot) {
        int n = 0;
        const int top = kvtest::MenuY(float(L::slotY + slot * L::slotStep)), bottom = kvtest::MenuY(float(L::slotY + slot * L::slotStep + L::slotH));
        for (int y = top; y < bottom; ++y)
            for (int x = L::slotX; x < L::slotX + L::slotW; ++x) {
                const uint32_t c = listed.At(uint32_t(x), uint32_t(y));
                bool same = true;
                for (int shift : {0, 8, 16}) same &= std::abs(int(c >> shift & 0xFF) - int((red >> shift & 0xFF) * 64 >> 7)) <= 3;
                n += same;
            }
        return n;
    };
    EXPECT_GE(highlighted(0), L::slotW * 10) << "the saved replay listed";
    for (int slot = 1; slot < 6; ++slot) EXPECT_EQ(highlighted(slot), 0) << "slot " << slot;
}

TEST_F(OptionsRoads, ATrainingRunIsSavedFromItsEndMenu) {
    constexpr int kEvery = 10;
    Child game = Run({"--card", (root / "card").string(), "--input", Script("TrainingRunSaved.txt"), "--frames", "1400",
                      "--log-states", "--screenshots", (root / "shots").string(), "--screenshot-every",
                      std::to_string(kEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::vector<kvtest::TimedStack> stacks = kvtest::TimedStateStacks(game.Out());
    const std::string play = "1 25022002 700002";
    const int begun = FirstTick(stacks, play), menu = FirstTick(stacks, play + " 1612");
    const int save = FirstTick(stacks, play + " 1612 270402");
    ASSERT_GE(begun, 0) << game.Out();
    ASSERT_GE(save, 0) << game.Out();
    EXPECT_GE(FirstTick(stacks, "1 90", save), 0) << "EXIT after the save: the main menu";

    // The file: the run just driven, its recording as long as the run (the end menu stands over
    // the finished run; a replay the play had not yet written would not be this run's).
    std::string file;
    ASSERT_TRUE(Check(root, "replay", root / "card" / "BESLES-12345ARENA" / "t-Save 0", file));
    EXPECT_EQ(file.rfind("replay file: 51200 bytes of replay, level 20, mission 0\n", 0), 0u) << file;
    const size_t at = file.find("recording 0: flags 0x00000001, ");
    ASSERT_NE(at, std::string::npos) << file;
    const int frames = std::atoi(file.c_str() + at + std::string("recording 0: flags 0x00000001, ").size());
    EXPECT_GT(frames, (menu - begun) / 2) << file;
    EXPECT_LE(frames, menu - begun) << file;

    // SAVE RUN on the end menu, beside CHOOSE CAR, and the save menu it opens.
    using B = kvfep::MenuLayout;
    const int x = B::x + B::w + 32, y = B::y + 4 * B::step;
    EXPECT_TRUE(kvtest::ShowsText(kvtest::ShotAt(root / "shots", save - 10, kEvery), u"SAVE RUN", x, y, x + B::w, y + B::h));
    using L = kvfep::SaveMenuLayout;
    // The browser is titled after what it saves: the run, not a replay.
    const tsc::Image browser = kvtest::ShotAt(root / "shots", save + 40, kEvery);
    EXPECT_TRUE(kvtest::ShowsText(browser, u"SAVE RUN", L::titleLeft, L::titleTop, L::titleRight, L::titleBottom));
    EXPECT_FALSE(kvtest::ShowsText(browser, u"SAVE REPLAY", L::titleLeft, L::titleTop, L::titleRight, L::titleBottom));
}

} // namespace
