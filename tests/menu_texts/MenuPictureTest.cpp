// The main menus as the player sees them, headless: one run of data/scripts/MenuTour.txt on an
// empty card folder (OPTIONS, GAME OPTIONS, EXTRAS, LOAD REPLAY before any career, TRAINING,
// ARENA SCORES, the main menu with the pad pulled out and again), pictured at a moment on each
// screen. Each picture is checked against the main-menu project's own data and the drawn font laid
// out as the library lays a text in its box: every label of a fixed text reads whole on its plate,
// in the labels' white, and no glyph ink shows just outside the plate's ends on the label's lines;
// the replay list says what it lacks and shows no empty slot; the training's locked tests show
// their plates darkened and their numbers greyed as the project's colours say; the notice reads
// at the foot of the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Screenshots.h"
#include "Frontend/FECommands.h"
#include "Process.h"
#include "app/ShotPlan.h"
#include "app/TextCells.h"
#include "fep/MenuText.h"
#include "fep/SampleMenus.h"
#include "font/FontWriter.h"
#include "frontend/TextPlacement.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Cells;
using kvtest::Luma;
using kvtest::PlacedGlyph;

// The tour's moments: a tick well inside each screen's stretch (the run is deterministic), and the
// screen's label in the project.
struct Moment {
    int tick;
    const char* label;
};
constexpr Moment kMoments[] = {{420, "GOPT"}, {480, "OPTS"}, {600, "GAME"}, {720, "LREP"},
                               {930, "TRAI"}, {1050, "ASCO"}, {1230, "MAIN"}};
constexpr int kNoticeTick = 1170;

struct Tour {
    fs::path root;
    std::string error;
    tsc::Image Shot(int tick) const { return kvtest::ShotAt(root / "shots", tick, 1); }
};
Tour* g_tour = nullptr;

class MenuPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_tour = new Tour;
        Tour& t = *g_tour;
        t.root = fs::temp_directory_path() / ("kv_menupictures_" + std::to_string(::getpid()));
        fs::remove_all(t.root);
        fs::create_directories(t.root / "card");
        fs::copy(kvtest::BuiltProgram("disc"), t.root / "disc", fs::copy_options::recursive);
        std::vector<int> ticks = {kNoticeTick};
        for (const Moment& m : kMoments) ticks.push_back(m.tick);
        int n = 0;
        for (const kvtest::ShotRun& plan : kvtest::PlanShots(ticks)) {
            fs::remove_all(t.root / "card");
            fs::create_directories(t.root / "card");
            const std::string name = std::to_string(n++);
            kvtest::Child game(kvtest::BuiltProgram("app/kestrava"),
                               {"--disc", (t.root / "disc").string(), "--out", (t.root / "out").string(), "--log-debug", "--card",
                                (t.root / "card").string(), "--input",
                                std::string(KV_SOURCE_DIR) + "/data/scripts/MenuTour.txt", "--frames",
                                std::to_string(plan.frames), "--screenshots", (t.root / "shots").string(),
                                "--screenshot-every", std::to_string(plan.every)},
                               t.root / ("stdout" + name + ".txt"), t.root / ("stderr" + name + ".txt"));
            if (game.Wait() != 0) t.error += "\nthe run to tick " + std::to_string(plan.frames) + " failed: " + game.Err();
        }
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (g_tour) fs::remove_all(g_tour->root, ec);
        delete g_tour;
        g_tour = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(g_tour->error.empty()) << g_tour->error; }

    static const kvfep::Project& Project() {
        static const kvfep::Project p = kvfep::MainMenuProject();
        return p;
    }
    static const kvfont::FontDesc& Font() {
        static const kvfont::FontDesc f = kvfont::DrawnFont(2);
        return f;
    }
    static const kvfep::Screen& ScreenOf(const std::string& label) {
        for (const kvfep::Screen& s : Project().screens)
            if (s.label == label) return s;
        ADD_FAILURE() << "no screen " << label;
        return Project().screens.front();
    }
    static std::vector<PlacedGlyph> Glyphs(const kvfep::Icon& icon, int x, int y) {
        const std::u16string& text = Project().texts.at(icon.textNumber);
        return kvtest::PlaceText(Font(), text, x + icon.points[0][0], y + icon.points[0][1], x + icon.points[3][0],
                                 y + icon.points[3][1], icon.align, icon.scaleX);
    }
    static Cells Read(const tsc::Image& shot, const std::vector<PlacedGlyph>& glyphs) {
        return kvtest::ReadCells(shot, Font(), glyphs, [](float y) { return int(y); });
    }
    static bool Fixed(const kvfep::Icon& icon) {
        if (!icon.text || !icon.draw.empty()) return false;
        const std::u16string& t = Project().texts.at(icon.textNumber);
        return t.find_first_not_of(u' ') != std::u16string::npos;
    }
};

