// The arena editor's screens as a player sees them, through data/scripts/ArenaEditor.txt on an
// empty card folder: the editor's menu, a toy list with its marks and the info line, the picked
// toy's menu, the layout's save browser, its name entry and its result, the car choice, and the
// pause menu over the layout's drive. Each text those screens show is placed where the stored
// projects (ARENAB.FEP and the in-game menus) and the drawn font put it, and read off the
// screenshot at its glyph cells: its letters stand out from what lies just above and below them by
// a contrast ratio of at least 4.5 to 1 (relative luminances plus 0.05 each, the darkest lit cell
// against the brightest pixel behind), whatever the arena shows there; and the highlighted item's
// plate is the house red of every other menu (the in-game menus' highlighted plate, at the
// library's half intensity), the others the house blue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Frontend/FECommands.h"
#include "Process.h"
#include "app/GameRun.h"
#include "app/MenuPicture.h"
#include "app/Screenshots.h"
#include "app/ShotPlan.h"
#include "fep/ArenaProjects.h"
#include "fep/SampleMenus.h"
#include "fep/ScoreProject.h"
#include "font/FontWriter.h"
#include "frontend/TextPlacement.h"

namespace {

namespace fs = std::filesystem;

double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(uint32_t rgb) {
    return 0.2126 * Linear(int(rgb & 0xFF)) + 0.7152 * Linear(int(rgb >> 8 & 0xFF)) + 0.0722 * Linear(int(rgb >> 16 & 0xFF));
}

const kvfont::FontDesc& Font() {
    static const kvfont::FontDesc f = kvfont::DrawnFont(2);
    return f;
}

// A line of text read off the picture: its lit cells (a vertical stroke's cells, each read as its
// brightest pixel within a pixel round the cell) at their lower quartile, and what lies behind it:
// the brightest pixel across each glyph of the three lines just above it and of the three just
// below, taking on each side the line that shows least of the glyph. The display resamples the
// picture to 512 lines and filters it: a one-cell stroke may show at about half its colour over
// its two pixels, a glyph may show a line off where the layout puts it, and the line next to its
// edge mixes glyph and ground. The margin round a cell and the quartile keep those from deciding,
// and a mixed line is never the one read behind.
struct Reading {
    double text = 0.0, behind = 0.0;
    int cells = 0;
    double Ratio() const { return (text + 0.05) / (behind + 0.05); }
};

Reading Read(const tsc::Image& shot, const std::vector<kvtest::PlacedGlyph>& glyphs, float scale) {
    Reading r;
    auto pixel = [&](int x, int y) {
        return Luminance(shot.At(uint32_t(std::clamp(x, 0, 639)), uint32_t(std::clamp(y, 0, 511))));
    };
    std::vector<double> lit;
    for (const kvtest::PlacedGlyph& g : glyphs) {
        auto ink = [&](int cx, int cy) {
            return cx >= 0 && cx < 5 && cy >= 0 && cy < 7 &&
                   Font().pages[0][size_t(g.glyph.v + cy * 2) * 256 + size_t(g.glyph.u + cx * 2)] != 0;
        };
        const float cell = 2.0f * scale;
        for (int cy = 0; cy < 7; ++cy)
            for (int cx = 0; cx < 5; ++cx) {
                if (!ink(cx, cy) || !(ink(cx, cy - 1) || ink(cx, cy + 1))) continue;
                const int x0 = int(g.x0 + float(cx) * cell) - 1, y0 = kvtest::MenuY(g.y0 + float(cy) * cell) - 1;
                const int x1 = std::max(x0 + 3, int(g.x0 + float(cx + 1) * cell) + 1),
                          y1 = std::max(y0 + 3, kvtest::MenuY(g.y0 + float(cy + 1) * cell) + 1);
                double brightest = 0.0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) brightest = std::max(brightest, pixel(x, y));
                lit.push_back(brightest);
            }
        auto row = [&](int y) {
            double brightest = 0.0;
            for (int x = int(g.x0); x < int(g.x0 + 5.0f * cell); ++x) brightest = std::max(brightest, pixel(x, y));
            return brightest;
        };
        const int top = kvtest::MenuY(g.y0), bottom = kvtest::MenuY(g.y1);
        r.behind = std::max({r.behind, std::min({row(top - 2), row(top - 3), row(top - 4)}),
                             std::min({row(bottom + 1), row(bottom + 2), row(bottom + 3)})});
    }
    r.cells = int(lit.size());
    if (!lit.empty()) {
        std::nth_element(lit.begin(), lit.begin() + lit.size() / 4, lit.end());
        r.text = lit[lit.size() / 4];
    }
    return r;
}

