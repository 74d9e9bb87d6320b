// The front end's screens as the player sees them, headless: one run (data/scripts/
// CareerStuntsAfterAWin.txt) makes a career on an empty card, wins its first stunt, confirms the
// score screen, lets the autosave write, and comes back to the career stunts grid; its log comes
// from a run that draws nothing, its pictures from runs of the same script that draw only as far
// as the moments they show. Each moment's
// picture is checked against where the projects' layouts and the drawn font put the texts, and
// against the colours the sample disc's sources give the panels; glyph cells are read at their
// centres and compared with the cells of the same glyph left dark.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Process.h"
#include "Screenshots.h"
#include "ShotPlan.h"
#include "TextCells.h"
#include "fep/SampleMenus.h"
#include "fep/ScoreProject.h"
#include "font/FontWriter.h"
#include "frontend/TextPlacement.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;
using kvtest::PlacedGlyph;

constexpr int kFrames = 2153, kEvery = 2, kH = 512;

using kvtest::Cells;
using kvtest::Luma;
using kvtest::ReadCells;

struct RecordedRun {
    fs::path root;
    std::string error;
    std::vector<std::pair<int, std::string>> stacks; // the tick each stack of states began
    std::map<int, std::string> scoreTexts;           // what the score screen logged, by item

    // [first, end) ticks of the first stretch with this stack on top; -1 when none.
    std::pair<int, int> Span(const std::string& stack, int after = 0) const {
        for (size_t i = 0; i < stacks.size(); ++i)
            if (stacks[i].second == stack && stacks[i].first >= after)
                return {stacks[i].first, i + 1 < stacks.size() ? stacks[i + 1].first : kFrames};
        return {-1, -1};
    }
    // The ticks are those a screenshot every kEvery ticks would have pictured.
    static int ShotTick(int tick) { return tick / kEvery * kEvery; }
    tsc::Image Shot(int tick) const { return kvtest::ShotAt(root / "shots", tick, kEvery); }
};

RecordedRun* g_run = nullptr;

// The ticks each check reads the picture of, from the end of a stretch of states.
struct Moments {
    static constexpr const char* kScore = "1 141179 700001 17102001";
    static constexpr const char* kSaving = "1 141179 700001 260402";
    static constexpr const char* kGrid = "1 90";
    static constexpr int kGridAfter = 1403, kBeforeScoreEnds = 4, kBeforeSavingEnds = 2, kBeforeGridEnds = 2;
};

// The run's log, from a run that draws nothing; then the pictures the checks read, from runs of
// the same script that draw only as far as they must (ShotPlan.h).
class FrontendScreens : public ::testing::Test {
protected:
    static std::vector<std::string> Args(RecordedRun& r, const std::string& name, int frames) {
        fs::create_directories(r.root / ("card-" + name));
        return {"--disc", (r.root / "disc").string(), "--out", (r.root / ("out-" + name)).string(), "--log-debug", "--card",
                (r.root / ("card-" + name)).string(), "--input",
                std::string(KV_SOURCE_DIR) + "/data/scripts/CareerStuntsAfterAWin.txt", "--frames",
                std::to_string(frames), "--log-states"};
    }
    // The stacks of states a run's log shows, with its faults added to the run's error; the score
    // screen's texts are kept from the run that logs them (`scores`).
    static std::vector<std::pair<int, std::string>> ReadLog(RecordedRun& r, const std::string& out, bool scores) {
        std::vector<std::pair<int, std::string>> stacks;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            line.erase(0, line.find_first_not_of(' '));
            const size_t colon = line.find(": ");
            if (line.rfind("states ", 0) == 0 && colon != std::string::npos)
                stacks.emplace_back(std::atoi(line.c_str() + 7), line.substr(colon + 2));
            if (scores && line.rfind("score screen: item ", 0) == 0 && colon != std::string::npos) {
                const size_t second = line.find(": ", colon + 2);
                if (second != std::string::npos)
                    r.scoreTexts[std::atoi(line.c_str() + 19)] = line.substr(second + 2);
            }
            if (line.find("missing material") != std::string::npos ||
                line.find("sprites not drawn") != std::string::npos)
                r.error += "\n" + line;
        }
        return stacks;
    }
    static void SetUpTestSuite() {
        g_run = new RecordedRun;
        RecordedRun& r = *g_run;
        r.root = fs::temp_directory_path() / ("kv_fescreens_" + std::to_string(::getpid()));
        fs::remove_all(r.root);
        fs::create_directories(r.root);
        fs::copy(kvtest::BuiltProgram("disc"), r.root / "disc", fs::copy_options::recursive);
        std::vector<std::string> args = Args(r, "log", kFrames);
        args.push_back("--no-draw");
        Child game(kvtest::BuiltProgram("app/kestrava"), args, r.root / "stdout.txt", r.root / "stderr.txt");
        if (game.Wait() != 0) r.error = "the run failed: " + game.Err();
        r.stacks = ReadLog(r, game.Out(), true);
        if (!r.error.empty()) return;

        using M = Moments;
        std::vector<int> ticks;
        for (auto [stack, after, before] : {std::tuple{M::kScore, 0, M::kBeforeScoreEnds},
                                            std::tuple{M::kSaving, 0, M::kBeforeSavingEnds},
                                            std::tuple{M::kGrid, M::kGridAfter, M::kBeforeGridEnds}})
            if (const int to = r.Span(stack, after).second; to >= 0) ticks.push_back(RecordedRun::ShotTick(to - before));
        int n = 0;
        for (const kvtest::ShotRun& plan : kvtest::PlanShots(ticks)) {
            const std::string name = "draw" + std::to_string(n++);
            args = Args(r, name, plan.frames);
            for (const std::string& a : {std::string("--screenshots"), (r.root / "shots").string(),
                                         std::string("--screenshot-every"), std::to_string(plan.every)})
                args.push_back(a);
            Child drawn(kvtest::BuiltProgram("app/kestrava"), args, r.root / ("stdout-" + name + ".txt"),
                        r.root / ("stderr-" + name + ".txt"));
            if (drawn.Wait() != 0) r.error += "\nthe drawing run to tick " + std::to_string(plan.frames) + " failed: " + drawn.Err();
            ReadLog(r, drawn.Out(), false);
            if (!kvtest::LoggedAsFarAs(game.Out(), drawn.Out()))
                r.error += "\nthe drawing run to tick " + std::to_string(plan.frames) + " logged another run:\n" + drawn.Out();
        }
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (g_run) fs::remove_all(g_run->root, ec);
        delete g_run;
        g_run = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(g_run->error.empty()) << g_run->error; }
    const RecordedRun& run() const { return *g_run; }
};

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The game draws the score screen's 640 x 512 layout 32 lines higher on its 640 x 448 overlay
// screen, which the display shows 640 x 512.
int ScoreY(float y) { return int((y - 32.0f) * float(kH) / 448.0f); }

