// The mission clock: counting down from a limit and up without one, pauses kept out of the
// time, the setters' floors, the glyphs it sends (positions and texture rows in sixteenths),
// the arena and missing materials, and its snapshot fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Game/LevelList.h"
#include "HudFixture.h"
#include "Mission/Base.h"
#include "Mission/Timer.h"
#include "System/OverlayTexture.h"
#include "System/Serialise.h"

using namespace kvtest;

namespace {

// Advances the game by n frames, updating the clock each time.
void Advance(CTimer& t, int n) {
    for (int i = 0; i < n; ++i) {
        CBase::IncreaseGameFrame();
        t.OnUpdate();
    }
}

// The glyph a sprite of the digit strip shows (10 = separator), or -1 when its texture rectangle
// is not exactly one row of the strip as drawn.
int GlyphOf(const Sprite& s) {
    int v0 = s.vertex[0].uv.v - 8;
    if (v0 % (16 * 22)) return -1;
    int d = v0 / (16 * 22);
    bool exact = s.vertex[0].uv.u == 8 && s.vertex[1].uv.u == 16 * 15 + 8 &&
                 s.vertex[1].uv.v == 16 * (22 * (d + 1)) - 24;
    return exact ? d : -1;
}

// The clock's text as drawn ("S" for the symbol, ":" for separators), checking each glyph's
// place: the symbol at the origin, then one glyph every 16 pixels from X + 2W.
std::string ReadClock(int x, int y) {
    std::string text;
    const std::vector<Sprite>& s = g_Hud.sprites;
    size_t i = 0;
    if (!s.empty() && s[0].material == HudTest::Overlay(2)) {
        EXPECT_EQ(PixelsOf(s[0]), (Rect{x, y, x + 32, y + 22}));
        EXPECT_EQ(s[0].vertex[0].uv.u, 8);
        EXPECT_EQ(s[0].vertex[1].uv.u, 16 * 31 + 8);
        EXPECT_EQ(s[0].vertex[1].uv.v, 16 * 21 + 8);
        text += 'S';
        i = 1;
    }
    for (int k = 0; i < s.size(); ++i, ++k) {
        int gx = x + 32 + 16 * k;
        EXPECT_EQ(PixelsOf(s[i]), (Rect{gx, y, gx + 16, y + 22})) << "glyph " << k;
        EXPECT_EQ(s[i].material, HudTest::Overlay(1));
        EXPECT_EQ(s[i].vertex[0].xyz.z, 0xFFFFFFFFu);
        int d = GlyphOf(s[i]);
        text += d == 10 ? ':' : d < 0 ? '?' : char('0' + d);
    }
    return text;
}

class TimerTest : public HudTest {};

TEST_F(TimerTest, ALimitOfAMinuteShowsOneMinuteThenRunsOutAfter3000Frames) {
    CTimer t;
    t.Reset();
    t.SetTimeLimitSecs(60.0f);
    t.Start();
    EXPECT_EQ(t.GetTimeLimitFrames(), 3000u);
    t.OnRender();
    EXPECT_EQ(ReadClock(22, 398), "S:01:00:00");
    for (const Sprite& s : g_Hud.sprites) EXPECT_EQ(s.colour.red, 127);
    Advance(t, 2999);
    EXPECT_EQ(t.GetFrameTime(), 1u);
    Advance(t, 1);
    EXPECT_EQ(t.GetFrameTime(), 0u);
    g_Hud.Clear();
    t.OnRender();
    EXPECT_EQ(ReadClock(22, 398), "S:00:00:00");
    Advance(t, 500);
    EXPECT_EQ(t.GetFrameTime(), 0u) << "never negative";
    EXPECT_EQ(t.GetElapsedFrameTime(), 3500u);
    EXPECT_FLOAT_EQ(t.GetElapsedTime(), 70.0f);
}

TEST_F(TimerTest, FramesSplitIntoMinutesSecondsAndHundredths) {
    struct Case {
        unsigned frames;
        const char* text;
    } cases[] = {{0, "S:00:00:00"},      {1, "S:00:00:02"},       {48, "S:00:00:96"},
                 {49, "S:00:00:99"},     {50, "S:00:01:00"},      {3049, "S:01:00:99"},
                 {299999, "S:99:59:99"}, {300000, "S:99:59:99"}, {0x90000000u, "S:99:59:99"}};
    for (const Case& c : cases) {
        CTimer t;
        t.m_iCurFrame = 1000 + c.frames; // an upward clock based at frame 1000
        t.m_iBaseFrame = 1000;
        g_Hud.Clear();
        t.OnRender();
        EXPECT_EQ(ReadClock(22, 398), c.text) << c.frames;
    }
}

TEST_F(TimerTest, PausedTimeIsNeverCounted) {
    CTimer t;
    Advance(t, 7);
    t.Reset();
    Advance(t, 100);
    t.Stop();
    Advance(t, 50);
    EXPECT_EQ(t.GetFrameTime(), 100u);
    t.Start();
    Advance(t, 10);
    EXPECT_EQ(t.GetFrameTime(), 110u);
    EXPECT_EQ(t.GetElapsedFrameTime(), 110u);
    t.Start(); // not paused: nothing moves
    Advance(t, 1);
    EXPECT_EQ(t.GetFrameTime(), 111u);
}

TEST_F(TimerTest, SettersOnACountdownAndOnAnUpwardClock) {
    enum Op { Set, Add, Sub };
    struct Case {
        float limit; // seconds, 0 = upward clock
        Op op;
        float seconds;
        unsigned expected; // GetFrameTime after 100 frames run and the operation
        unsigned limitAfter;
    } cases[] = {
        {10.0f, Set, 4.0f, 200, 200},   // a countdown's SetTime replaces the limit, from now
        {10.0f, Add, 2.0f, 500, 600},   // more time left
        {10.0f, Sub, 3.0f, 250, 500},   // less time left
        {10.0f, Sub, 60.0f, 0, 500},    // never below 0 left
        {0.0f, Set, 4.0f, 200, 0},      // an upward clock's SetTime moves the base
        {0.0f, Add, 2.0f, 200, 0},      // more time run
        {0.0f, Sub, 1.0f, 50, 0},       // less time run
        {0.0f, Sub, 60.0f, 0, 0},       // never below 0 run
    };
    for (const Case& c : cases) {
        CTimer t;
        t.Reset();
        t.SetTimeLimitSecs(c.limit);
        Advance(t, 100);
        if (c.op == Set) t.SetTime(c.seconds);
        if (c.op == Add) t.Add(c.seconds);
        if (c.op == Sub) t.Subtract(c.seconds);
        EXPECT_EQ(t.GetFrameTime(), c.expected) << c.limit << " " << c.op << " " << c.seconds;
        EXPECT_EQ(t.GetTimeLimitFrames(), c.limitAfter);
        Advance(t, 10);
        unsigned later = c.limit == 0.0f ? c.expected + 10 : (c.expected > 10 ? c.expected - 10 : 0);
        EXPECT_EQ(t.GetFrameTime(), later) << "keeps counting from there";
    }
}

TEST_F(TimerTest, HugeAndNegativeLimitsStayOnTheClock) {
    CTimer t;
    t.Reset();
    t.SetTimeLimitSecs(4294967295.0f); // a u32 of seconds: its frames do not wrap
    EXPECT_EQ(t.GetTimeLimitFrames(), 0x7FFFFFFFu);
    Advance(t, 10);
    EXPECT_EQ(t.GetFrameTime(), 0x7FFFFFFFu - 10);
    t.OnRender();
    EXPECT_EQ(ReadClock(22, 398), "S:99:59:99");
    t.SetTimeLimitSecs(-5.0f);
    EXPECT_EQ(t.GetTimeLimitFrames(), 0u);
    t.SetTimeLimitSecs(0.999f); // truncated towards zero: 49.95 frames
    EXPECT_EQ(t.GetTimeLimitFrames(), 49u);
    EXPECT_FLOAT_EQ(t.GetTimeLimitSecs(), 0.98f);
}

TEST_F(TimerTest, NotDrawnInTheArenaWithoutOverlaysOrDigitsButStillCounting) {
    CTimer t;
    t.Reset();
    gs_LevelList.SetLevel(29); // the stunt arena
    Advance(t, 20);
    t.OnRender();
    EXPECT_TRUE(g_Hud.sprites.empty());
    EXPECT_EQ(t.GetFrameTime(), 20u);
    gs_LevelList.SetLevel(20); // a level with no completion mark and no arena
    EnableOverlays(FALSE);
    t.OnRender();
    EXPECT_TRUE(g_Hud.sprites.empty());
    EnableOverlays(TRUE);
    // Only the digit strip: the symbol is skipped, the digits still drawn.
    LoadOverlays(2);
    CTimer t2;
    t2.OnRender();
    EXPECT_EQ(ReadClock(22, 398), ":00:00:00");
    LoadOverlays(1);
    CTimer t3;
    t3.OnRender();
    EXPECT_EQ(g_Hud.sprites.size(), 9u) << "nothing more without the strip";
}

TEST_F(TimerTest, SnapshotFieldsInTheirOrder) {
    CTimer t;
    t.m_bPaused = 1;
    t.m_iCurFrame = 0x11;
    t.m_iBaseFrame = 0x22;
    t.m_iTimeLimit = 0x33;
    t.m_iElapsedTime = 0x44;
    SerialiseRecorder r;
    t.OnSerialise(r);
    EXPECT_EQ(r.sizes, (std::vector<unsigned>{4, 4, 4, 4, 4}));
    const uint8_t expected[20] = {1, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 0x33, 0, 0, 0, 0x44, 0, 0, 0};
    ASSERT_EQ(r.bytes.size(), 20u);
    EXPECT_EQ(std::memcmp(r.bytes.data(), expected, 20), 0);
}

} // namespace
