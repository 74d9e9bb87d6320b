// The Monaco pit stop's crew in the program's own pictures: their screen (zone 2 of the level's
// visible zones) is drawn only between the crew's call and the end of their work. The car is driven
// into the pit box and left there, so that the chase camera stands still from the stop to the end
// of the run; the screen's pixels are those whose rays, through the logged camera, meet the screen's
// board (the description's place and the fence's size) before the level's surfaces (the level's
// description) and miss the car and the crew's tool chests. Hidden, they show the level behind;
// shown, the board's own colour, well away from it. The same pictures show the stunt's text boxes
// (the briefing, "hold still", "go") while the log says they are shown: each line of the frame's
// queue at (50, 70 + 16 x its place), as wide as its words are long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"
#include "app/PlayView.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace kvtest::playview;

struct Rgb {
    int r = 0, g = 0, b = 0;
    int operator[](int i) const { return i == 0 ? r : i == 1 ? g : b; }
};
Rgb At(const tsc::Image& shot, int x, int y) {
    const uint32_t p = shot.At(uint32_t(x), uint32_t(y));
    return {int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)};
}
// Whether a pixel shows a colour up to its brightness: the shading of a face depends on how it
// turns to the light, which the scene's description does not give, while its hue does not. The
// pixel is compared with the colour scaled to the pixel's brightness.
bool SameHue(const Rgb& got, const Rgb& want, int tolerance = 6) {
    const double scale = double(got.r + got.g + got.b) / std::max(1, want.r + want.g + want.b);
    if (scale < 0.6 || scale > 1.4) return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i] * scale) > tolerance) return false;
    return true;
}

// The zone changes the log reports: game frame -> the visible zones.
std::map<int, unsigned> ZoneChanges(const std::string& log) {
    std::map<int, unsigned> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        unsigned zones = 0;
        int frame = 0;
        if (std::sscanf(line.c_str(), "Render zones: 0x%X at game frame %d", &zones, &frame) == 2) out[frame] = zones;
    }
    return out;
}

// The text boxes' lines the log reports: the words, the frame shown and the frame gone (-1 while
// still shown at the end of the run).
struct TextLine {
    std::string words;
    int shown = -1, gone = -1;
};
std::vector<TextLine> TextLines(const std::string& log) {
    std::vector<TextLine> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Text box: \"", 0) != 0) continue;
        const size_t end = line.find('"', 11);
        const std::string words = line.substr(11, end - 11);
        int frame = 0;
        if (std::sscanf(line.c_str() + end, "\" shown at game frame %d", &frame) == 1) out.push_back({words, frame, -1});
        else if (std::sscanf(line.c_str() + end, "\" gone at game frame %d", &frame) == 1)
            for (TextLine& t : out)
                if (t.words == words && t.gone < 0) t.gone = frame;
    }
    return out;
}

// The columns of a queued text's line on the displayed picture: the overlay's rows 70 + 16 x place
// to 12 below, shown 512 / 448 times as tall. The text's pixels are light grey; they are looked for
// only over the score bar's dark blue panel, inside its border (columns 20 to 339, rows up to 101,
// clear of the bar's marks and the border below): the first line lies on it whole, the second with
// the upper part of its letters.
struct Columns {
    int first = -1, last = -1;
    bool Empty() const { return first < 0; }
    int Width() const { return last - first + 1; }
};
Columns TextColumns(const tsc::Image& shot, int place) {
    Columns c;
    const int top = (70 + 16 * place) * kH / 448, bottom = std::min(102, (82 + 16 * place) * kH / 448);
    for (int y = top; y < bottom; ++y)
        for (int x = 20; x < 340; ++x) {
            const Rgb p = At(shot, x, y);
            if (p.r < 100 || std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 50) continue;
            c.first = c.first < 0 ? x : std::min(c.first, x);
            c.last = std::max(c.last, x);
        }
    return c;
}

class PitCrewPictureTest : public kvtest::GameRunTest {
protected:
    bool Shot(int tick, tsc::Image& shot) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", tick);
        std::string why;
        const bool read = tsc::ReadPng((root / "shots" / name).string(), shot, why);
        EXPECT_TRUE(read) << why;
        return read;
    }
};