const kvfep::ScoreText& ScoreItem(int item) {
    for (const kvfep::ScoreText& t : kvfep::kScoreTexts)
        if (t.item == item) return t;
    return kvfep::kScoreContinue;
}

// The won stunt's score screen, once it is over: the money with its "$" and the accuracy with its
// "%" in their columns, ink over the career's panel; the film's earnings and their figure apart,
// with only the panel between them.
TEST_F(FrontendScreens, TheScoreScreenShowsTheFiguresWholeOnThePanel) {
    const auto [from, to] = run().Span(Moments::kScore);
    ASSERT_GE(from, 0) << "no score screen";
    const tsc::Image shot = run().Shot(to - Moments::kBeforeScoreEnds);
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    // The panel's plate, drawn at the icon's full colour (255 halved to 127 by the library).
    const uint32_t plate = kvfep::ScorePlateColour(kvfep::kScorePanelTexture);
    const int panel = Luma(((plate & 0xFF) * 127 >> 7) | (((plate >> 8 & 0xFF) * 127 >> 7) << 8) |
                           (((plate >> 16 & 0xFF) * 127 >> 7) << 16));
    const kvfep::ScoreBox& box = kvfep::kScorePanel;
    for (int y : {box.top + 6, (box.top + box.bottom) / 2, box.bottom - 6})
        for (int x : {box.left + 6, box.right - 6})
            EXPECT_NEAR(Luma(shot.At(uint32_t(x), uint32_t(ScoreY(float(y))))), panel, 3) << x << ", " << y;

    std::map<int, std::vector<PlacedGlyph>> placed;
    for (int item : {3, 20, 8, 9}) {
        ASSERT_TRUE(run().scoreTexts.count(item)) << "item " << item << " was not logged";
        const std::string& text = run().scoreTexts.at(item);
        for (char ch : text) {
            if (ch != ' ') {
                ASSERT_NE(kvtest::FindGlyph(font, char16_t(ch)), nullptr) << "'" << ch << "' of item " << item;
            }
        }
        const kvfep::ScoreText& t = ScoreItem(item);
        placed[item] = kvtest::PlaceText(font, Wide(text), t.left, t.top, t.right, t.bottom, t.align, t.scale);
        const Cells c = ReadCells(shot, font, placed[item], ScoreY);
        SCOPED_TRACE("item " + std::to_string(item) + " \"" + text + "\"");
        EXPECT_GT(c.lit, 0);
        EXPECT_GE(c.litMin, panel + 60);
        EXPECT_LE(c.darkMax, panel + 12) << "over the panel";
    }
    EXPECT_EQ(run().scoreTexts.at(3).front(), '$');
    EXPECT_EQ(run().scoreTexts.at(20).back(), '%');
    // Between the earnings' label and their figure, on the glyphs' middle line: the panel alone.
    const float gapFrom = placed[8].back().x1 + 2, gapTo = placed[9].front().x0 - 2;
    ASSERT_GT(gapTo, gapFrom) << "the label runs into its figure";
    const int y = ScoreY(placed[8].front().y0 + 7);
    for (int x = int(gapFrom); x < int(gapTo); ++x) EXPECT_NEAR(Luma(shot.At(uint32_t(x), uint32_t(y))), panel, 3) << x;
}