// The colour a plate of the in-game menus' material shows (its icon's colour halved by the
// library), read at the left end of a plate placed at (x, y) .. (x + w, y + h), clear of its label.
::testing::AssertionResult ShowsPlate(const tsc::Image& shot, int x, int y, int h, int material) {
    const uint32_t texel = kvfep::ScorePlateColour(material);
    for (int dy : {3, h / 2, h - 4}) {
        const int px = x + 3, py = kvtest::MenuY(float(y + dy));
        const uint32_t v = shot.At(uint32_t(px), uint32_t(py));
        for (int shift : {0, 8, 16}) {
            const int got = int((v >> shift) & 0xFF), want = int((texel >> shift) & 0xFF) * 64 >> 7;
            if (std::abs(got - want) > 3) {
                char rgb[16];
                std::snprintf(rgb, sizeof rgb, "%06x", unsigned(v & 0xFFFFFF));
                return ::testing::AssertionFailure() << "(" << px << ", " << py << ") is " << rgb << ", not plate "
                                                     << material;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// A moment of the run: a screen of a project on show, `offset` ticks after the first stretch with
// `stack` on top began; which button is highlighted, the states of others that differ from the
// plain one (0 plain, 1 highlighted, 2 disabled; -1 not read: the game's texts), and texts the game
// put in the screen's icons (by the item the icon asks its text for).
struct Moment {
    const char* what;
    bool editor; // the editor's project, else the in-game menus'
    const char* screen;
    const char* stack;
    int offset;
    int highlighted;
    std::map<int, int> states;
    std::map<uint16_t, std::u16string> filled;
};

const kvfep::Screen& ScreenOf(const kvfep::Project& p, const std::string& label) {
    for (const kvfep::Screen& s : p.screens)
        if (s.label == label) return s;
    ADD_FAILURE() << "no screen " << label;
    return p.screens.front();
}

std::vector<Moment> Moments() {
    const char* editor = "1 10101 7e";
    const char* card = "1 10101 7e 270402";
    // The toy list of ramps on a new card: the low, low landing and flick ramps new, the rest
    // locked, none used up; the high ramp (highlighted) refused as locked in the info line.
    std::map<int, int> ramps;
    const int toys = int(kvfep::ArenaToyMenus()[0].toys.size());
    for (int i = 0; i < toys; ++i) {
        const bool fresh = i == 0 || i == 1 || i == 5;
        ramps[toys + 3 * i] = fresh ? 1 : 0;     // LOCKED: shown while plain
        ramps[toys + 3 * i + 1] = fresh ? 0 : 1; // NEW
        ramps[toys + 3 * i + 2] = 1;             // FULL
    }
    std::map<int, int> emptySlots;
    for (int slot = 1; slot < 6; ++slot) emptySlots[slot] = -1;
    emptySlots[6] = emptySlots[7] = 2; // SAVE and DELETE: no file to act on
    return {
        {"the editor's menu, ADD A TOY highlighted", true, "MAIN", editor, 273, 1, {}, {}},
        {"the ramps, the high ramp refused", true, "RAMP", editor, 373, 2, ramps, {}},
        {"the picked toy's menu", true, "TOYE", editor, 563, 0, {}, {}},
        {"the layout's save browser", true, "SARE", card, 78, 0, emptySlots,
         {{SRI_TEXT_TITLE, u"SAVE LAYOUT"},
          {SRI_TEXT_INFO_0, u"SELECT FILE TO OVERWRITE"},
          {SRI_TEXT_INFO_1, u"OR CREATE A NEW FILE"}}},
        {"the layout's name entry", true, "NAME", card, 208, 0, {}, {}},
        {"the layout saved", true, "SAOK", card, 278, 0, {}, {}},
        {"the car choice, a car picked", true, "CARS", "1 10101 7e 700000", -22, 1, {{0, 1}}, {}},
        {"the pause menu over the layout's drive", false, "MAIN", "1 10101 7e 700000 1612", 48, 0, {{4, 2}}, {}},
    };
}

class ArenaEditorColours : public kvtest::GameRunTest {
protected:
    std::vector<std::string> Args(int frames) const {
        return {"--card", (root / ("card-" + std::to_string(frames))).string(), "--input",
                KV_SOURCE_DIR "/data/scripts/ArenaEditor.txt", "--frames", std::to_string(frames), "--log-states"};
    }
};

TEST_F(ArenaEditorColours, EveryTextReadsOnWhatIsBehindItAndTheHighlightIsTheHouseRed) {
    // The log, drawing nothing, for the ticks the moments fall on.
    fs::create_directories(root / "card-3100");
    std::vector<std::string> args = Args(3100);
    args.push_back("--no-draw");
    kvtest::Child log = Run(args);
    ASSERT_EQ(log.Wait(), 0) << log.Err();
    const std::vector<kvtest::TimedStack> stacks = kvtest::TimedStateStacks(log.Out());
    const std::vector<Moment> moments = Moments();
    std::vector<int> ticks;
    for (const Moment& m : moments) {
        // From the first stretch of the moment's stack (the car choice's, before the drive's).
        const auto at = std::find_if(stacks.begin(), stacks.end(),
                                     [&](const kvtest::TimedStack& s) { return s.states == m.stack; });
        ASSERT_NE(at, stacks.end()) << m.stack << "\n" << log.Out();
        ticks.push_back((at->tick + m.offset) / 2 * 2);
    }
    const std::vector<kvtest::ShotRun> plans = kvtest::PlanShots(ticks);
    for (const kvtest::ShotRun& plan : plans) {
        fs::create_directories(root / ("card-" + std::to_string(plan.frames)));
        args = Args(plan.frames);
        for (const std::string& a : {std::string("--screenshots"), (root / "shots").string(),
                                     std::string("--screenshot-every"), std::to_string(plan.every)})
            args.push_back(a);
        kvtest::Child drawn = Run(args);
        ASSERT_EQ(drawn.Wait(), 0) << drawn.Err();
    }

    const kvfep::Project editor = kvfep::ArenaEditorProject(), inGame = kvfep::InGameMenuProject();
    for (size_t k = 0; k < moments.size(); ++k) {
        const Moment& m = moments[k];
        SCOPED_TRACE(std::string(m.what) + " at tick " + std::to_string(ticks[k]));
        tsc::Image shot;
        for (const kvtest::ShotRun& plan : plans)
            if (ticks[k] <= plan.frames && ticks[k] % plan.every == 0)
                shot = kvtest::ShotAt(root / "shots", ticks[k], plan.every);
        ASSERT_EQ(shot.width, 640u);
        const kvfep::Project& p = m.editor ? editor : inGame;
        const kvfep::Screen& s = ScreenOf(p, m.screen);
        int read = 0, highlightPlates = 0;
        auto check = [&](const kvfep::Icon& icon, int x, int y, const std::u16string& text, const std::string& where) {
            const std::vector<kvtest::PlacedGlyph> glyphs =
                kvtest::PlaceText(Font(), text, x + icon.points[0][0], y + icon.points[0][1], x + icon.points[3][0],
                                  y + icon.points[3][1], icon.align, icon.scaleX);
            const Reading r = Read(shot, glyphs, icon.scaleX);
            ASSERT_GT(r.cells, 0) << where;
            EXPECT_GE(r.Ratio(), 4.5) << where << " \"" << std::string(text.begin(), text.end())
                                      << "\": text luminance " << r.text << ", behind it " << r.behind;
            ++read;
        };
        size_t filledRead = 0;
        for (size_t i = 0; i < s.icons.size(); ++i) {
            const kvfep::Icon& icon = s.icons[i];
            if (!icon.text) continue;
            const auto filled = icon.draw.empty() ? m.filled.end() : m.filled.find(icon.draw[0].arg);
            if (filled != m.filled.end()) check(icon, 0, 0, filled->second, "icon " + std::to_string(i)), ++filledRead;
            else if (icon.draw.empty()) check(icon, 0, 0, p.texts[icon.textNumber], "icon " + std::to_string(i));
        }
        EXPECT_EQ(filledRead, m.filled.size()) << "texts the game puts in";
        for (size_t b = 0; b < s.buttons.size(); ++b) {
            const kvfep::Button& button = s.buttons[b];
            const auto given = m.states.find(int(b));
            const int state = int(b) == m.highlighted ? 1 : given != m.states.end() ? given->second : 0;
            if (state < 0) continue;
            for (const kvfep::Icon& icon : button.groups[state]) {
                if (icon.text && icon.draw.empty())
                    check(icon, button.x, button.y, p.texts[icon.textNumber], "button " + std::to_string(b));
                // The plates of the highlighted button and the plain one after it.
                const bool plate = m.editor ? icon.texture == kvfep::kArenaPlateMaterial ||
                                                  icon.texture == kvfep::kArenaHighlightMaterial
                                            : icon.texture == 1 || icon.texture == 2;
                const bool next = int(b) == (m.highlighted + 1) % int(s.buttons.size());
                if (!icon.text && plate && (state == 1 || (state == 0 && next))) {
                    const int material = m.editor ? kvfep::ArenaPlateSource(icon.texture) : icon.texture;
                    highlightPlates += state == 1;
                    EXPECT_EQ(material, state == 1 ? 2 : 1) << "button " << b;
                    EXPECT_TRUE(ShowsPlate(shot, button.x + icon.points[0][0], button.y + icon.points[0][1], icon.height,
                                           state == 1 ? 2 : 1))
                        << "button " << b << (state == 1 ? ", highlighted" : "");
                }
            }
        }
        EXPECT_GT(read, 0);
        EXPECT_GT(highlightPlates, 0) << "the highlighted item stands on no plate";
    }
}

} // namespace
