// What a new player meets, through the program on an empty card folder, each screen read off the
// screenshots where the projects' layouts, the drawn font and the disc's pictures put what it must
// show:
// - data/scripts/NewCareer.txt: the licence movie's words, the EXTRAS title, the career name
//   entry's title and help, the level load's city with the turning strip over it (the city shows
//   round the strip's track, not a black square), and the gallery's "A NEW CAR" centred;
// - data/scripts/ExtrasColumns.txt: left and right cross EXTRAS' two columns;
// - data/scripts/MenuTour.txt: the training's locked tests say "LOCKED" in letters of the menus'
//   own size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"
#include "app/MenuPicture.h"
#include "app/Screenshots.h"
#include "app/ShotPlan.h"
#include "app/TextCells.h"
#include "fep/MenuText.h"
#include "fep/SampleMenus.h"
#include "font/DrawnWords.h"
#include "font/FontWriter.h"
#include "frontend/TextPlacement.h"
#include "tsc/LoadingPictures.h"
#include "xav/LicenceMovie.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Cells;
using kvtest::Luma;

int StackTick(const std::vector<kvtest::TimedStack>& stacks, const std::string& states) {
    for (const kvtest::TimedStack& s : stacks)
        if (s.states == states) return s.tick;
    return -1;
}

class NewPlayerScreens : public kvtest::GameRunTest {
protected:
    // The script's state stacks up to `frames`, drawing nothing, then the pictures of `ticks`.
    std::vector<kvtest::TimedStack> Log(const std::string& script, int frames) {
        fs::remove_all(root / "card");
        fs::create_directories(root / "card");
        kvtest::Child game = Run({"--card", (root / "card").string(), "--input", Script(script), "--frames",
                                  std::to_string(frames), "--log-states"});
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        return kvtest::TimedStateStacks(game.Out());
    }
    void Picture(const std::string& script, const std::vector<int>& ticks) {
        plans = kvtest::PlanShots(ticks);
        for (const kvtest::ShotRun& plan : plans) {
            fs::remove_all(root / "card");
            fs::create_directories(root / "card");
            kvtest::Child game = Run({"--card", (root / "card").string(), "--input", Script(script), "--frames",
                                      std::to_string(plan.frames), "--screenshots", (root / "shots").string(),
                                      "--screenshot-every", std::to_string(plan.every)});
            ASSERT_EQ(game.Wait(), 0) << game.Err();
        }
    }
    tsc::Image Shot(int tick) const {
        for (const kvtest::ShotRun& plan : plans)
            if (tick <= plan.frames && tick % plan.every == 0) return kvtest::ShotAt(root / "shots", tick, plan.every);
        ADD_FAILURE() << "tick " << tick << " was not pictured";
        return {};
    }
    static std::string Script(const std::string& name) { return std::string(KV_SOURCE_DIR) + "/data/scripts/" + name; }
    static const kvfont::FontDesc& Font() {
        static const kvfont::FontDesc f = kvfont::DrawnFont(2);
        return f;
    }
    // A line of the main menu's project (shown 1:1) centred in its box at the font's size.
    static Cells MenuLine(const tsc::Image& shot, const std::u16string& text, int left, int top, int right, int bottom) {
        return kvtest::ReadCells(shot, Font(), kvtest::PlaceText(Font(), text, left, top, right, bottom, 2, 1.0f),
                                 [](float y) { return int(y); });
    }
    std::vector<kvtest::ShotRun> plans;
};

// Words drawn at `scale` times the drawn font (each grid cell 2 x scale pixels square), centred in
// the box, on the main menu's 1:1 screen: the darkest centre of an ink cell and the brightest
// centre of a cell that has no ink round it, over every glyph.
struct Big {
    int inkMin = 255, clearMax = 0;
};
Big ReadBig(const tsc::Image& shot, const std::u16string& text, int left, int top, int right, int bottom, float scale) {
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    Big b;
    for (const kvtest::PlacedGlyph& g : kvtest::PlaceText(font, text, left, top, right, bottom, 2, scale)) {
        auto ink = [&](int cx, int cy) { return kvfont::WordsInk(g.c, cx, cy); };
        for (int cy = 0; cy < 7; ++cy)
            for (int cx = 0; cx < 5; ++cx) {
                const int x = int(g.x0 + (cx * 2 + 1) * scale), y = int(g.y0 + (cy * 2 + 1) * scale);
                const int l = Luma(shot.At(uint32_t(x), uint32_t(y)));
                bool around = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) around |= ink(cx + dx, cy + dy);
                if (ink(cx, cy)) b.inkMin = std::min(b.inkMin, l);
                else if (!around) b.clearMax = std::max(b.clearMax, l);
            }
    }
    return b;
}