// The film's and the stunt's titles above the panel stand on a band of the panel's plate across
// the screen, not on the play's sky: read at the glyph cells where the layout and the drawn font
// put them, their letters stand out from the band around them by a contrast ratio of at least
// 4.5 to 1 (relative luminances of the darkest lit cell and the brightest dark one, plus 0.05
// each). White letters on the beige sky of the desert measured about 1.3 to 1.
double RelativeLuminance(int grey) {
    const double c = grey / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

TEST_F(FrontendScreens, TheScoreScreensTitlesReadOnTheirBand) {
    const auto [from, to] = run().Span(Moments::kScore);
    ASSERT_GE(from, 0) << "no score screen";
    const tsc::Image shot = run().Shot(to - Moments::kBeforeScoreEnds);
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    for (int item : {0, 1}) {
        ASSERT_TRUE(run().scoreTexts.count(item)) << "item " << item << " was not logged";
        const std::string& text = run().scoreTexts.at(item);
        const kvfep::ScoreText& t = ScoreItem(item);
        const Cells c = ReadCells(shot, font, kvtest::PlaceText(font, Wide(text), t.left, t.top, t.right, t.bottom, t.align, t.scale), ScoreY,
                                  t.scale);
        SCOPED_TRACE("item " + std::to_string(item) + " \"" + text + "\"");
        ASSERT_GT(c.lit, 0);
        ASSERT_GT(c.dark, 0);
        const double ratio = (RelativeLuminance(c.litMin) + 0.05) / (RelativeLuminance(c.darkMax) + 0.05);
        EXPECT_GE(ratio, 4.5) << "darkest lit cell " << c.litMin << ", brightest dark cell " << c.darkMax;
    }
}

// The autosave's screen draws its one line of text over the paused play, centred where message
// screens put theirs, and nothing else of the in-game menus' project: no glyph-white anywhere in
// the lower part of the picture, where the world's ground and walls are all far darker.
TEST_F(FrontendScreens, SavingTheCareerShowsOnlyItsLine) {
    const auto [from, to] = run().Span(Moments::kSaving);
    ASSERT_GE(from, 0) << "no autosave";
    const tsc::Image shot = run().Shot(to - Moments::kBeforeSavingEnds);
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    using M = kvfep::MessageLayout;
    const std::vector<PlacedGlyph> glyphs =
        kvtest::PlaceText(font, u"SAVING THE CAREER", M::left, M::top, M::right, M::bottom, 2, 1.0f);
    const Cells line = ReadCells(shot, font, glyphs, ScoreY);
    EXPECT_GT(line.dark, 0);
    EXPECT_GE(line.contrastMin, 50);
    int brightest = 0;
    for (uint32_t y = 300; y < uint32_t(kH); ++y)
        for (uint32_t x = 0; x < 640; ++x) {
            const uint32_t v = shot.At(x, y);
            brightest = std::max(brightest, std::min({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)}));
        }
    EXPECT_LT(brightest, 200);
}

// Back in the menus after the win: the first London box highlighted with its label and no lock
// mark; the second, reached by the career but not on the sample disc, dark and marked locked; the
// film's name above its row.
TEST_F(FrontendScreens, TheCareerStuntsGridShowsEachStuntAndWhichAreOpen) {
    const auto [from, to] = run().Span(Moments::kGrid, Moments::kGridAfter);
    ASSERT_GE(from, 0) << "no return to the menus";
    ASSERT_GE(to - from, 120);
    const tsc::Image shot = run().Shot(to - Moments::kBeforeGridEnds);
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    const kvfep::CareerGrid& g = kvfep::kCareerGrid;
    auto identity = [](float y) { return int(y); };
    auto text = [&](const std::string& s, int left, int top, int right, int bottom) {
        return ReadCells(shot, font, kvtest::PlaceText(font, Wide(s), left, top, right, bottom, 2, 1.0f), identity);
    };
    // The career has opened the first two London stunts and the disc carries both; the third is
    // not reached yet.
    for (int stunt : {0, 1, 2}) {
        SCOPED_TRACE("London box " + std::to_string(stunt));
        const int x = g.x + stunt * g.stepX, y = g.y;
        const Cells label = text(kvfep::CareerStuntLabel(0, stunt), x, y + 2, x + g.w, y + g.h / 2 + 2);
        EXPECT_GT(label.dark, 0);
        EXPECT_GE(label.contrastMin, 40);
        const Cells mark = text("LOCKED", x, y + g.h / 2, x + g.w, y + g.h);
        ASSERT_GT(mark.dark, 0);
        if (stunt == 2) EXPECT_GE(mark.contrastMin, 40) << "marked locked";
        else EXPECT_LT(mark.contrastMax, 12) << "no lock mark on an open stunt";
    }
    const Cells film = ReadCells(shot, font, kvtest::PlaceText(font, u"LONDON", g.x, g.y - 19, 600, g.y - 1, 0, 1.0f),
                                 identity);
    EXPECT_GE(film.contrastMin, 40);
}

} // namespace
