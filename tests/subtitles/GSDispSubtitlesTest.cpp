// The movie display drives a movie's subtitles: it finds the subtitle file beside the movie, draws
// the subtitles of each picture's frame behind that picture in the half of the packet buffer the
// picture uses, counts the game's frames on from the last picture when the game's renderer draws
// them, and lets go of the font and the file when the movie ends. A movie without a subtitle file,
// or with one that does not load, plays without subtitles.
#include <cstring>

#include "SubtitleFixture.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "sce/kernel.h"
#include "Frontend/UserOptions.h"
#include "System/FileName.h"
#include "xavstr/ee/GSDisp.h"

using namespace subtest;
using namespace gsp;

namespace {

// "AV" centred on line 2 from 0.39 s to 0.58 s: frames 10 to 14 at 25 a second (frame 10's
// time, 10 x 1/25 in floats, is a little under 0.4).
sbn::SbnDesc TwoLetters() {
    sbn::Record r;
    r.begin = 0.39f;
    r.end = 0.58f;
    r.style = sbn::CENTRE;
    r.line = 2;
    r.text = u"AV";
    sbn::SbnDesc desc;
    desc.groups = {{2, {r}}};
    return desc;
}

// What a half's subtitle packets hold, read the way the DMA channel walks them.
struct Packets {
    int boxes = 0, glyphs = 0, references = 0;
    bool ended = false;
};

Packets Walk(const GSQword* p, const GSQword* end) {
    Packets out;
    while (p < end) {
        const uint64_t tag = (*p)[0];
        const unsigned qwc = unsigned(tag & 0xFFFF), id = unsigned(tag >> 28 & 7);
        if (id == DMA_END) {
            out.ended = true;
            break;
        }
        if (id == DMA_REF) { // an upload's bytes, elsewhere in memory
            ++out.references;
            ++p;
            continue;
        }
        if ((p[1][0] >> 58 & 3) == GIF_REGLIST) {
            const uint64_t prim = p[2][0];
            if (prim == 0x144) ++out.boxes;
            else if (prim == 0x156 || prim == 0x154) ++out.glyphs;
        }
        p += 1 + qwc;
    }
    return out;
}

class GSDispSubtitles : public SubtitleDisc {
protected:
    void SetUp() override {
        SubtitleDisc::SetUp();
        hw::kernel::Reset();
        hw::ResetMainMemory();
        HeapInit();
        hw::dmac::Reset();
        hw::gs::Reset();
        hw::sif::Reset();
        SetFilePrefix("cdrom0:\\"); // as start-up sets it
        userOptions.m_bSubtitlesEnabled = 1;
        font = FixtureFontFile();
    }
    void TearDown() override {
        delete d;
        userOptions.m_bSubtitlesEnabled = 0;
        SetFilePrefix("");
        SubtitleDisc::TearDown();
    }
    // A PAL display with "MOVIES\TEST.XAV" (64 x 48) opened, its subtitles sought.
    GSDisp* Open(const char* name = "cdrom0:\\MOVIES\\TEST.XAV;1") {
        d = new GSDisp(GSDisp::MODE_PAL);
        d->loadSubtitles(name);
        EXPECT_TRUE(d->init(name, nullptr, 64, 48));
        return d;
    }
    // The packets behind the picture chain of the half the last picture used.
    Packets LastHalf() const {
        const int half = 1 - d->drawid;
        return Walk(d->pBuf[half], d->draw_tags[half] + GSDisp::HALF_BYTES / 16);
    }
    std::vector<uint8_t> font;
    GSDisp* d = nullptr;
};

TEST_F(GSDispSubtitles, AMovieHasSubtitlesOnlyWhenItsFileAndTheFontLoad) {
    sbn::SbnDesc old = TwoLetters();
    old.version = 2.2f;
    Disc(&font, {{"MOVIES\\TEST.SBN", Sbn(TwoLetters())},
                 {"MOVIES\\OLD.SBN", Sbn(old)},
                 {"MOVIES\\EMPTY.SBN", {}},
                 {"AUDIO\\LONDON.SBN", Sbn(TwoLetters())}});
    enum Font { NEVER_PARKED, PARKED_ONLY, FETCHED };
    struct Case {
        const char* stream;
        bool subtitles;
        Font font;
    };
    const Case cases[] = {
        {"cdrom0:\\movies\\test.xav;1", true, FETCHED},     // any case: the file is upper-case
        {"cdrom0:\\MOVIES\\OTHER.XAV;1", false, NEVER_PARKED}, // no file: nothing loaded for it
        {"cdrom0:\\AUDIO\\LONDON.XAV;1", false, NEVER_PARKED}, // music has none, file or not
        {"cdrom0:\\MOVIES\\OLD.XAV;1", false, PARKED_ONLY},    // wrong version: the font let go
        {"cdrom0:\\MOVIES\\EMPTY.XAV;1", false, PARKED_ONLY},
    };
    for (const Case& c : cases) {
        Open(c.stream);
        EXPECT_EQ(d->hasSubtitles(), c.subtitles) << c.stream;
        EXPECT_EQ(CSubFont::me != nullptr, c.font != NEVER_PARKED) << c.stream;
        if (CSubFont::me) {
            EXPECT_EQ(CSubFont::me->bFontEELoaded, c.font == FETCHED) << c.stream;
        }
        // Without subtitles the picture's chain ends where it ended before.
        d->display(false, 1);
        EXPECT_EQ(LastHalf().ended && LastHalf().boxes + LastHalf().references == 0, !c.subtitles) << c.stream;
        delete d;
        d = nullptr;
        EXPECT_EQ(CSubFont::me, nullptr) << "the display's reference on the font goes with it";
    }
}

TEST_F(GSDispSubtitles, WithoutTheFontTheMoviePlaysWithoutSubtitles) {
    Disc(nullptr, {{"MOVIES\\TEST.SBN", Sbn(TwoLetters())}});
    Open();
    EXPECT_FALSE(d->hasSubtitles());
    d->display(false, 1);
    EXPECT_EQ(LastHalf().references, 0);
}

// Picture n draws the subtitles of frame n (the pictures before it), in the half it uses; the
// font goes up with every picture, the text only while its span holds the frame's time.
TEST_F(GSDispSubtitles, EachPictureDrawsItsFramesSubtitlesBehindItInItsHalf) {
    Disc(&font, {{"MOVIES\\TEST.SBN", Sbn(TwoLetters())}});
    Open();
    ASSERT_TRUE(d->hasSubtitles());
    for (int n = 0; n < 20; ++n) {
        const int half = d->drawid;
        d->display(false, 1);
        EXPECT_EQ(d->drawid, 1 - half);
        const Packets p = LastHalf();
        const bool shown = n >= 10 && n <= 14;
        EXPECT_TRUE(p.ended) << n;
        EXPECT_EQ(p.references, 3) << "the page and its two palettes, picture " << n;
        EXPECT_EQ(p.boxes, shown ? 1 : 0) << n;
        EXPECT_EQ(p.glyphs, shown ? 2 : 0) << n;
    }
    // A chunk of three pictures shows the last and moves the clock by three: picture 20 stands
    // for frames 20 to 22, so the next one draws frame 23.
    d->display(false, 3);
    EXPECT_EQ(d->iFrame, 23);
    // A clock correction below the start shows nothing and reads nothing it should not.
    d->frameSkip(-40);
    d->display(false, 1);
    EXPECT_EQ(LastHalf().boxes, 0);
    EXPECT_EQ(d->droppedPackets(), 0);
}

// The player's option switches a movie's subtitles on or off when the movie starts; a subtitle
// marked as always shown shows either way.
TEST_F(GSDispSubtitles, TheOptionSwitchesSubtitlesButNotThoseAlwaysShown) {
    sbn::SbnDesc desc = TwoLetters();
    sbn::Record always = desc.groups[0].records[0];
    always.style = sbn::CENTRE | sbn::ALWAYS;
    always.text = u"W";
    desc.groups.push_back({5, {always}});
    Disc(&font, {{"MOVIES\\TEST.SBN", Sbn(desc)}});
    for (int on : {0, 1}) {
        userOptions.m_bSubtitlesEnabled = on;
        Open();
        for (int n = 0; n < 11; ++n) d->display(false, 1);
        EXPECT_EQ(LastHalf().boxes, on ? 2 : 1) << on;
        EXPECT_EQ(LastHalf().glyphs, on ? 3 : 1) << on;
        delete d;
        d = nullptr;
    }
}

// While the game's renderer owns the screen, each of its frames draws the subtitles one frame on
// from the last picture's; the next picture starts the count again.
TEST_F(GSDispSubtitles, TheGameRenderersFramesCountOnFromTheLastPicture) {
    Disc(&font, {{"MOVIES\\TEST.SBN", Sbn(TwoLetters())}});
    Open();
    for (int n = 0; n < 8; ++n) d->display(false, 1);
    RecordingWrapper r;
    std::vector<bool> drawn;
    for (int n = 0; n < 4; ++n) {
        r.draws.clear();
        d->updateSubtitles(&r);
        drawn.push_back(!r.draws.empty());
    }
    // Frames 8 to 11: "AV" from frame 10 on.
    EXPECT_EQ(drawn, (std::vector<bool>{false, false, true, true}));
    EXPECT_TRUE(r.uploads.empty()) << "the game's renderer has the font in its own texture set";
    d->display(false, 1); // picture 8 ends the game's frames: frame 9 is next
    r.draws.clear();
    d->updateSubtitles(&r);
    EXPECT_TRUE(r.draws.empty());
    d->updateSubtitles(&r);
    EXPECT_EQ(r.draws.size(), 3u) << "frame 10: the box and two glyphs";
}

TEST_F(GSDispSubtitles, TheEndOfAMovieLetsGoOfItsFontAndFileAndTheNextMovieLoadsThemAgain) {
    Disc(&font, {{"MOVIES\\TEST.SBN", Sbn(TwoLetters())}});
    Open();
    for (int n = 0; n < 12; ++n) d->display(false, 1);
    ASSERT_EQ(LastHalf().boxes, 1);
    d->end();
    EXPECT_FALSE(d->hasSubtitles());
    ASSERT_NE(CSubFont::me, nullptr);
    EXPECT_FALSE(CSubFont::me->bFontEELoaded) << "main memory is free while no movie plays";
    EXPECT_TRUE(CSubFont::me->bFontIOPLoaded) << "the font stays parked for the next movie";
    // Neither half sends the packets that pointed into the released font.
    for (int half = 0; half < 2; ++half) {
        const Packets p = Walk(d->pBuf[half], d->draw_tags[half] + GSDisp::HALF_BYTES / 16);
        EXPECT_TRUE(p.ended && p.references == 0 && p.boxes == 0) << half;
    }
    RecordingWrapper r;
    d->updateSubtitles(&r);
    EXPECT_TRUE(r.draws.empty());
    // The next movie: the same subtitle player fetches the font and reads the file again.
    d->loadSubtitles("cdrom0:\\MOVIES\\TEST.XAV;1");
    ASSERT_TRUE(d->init("cdrom0:\\MOVIES\\TEST.XAV;1", nullptr, 64, 48));
    EXPECT_TRUE(d->hasSubtitles());
    for (int n = 0; n < 11; ++n) d->display(false, 1);
    EXPECT_EQ(LastHalf().boxes, 1);
}

} // namespace