// A white label's glyphs (255, halved by the library to 127 of the full 128) as the display shows
// them, within the display's rounding.
constexpr int kWhite = 245;

TEST_F(MenuPictures, EveryLabelReadsWholeOnItsPlateAndNothingRunsPastIt) {
    int labels = 0;
    for (const Moment& m : kMoments) {
        SCOPED_TRACE(std::string("screen ") + m.label + " at tick " + std::to_string(m.tick));
        const tsc::Image shot = g_tour->Shot(m.tick);
        const kvfep::Screen& s = ScreenOf(m.label);
        // The screen is the one expected: its first fixed text reads there.
        for (const kvfep::Icon& icon : s.icons)
            if (Fixed(icon) && icon.scaleX == 1.0f) {
                const Cells title = Read(shot, Glyphs(icon, 0, 0));
                ASSERT_GE(title.contrastMin, 100) << "the title does not read: another screen is up";
                break;
            }
        const bool training = std::string(m.label) == "TRAI";
        for (size_t i = 0; i < s.buttons.size(); ++i) {
            const kvfep::Button& b = s.buttons[i];
            // On a fresh card only the first training test is open (button 0) besides BACK (the last).
            const bool locked = training && i != 0 && i + 1 != s.buttons.size();
            for (const kvfep::Icon& label : b.groups[locked ? 2 : 0]) {
                if (!Fixed(label) || label.scaleX != 1.0f) continue;
                const kvfep::Icon* plate = nullptr;
                for (const kvfep::Icon& icon : b.groups[locked ? 2 : 0])
                    if (!icon.text) plate = &icon;
                if (!plate) continue;
                ++labels;
                const std::vector<PlacedGlyph> glyphs = Glyphs(label, b.x, b.y);
                const std::u16string& text = Project().texts.at(label.textNumber);
                SCOPED_TRACE("button " + std::to_string(i) + " \"" + std::string(text.begin(), text.end()) + "\"");
                const Cells c = Read(shot, glyphs);
                ASSERT_GT(c.lit, 0);
                EXPECT_GE(c.contrastMin, 60) << "the label does not stand out from its plate";
                if (!locked) {
                    EXPECT_GE(c.litMin, kWhite) << "the label is not white";
                }
                // Past the plate's ends, on the label's lines: the plate's surroundings, no ink.
                const int left = b.x + plate->points[0][0], right = b.x + plate->points[3][0];
                const int top = int(glyphs.front().y0), bottom = int(glyphs.front().y1);
                for (int y = top; y < bottom; ++y)
                    for (int x : {left - 4, left - 3, left - 2, left - 1, right, right + 1, right + 2, right + 3}) {
                        if (x < 0 || x >= 640) continue;
                        EXPECT_LT(Luma(shot.At(uint32_t(x), uint32_t(y))), c.litMin - 80) << "ink at " << x << ", " << y;
                    }
            }
        }
    }
    EXPECT_GT(labels, 25);
}

