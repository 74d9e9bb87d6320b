// The card check's screens as the player sees them, headless: the program run on a copy of the
// sample disc with a card folder in each state the check answers, a screenshot taken while each
// screen is up. Every picture is checked against the card project's own data: the screen's text
// laid out as the front-end library lays out a centred text in its box (the drawn font's glyph
// offsets and widths, its line height), each glyph's 5 x 7 cells lit or dark as its font page
// says, over the backdrop's colour; and the highlighted button's plate in the plate's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <numeric>
#include <string>
#include <vector>

#include "GameRun.h"
#include "fep/CardSprites.h"
#include "fep/SampleMenus.h"
#include "font/FontWriter.h"
#include "saves/SaveFileWriter.h"
#include "Screenshots.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;

// The sample disc boots SLES_123.45 in PAL: its save folders are named "BESLES-12345" + suffix.
constexpr const char* kOptionsFolder = "BESLES-12345KVCONFIG";
constexpr int kW = 640, kH = 512;
constexpr int kTolerance = 3;

int Luma(uint32_t v) { return (int(v & 0xFF) + int((v >> 8) & 0xFF) + int((v >> 16) & 0xFF)) / 3; }
// A sprite texel under the library's halved icon colour (64 of 128).
int Halved(uint32_t texel, int shift) { return int((texel >> shift) & 0xFF) * 64 >> 7; }

::testing::AssertionResult ShowsColour(const tsc::Image& shot, int x, int y, uint32_t texel) {
    const uint32_t v = shot.At(uint32_t(x), uint32_t(y));
    for (int shift : {0, 8, 16}) {
        const int got = int((v >> shift) & 0xFF), want = Halved(texel, shift);
        if (std::abs(got - want) > kTolerance)
            return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << std::hex << (v & 0xFFFFFF)
                                                 << ", expected the texel " << texel << " at half intensity";
    }
    return ::testing::AssertionSuccess();
}

const kvfep::Screen& ScreenOf(const kvfep::Project& p, const std::string& label) {
    for (const kvfep::Screen& s : p.screens)
        if (s.label == label) return s;
    ADD_FAILURE() << "the card project has no screen " << label;
    return p.screens.front();
}

