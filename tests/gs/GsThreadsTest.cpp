// How the drawing threads share a primitive's rows: each worker draws its bands, neighbouring
// bands of one worker as one part, with the registers' state it keeps from its last part. Flat
// primitives are added onto a black frame, so that a row drawn twice shows as twice the colour
// and a row left out as black, and each pixel is checked against the count of primitives whose
// geometry covers it.
#include "GsTestUtil.h"
#include "gs/GsAdaptation.h"
#include "gs/GsDrawingStats.h"

#include <array>

using namespace gstest;
namespace gs = hw::gs;

namespace {

// A rectangle of pixels [x0, x1) x [y0, y1) and the red it adds to each of them.
struct Box {
    int x0, y0, x1, y1;
    uint32_t red;
};

constexpr uint64_t kBlend = 0x40; // PRIM's ABE

// Drawn as a sprite, or as two triangles split along a diagonal: a quad's triangles cover each of
// its pixels once, so the pixels are the box's either way.
void AddBox(Packet& p, const Box& b, bool triangles) {
    const uint64_t colour = Rgba(b.red, 0, 0, 0x80);
    if (!triangles) {
        p.Ad(gs::PRIM, 6 | kBlend).Ad(gs::RGBAQ, colour);
        p.Ad(gs::XYZ2, Xyz(b.x0 * 16, b.y0 * 16, 0)).Ad(gs::XYZ2, Xyz(b.x1 * 16, b.y1 * 16, 0));
        return;
    }
    p.Ad(gs::PRIM, 3 | kBlend).Ad(gs::RGBAQ, colour);
    p.Ad(gs::XYZ2, Xyz(b.x0 * 16, b.y0 * 16, 0)).Ad(gs::XYZ2, Xyz(b.x1 * 16, b.y0 * 16, 0));
    p.Ad(gs::XYZ2, Xyz(b.x0 * 16, b.y1 * 16, 0));
    p.Ad(gs::XYZ2, Xyz(b.x1 * 16, b.y0 * 16, 0)).Ad(gs::XYZ2, Xyz(b.x1 * 16, b.y1 * 16, 0));
    p.Ad(gs::XYZ2, Xyz(b.x0 * 16, b.y1 * 16, 0));
}

// Boxes beginning and ending inside bands of 32 rows and on their edges, over one band, two,
// most of the frame and all of it, tall and thin; each adds a red of its own (a power of two), so
// that every pixel's red says which boxes drew it, at most once each.
constexpr std::array<Box, 7> kBoxes{{
    {0, 0, 512, 512, 1},
    {3, 5, 200, 27, 2},        // inside one band
    {40, 20, 300, 100, 4},     // from inside a band into the third
    {100, 64, 180, 192, 8},    // on the edges of bands and of pairs of them
    {7, 31, 505, 481, 16},     // one row before a band to one row after one
    {250, 1, 262, 511, 32},    // tall and thin: a diagonal across every band
    {60, 33, 470, 95, 64},
}};

// Frame 0 black, with blending (Cs - 0) * 128 / 128 + Cd: each box's colour adds onto the frame.
// Each box in a scissor of its own (the box's columns, rows 0 to 511): the registers change from
// one box to the next, and a part drawn with the last box's state would miss columns or write
// outside them.
std::vector<uint32_t> DrawBoxes(int threads, bool triangles) {
    gs::SetDrawingThreads(threads);
    ResetAndSetUp();
    Packet clear;
    clear.Ad(gs::PRIM, 6).Ad(gs::RGBAQ, Rgba(0, 0, 0, 0));
    clear.Ad(gs::XYZ2, Xyz(0, 0, 0)).Ad(gs::XYZ2, Xyz(512 * 16, 512 * 16, 0));
    clear.Ad(gs::ALPHA_1, Alpha(0, 2, 2, 1, 128));
    clear.Send();
    Packet p;
    for (const Box& b : kBoxes) {
        p.Ad(gs::SCISSOR_1, Scissor(uint32_t(b.x0), uint32_t(b.x1 - 1), 0, 511));
        AddBox(p, b, triangles);
    }
    p.Send();
    std::vector<uint32_t> out = ReadRect(PSMCT32, kFrameBlock, kFrameWidth, 0, 0, 512, 512);
    gs::SetDrawingThreads(1);
    return out;
}

// The frame every box drawn `rounds` times leaves: each pixel the sum of its boxes' reds.
std::vector<uint32_t> BoxesDrawn(uint32_t rounds) {
    std::vector<uint32_t> frame(512 * 512, 0);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            for (const Box& b : kBoxes)
                if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) frame[size_t(y) * 512 + size_t(x)] += rounds * b.red;
    return frame;
}