// The licence card's words in the middle of the movie: the movie (192 x 144) fills the 640 x 512
// display; at the centre of each grid cell of each line's letters, the cells with ink show the
// words' grey and the cells with no ink round them the dark field. The letters are a pixel or two
// of the movie thick, softened by its coding and the display's scaling, so each letter is judged
// by its cells' mean.
void CheckLicenceWords(const tsc::Image& shot) {
    for (const kvxav::LicenceLine& line : kvxav::kLicenceLines) {
        const std::u16string text = line.text;
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const double left = (kvxav::kLicenceWidth - kvfont::WordsWidth(text, line.cell)) / 2;
        double pen = left;
        for (char16_t c : text) {
            int ink = 0, clear = 0, inkSum = 0, clearSum = 0;
            for (int cy = 0; cy < 7 && c != u' '; ++cy)
                for (int cx = 0; cx < 5; ++cx) {
                    const double u = pen + (cx + 0.5) * line.cell, v = line.top + (cy + 0.5) * line.cell;
                    const int x = int(u * 640 / kvxav::kLicenceWidth), y = int(v * 512 / kvxav::kLicenceHeight);
                    const int l = Luma(shot.At(uint32_t(x), uint32_t(y)));
                    bool around = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) around |= kvfont::WordsInk(c, cx + dx, cy + dy);
                    if (kvfont::WordsInk(c, cx, cy)) ++ink, inkSum += l;
                    else if (!around) ++clear, clearSum += l;
                }
            pen += (c == u' ' ? 4 : 6) * line.cell;
            if (!ink) continue;
            SCOPED_TRACE(std::string("letter ") + char(c));
            EXPECT_GE(inkSum / ink, kvxav::kLicenceInk / 2) << "the letter is not drawn";
            if (clear) EXPECT_LE(clearSum / clear, inkSum / ink - 60) << "the letter does not stand out";
        }
    }
}

TEST_F(NewPlayerScreens, ANewCareersScreensShowWhatTheyAreMeantTo) {
    const std::vector<kvtest::TimedStack> stacks = Log("NewCareer.txt", 1420);
    const int licence = StackTick(stacks, "1 f0e1d2c3"), menu = StackTick(stacks, "1 90");
    const int load = StackTick(stacks, "1 141179 3"), gallery = StackTick(stacks, "1 141179 700001 8732b");
    ASSERT_TRUE(licence > 0 && menu > licence && load > menu && gallery > load);
    // The moments: the licence's middle, EXTRAS and the name entry (the script's presses are
    // deterministic), the loading picture up, the gallery's first item turning.
    constexpr int kExtras = 300, kName = 348;
    const int middle = (licence + menu) / 2, loading = load + 3, prize = gallery + 30;
    Picture("NewCareer.txt", {middle, kExtras, kName, loading, prize});

    {
        SCOPED_TRACE("the licence movie");
        CheckLicenceWords(Shot(middle));
    }
    {
        SCOPED_TRACE("EXTRAS");
        // The title as the main menu's headings: three times the font, centred in 60 .. 120.
        const Big title = ReadBig(Shot(kExtras), u"EXTRAS", 0, 60, 640, 120, 3.0f);
        EXPECT_GE(title.inkMin, 200);
        EXPECT_LE(title.clearMax, title.inkMin - 100);
    }
    {
        SCOPED_TRACE("the name entry");
        const tsc::Image shot = Shot(kName);
        using L = kvfep::SaveMenuLayout;
        const int help = kvfep::kCareerNameHelpTop, step = kvfep::kNameHelpStep;
        const struct {
            const char16_t* text;
            int top, bottom;
        } lines[] = {{u"ENTER YOUR NAME", L::titleTop, L::titleBottom},
                     {u"LEFT AND RIGHT CHOOSE A LETTER", help, help + step},
                     {u"ADD LETTER PUTS IT IN, DELETE TAKES ONE OFF", help + step, help + 2 * step}};
        for (const auto& line : lines) {
            SCOPED_TRACE(std::u16string(line.text).size());
            const Cells c = MenuLine(shot, line.text, 0, line.top, 640, line.bottom);
            EXPECT_GE(c.litMin, 200);
            EXPECT_GE(c.contrastMin, 60);
        }
    }
    {
        SCOPED_TRACE("the level load");
        // The strip's frame (598, 32) .. (630, 64) of the 448-line screen, shown on lines 36 .. 73:
        // its corners, clear of the track, show the first loading picture's city as it is there.
        const tsc::Image shot = Shot(loading);
        const tsc::Image city = tsc::LoadingPicture(tsc::kFirstLoadHue);
        for (auto [x, y] : {std::pair{600, 38}, {628, 38}, {600, 71}, {628, 71}}) {
            const uint32_t got = shot.At(uint32_t(x), uint32_t(y));
            int best = 999;
            for (int v = y - 3; v <= y + 3; ++v)
                for (int u = x * 512 / 640 - 1; u <= x * 512 / 640 + 1; ++u) {
                    const uint32_t want = city.At(uint32_t(u), uint32_t(v));
                    int worst = 0;
                    for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)));
                    best = std::min(best, worst);
                }
            EXPECT_LE(best, 8) << "(" << x << ", " << y << ") is " << std::hex << (got & 0xFFFFFF) << ", not the city";
        }
    }
    {
        SCOPED_TRACE("the gallery");
        // The caption in white at the font's width and 0.8 of its height, its middle on the
        // screen's (x 320), its top on line 88 of the game's 448-line screen.
        const std::u16string caption = u"a new car";
        const float top = 88.0f;
        std::vector<kvtest::PlacedGlyph> glyphs = kvtest::PlaceText(Font(), caption, 0, 0, 640, 0, 2, 1.0f);
        for (kvtest::PlacedGlyph& g : glyphs) g.y0 = top + float(g.glyph.yoff), g.y1 = g.y0 + float(g.glyph.h);
        const Cells c = kvtest::ReadCells(Shot(prize), Font(), glyphs, [&](float y) { return kvtest::MenuY(top + (y - top) * 0.8f); });
        EXPECT_GE(c.litMin, 200) << "the caption is not where its middle is the screen's";
        EXPECT_GE(c.contrastMin, 60);
        // Its ends: as far from the screen's middle on both sides.
        const float left = glyphs.front().x0, right = glyphs.back().x1;
        EXPECT_NEAR(left + right, 640.0f, 3.0f);
    }
}

