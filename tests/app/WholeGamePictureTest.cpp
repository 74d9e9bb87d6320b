// What the player sees of the whole game, headless: one run from start-up through the main menu's
// stunt, left alone until it fails, to the score screen, with a screenshot every other tick. Each
// moment's picture is checked against what the sample disc's own sources say must be there: the
// main menu project's textures at its layout's places, the loading picture stretched over the
// screen, the clock's digit strip at the HUD's place, the score screen's text in its row; before
// them the licence movie, its pictures against the ones the sample disc's movie was made of. Colours
// are checked against the range the texels around each point allow, so neither the bilinear
// filter nor the field a picture was drawn for decides the outcome.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "fep/SampleMenus.h"
#include "fep/ScoreProject.h"
#include "font/FontWriter.h"
#include "frontend/TextPlacement.h"
#include "Screenshots.h"
#include "tsc/LoadingPictures.h"
#include "tsc/TscWriter.h"
#include "xav/LicenceMovie.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;

constexpr int kEvery = 2;       // ticks between screenshots
constexpr int kFrames = 1053;   // the score screen is up from tick 1001, after the fly-by
constexpr int kTolerance = 3;   // the display's blend rounding on top of the texels' range
constexpr int kW = 640, kH = 512; // the displayed picture

// A colour range, channel by channel (r, g, b).
struct Range {
    std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
    void Add(int r, int g, int b) {
        const int c[3] = {r, g, b};
        for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], c[i]), hi[i] = std::max(hi[i], c[i]);
    }
};

// The hardware's texture function (colour 128 is one) and alpha blend (alpha 128 is one).
int Modulate(int texel, int colour) { return (texel * colour) >> 7; }
int Blend(int src, int dst, int alpha) { return ((src - dst) * alpha >> 7) + dst; }

// A half-size icon colour (the library halves 128 to 64) blended at its own alpha over a range
// of backgrounds: both are monotonic, so the ends of the ranges give the ends of the result.
Range Over(const Range& texels, const Range& under, int colour) {
    Range out;
    const int a = Modulate(128, colour);
    for (int i = 0; i < 3; ++i) {
        out.lo[i] = Blend(Modulate(texels.lo[i], colour), under.lo[i], a);
        out.hi[i] = Blend(Modulate(texels.hi[i], colour), under.hi[i], a);
    }
    return out;
}

struct Shot {
    int tick = -1;
    tsc::Image image;
    uint32_t At(int x, int y) const { return image.At(uint32_t(x), uint32_t(y)); }
};

::testing::AssertionResult Within(const Shot& shot, int x, int y, const Range& want) {
    const uint32_t v = shot.At(x, y);
    const int c[3] = {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)};
    for (int i = 0; i < 3; ++i)
        if (c[i] < want.lo[i] - kTolerance || c[i] > want.hi[i] + kTolerance)
            return ::testing::AssertionFailure()
                   << "tick " << shot.tick << " (" << x << ", " << y << ") is " << c[0] << "," << c[1] << "," << c[2]
                   << ", expected " << want.lo[0] << ".." << want.hi[0] << "," << want.lo[1] << ".." << want.hi[1] << ","
                   << want.lo[2] << ".." << want.hi[2];
    return ::testing::AssertionSuccess();
}

int Luma(uint32_t v) { return (int(v & 0xFF) + int((v >> 8) & 0xFF) + int((v >> 16) & 0xFF)) / 3; }

// The run, made once for the whole suite: its state stacks by the tick they began, and its
// screenshots by tick.
struct RecordedRun {
    fs::path root;
    std::vector<std::pair<int, std::string>> stacks;
    std::string error;

    // [first, end) ticks of the first stretch with this stack on top; end -1 when it never ended.
    std::pair<int, int> Span(const std::string& stack) const {
        for (size_t i = 0; i < stacks.size(); ++i)
            if (stacks[i].second == stack) return {stacks[i].first, i + 1 < stacks.size() ? stacks[i + 1].first : -1};
        return {-1, -1};
    }
    bool Has(int tick) const { return fs::exists(Path(tick)); }
    fs::path Path(int tick) const {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", tick);
        return root / "shots" / name;
    }
    Shot Load(int tick) const {
        Shot s;
        s.tick = tick;
        s.image = kvtest::ShotAt(root / "shots", tick, 1);
        return s;
    }
    // The last screenshot taken at or before tick.
    int LastShot(int tick) const { return tick / kEvery * kEvery; }
};