// The screen's message in its box, centred as the library centres it: each glyph's 5 x 7 cells
// (2 x 2 texels each) where the pen puts them, lit or not as the font page says. The library's y
// is drawn 32 lines higher on the game's 640 x 448 overlay screen, which the display shows
// 640 x 512 from two interlaced fields, so the whole text may sit a line or two off the ideal
// rows: the one offset that fits best (at most 2 lines, 1 column) is taken for the whole text.
// Then every lit cell shows well above the backdrop, and every unlit cell with no lit cell next to
// it (in its glyph or the next) shows no more than the backdrop.
void CheckMessage(const tsc::Image& shot, const std::string& label) {
    const kvfep::Project project = kvfep::CardProject();
    const kvfep::Screen& screen = ScreenOf(project, label);
    const auto text = std::find_if(screen.icons.begin(), screen.icons.end(), [](const kvfep::Icon& i) { return i.text; });
    ASSERT_NE(text, screen.icons.end());
    const std::u16string message = project.texts.at(text->textNumber);
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    auto glyph = [&](char16_t c) {
        for (const kvfont::Glyph& g : font.glyphs)
            if (g.code == c) return g;
        return kvfont::Glyph{};
    };
    auto kerning = [&](char16_t previous, char16_t c) {
        auto cls = [](char16_t k) { return k >= 'A' && k <= 'Z' ? k - 'A' : k >= 'a' && k <= 'z' ? 26 + (k - 'a') : -1; };
        return cls(previous) < 0 || cls(c) < 0 ? 0 : font.kerning[size_t(cls(previous) * 52 + cls(c))];
    };
    float width = 0;
    char16_t previous = 0;
    for (char16_t c : message) {
        if (c == u' ') {
            width += font.spaceWidth;
        } else {
            const kvfont::Glyph g = glyph(c);
            ASSERT_EQ(g.code, c) << "the drawn font has no glyph for " << char(c);
            width += float(g.xoff) - 1.0f + float(g.w) - float(kerning(previous, c));
        }
        previous = c;
    }
    const int left = text->points[0][0], top = text->points[0][1], right = text->points[3][0], bottom = text->points[3][1];
    const int x = int(float(left + (right - left) / 2) - width * 0.5f);
    const int y = int(float(top + (bottom - top) / 2) - float(font.lineHeight) * 0.5f);

    struct Cell {
        int x, y; // top-left texel in the library's screen
        bool lit;
        std::string what;
    };
    std::vector<Cell> cells;
    int pen = x;
    previous = 0;
    for (char16_t c : message) {
        if (c == u' ') {
            pen += font.spaceWidth;
            previous = c;
            continue;
        }
        const kvfont::Glyph g = glyph(c);
        pen -= kerning(previous, c);
        for (int cy = 0; cy < 7; ++cy)
            for (int cx = 0; cx < 5; ++cx)
                cells.push_back({pen + g.xoff + cx * 2, y + g.yoff + cy * 2,
                                 font.pages[0][size_t(g.v + cy * 2) * 256 + size_t(g.u + cx * 2)] != 0,
                                 std::string(1, char(c)) + " cell " + std::to_string(cx) + ", " + std::to_string(cy)});
        pen += g.xoff + g.w - 1;
        previous = c;
    }
    auto alone = [&](const Cell& c) {
        for (const Cell& o : cells)
            if (o.lit && std::abs(o.x - c.x) <= 2 && std::abs(o.y - c.y) <= 2) return false;
        return true;
    };
    // The backdrop on the text's lines, left of it.
    const uint32_t backdrop = kvfep::CardSpriteImage(kvfep::kCardBackdropMaterial).At(0, 0);
    auto screenY = [&](int libraryY) { return int((libraryY - 32 + 1) * double(kH) / 448.0); };
    for (int line = y; line < y + font.lineHeight; line += 3) ASSERT_TRUE(ShowsColour(shot, x - 8, screenY(line), backdrop));
    const int dark = Luma(shot.At(uint32_t(x - 8), uint32_t(screenY(y))));

    auto luma = [&](const Cell& c, int dx, int dy) { return Luma(shot.At(uint32_t(c.x + 1 + dx), uint32_t(screenY(c.y) + dy))); };
    // The card screens' text does not wobble: each glyph is snapped to whole field lines and
    // texels, so a lit cell may show on the line above or below where its texels would fall.
    auto fits = [&](const Cell& c, int dx, int dy) {
        if (!c.lit) return !alone(c) || luma(c, dx, dy) <= dark + kTolerance;
        return std::max({luma(c, dx, dy - 1), luma(c, dx, dy), luma(c, dx, dy + 1)}) >= dark + 48;
    };
    int bestX = 0, bestY = 0;
    size_t best = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const size_t n = size_t(std::count_if(cells.begin(), cells.end(), [&](const Cell& c) { return fits(c, dx, dy); }));
            if (n > best) best = n, bestX = dx, bestY = dy;
        }
    int lit = 0, unlit = 0;
    for (const Cell& c : cells) {
        lit += c.lit;
        unlit += !c.lit && alone(c);
        EXPECT_TRUE(fits(c, bestX, bestY)) << label << " " << c.what << " (" << (c.lit ? "lit" : "dark") << ") shows "
                                           << luma(c, bestX, bestY) << " over a backdrop of " << dark << ", the text moved by "
                                           << bestX << ", " << bestY;
    }
    EXPECT_GT(lit, 0);
    EXPECT_GT(unlit, 0);
}