// Each pixel's red against the expected; the first five wrong pixels are reported.
void ExpectReds(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& expected) {
    int wrong = 0;
    for (size_t i = 0; i < frame.size() && wrong < 5; ++i)
        if ((frame[i] & 0xFF) != expected[i]) {
            ++wrong;
            ADD_FAILURE() << "pixel (" << i % 512 << ", " << i / 512 << ") red " << (frame[i] & 0xFF) << ", expected "
                          << expected[i];
        }
}

}  // namespace

// Two drawing threads, a fresh GS and the timed adaptation on: the statistics it starts from.
gs::DrawingStats StartTimedAdaptation() {
    gs::SetDrawingThreads(2);
    ResetAndSetUp();
    gs::SetDrawingAdaptation(gs::DrawingAdaptation::Timed);
    return gs::DrawingStatsNow();
}

// Every thread count draws each box's pixels once, and no others: a worker's neighbouring bands
// drawn as one part, and the state kept between its parts, leave out no row and draw none twice.
TEST(GsThreads, EachBoxIsDrawnOnceAtEveryThreadCount) {
    const std::vector<uint32_t> expected = BoxesDrawn(1);
    for (bool triangles : {false, true})
        for (int threads : {1, 2, 3, 4, 5, 8}) {
            SCOPED_TRACE(triangles ? "triangles" : "sprites");
            SCOPED_TRACE("threads " + std::to_string(threads));
            const std::vector<uint32_t> frame = DrawBoxes(threads, triangles);
            ExpectReds(frame, expected);
        }
}

namespace {

// The boxes one by one, a vertical blank after each: with the adaptation taking turns field by
// field, every other box is drawn on the game's thread, the rest by the workers, while the
// workers may still be drawing the box before.
std::vector<uint32_t> DrawBoxesTakingTurns(int threads, bool triangles, gs::DrawingStats& stats) {
    gs::SetDrawingThreads(threads);
    ResetAndSetUp();
    gs::SetDrawingAdaptation(gs::DrawingAdaptation::Alternate);
    Packet clear;
    clear.Ad(gs::PRIM, 6).Ad(gs::RGBAQ, Rgba(0, 0, 0, 0));
    clear.Ad(gs::XYZ2, Xyz(0, 0, 0)).Ad(gs::XYZ2, Xyz(512 * 16, 512 * 16, 0));
    clear.Ad(gs::ALPHA_1, Alpha(0, 2, 2, 1, 128));
    clear.Send();
    bool odd = false;
    for (int round = 0; round < 2; ++round)
        for (const Box& b : kBoxes) {
            Packet p;
            p.Ad(gs::SCISSOR_1, Scissor(uint32_t(b.x0), uint32_t(b.x1 - 1), 0, 511));
            AddBox(p, b, triangles);
            p.Send();
            gs::FieldScanned(odd = !odd);
        }
    std::vector<uint32_t> out = ReadRect(PSMCT32, kFrameBlock, kFrameWidth, 0, 0, 512, 512);
    stats = gs::DrawingStatsNow();
    gs::SetDrawingAdaptation(gs::DrawingAdaptation::Off);
    gs::SetDrawingThreads(1);
    return out;
}

} // namespace

