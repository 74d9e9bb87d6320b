// A movie with a subtitle file, played as the game plays one: the streamer opens it, the stream
// player pushes its pictures, the decoder uploads them and the movie display shows each picture
// with the subtitles of its frame. On screen the glyphs stand where the font's metrics put them,
// on their shaded box over the picture, while the subtitle's span holds the picture's time; before
// it the picture is untouched. With the pictures switched off the game's renderer draws them.
#include <gtest/gtest.h>

#include <cstring>

#include "Frontend/UserOptions.h"
#include "Subtitles/SubFont.h"
#include "System/FileName.h"
#include "SystemSupport.h"
#include "hw/clock.h"
#include "hw/gs.h"
#include "stream/StreamFixtures.h"
#include "subtitles/SubtitleFixture.h"
#include "xavstr/ee/GSDisp.h"
#include "xavstr/ee/XAVStr.h"
#include "xavstr/ee/XAVStrPictures.h"

namespace {

using subtest::Rgb;

constexpr uint8_t kMovie[3] = {0x20, 0x40, 0xC0};

// 30 pictures of one colour, 64 x 48, one a chunk.
std::vector<uint8_t> FlatMovie() {
    std::vector<uint8_t> rgba(64 * 48 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = kMovie[0];
        rgba[i + 1] = kMovie[1];
        rgba[i + 2] = kMovie[2];
        rgba[i + 3] = 255;
    }
    kvxav::XavDesc d;
    d.width = 64;
    d.height = 48;
    d.pictures.assign(30, kvxav::EncodedPicture(rgba, 64, 48));
    return kvtest::Written(d);
}

// "AV W" centred on line 2, white on a dark blue box, from 0.4 s to 0.8 s (frames 10 to 20).
std::vector<uint8_t> Subtitle() {
    sbn::Record r;
    r.begin = 0.4f;
    r.end = 0.8f;
    r.style = sbn::CENTRE;
    r.line = 2;
    std::memcpy(r.colour, "\x80\x80\x80\x80", 4);
    std::memcpy(r.box, "\x08\x10\x20\x40", 4);
    r.text = u"AV W";
    sbn::SbnDesc desc;
    desc.groups = {{2, {r}}};
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(sbn::Write(desc, out, error)) << error;
    return out;
}

// The game's picture side, with the display the streamer makes kept where the test can see it.
GSDisp* g_pDisplay = nullptr;
XAVStrPictures SeenPictures() {
    XAVStrPictures t = XAVStrGamePictures();
    t.newDisplay = [](int mode) { return g_pDisplay = XAVStrGamePictures().newDisplay(mode); };
    return t;
}

class MovieSubtitleRun : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        SetFilePrefix("cdrom0:\\"); // as start-up sets it
        userOptions.m_bSubtitlesEnabled = 1;
        delete gs_pXAVStr;
        XAVStrSetPictures(&table);
        gs_pXAVStr = new XAVStr(2, 3);
        hw::SetPalMode(true);
    }
    void TearDown() override {
        delete gs_pXAVStr;
        gs_pXAVStr = nullptr;
        g_pDisplay = nullptr;
        XAVStrSetPictures(nullptr);
        userOptions.m_bSubtitlesEnabled = 0;
        SetFilePrefix("");
        kvtest::UnwindStates();
    }
    const XAVStrPictures table = SeenPictures();
    // Runs the streamer's per-frame step until the display has shown `pictures` pictures.
    static void PlayTo(int pictures) {
        for (int i = 0; i < 200 && g_pDisplay->iFrame < pictures; ++i) gs_pXAVStr->update();
        ASSERT_EQ(g_pDisplay->iFrame, pictures);
    }
    static Rgb At(const hw::gs::Picture& screen, int x, int y) {
        const uint32_t v = screen.rgba[size_t(y) * size_t(screen.width) + size_t(x)];
        return {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)};
    }
};

void ExpectNear(Rgb got, Rgb want, const char* what, int x) { subtest::ExpectNear(got, want, 3, what, x); }

TEST_F(MovieSubtitleRun, TheSubtitleShowsOverThePlayingMovieWhereTheFontsMetricsPutIt) {
    const std::vector<uint8_t> font = subtest::FixtureFontFile();
    const kvtest::TempDisc disc({{"MOVIES/TEST.XAV", FlatMovie()}, {"MOVIES/TEST.SBN", Subtitle()}, {"MEDIA/SUBS.BNK", font}});
    ASSERT_TRUE(gs_pXAVStr->set_file("cdrom0:\\MOVIES\\TEST.XAV;1", false, 12288));
    ASSERT_TRUE(g_pDisplay->hasSubtitles());
    ASSERT_TRUE(gs_pXAVStr->play());

    // "AV W" with the fixture font: 41 wide, centred from 300; slot 2 at 16 + 2 x 20 = 56 on the
    // PAL display. The box runs from x - 3 to x + 44 and 20 lines down; the glyphs' ink is 14
    // lines from 2 below its top.
    const int x = 300, y = 56, mid = y + 2 + 7;
    const Rgb movie{kMovie[0], kMovie[1], kMovie[2]};
    const Rgb box = subtest::MovieSubtitleBox(movie);
    const std::vector<subtest::SubtitleColumn> columns = subtest::MovieSubtitleColumns(x, movie);

    // Picture 8 shows frame 8 (0.32 s): before the subtitle, the picture alone.
    PlayTo(9);
    const hw::gs::Picture before = hw::gs::DisplayedPicture();
    for (const subtest::SubtitleColumn& c : columns) ExpectNear(At(before, c.x, mid), movie, "before the subtitle", c.x);

    // Picture 14 shows frame 14 (0.56 s).
    PlayTo(15);
    const hw::gs::Picture screen = hw::gs::DisplayedPicture();
    for (const subtest::SubtitleColumn& c : columns) ExpectNear(At(screen, c.x, mid), c.want, c.what, c.x);
    ExpectNear(At(screen, x + 4, y + 1), box, "box above 'A'", x + 4);
    ExpectNear(At(screen, x + 4, y - 2), movie, "picture above the box", x + 4);
    ExpectNear(At(screen, x + 4, y + 21), movie, "picture below the box", x + 4);
    EXPECT_EQ(g_pDisplay->droppedPackets(), 0);

    // The game takes the picture (a trailer's world window): its renderer draws the subtitles, a
    // frame on for each of its frames, until the span is over.
    EXPECT_TRUE(gs_pXAVStr->video(false));
    subtest::RecordingWrapper game;
    gs_pXAVStr->UpdateUsingGameRenderer(&game);
    EXPECT_EQ(game.draws.size(), 4u) << "frame 15: the box and 'A', 'V', 'W'";
    for (int frame = 16; frame <= 25; ++frame) {
        game.draws.clear();
        gs_pXAVStr->UpdateUsingGameRenderer(&game);
    }
    EXPECT_TRUE(game.draws.empty()) << "frame 25 is past the subtitle";

    // The end of the movie lets go of the font's main-memory copy.
    gs_pXAVStr->stop();
    EXPECT_FALSE(g_pDisplay->hasSubtitles());
    ASSERT_NE(CSubFont::me, nullptr);
    EXPECT_FALSE(CSubFont::me->bFontEELoaded);
}

} // namespace