// The screen's first button is the one the pad is on: its plate in the highlight's colour, at
// its left end (clear of the centred label); the screen's corners show the backdrop.
void CheckPlatesAndBackdrop(const tsc::Image& shot, const std::string& label) {
    const kvfep::Project project = kvfep::CardProject();
    const kvfep::Screen& screen = ScreenOf(project, label);
    const uint32_t backdrop = kvfep::CardSpriteImage(kvfep::kCardBackdropMaterial).At(0, 0);
    for (auto [x, y] : {std::pair{2, 2}, {kW - 3, 2}, {2, kH - 3}, {kW - 3, kH - 3}}) EXPECT_TRUE(ShowsColour(shot, x, y, backdrop));
    if (screen.buttons.empty()) return;
    const kvfep::Button& b = screen.buttons.front();
    const kvfep::Icon& plate = b.groups[1].front();
    const uint32_t highlight = kvfep::CardSpriteImage(kvfep::kCardHighlightMaterial).At(0, 0);
    for (int dy : {4, plate.height / 2, plate.height - 5})
        EXPECT_TRUE(ShowsColour(shot, b.x + 4, int((b.y + dy - 32) * double(kH) / 448.0), highlight)) << label;
}

class CardScreensPictureTest : public kvtest::GameRunTest {
protected:
    // Runs the program with a pad in port 1 to the last tick looked at, with a screenshot of each
    // (every so many ticks as divide them all: a screenshot costs as much as drawing a few ticks).
    void Play(std::vector<std::string> args, std::initializer_list<int> ticks) {
        const fs::path script = root / "pad.txt";
        std::ofstream(script) << "0 1 plug dualshock2\n";
        int every = 0;
        for (int tick : ticks) every = std::gcd(every, tick);
        args.insert(args.end(), {"--input", script.string(), "--frames", std::to_string(std::max(ticks)), "--screenshots",
                                 (root / "shots").string(), "--screenshot-every", std::to_string(every)});
        Child game = Run(args);
        ASSERT_EQ(game.Wait(), 0) << game.Err();
        log = game.Out();
    }
    tsc::Image Shot(int tick) { return kvtest::ShotAt(root / "shots", tick, 1); }
    void CheckScreen(int tick, const std::string& label) {
        SCOPED_TRACE(label + " at tick " + std::to_string(tick));
        const tsc::Image shot = Shot(tick);
        ASSERT_EQ(shot.width, unsigned(kW));
        CheckMessage(shot, label);
        CheckPlatesAndBackdrop(shot, label);
    }
    fs::path Card() {
        fs::create_directories(root / "card");
        return root / "card";
    }
    std::string log;
};

TEST_F(CardScreensPictureTest, WithoutACardTheCheckSaysSoAndOffersToGoOn) {
    Play({"--no-card"}, {100});
    CheckScreen(100, "NOCA");
}

TEST_F(CardScreensPictureTest, AnEmptyCardShowsTheOptionsBeingSaved) {
    Play({"--card", Card().string()}, {12});
    CheckScreen(12, "SAVI");
}

TEST_F(CardScreensPictureTest, DamagedOptionsShowLoadingThenTheFailureWithItsChoices) {
    fs::create_directories(Card() / kOptionsFolder);
    const kvsave::ConfigRecord options;
    const std::vector<uint8_t> config = kvsave::ConfigFile(options, kvsave::ConfigDamage::FlippedByte);
    std::ofstream(Card() / kOptionsFolder / "Config", std::ios::binary)
        .write(reinterpret_cast<const char*>(config.data()), std::streamsize(config.size()));
    Play({"--card", Card().string()}, {50, 150});
    CheckScreen(50, "LOCO");
    CheckScreen(150, "LOFA");
    EXPECT_NE(log.find("could not load the options"), std::string::npos) << log;
}

// The PC refuses the options folder (a file stands where it must go): the save fails on its
// screen, and the log says which file and why.
TEST_F(CardScreensPictureTest, ASaveThePCRefusesShowsTheFailureWithItsChoices) {
    std::ofstream(Card() / kOptionsFolder) << "not a folder";
    Play({"--card", Card().string()}, {120});
    CheckScreen(120, "SAFA");
    EXPECT_NE(log.find("could not save the options"), std::string::npos) << log;
}

} // namespace
