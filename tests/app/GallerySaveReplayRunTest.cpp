// The end menu over the won-toy gallery saves the stunt's replay, and the main menu's film list and
// career score screen show the career, headless: data/scripts/SaveReplayOverGallery.txt wins the
// new career's first stunt on a card whose options file (written by the save-file writer) holds a
// London high-score row, steps through the gallery, and from the end menu over it saves the
// replay as "ACE"; back on the main menu it opens FILMS and then SCORES. The stack of states, the
// file as kvcheck reads it, and the two screens read off the screenshots where the main menu's
// layout and the drawn font put their texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Screenshots.h"
#include "TextCells.h"
#include "fep/SampleMenus.h"
#include "font/FontWriter.h"
#include "frontend/TextPlacement.h"
#include "hw/mc.h"
#include "mc/CardImageWriter.h"
#include "saves/SaveFileWriter.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Cells;
using kvtest::Child;

constexpr int kFrames = 2853;
// The two screens are read at these ticks; a screenshot every so many ticks as divide both takes
// them and few others.
constexpr int kFilmsTick = 2600, kScoresTick = kFrames - 13;
constexpr int kEvery = std::gcd(kFilmsTick, kScoresTick);
static_assert(kEvery >= 10);
constexpr const char* kCode = "BESLES-12345";

class GallerySaveReplayRunTest : public kvtest::GameRunTest {
protected:
    tsc::Image Shot(int tick) { return kvtest::ShotAt(root / "shots", tick, kEvery); }
    // A text of the main menu's project, placed in its box with the alignment (0 left, 2 centred).
    static Cells Read(const tsc::Image& shot, const std::string& text, int left, int top, int right, int bottom, int align) {
        const kvfont::FontDesc font = kvfont::DrawnFont(2);
        return kvtest::ReadCells(shot, font, kvtest::PlaceText(font, kvfep::Utf16(text), left, top, right, bottom, align, 1.0f),
                                 [](float y) { return int(y); });
    }
};

TEST_F(GallerySaveReplayRunTest, TheEndMenuOverTheGallerySavesTheReplayAndTheScoreScreenShowsTheCareer) {
    // The options file with one London row; the career is made by the run.
    kvsave::ConfigRecord options;
    options.tables[0][0] = {"KIM", "Assistant Coordinator", 5230, {0x5e, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
    hw::mc::CardFile config = kvmc::File("Config", 0);
    config.data = kvsave::ConfigFile(options);
    const hw::mc::CardImage card = kvmc::SaveFolderCard(std::string(kCode) + "KVCONFIG", "config.ico", {config});
    std::string error;
    ASSERT_TRUE(hw::mc::WriteCardFolder((root / "card").string(), card, error)) << error;

    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/SaveReplayOverGallery.txt";
    Child game = Run({"--card", (root / "card").string(), "--input", script, "--frames", std::to_string(kFrames),
                      "--log-states", "--screenshots", (root / "shots").string(), "--screenshot-every", std::to_string(kEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();

    // The gallery, the end menu over it, the save menu over that (the deepest stack: hub, career
    // hub, play, gallery, menu, save menu), back to the end menu, and its EXIT to the main menu.
    const std::string gallery = "1 141179 700001 8732b", menu = gallery + " 1612", save = menu + " 270402";
    std::vector<std::string> after;
    for (const kvtest::TimedStack& s : kvtest::TimedStateStacks(game.Out()))
        if (s.states == gallery || !after.empty()) after.push_back(s.states);
    const std::vector<std::string> expected = {gallery, menu, save, menu, "1 90"};
    ASSERT_EQ(after, expected) << game.Out();

    // The replay of the stunt the gallery followed, in the career's folder, read as the game reads it.
    const fs::path file = root / "card" / (std::string(kCode) + "CULO") / "rLondon - ACE";
    ASSERT_TRUE(fs::exists(file));
    Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"replay", file.string()}, root / "check.txt",
                root / "check-err.txt");
    ASSERT_EQ(check.Wait(), 0) << check.Err();
    EXPECT_EQ(check.Out().rfind("replay file: 51200 bytes of replay, level 0, mission 0\n", 0), 0u) << check.Out();

    // The film list: London's STUNTS and SCORES both open after the won stunt. An open button
    // stands on its plate; a closed one has none, only its grey label on the background.
    using M = kvfep::MenuLayout;
    const tsc::Image films = Shot(kFilmsTick);
    // The colour distance of two pixels, channel by channel.
    const auto distance = [&](int x0, int y0, int x1, int y1) {
        const uint32_t a = films.At(uint32_t(x0), uint32_t(y0)), b = films.At(uint32_t(x1), uint32_t(y1));
        int d = 0;
        for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        return d;
    };
    for (const auto& [text, index] : {std::pair{"STUNTS", 0}, std::pair{"SCORES", 1}}) {
        SCOPED_TRACE(text);
        const int y = M::y + index * M::step;
        EXPECT_GE(Read(films, text, M::x, y, M::x + M::w, y + M::h, 2).contrastMin, 20);
        EXPECT_GE(distance(M::x + 4, y + 4, M::x - 20, y + 4), 30) << "no plate: the button is closed";
    }

    // The score screen: the car and the toys won (not their dark "NOT WON" plates), and the
    // options file's row in its columns.
    using L = kvfep::CareerScoreLayout;
    const tsc::Image scores = Shot(kScoresTick);
    for (const auto& [won, x] : {std::pair{"CAR WON", L::carX}, std::pair{"TOYS WON", L::toyX}}) {
        SCOPED_TRACE(won);
        EXPECT_GE(Read(scores, won, x, L::plateY, x + L::plateW, L::plateY + L::plateH, 2).contrastMin, 40);
    }
    const char* row[4] = {"KIM", "Asst. Coord.", "$5230", "5e11223344556677"};
    for (int col = 0; col < 4; ++col) {
        SCOPED_TRACE(row[col]);
        const Cells c = Read(scores, row[col], L::columns[col], L::rowTop, L::columns[col + 1], L::rowTop + L::rowH, 0);
        EXPECT_GE(c.contrastMin, 40);
    }
    // The second row is empty: its name's cells stay dark.
    EXPECT_LT(Read(scores, "KIM", L::columns[0], L::rowTop + L::rowStep, L::columns[1], L::rowTop + L::rowStep + L::rowH, 0)
                  .contrastMax,
              12);
}

} // namespace