// The drawing moved between the workers and the game's thread at any moment leaves every box's
// pixels drawn once per round, as on one thread.
TEST(GsThreads, DrawingMovedBetweenWorkersAndTheGamesThreadDrawsEachBoxOnce) {
    const std::vector<uint32_t> expected = BoxesDrawn(2);
    for (bool triangles : {false, true})
        for (int threads : {2, 4}) {
            SCOPED_TRACE(triangles ? "triangles" : "sprites");
            SCOPED_TRACE("threads " + std::to_string(threads));
            gs::DrawingStats stats;
            const std::vector<uint32_t> frame = DrawBoxesTakingTurns(threads, triangles, stats);
            EXPECT_GT(stats.adaptedHere, 0u) << "the game's thread drew none of them";
            EXPECT_GT(stats.queued, 0u) << "the workers drew none of them";
            ExpectReds(frame, expected);
        }
}

namespace {

// The workers see what is queued only when the game's thread waits for them, so that everything
// below is queued before any of it is drawn, and what the queue keeps for it adds up.
class QueuedUntilWaited {
public:
    explicit QueuedUntilWaited(int threads) {
        gs::SetDrawingThreads(threads);
        ResetAndSetUp();
        hw::gs::detail::gPublishOnlyToWait = true;
    }
    ~QueuedUntilWaited() {
        hw::gs::detail::gPublishOnlyToWait = false;
        gs::SetDrawingThreads(1);
    }
    QueuedUntilWaited(const QueuedUntilWaited&) = delete;
    QueuedUntilWaited& operator=(const QueuedUntilWaited&) = delete;
};

// Sprite k of the run: a box 40 x 24 somewhere on the frame, in a scissor of its own columns.
struct ScissoredBox {
    int x0, y0, x1, y1; // the box, x1 and y1 exclusive
    int sx0, sx1;       // the scissor's columns, inclusive
};
ScissoredBox ScissoredBoxOf(int k) {
    const int x0 = (k * 37) % 460, y0 = (k * 53) % 480;
    return {x0, y0, x0 + 40, y0 + 24, x0 + k % 7, x0 + 20 + k % 11};
}

} // namespace

// More primitives than the queue keeps decoded states for, each in a scissor of its own and
// each sent its scissor twice (the second time with the values it holds, as the front end sends a
// sprite's whole state before each sprite): the game's thread waits for the workers rather than
// keep more than 256 states, the repeated scissor shares its state, and every sprite draws in its
// own scissor, counted into each pixel's red.
TEST(GsThreads, QueuedStatesStayFewAndEachPrimitiveDrawsWithItsOwn) {
    constexpr int kSprites = 300;
    std::vector<uint32_t> expected(512 * 512, 0);
    for (int k = 0; k < kSprites; ++k) {
        const ScissoredBox b = ScissoredBoxOf(k);
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = std::max(b.x0, b.sx0); x < b.x1 && x <= b.sx1; ++x) expected[size_t(y) * 512 + size_t(x)] += 1;
    }
    for (int threads : {2, 4, 8}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        QueuedUntilWaited queue(threads);
        const gs::DrawingStats before = gs::DrawingStatsNow();
        Packet p;
        p.Ad(gs::ALPHA_1, Alpha(0, 2, 2, 1, 128));
        for (int k = 0; k < kSprites; ++k) {
            const ScissoredBox b = ScissoredBoxOf(k);
            const uint64_t scissor = Scissor(uint32_t(b.sx0), uint32_t(b.sx1), 0, 511);
            p.Ad(gs::SCISSOR_1, scissor).Ad(gs::SCISSOR_1, scissor);
            AddBox(p, {b.x0, b.y0, b.x1, b.y1, 1}, false);
        }
        p.Send();
        const std::vector<uint32_t> frame = ReadRect(PSMCT32, kFrameBlock, kFrameWidth, 0, 0, 512, 512);
        const gs::DrawingStats after = gs::DrawingStatsNow();
        EXPECT_EQ(after.queued - before.queued, uint64_t(kSprites));
        EXPECT_GT(after.sharedWaits - before.sharedWaits, 0u) << "the queue never held too many states";
        EXPECT_LE(after.sharedKeptMost, 256u);
        ExpectReds(frame, expected);
    }
}