TEST_F(PitCrewPictureTest, TheCrewsScreenAndTheTextBoxesShowOnlyWhileTheLogSays) {
    // The winning script's stop in the pit box, then the handbrake held to the end.
    std::ofstream(root / "pad.txt") << "0 1 plug dualshock2\n0 1 hold cross\n310 1 release cross\n+0 1 hold square\n"
                                       "+40 1 release square\n+0 1 hold triangle\n";
    kvtest::Child game = Run({"--mission", "Monaco/pitstop.mps", "--input", (root / "pad.txt").string(), "--frames", "640",
                              "--screenshots", (root / "shots").string(), "--screenshot-every", "2", "--log-states"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string out = game.Out();
    const PlayLog log = ReadPlayLog(out);
    ASSERT_GE(log.playTick, 0) << out;

    // The crew shows from the call to the end of the work, hidden before and after.
    const std::map<int, unsigned> zones = ZoneChanges(out);
    ASSERT_EQ(zones.size(), 3u) << out;
    auto it = zones.begin();
    const int call = std::next(it)->first, done = std::next(it, 2)->first;
    EXPECT_EQ(it->second & 2u, 0u);
    EXPECT_EQ(std::next(it)->second & 2u, 2u);
    EXPECT_EQ(std::next(it, 2)->second & 2u, 0u);

    // The car stands in the pit box from soon after the call, and the chase camera, once it has
    // settled behind it, stands with it.
    std::vector<Camera> still;
    for (const auto& [frame, c] : log.cameras)
        if (frame >= call + 90 && frame <= 450) still.push_back(c);
    ASSERT_GE(still.size(), 4u) << out;
    for (const Camera& c : still)
        for (size_t i = 0; i < 16; ++i) ASSERT_NEAR(c.toCamera[i], still[0].toCamera[i], 0.02) << "frame " << c.frame;
    const Camera& camera = still[0];
    const Vec car = log.cars.at(still[0].frame);

    // The screen's board: a fence 7 m wide and 2 m high (pitstop.props) at (22.5, 0, 1.8), its
    // board the middle half of its height; a margin inside keeps the checks off its edges.
    const Vec boardLo{19.5, 0.65, 1.7}, boardHi{25.5, 1.35, 1.9};
    const Vec carLo{car[0] - 2.6, -0.1, car[2] - 1.4}, carHi{car[0] + 2.6, 2.2, car[2] + 1.4};
    const Vec chests[2][2] = {{{17.9, -0.1, 2.4}, {19.1, 1.1, 3.6}}, {{25.9, -0.1, 2.4}, {27.1, 1.1, 3.6}}};
    const kvlevel::Level level = SampleLevel("Monaco1");
    // The board's colour: the prop writer's fence, red 0x70, green 0x50, blue 0x20.
    const Surface boardSurface{{0x70, 0x50, 0x20}, false};
    auto shaded = [&](const Surface& s) {
        return Rgb{int(Shade(camera, s, 0)), int(Shade(camera, s, 1)), int(Shade(camera, s, 2))};
    };
    const Rgb boardColour = shaded(boardSurface);
    struct Pixel {
        int x, y;
        Rgb scene;
    };
    std::vector<Pixel> board;
    for (int y = 0; y < kH; y += 3)
        for (int x = 0; x < kW; x += 3) {
            const Ray ray = PixelRay(camera, x, y);
            const double t = BoxEntry(ray, boardLo, boardHi);
            if (!std::isfinite(t)) continue;
            const Hit behind = Cast(level, ray);
            if (behind.distance <= t || BoxEntry(ray, carLo, carHi) <= t) continue;
            if (BoxEntry(ray, chests[0][0], chests[0][1]) <= t || BoxEntry(ray, chests[1][0], chests[1][1]) <= t) continue;
            const Rgb scene = shaded(behind.surface);
            // Only where the board and the level behind it differ in hue does a pixel tell them apart.
            if (SameHue(scene, boardColour, 12)) continue;
            board.push_back({x, y, scene});
        }
    ASSERT_GE(board.size(), 20u) << "the screen is in view";

    for (int frame : {call + 100, done - 30, done - 6, done + 6, done + 60, done + 140}) {
        const int tick = log.playTick + frame;
        tsc::Image shot;
        if (!Shot(tick - tick % 2, shot)) return;
        const bool crew = frame < done;
        int asBoard = 0, asScene = 0;
        for (const Pixel& p : board) {
            const Rgb got = At(shot, p.x, p.y);
            asBoard += SameHue(got, boardColour);
            asScene += SameHue(got, p.scene);
        }
        const int n = int(board.size());
        if (crew) {
            EXPECT_EQ(asBoard, n) << "frame " << frame << ": the crew's screen is drawn";
            EXPECT_EQ(asScene, 0) << "frame " << frame << ": the level does not show through the screen";
        } else {
            EXPECT_EQ(asScene, n) << "frame " << frame << ": the level shows where the screen was";
            EXPECT_EQ(asBoard, 0) << "frame " << frame << ": the screen is gone";
        }
    }

    // The text boxes: at each frame the lines the log says are shown, in the nodes' order, each in
    // its place, starting at column 50 and as wide as its words are long against the others.
    const std::vector<TextLine> texts = TextLines(out);
    ASSERT_EQ(texts.size(), 3u) << out;
    std::map<std::string, int> widths;
    // Frames well inside each line's time: a picture shows the queue of a frame or two before.
    for (int frame : {100, call + 50, done - 20, done + 30, done + 140}) {
        std::vector<std::string> queued;
        for (const TextLine& t : texts)
            if (t.shown <= frame && (t.gone < 0 || frame < t.gone)) queued.push_back(t.words);
        const int tick = log.playTick + frame;
        tsc::Image shot;
        if (!Shot(tick - tick % 2, shot)) return;
        for (int place = 0; place < 2; ++place) {
            const Columns c = TextColumns(shot, place);
            if (place >= int(queued.size())) {
                EXPECT_TRUE(c.Empty()) << "frame " << frame << ": nothing in place " << place;
                continue;
            }
            ASSERT_FALSE(c.Empty()) << "frame " << frame << ": \"" << queued[size_t(place)] << "\" in place " << place;
            EXPECT_NEAR(c.first, 50, 3) << "frame " << frame << ": \"" << queued[size_t(place)] << "\"";
            if (place == 0) widths[queued[0]] = c.Width();
        }
    }
    ASSERT_EQ(widths.size(), 3u) << "every line was seen";
    for (const TextLine& a : texts)
        for (const TextLine& b : texts) {
            const double drawn = double(widths[a.words]) / widths[b.words];
            const double written = double(a.words.size()) / double(b.words.size());
            EXPECT_NEAR(drawn / written, 1.0, 0.25) << "\"" << a.words << "\" against \"" << b.words << "\"";
        }
}

} // namespace
