// The fourth London stunt in the program's own pictures, one run at full throttle: the intro's
// count and "ACTION!" centred on (320, 256), the task's icon at (485, 70) blinking
// six frames on and six off for its first 100 frames and then steady, in the normal status's
// colour over the scene, the icon flying off green to the left once the landing wins, and the won
// score block in the score bar's first row. Icon pixels are computed from the icon sheet the disc
// was written from, the status colour and the scene behind (the sample level's description and
// the logged camera); the rest from the HUD's layout constants.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PlayView.h"
#include "Process.h"
#include "Screenshots.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;
using namespace kvtest::playview;

constexpr int kTicks = 570, kEvery = 2;
// The task icon: its place and size on the 640 x 448 overlay, its texture 64 texels square read
// from the last row up, and the normal status's colour.
constexpr int kIconX = 485, kIconY = 70, kIconW = 42, kIconH = 64;
constexpr int kNormal[4] = {112, 112, 0, 112};
constexpr int kFlyOffStep = 24;
// The score bar: blocks from (14 + 8, 30 + 14), 7 high, one percent 3.22 pixels; a won block
// comes to rest 9 lower.
constexpr int kBlockX = 22, kBlockY = 44 + 9, kBlockH = 7;
const int kBlockW = static_cast<int>(100.0f * 3.22f);
constexpr int kFieldShifts[] = {0, -2};

int ScreenY(double y) { return int(y * kH / 448.0); }

struct Rgb {
    int r = 0, g = 0, b = 0;
    int operator[](int i) const { return i == 0 ? r : i == 1 ? g : b; }
};
Rgb At(const tsc::Image& shot, int x, int y) {
    const uint32_t p = shot.At(uint32_t(x), uint32_t(y));
    return {int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)};
}
bool Near(const Rgb& got, const Rgb& want, int tolerance = 4, double relative = 0.04) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance + relative * want[i]) return false;
    return true;
}
int Modulate(int texel, int colour) { return std::min(255, texel * colour >> 7); }
int Blend(int src, int dst, int alpha) { return ((src - dst) * alpha >> 7) + dst; }
// The icons draw after the lighting pass, so an icon's pixel shows its texel in the status colour
// blended over the lit scene. Drawn before it, a sprite's alpha past 0x60 replaced the frame's and
// was taken for the light: the normal status's alpha of 112 darkened the icon to 7/8 (a ring of
// (173, 152, 24) where (198, 174, 27) belongs), and the failed one's 128 to the ambient light.

// The icon's texel (u, v) of the disc's task-icon material 0: the sheet's first quarter scaled up
// twice, its rows stored last first.
uint32_t IconTexel(const tsc::Image& sheet, int u, int v) {
    return sheet.At(uint32_t(u / 2), uint32_t((63 - v) / 2));
}

// One pixel of the icon to check: where it shows on the displayed picture (before the field's
// shift), and what it must show there.
struct IconPixel {
    int x, y;
    Rgb shown, hidden;
};

class StagedJumpPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kv_staged_pictures_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(kvtest::BuiltProgram("disc"), root / "disc", fs::copy_options::recursive);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    tsc::Image Shot(int tick) { return kvtest::ShotAt(root / "shots", tick, 1); }
    fs::path root;
};

// The bounding box of the near-white pixels around the middle of the view, clear of the clock and
// the speedometer: the count and "ACTION!", which the front end draws on the displayed picture's
// (320, 256).
struct Box {
    int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < 0; }
    double Cx() const { return (x0 + x1 + 1) / 2.0; }
    double Cy() const { return (y0 + y1 + 1) / 2.0; }
};
Box WhiteText(const tsc::Image& shot) {
    Box b;
    for (int y = 150; y < 350; ++y)
        for (int x = 160; x < 480; ++x) {
            const Rgb c = At(shot, x, y);
            if (c.r < 215 || c.g < 215 || c.b < 215) continue;
            b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
        }
    return b;
}