namespace {

constexpr uint32_t kTextureBlock = 0x3000; // past the frame's 768 rows and the depth buffer
constexpr int kTextureSize = 128;          // 64 KiB of 32-bit texels

// Texture k's texel (x, y), a word of its own.
uint32_t TexelOf(int k, int x, int y) {
    return uint32_t(k + 1) * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
}

} // namespace

// Textures sent one after another into the blocks the sprite queued before each reads: every
// transfer goes into the queue behind that sprite, and the game's thread keeps at most a
// megabyte of their image data for the workers (24 textures of 64 KiB were queued before any was
// drawn), waiting for them to write it instead. Each sprite copies its own texture one texel to a
// pixel into its own place on the frame.
TEST(GsThreads, TexturesQueuedBehindTheirReadersKeepAMegabyteAndEachSpriteShowsItsOwn) {
    constexpr int kTextures = 24, kRows = 768;
    for (int threads : {2, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        QueuedUntilWaited queue(threads);
        const gs::DrawingStats before = gs::DrawingStatsNow();
        Packet()
            .Ad(gs::SCISSOR_1, Scissor(0, 511, 0, kRows - 1)).Ad(gs::ZBUF_1, Zbuf(kZBlock / 32, PSMZ24, true))
            .Ad(gs::TEX0_1, Tex0(kTextureBlock, kTextureSize / 64, PSMCT32, 7, 7, true, 1)).Ad(gs::TEX1_1, kNearest)
            .Send();
        // A packet a texture: a GIF tag loops at most 32,767 times.
        for (int k = 0; k < kTextures; ++k) {
            Packet p;
            p.Ad(gs::BITBLTBUF, uint64_t(kTextureBlock) << 32 | uint64_t(kTextureSize / 64) << 48).Ad(gs::TRXPOS, 0)
                .Ad(gs::TRXREG, uint64_t(kTextureSize) | uint64_t(kTextureSize) << 32).Ad(gs::TRXDIR, 0);
            for (int y = 0; y < kTextureSize; ++y)
                for (int x = 0; x < kTextureSize; x += 2)
                    p.Ad(gs::HWREG, TexelOf(k, x, y) | uint64_t(TexelOf(k, x + 1, y)) << 32);
            const int px = k % 4 * kTextureSize, py = k / 4 * kTextureSize;
            p.Ad(gs::PRIM, 0x116).Ad(gs::RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80))
                .Ad(gs::UV, Uv(8, 8)).Ad(gs::XYZ2, Xyz(px * 16, py * 16, 0))
                .Ad(gs::UV, Uv(kTextureSize * 16 + 8, kTextureSize * 16 + 8))
                .Ad(gs::XYZ2, Xyz((px + kTextureSize) * 16, (py + kTextureSize) * 16, 0));
            p.Send();
        }
        const std::vector<uint32_t> frame = ReadRect(PSMCT32, kFrameBlock, kFrameWidth, 0, 0, 512, kRows);
        const gs::DrawingStats after = gs::DrawingStatsNow();
        EXPECT_EQ(after.transfersQueued - before.transfersQueued, uint64_t(kTextures - 1));
        EXPECT_GT(after.transferWaits - before.transferWaits, 0u);
        EXPECT_LE(after.transferBytesMost, uint64_t(1) << 20);
        int wrong = 0;
        for (int y = 0; y < kRows && wrong < 5; ++y)
            for (int x = 0; x < 512 && wrong < 5; ++x) {
                const int k = y / kTextureSize * 4 + x / kTextureSize;
                const uint32_t want = TexelOf(k, x % kTextureSize, y % kTextureSize);
                if (frame[size_t(y) * 512 + size_t(x)] != want) {
                    ++wrong;
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << frame[size_t(y) * 512 + size_t(x)]
                                  << ", texture " << std::dec << k << "'s texel " << std::hex << want;
                }
            }
    }
}

