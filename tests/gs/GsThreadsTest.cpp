// How the drawing threads share a primitive's rows: each worker draws its bands, neighbouring
// bands of one worker as one part, with the registers' state it keeps from its last part. Flat
// primitives are added onto a black frame, so that a row drawn twice shows as twice the colour
// and a row left out as black, and each pixel is checked against the count of primitives whose
// geometry covers it.
#include "GsTestUtil.h"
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