TEST_F(StagedJumpPictureTest, TheCountActionTheTaskIconAndTheWonScoreBlock) {
    std::ofstream(root / "pad.txt") << "0 1 plug dualshock2\n0 1 hold cross\n";
    Child game(kvtest::BuiltProgram("app/kestrava"),
               {"--disc", (root / "disc").string(), "--out", (root / "out").string(), "--log-debug", "--mission", "London/stunt4.mps",
                "--input", (root / "pad.txt").string(), "--frames", std::to_string(kTicks), "--screenshots",
                (root / "shots").string(), "--screenshot-every", std::to_string(kEvery), "--log-states"},
               root / "stdout.txt", root / "stderr.txt");
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string out = game.Out();

    // The play starts at the tick its state is entered; until "ACTION!" (game frame 201) the car
    // stands and the camera with it, as the cameras logged at frames 50 to 200 show.
    const PlayLog log = ReadPlayLog(out);
    const int playTick = log.playTick;
    std::vector<Camera> cameras;
    for (const auto& [frame, c] : log.cameras)
        if (frame <= 200) cameras.push_back(c);
    ASSERT_GE(playTick, 0) << out;
    ASSERT_GE(cameras.size(), 3u) << out;
    for (const Camera& c : cameras)
        for (size_t i = 0; i < 16; ++i) ASSERT_NEAR(c.toCamera[i], cameras[0].toCamera[i], 1e-4) << "frame " << c.frame;
    const Camera& camera = cameras[0];
    ASSERT_NE(out.find("mission: score entry 0 won"), std::string::npos) << out;

    // The icon's pixels whose texels and scene are the same two texels and pixels around.
    tsc::Image sheet;
    std::string why;
    ASSERT_TRUE(tsc::ReadPng(std::string(KV_SOURCE_DIR) + "/data/textures/taskicon.png", sheet, why)) << why;
    const kvlevel::Level level = SampleLevel();
    auto sceneAt = [&](int x, int y) { return Cast(level, PixelRay(camera, x, y)).surface; };
    std::vector<IconPixel> icon;
    int opaque = 0;
    for (int oy = kIconY + 3; oy < kIconY + kIconH - 3; oy += 2)
        for (int ox = kIconX + 3; ox < kIconX + kIconW - 3; ox += 2) {
            const int u = int(0.5 + (ox - kIconX + 0.5) * 63.0 / kIconW);
            const int v = int(63.5 - (oy - kIconY + 0.5) * 63.0 / kIconH);
            const uint32_t t = IconTexel(sheet, u, v);
            bool steady = true;
            for (int du = -2; du <= 2; ++du)
                for (int dv = -3; dv <= 3; ++dv)
                    steady = steady && u + du >= 0 && u + du < 64 && v + dv >= 0 && v + dv < 64 &&
                             IconTexel(sheet, u + du, v + dv) == t;
            const int x = ox, y = ScreenY(oy + 0.5);
            const Surface behind = sceneAt(x, y);
            for (int dx = -3; dx <= 3; dx += 3)
                for (int dy = -4; dy <= 4; dy += 2) steady = steady && sceneAt(x + dx, y + dy) == behind;
            if (!steady) continue;
            IconPixel p{x, y, {}, {}};
            const int alpha = Modulate(int(t >> 24), kNormal[3]);
            for (int i = 0; i < 3; ++i) {
                const int scene = int(Shade(camera, behind, i));
                const int c = Blend(Modulate(int(t >> (8 * i) & 0xFF), kNormal[i]), scene, alpha);
                (i == 0 ? p.hidden.r : i == 1 ? p.hidden.g : p.hidden.b) = scene;
                (i == 0 ? p.shown.r : i == 1 ? p.shown.g : p.shown.b) = c;
            }
            opaque += (t >> 24) != 0;
            icon.push_back(p);
        }
    ASSERT_GT(opaque, 10) << "the icon has pixels of its own to check";
    ASSERT_GT(icon.size(), size_t(opaque) + 10) << "and pixels where the scene shows through";

    // Until "ACTION!" every picture shows the icon whole or not at all: not before the task
    // starts, then six frames on and six off (three pictures each) for 100 frames, then steady.
    auto shows = [&](const tsc::Image& shot, bool shown) {
        for (int shift : kFieldShifts) {
            bool all = true;
            for (const IconPixel& p : icon) all = all && Near(At(shot, p.x, p.y + shift), shown ? p.shown : p.hidden);
            if (all) return true;
        }
        return false;
    };
    std::string pattern;
    Box count;
    for (int tick = kEvery * ((playTick + kEvery) / kEvery); tick <= playTick + 200; tick += kEvery) {
        const tsc::Image shot = Shot(tick);
        const bool on = shows(shot, true), off = shows(shot, false);
        // Until the play's first picture is shown the loading screen stays.
        if (pattern.empty() && !on && !off) continue;
        EXPECT_TRUE(on != off) << "tick " << tick << ": the icon is neither whole nor absent";
        pattern += on ? '#' : '.';
        const Box b = WhiteText(shot);
        if (count.Empty()) count = b; // the first count, while it is still small
    }
    const size_t first = pattern.find('#');
    ASSERT_NE(first, std::string::npos) << pattern;
    const std::string blinking = pattern.substr(first, 8 * 6);
    EXPECT_EQ(blinking, std::string("###...###...###...###...###...###...###...###...")) << pattern;
    EXPECT_EQ(pattern.find('.', first + 8 * 6), std::string::npos) << "steady after 100 frames: " << pattern;

    // The count's digit, centred on (320, 256), taller than wide.
    ASSERT_FALSE(count.Empty()) << "no count drawn";
    EXPECT_NEAR(count.Cx(), 320.0, 4.0);
    EXPECT_NEAR(count.Cy(), 256.0, 6.0);
    EXPECT_GT(count.y1 - count.y0, count.x1 - count.x0);

    // After the count: "ACTION!", seven glyphs wide on the same centre; then, once the landing
    // wins, the icon flies off green, 24 pixels further left on each frame, and the won block
    // lies in the bar's first row, 322 pixels from x 22.
    Box action;
    bool flewOff = false, block = false;
    for (int tick = playTick + 200 + kEvery; tick <= kTicks; tick += kEvery) {
        const tsc::Image shot = Shot(tick);
        const Box b = WhiteText(shot);
        if (action.Empty() && b.x1 - b.x0 > 3 * (b.y1 - b.y0)) action = b;
        // The fly-off: the icon's left edge k steps left, greener than it is red or blue.
        for (int k = 1; k <= 6 && !flewOff; ++k) {
            const int left = kIconX - kFlyOffStep * k;
            int green = 0, beyond = 0;
            for (int oy = kIconY + 8; oy < kIconY + kIconH - 8; oy += 4) {
                const int y = ScreenY(oy + 0.5);
                const Rgb in = At(shot, left + 6, y), out = At(shot, left - 6, y);
                green += in.g > in.r + 20 && in.g > in.b;
                beyond += out.g > out.r + 20 && out.g > out.b && out.b < 120;
            }
            flewOff = green >= 3 && beyond == 0;
        }
        // The won block: green along its row from x 22 to 344, not beyond.
        int inside = 0, outside = 0;
        for (int shift : kFieldShifts) {
            const int y = ScreenY(kBlockY + kBlockH / 2.0) + shift;
            int in = 0;
            for (int x = kBlockX + 4; x < kBlockX + kBlockW - 4; x += 8) {
                const Rgb c = At(shot, x, y);
                in += c.g > c.r + 30 && c.g > c.b + 30;
            }
            const Rgb past = At(shot, kBlockX + kBlockW + 6, y);
            inside = std::max(inside, in);
            outside += past.g > past.r + 30 && past.g > past.b + 30;
        }
        block = block || (inside >= (kBlockW - 8) / 8 && outside == 0);
    }
    ASSERT_FALSE(action.Empty()) << "no \"ACTION!\" drawn";
    EXPECT_NEAR(action.Cx(), 320.0, 4.0);
    EXPECT_NEAR(action.Cy(), 256.0, 6.0);
    EXPECT_TRUE(flewOff) << "the icon never flew off green";
    EXPECT_TRUE(block) << "the won block never lay in the bar's first row";
}

} // namespace