// The adaptation compares the two ways over 32 fields, then keeps the faster for 500, unless the
// fields come to draw more than four times the comparison's area (counting at least a tenth of a
// 640 x 512 screen a field): then it compares again at once. Sprites of W x H pixels each field,
// lighter for the comparison and the window after it, heavier from the next window on: the
// comparisons made do not depend on which way won, only on the areas.
TEST(GsThreads, DrawingFourTimesHeavierThanTheComparisonStartsANewOne) {
    struct Case {
        const char* name;
        int lightW, lightH, heavyW, heavyH;
        uint64_t retrials;
    };
    const Case cases[] = {
        {"nothing, then whole frames", 0, 0, 512, 512, 1},
        {"below the least area, then four times it", 128, 128, 256, 512, 0},
        {"below the least area, then more than four times it", 128, 128, 257, 512, 1},
        {"a quarter frame, then four times it", 256, 256, 512, 512, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gs::DrawingStats before = StartTimedAdaptation();
        bool odd = false;
        // The comparison starts at the first field and ends at the 33rd; the 48th ends the first
        // window after it.
        for (int field = 0; field < 100; ++field) {
            const bool heavy = field >= 48;
            const int w = heavy ? c.heavyW : c.lightW, h = heavy ? c.heavyH : c.lightH;
            if (w > 0) Sprite(0, 0, w, h, Rgba(uint32_t(field), 0, 0, 0x80));
            gs::FieldScanned(odd = !odd);
        }
        const gs::DrawingStats after = gs::DrawingStatsNow();
        gs::SetDrawingAdaptation(gs::DrawingAdaptation::Off);
        gs::SetDrawingThreads(1);
        EXPECT_EQ(after.adaptRetrials - before.adaptRetrials, c.retrials);
        EXPECT_EQ(after.adaptTrials - before.adaptTrials, 1 + c.retrials);
    }
}

// A comparison over fields that draw nothing costs neither way any time and says nothing: the
// game's thread, which holds the drawing until a comparison shows the workers faster, keeps it,
// and draws the next primitive itself. (Held by the workers from the start, the loading screens
// and the licence movie, drawn in one way's stints only, went to them on a busy machine.)
TEST(GsThreads, AComparisonThatSaysNothingLeavesTheDrawingOnTheGamesThread) {
    const gs::DrawingStats before = StartTimedAdaptation();
    bool odd = false;
    for (int field = 0; field < 40; ++field) gs::FieldScanned(odd = !odd);
    Sprite(0, 0, 64, 64, Rgba(0x40, 0, 0, 0x80));
    const gs::DrawingStats after = gs::DrawingStatsNow();
    gs::SetDrawingAdaptation(gs::DrawingAdaptation::Off);
    gs::SetDrawingThreads(1);
    EXPECT_EQ(after.adaptTrials - before.adaptTrials, 1u);
    EXPECT_EQ(after.adaptInconclusive - before.adaptInconclusive, 1u);
    EXPECT_EQ(after.adaptTrialsHere - before.adaptTrialsHere, 1u);
    EXPECT_EQ(after.adaptedHere - before.adaptedHere, 1u);
    EXPECT_EQ(after.queued - before.queued, 0u);
}

// The comparison's verdict: the game's thread takes the drawing only 5 % faster per pixel drawn
// where both ways drew, and never where one drew nothing. Stints of four fields draw
// different amounts, so that the way with the lighter fields would win on time alone; and a
// comparison whose game-thread stints fell on empty fields says nothing of its speed.
TEST(GsThreads, TheGamesThreadTakesTheDrawingOnlyFasterPerPixel) {
    using hw::gs::detail::AdaptationTrial;
    struct Case {
        const char* name;
        AdaptationTrial trial; // ns {workers, here}, area {workers, here}
        bool here;
    };
    const Case cases[] = {
        {"faster in all, but for half the pixels", {{12'000'000, 10'000'000}, {2'000'000, 1'000'000}}, false},
        {"slower in all, but for twice the pixels", {{10'000'000, 12'000'000}, {1'000'000, 2'000'000}}, true},
        {"exactly 20/21 of the workers' time per pixel", {{21'000'000, 20'000'000}, {1'000'000, 1'000'000}}, false},
        {"just under 20/21 per pixel", {{21'000'000, 19'999'000}, {1'000'000, 1'000'000}}, true},
        {"the same per pixel over different areas", {{10'000'000, 5'000'000}, {2'000'000, 1'000'000}}, false},
        {"its stints drew nothing", {{3'870'000, 0}, {3'756'000, 0}}, false},
        {"the workers' stints drew nothing", {{0, 13'000'000}, {0, 1'049'000}}, false},
        {"neither drew, the game's thread faster", {{10'000'000, 1'000'000}, {0, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hw::gs::detail::GameThreadWins(c.trial), c.here);
    }
}

// Once the game's thread draws, the workers take the drawing back only a tenth faster per pixel,
// where both ways drew: a comparison on a busy machine swings by a third either way, and a narrow
// win gave them 500 fields at up to twice the game thread's time. Holding the drawing, the workers
// keep it unless the game's thread is 5 % faster; a comparison that says nothing leaves the
// drawing where it was, either way.
TEST(GsThreads, TheWorkersTakeTheDrawingBackOnlyATenthFaster) {
    using hw::gs::detail::AdaptationTrial;
    struct Case {
        const char* name;
        AdaptationTrial trial; // ns {workers, here}, area {workers, here}
        bool drewHere, here;
    };
    const Case cases[] = {
        {"exactly 10/11 of the game thread's time per pixel", {{10'000'000, 11'000'000}, {1'000'000, 1'000'000}}, true, true},
        {"just under 10/11", {{9'999'000, 11'000'000}, {1'000'000, 1'000'000}}, true, false},
        {"5 % faster, which kept them the drawing", {{20'000'000, 21'000'000}, {1'000'000, 1'000'000}}, true, true},
        {"exactly 10/11 per pixel over twice the pixels", {{20'000'000, 11'000'000}, {2'000'000, 1'000'000}}, true, true},
        {"a fifth faster per pixel over twice the pixels", {{16'000'000, 10'000'000}, {2'000'000, 1'000'000}}, true, false},
        {"holding it, 5 % slower", {{21'000'000, 20'000'000}, {1'000'000, 1'000'000}}, false, false},
        {"holding it, more than 5 % slower", {{21'000'000, 19'999'000}, {1'000'000, 1'000'000}}, false, true},
        {"the workers' stints drew nothing, the game's thread drawing", {{0, 13'000'000}, {0, 1'049'000}}, true, true},
        {"the game thread's stints drew nothing, the game's thread drawing", {{3'870'000, 0}, {3'756'000, 0}}, true, true},
        {"the game thread's stints drew nothing, the workers drawing", {{3'870'000, 0}, {3'756'000, 0}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hw::gs::detail::GameThreadDraws(c.trial, c.drewHere), c.here);
    }
}

// The fields to the next comparison: 100 after one that said nothing or gave the drawing back to
// the workers (a second one confirms it), 500 after the workers won, and after the game thread's
// wins in a row 500, 1,000, 2,000 and at most 4,000: every comparison gives the workers 16 fields
// on a machine where they lost the last ones.
TEST(GsThreads, TheGameThreadsWinsInARowPutTheNextComparisonFurtherOff) {
    using hw::gs::detail::AdaptationTrial;
    const AdaptationTrial measured{{10'000'000, 10'000'000}, {1'000'000, 1'000'000}};
    const AdaptationTrial empty{{10'000'000, 0}, {1'000'000, 0}};
    struct Case {
        const char* name;
        AdaptationTrial trial;
        bool drewHere, drawsHere;
        int streak, fields;
    };
    const Case cases[] = {
        {"nothing measured", empty, false, false, 0, 100},
        {"nothing measured, the game's thread drawing", empty, true, true, 0, 100},
        {"the workers took the drawing back", measured, true, false, 0, 100},
        {"the workers kept it", measured, false, false, 0, 500},
        {"the game thread's first win", measured, false, true, 1, 500},
        {"its second in a row", measured, true, true, 2, 1000},
        {"its third", measured, true, true, 3, 2000},
        {"its fourth", measured, true, true, 4, 4000},
        {"its ninth", measured, true, true, 9, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hw::gs::detail::FieldsToNextComparison(c.trial, c.drewHere, c.drawsHere, c.streak, 500, 100), c.fields);
    }
}

// The game thread's wait for a core outside its drawing calls, spread evenly over the stint: the
// share of the stint outside them, none where the calls took the whole stint (or, with the
// clocks read at different moments, seemed to take more), and none of a stint of no time.
TEST(GsThreads, TheWaitForACoreOutsideTheDrawingIsItsShareOfTheStint) {
    struct Case {
        const char* name;
        uint64_t runQueueNs, drawingNs, wallNs, outside;
    };
    const Case cases[] = {
        {"a quarter of the stint in the drawing", 4'000'000, 20'000'000, 80'000'000, 3'000'000},
        {"no drawing", 4'000'000, 0, 80'000'000, 4'000'000},
        {"drawing the whole stint", 4'000'000, 80'000'000, 80'000'000, 0},
        {"drawing longer than the stint", 4'000'000, 90'000'000, 80'000'000, 0},
        {"no time", 4'000'000, 0, 0, 0},
        {"no wait", 0, 20'000'000, 80'000'000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hw::gs::detail::RunQueueOutsideDrawing(c.runQueueNs, c.drawingNs, c.wallNs), c.outside);
    }
}

// A comparison where one way drew nothing says nothing of which is faster: the game's thread keeps
// the drawing, but only for 100 fields before the next comparison, not 500. The comparison starts
// at the first field; the workers draw fields 1 to 4, 9 to 12, ..., the game's thread 5 to 8, ...,
// and it ends at the 33rd; the next one, 100 fields on, ends at the 165th. One that measured both
// ways is made again so soon only where it gave the drawing to the workers, to confirm it.
TEST(GsThreads, AComparisonWhereAWayDrewNothingIsMadeAgainSoon) {
    struct Case {
        const char* name;
        bool (*drawn)(int field);
        uint64_t trials, inconclusive;
    };
    const Case cases[] = {
        {"nothing drawn", [](int) { return false; }, 2, 2},
        {"drawn only in the workers' stints", [](int f) { return f >= 1 && f <= 32 && (f - 1) / 4 % 2 == 0; }, 2, 2},
        {"drawn only in the game thread's stints", [](int f) { return f >= 1 && f <= 32 && (f - 1) / 4 % 2 == 1; }, 2, 2},
        {"drawn every field", [](int) { return true; }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gs::DrawingStats before = StartTimedAdaptation();
        bool odd = false;
        bool firstToTheWorkers = false;
        for (int field = 0; field < 200; ++field) {
            if (c.drawn(field)) Sprite(0, 0, 64, 64, Rgba(uint32_t(field), 0, 0, 0x80));
            gs::FieldScanned(odd = !odd);
            if (field == 32) firstToTheWorkers = gs::DrawingStatsNow().adaptTrialsHere == before.adaptTrialsHere;
        }
        const gs::DrawingStats after = gs::DrawingStatsNow();
        gs::SetDrawingAdaptation(gs::DrawingAdaptation::Off);
        gs::SetDrawingThreads(1);
        EXPECT_EQ(after.adaptTrials - before.adaptTrials, c.trials + (c.inconclusive == 0 && firstToTheWorkers ? 1 : 0));
        EXPECT_EQ(after.adaptInconclusive - before.adaptInconclusive, c.inconclusive);
    }
}