RecordedRun* g_run = nullptr;

class WholeGamePictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_run = new RecordedRun;
        RecordedRun& r = *g_run;
        r.root = fs::temp_directory_path() / ("kv_pictures_" + std::to_string(::getpid()));
        fs::remove_all(r.root);
        fs::create_directories(r.root);
        fs::copy(kvtest::BuiltProgram("disc"), r.root / "disc", fs::copy_options::recursive);
        const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/MainMenuToScoreScreen.txt";
        Child game(kvtest::BuiltProgram("app/kestrava"),
                   {"--disc", (r.root / "disc").string(), "--out", (r.root / "out").string(), "--log-debug", "--card",
                    (r.root / "card").string(), "--input", script, "--frames", std::to_string(kFrames), "--log-states",
                    "--screenshots", (r.root / "shots").string(), "--screenshot-every", std::to_string(kEvery)},
                   r.root / "stdout.txt", r.root / "stderr.txt");
        if (game.Wait() != 0) r.error = "the run failed: " + game.Err();
        std::istringstream in(game.Out());
        for (std::string line; std::getline(in, line);) {
            line.erase(0, line.find_first_not_of(' '));
            const size_t colon = line.find(": ");
            if (line.rfind("states ", 0) == 0 && colon != std::string::npos)
                r.stacks.emplace_back(std::atoi(line.c_str() + 7), line.substr(colon + 2));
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

// ---- The licence movie --------------------------------------------------------------------------

// PSNR of a screenshot against a licence picture that fills the screen (4:3 on the display's 640 x
// 512), sampled bilinearly where the movie's sprite maps each pixel: texel centres 0.5 .. size -
// 0.5 spread over the screen.
double LicencePsnr(const Shot& shot, const std::vector<uint8_t>& src) {
    const int w = kvxav::kLicenceWidth, h = kvxav::kLicenceHeight;
    auto at = [&](int x, int y, int c) { return double(src[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)]); };
    double se = 0;
    size_t n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double u = (x + 0.5) / kW * (w - 1), v = (y + 0.5) / kH * (h - 1);
            const int u0 = std::min(int(u), w - 2), v0 = std::min(int(v), h - 2);
            const double fu = u - u0, fv = v - v0;
            const uint32_t px = shot.At(x, y);
            for (int c = 0; c < 3; ++c) {
                const double e = (at(u0, v0, c) * (1 - fu) + at(u0 + 1, v0, c) * fu) * (1 - fv) +
                                 (at(u0, v0 + 1, c) * (1 - fu) + at(u0 + 1, v0 + 1, c) * fu) * fv;
                const double d = double(px >> (8 * c) & 0xFF) - e;
                se += d * d;
                ++n;
            }
        }
    return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (se / double(n)));
}

double MeanBrightness(const Shot& shot) {
    double sum = 0;
    for (int y = 0; y < kH; y += 4)
        for (int x = 0; x < kW; x += 4) {
            const uint32_t px = shot.At(x, y);
            sum += double(px & 0xFF) + double(px >> 8 & 0xFF) + double(px >> 16 & 0xFF);
        }
    return sum / (3.0 * (kH / 4) * (kW / 4));
}

// After the card check the licence movie fills the screen for its four seconds, one picture a
// tick: in its middle the steady licence card within the coding's and the scaling's tolerance,
// at its start the card still fading in from black.
TEST_F(WholeGamePictureTest, TheLicenceMovieShowsItsPicturesFullScreenBeforeTheMenu) {
    const auto [from, to] = run().Span("1 f0e1d2c3");
    ASSERT_GE(from, 0) << "no licence movie";
    EXPECT_NEAR(to - from, int(kvxav::kLicencePictures), 2) << "a picture a tick";
    const Shot middle = run().Load(run().LastShot((from + to) / 2));
    const std::vector<uint8_t> card = kvxav::LicencePicture(kvxav::kLicencePictures / 2);
    // The card's drawn letters have sharp edges, which the movie's coding keeps less well than
    // flat fields: about 29.5 dB, where a wrong or shifted picture is far below 20.
    EXPECT_GE(LicencePsnr(middle, card), 28.0) << "tick " << middle.tick;
    // The first picture of the film fades in from black: against the card it is far off, and dark.
    const Shot early = run().Load(run().LastShot(from + 4));
    EXPECT_LT(LicencePsnr(early, card), LicencePsnr(middle, card) - 6.0) << "tick " << early.tick;
    EXPECT_LT(MeanBrightness(early), 0.6 * MeanBrightness(middle)) << "tick " << early.tick;
}