// Left and right cross between EXTRAS' columns on a row: the highlighted plate (the project's
// highlighted texture, redder than blue, where the others are bluer than red) moves from LOAD CAREER to CAREER SCORES beside
// it, back, and across again, where cross opens the career scores.
TEST_F(NewPlayerScreens, LeftAndRightCrossExtrasColumns) {
    const std::vector<kvtest::TimedStack> stacks = Log("ExtrasColumns.txt", 560);
    ASSERT_FALSE(stacks.empty());
    EXPECT_EQ(stacks.back().states, "1 90") << "the scores are the main menu's own screen";
    // After each press of the script (down, right, left, right, cross), well before the next.
    const struct {
        int tick;
        int highlighted; // button of EXTRAS, or -1 for the career scores screen
    } moments[] = {{350, 1}, {390, 6}, {430, 1}, {470, 6}, {520, -1}};
    std::vector<int> ticks;
    for (const auto& m : moments) ticks.push_back(m.tick);
    Picture("ExtrasColumns.txt", ticks);
    const kvfep::Project project = kvfep::MainMenuProject();
    const auto screen = std::find_if(project.screens.begin(), project.screens.end(), [](const kvfep::Screen& s) { return s.label == "GAME"; });
    ASSERT_NE(screen, project.screens.end());
    auto red = [&](const tsc::Image& shot, size_t button) {
        const kvfep::Button& b = screen->buttons[button];
        const kvfep::Icon& plate = b.groups[0][0];
        const uint32_t c = shot.At(uint32_t(b.x + plate.points[0][0] + 4), uint32_t(b.y + kvfep::MenuLayout::h / 2));
        return int(c & 0xFF) > int(c >> 16 & 0xFF);
    };
    for (const auto& m : moments) {
        SCOPED_TRACE("tick " + std::to_string(m.tick));
        const tsc::Image shot = Shot(m.tick);
        if (m.highlighted < 0) {
            EXPECT_GE(MenuLine(shot, u"CAREER SCORES", 0, 20, 640, 60).contrastMin, 60) << "not the career scores";
            continue;
        }
        for (size_t i : {size_t{1}, size_t{6}}) EXPECT_EQ(red(shot, i), int(i) == m.highlighted) << "button " << i;
    }
}

// The training on a fresh card: every test but the first precision test is locked, and says so in
// the menus' own letters, legible under its greyed number.
TEST_F(NewPlayerScreens, LockedTrainingTestsSayLockedLegibly) {
    constexpr int kTraining = 930;
    Picture("MenuTour.txt", {kTraining});
    const tsc::Image shot = Shot(kTraining);
    const kvfep::Project project = kvfep::MainMenuProject();
    const auto screen = std::find_if(project.screens.begin(), project.screens.end(), [](const kvfep::Screen& s) { return s.label == "TRAI"; });
    ASSERT_NE(screen, project.screens.end());
    int locked = 0;
    for (size_t i = 1; i + 1 < screen->buttons.size(); ++i) {
        const kvfep::Button& b = screen->buttons[i];
        SCOPED_TRACE("test button " + std::to_string(i));
        const kvfep::Icon& mark = b.groups[2].back();
        ASSERT_EQ(project.texts.at(mark.textNumber), u"LOCKED");
        const Cells c = MenuLine(shot, u"LOCKED", b.x + mark.points[0][0], b.y + mark.points[0][1], b.x + mark.points[3][0],
                                 b.y + mark.points[3][1]);
        EXPECT_GE(c.contrastMin, 40) << "LOCKED does not read at the font's size";
        ++locked;
    }
    EXPECT_EQ(locked, 14);
}

} // namespace