// Before any career the replay list says so, and draws no slot: where the six slots' plates would
// be, the screen's background as it is beside them; the highlight waits on BACK.
TEST_F(MenuPictures, TheReplayListSaysThereIsNoCareerAndShowsNoEmptySlot) {
    const tsc::Image shot = g_tour->Shot(720);
    const kvfep::Screen& s = ScreenOf("LREP");
    const kvfep::Button* line = nullptr;
    for (const kvfep::Button& b : s.buttons)
        if (!b.lists[kvfep::kDraw].empty() && b.lists[kvfep::kDraw][0].arg == FEI_CARD_INFO_NO_CAREER) line = &b;
    ASSERT_NE(line, nullptr);
    const Cells said = Read(shot, Glyphs(line->groups[0][0], line->x, line->y));
    EXPECT_GE(said.contrastMin, 100) << "no line saying a career is missing";
    for (const kvfep::Button& b : s.buttons) {
        if (b.lists[kvfep::kDraw].empty() || b.lists[kvfep::kDraw][0].arg == FEI_CARD_INFO_NO_CAREER) continue;
        if (b.lists[kvfep::kDraw][0].arg >= FEI_CARD_INFO_NO_CARD) continue; // the other lines, in the same place
        // A slot: no plate, the background shows as it does left of where the plate would be.
        const int y = b.y + kvfep::MenuLayout::h / 2;
        const int outside = Luma(shot.At(uint32_t(b.x - 20), uint32_t(y)));
        for (int x = b.x + 2; x < b.x + kvfep::MenuLayout::w - 2; x += 7)
            EXPECT_NEAR(Luma(shot.At(uint32_t(x), uint32_t(y))), outside, 4) << "a slot drawn at " << x << ", " << y;
    }
    // BACK, after the slots, is highlighted: its plate the highlighted one.
    const kvfep::Button& back = s.buttons[kvfep::FE_MAX_CARDFILES];
    const Cells label = Read(shot, Glyphs(back.groups[1].back(), back.x, back.y));
    EXPECT_GE(label.contrastMin, 100);
}

// The training's locked tests: their plates darkened to the project's locked colour, their numbers
// in the locked grey. A plate is drawn at half its icon colour and half opacity over the screen's
// background: its own share of a pixel is the pixel less half the background beside the plate on
// the same line, and a locked plate's share is the open BACK plate's (same texture line, the
// plates' texture shading only down its height) scaled by the two colours.
TEST_F(MenuPictures, LockedTrainingTestsAreGreyedInTheProjectsColours) {
    const tsc::Image shot = g_tour->Shot(930);
    const kvfep::Screen& s = ScreenOf("TRAI");
    auto channel = [&](int x, int y, int ch) { return int(shot.At(uint32_t(x), uint32_t(y)) >> (8 * ch) & 0xFF); };
    auto share = [&](const kvfep::Button& b, int ch) {
        const int y = b.y + 3;
        return channel(b.x + 2, y, ch) - channel(b.x - 3, y, ch) / 2.0;
    };
    const kvfep::Button& back = s.buttons.back();
    const double ratio = double(kvfep::kLockedPlate) / double(back.groups[0][0].rgba[0]);
    const int greyWant = 255 * (kvfep::kLockedGrey / 2) / 128;
    int locked = 0;
    for (size_t i = 1; i + 1 < s.buttons.size(); ++i) {
        const kvfep::Button& b = s.buttons[i];
        SCOPED_TRACE("test button " + std::to_string(i));
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(share(b, ch), share(back, ch) * ratio, 3) << "channel " << ch;
        const kvfep::Icon& number = b.groups[2][1];
        const Cells c = Read(shot, Glyphs(number, b.x, b.y));
        EXPECT_NEAR(c.litMin, greyWant, 12) << "the number's grey";
        EXPECT_GE(c.contrastMin, 40);
        ++locked;
    }
    EXPECT_EQ(locked, 14) << "every test but the first precision test is locked on a fresh card";
}

// The pad pulled out: the notice reads at the foot of the main menu, in white.
TEST_F(MenuPictures, TheControllerNoticeReadsAtTheFootOfTheMenu) {
    const tsc::Image shot = g_tour->Shot(kNoticeTick);
    const std::u16string words = kvfep::UnplacedNotice(Project().texts.back());
    const float width = kvfep::LibraryTextWidth(Font(), words, 1.0f);
    std::vector<PlacedGlyph> glyphs =
        kvtest::PlaceText(Font(), words, 0, kvfep::kNoticeTop, 640, kvfep::kNoticeTop + Font().lineHeight, 0, 1.0f);
    for (PlacedGlyph& g : glyphs) g.x0 += (640.0f - width) * 0.5f, g.x1 += (640.0f - width) * 0.5f;
    const Cells c = Read(shot, glyphs);
    EXPECT_GE(c.contrastMin, 100);
    EXPECT_GE(c.litMin, kWhite);
}

} // namespace