// ---- The main menu ------------------------------------------------------------------------------

// The range a front-end texture's texels give around (u, v) in texel units (v from the image's
// top row): the bilinear filter mixes neighbours, and a field line covers two picture lines.
Range TexelRange(const kvfep::Texture& t, double u, double v) {
    Range r;
    for (int y = int(v) - 2; y <= int(v) + 2; ++y)
        for (int x = int(u) - 1; x <= int(u) + 1; ++x) {
            const int cx = std::clamp(x, 0, t.width - 1), cy = std::clamp(y, 0, t.height - 1);
            const size_t i = size_t(cy) * size_t(t.width) + size_t(cx);
            if (t.bpp >= 24) {
                r.Add(t.pixels[i * 4], t.pixels[i * 4 + 1], t.pixels[i * 4 + 2]);
            } else {
                const size_t e = size_t(t.pixels[i]) * 4;
                r.Add(t.palette[e], t.palette[e + 1], t.palette[e + 2]);
            }
        }
    return r;
}

// The main menu's background and plates, with START highlighted.
void CheckMainMenu(const RecordedRun& run) {
    const auto [from, to] = run.Span("1 90");
    ASSERT_GE(from, 0) << "no main menu";
    ASSERT_GT(to, from + 20);
    // Late in the menu's time, well after its own loading picture has gone.
    const Shot shot = run.Load(run.LastShot(to - 4));

    const kvfep::Project menu = kvfep::MainMenuProject();
    using L = kvfep::MenuLayout;
    // Texture 0 stretched upright over the whole screen, at full colour over black.
    const kvfep::Texture& back = menu.textures[0];
    auto background = [&](int x, int y) {
        return TexelRange(back, double(x) * back.width / kW, double(y) * back.height / kH);
    };
    // Columns clear of the title and the plates, lines from the top edge to the bottom edge.
    for (int x : {1, 100, 540, 638})
        for (int y = 1; y < kH; y += 12) EXPECT_TRUE(Within(shot, x, y, background(x, y)));

    // Each plate at its button's place, its texture drawn 1:1 with the icon's colour halved: the
    // default button (START) highlighted (texture 2), the others plain (texture 1). Points left
    // and right of the centred labels.
    for (int b = 0; b < 3; ++b) {
        const kvfep::Texture& plate = menu.textures[b == 0 ? 2 : 1];
        const int top = L::y + b * L::step;
        for (int i : {3, 12, L::w - 12, L::w - 4})
            for (int j : {4, 16, 27}) {
                const int x = L::x + i, y = top + j;
                EXPECT_TRUE(Within(shot, x, y, Over(TexelRange(plate, i, j), background(x, y), 64))) << "button " << b;
            }
    }
}

// ---- The loading picture ------------------------------------------------------------------------

// The first load's picture, 512 x 512, stretched over the 640 x 448 overlay screen, which the
// display shows 640 x 512: picture column x * 512 / 640, row y.
Range LoadingRange(const tsc::Image& picture, int x, int y) {
    Range r;
    const int u = x * 512 / kW;
    for (int v = std::max(0, y - 3); v <= std::min(511, y + 3); ++v)
        for (int uu = std::max(0, u - 1); uu <= std::min(511, u + 1); ++uu) {
            const uint32_t p = picture.At(uint32_t(uu), uint32_t(v));
            r.Add(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF));
        }
    return r;
}

// Whether some screenshot from the level load's start to a few ticks into play (the display
// follows the drawing by a frame or two) shows the first load's picture at all the points; the
// last mismatch otherwise.
::testing::AssertionResult LoadingPictureShown(const RecordedRun& run, const std::vector<std::pair<int, int>>& points) {
    const auto [from, to] = run.Span("1 141179 3");
    const auto [play, end] = run.Span("1 141179 700001");
    if (from < 0 || play < 0) return ::testing::AssertionFailure() << "no level load, or no play after it";
    const tsc::Image picture = tsc::LoadingPicture(tsc::kFirstLoadHue);
    std::string last = "no screenshot";
    for (int tick = run.LastShot(from) + kEvery; tick <= play + 10; tick += kEvery) {
        if (!run.Has(tick)) continue;
        const Shot shot = run.Load(tick);
        bool all = true;
        for (auto [x, y] : points) {
            const ::testing::AssertionResult ok = Within(shot, x, y, LoadingRange(picture, x, y));
            if (!ok) {
                all = false;
                last = ok.message();
                break;
            }
        }
        if (all) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the first loading picture was not shown; last mismatch: " << last;
}

// The first load's picture, its first rows across the whole width: its hue and shade there are
// far from the main menu's dark blue at the same places, so this is the loading picture and not
// the menu left up.
void CheckLoadingPictureAcrossTheTop(const RecordedRun& run) {
    std::vector<std::pair<int, int>> points;
    // To the last column: the stretch to 640 columns once took a fifth of a texel past the
    // picture's edge there, a shade of the sky a dozen rows lower.
    for (int x : {0, 8, 160, 320, 480, 590, 639})
        for (int y : {1, 4}) points.emplace_back(x, y);
    EXPECT_TRUE(LoadingPictureShown(run, points));
}

// One run serves every moment, so the moments the game shows as it should share one test.
TEST_F(WholeGamePictureTest, TheMainMenuAndThenTheLoadingPictureShowWhatTheDiscHolds) {
    {
        SCOPED_TRACE("the main menu");
        CheckMainMenu(run());
    }
    {
        SCOPED_TRACE("the level load");
        CheckLoadingPictureAcrossTheTop(run());
    }
}

// The whole picture, down to the bottom rows: the loading screen draws sprites only, so nothing
// halves its frames, and its sprites must go into the displayed field themselves.
TEST_F(WholeGamePictureTest, TheLevelLoadShowsTheWholeFirstLoadingPicture) {
    std::vector<std::pair<int, int>> points;
    // The sky, the towers and the street, at the left, middle and right.
    for (int x : {8, 320, 560})
        for (int y : {20, 200, 260, 290, 440, 500}) points.emplace_back(x, y);
    EXPECT_TRUE(LoadingPictureShown(run(), points));
}

// ---- Play: the clock -----------------------------------------------------------------------------

// The clock: its symbol, then glyphs of the digit strip 16 wide from (22, 398) on the 640 x 448
// overlay screen, 22 high; minutes are glyphs 3 and 4, "00" all through a 10-second stunt. The
// strip's glyph 0 lights the six outer segments of a seven-segment digit, 2 texels thick, and
// leaves the middle bar dark.
TEST_F(WholeGamePictureTest, PlayShowsTheClocksMinutesAsTwoNoughts) {
    const auto [from, to] = run().Span("1 141179 700001");
    ASSERT_GE(from, 0) << "no play";
    const Shot shot = run().Load(run().LastShot(to - 10));
    tsc::Image strip;
    std::string why;
    ASSERT_TRUE(tsc::ReadPng(std::string(KV_SOURCE_DIR) + "/data/textures/hud/numerics.png", strip, why)) << why;
    constexpr int kX = 22, kY = 398, kGlyphW = 16, kGlyphH = 22;
    const double sy = double(kH) / 448.0;
    auto on = [&](int u, int v) {
        return u >= 0 && v >= 0 && u < kGlyphW && v < kGlyphH && (strip.At(uint32_t(u), uint32_t(v)) >> 24) != 0;
    };
    // A texel inside a stroke (lit with both neighbours along the stroke, and one across it, the
    // strokes being two texels thick) shows at least a third of the white, however the filters
    // mix it with its surroundings (the strip is resampled twice on its way to the display); one
    // dark in a whole 3 x 3 block shows no more than the world around.
    auto block = [&](int u, int v, bool lit) {
        if (lit)
            return on(u, v) && ((on(u - 1, v) && on(u + 1, v) && (on(u, v - 1) || on(u, v + 1))) ||
                                (on(u, v - 1) && on(u, v + 1) && (on(u - 1, v) || on(u + 1, v))));
        for (int dv = -1; dv <= 1; ++dv)
            for (int du = -1; du <= 1; ++du)
                if (on(u + du, v + dv)) return false;
        return true;
    };
    int lit = 0, dark = 0;
    for (int glyph : {3, 4})
        for (int v = 0; v < kGlyphH; ++v) {
            const int y = int((kY + v + 0.5) * sy);
            // The left stroke's brightest pixel on this line, for the dark inside to be compared
            // with whatever the world shows there.
            int stroke = 0;
            for (int u = 0; u < 5; ++u) stroke = std::max(stroke, Luma(shot.At(kX + glyph * kGlyphW + u, y)));
            for (int u = 0; u < kGlyphW; ++u) {
                const int x = kX + glyph * kGlyphW + u;
                if (block(u, v, true)) {
                    ++lit;
                    EXPECT_GE(Luma(shot.At(x, y)), 80) << "glyph " << glyph << " texel " << u << ", " << v << " at " << x << ", " << y;
                } else if (block(u, v, false) && v > 3 && v < kGlyphH - 4 && u > 4 && u < kGlyphW - 5) {
                    ++dark; // inside the nought
                    EXPECT_LT(Luma(shot.At(x, y)), stroke - 40) << "glyph " << glyph << " texel " << u << ", " << v << " at " << x << ", " << y;
                }
            }
        }
    EXPECT_GT(lit, 0);
    EXPECT_GT(dark, 0);
}

// ---- The score screen ---------------------------------------------------------------------------

// Item 11 ("SCENE FAILED : OUT OF TIME") centred in its box of the score screen's layout, in the
// library's 640 x 512 screen, which the game draws 32 lines higher on its 640 x 448 overlay
// screen: the first word's letters are the drawn font's, whose 5 x 7 grid cells are 2 x 2 texels
// each, at the places the library's text rules give them. The text reaches the display resampled:
// 14 texel rows on 8 field lines, each shown line taking part of the next, and 512 frame columns
// stretched to 640, so a cell takes part of its neighbours. A lit cell shows well above the panel
// left of the row; an unlit one inside the glyph whose four neighbours are unlit too shows no
// more than that.
TEST_F(WholeGamePictureTest, TheScoreScreenWritesTheFailureInItsRow) {
    const auto [from, to] = run().Span("1 141179 700001 17102001");
    ASSERT_GE(from, 0) << "no score screen";
    const Shot shot = run().Load(run().LastShot(kFrames));
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    const kvfep::ScoreText* line = nullptr;
    for (const kvfep::ScoreText& t : kvfep::kScoreTexts)
        if (t.item == 11) line = &t;
    ASSERT_NE(line, nullptr);
    const std::vector<kvtest::PlacedGlyph> glyphs = kvtest::PlaceText(font, u"SCENE FAILED : OUT OF TIME", line->left,
                                                                      line->top, line->right, line->bottom, line->align,
                                                                      line->scale);
    ASSERT_GE(glyphs.size(), 5u);
    auto screenY = [&](float y0, int cy) { return int((y0 - 32 + cy * 2 + 1) * double(kH) / 448.0); };
    // The panel on the same lines, left of the row's first letter.
    int background = 0;
    for (int cy = 0; cy < 7; ++cy)
        background = std::max(background, Luma(shot.At(int(glyphs[0].x0) - 4, screenY(glyphs[0].y0, cy))));
    ASSERT_LT(background, 140);
    int lit = 0, dark = 0;
    for (size_t i = 0; i < 5; ++i) { // "SCENE"
        const kvtest::PlacedGlyph& g = glyphs[i];
        auto ink = [&](int cx, int cy) {
            return cy >= 0 && cy < 7 &&
                   font.pages[0][size_t(g.glyph.v + cy * 2) * 256 + size_t(g.glyph.u + cx * 2)] != 0;
        };
        for (int cy = 0; cy < 7; ++cy)
            for (int cx = 0; cx < 5; ++cx) {
                const int x = int(g.x0) + cx * 2 + 1, y = screenY(g.y0, cy);
                const std::string where = std::string(1, char(g.c)) + " cell " + std::to_string(cx) + ", " +
                                          std::to_string(cy) + " at " + std::to_string(x) + ", " + std::to_string(y);
                if (ink(cx, cy)) {
                    ++lit;
                    EXPECT_GE(Luma(shot.At(x, y)), background + 48) << where;
                } else if (cx > 0 && cx < 4 && !ink(cx, cy - 1) && !ink(cx, cy + 1) && !ink(cx - 1, cy) &&
                           !ink(cx + 1, cy)) {
                    ++dark;
                    EXPECT_LE(Luma(shot.At(x, y)), background + kTolerance) << where;
                }
            }
    }
    EXPECT_GT(lit, 0);
    EXPECT_GT(dark, 0);
}

} // namespace
