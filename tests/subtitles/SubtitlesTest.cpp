// Subtitle files and the per-frame step: the file's checks, which record of each line shows at a
// frame (one ended record stepped over per line per frame), lines that end at the end of the file
// or in a cut record, switched-off subtitles, slots, alignment and the shaded box.
#include <cstring>

#include "SubtitleFixture.h"

using namespace subtest;

namespace {

sbn::Record Rec(float begin, float end, std::u16string text, uint16_t style = 0, uint8_t line = 0) {
    sbn::Record r;
    r.begin = begin;
    r.end = end;
    r.text = std::move(text);
    r.style = style;
    r.line = line;
    return r;
}

class Subtitles : public SubtitleDisc {
protected:
    void SetUp() override {
        SubtitleDisc::SetUp();
        font = FixtureFontFile();
    }
    void TearDown() override {
        delete subs;
        SubtitleDisc::TearDown();
    }
    // Subtitles (PAL, 25 frames a second) over the given file, font loaded, drawing into r.
    CSubtitles* Load(const std::vector<uint8_t>& file, bool expectLoaded = true) {
        Disc(&font, {{"MOVIES\\TEST.SBN", file}});
        subs = new CSubtitles(true, 25);
        EXPECT_EQ(subs->LoadSubtitles("MOVIES\\TEST.SBN"), expectLoaded);
        EXPECT_TRUE(subs->LoadFont(nullptr));
        subs->SetRenderer(&r);
        return subs;
    }
    // The boxes drawn at a frame: one per subtitle shown, by its text's first glyph's page x.
    std::vector<SUBSPRITE> Boxes(unsigned frame) {
        r.draws.clear();
        r.alpha.clear();
        subs->Update(frame);
        std::vector<SUBSPRITE> boxes;
        for (const auto& d : r.draws)
            if (!d.poly && d.s.texID == 0xFFFFFFFFu) boxes.push_back(d.s);
        return boxes;
    }
    // How many glyphs followed each box, in order.
    std::vector<int> GlyphsPerBox() const {
        std::vector<int> out;
        for (const auto& d : r.draws) {
            if (!d.poly && d.s.texID == 0xFFFFFFFFu) out.push_back(0);
            else if (!out.empty()) ++out.back();
        }
        return out;
    }
    std::vector<uint8_t> font;
    CSubtitles* subs = nullptr;
    RecordingWrapper r;
};

TEST_F(Subtitles, TheFileMustBeThisVersionAndTheFontLoaded) {
    sbn::SbnDesc desc;
    desc.groups = {{0, {Rec(0, 1, u"A")}}};
    sbn::SbnDesc old = desc;
    old.version = 2.2f;
    const std::vector<uint8_t> good = Sbn(desc);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool loads;
    } const cases[] = {
        {"2.21", good, true},
        {"2.2", Sbn(old), false},
        {"empty", {}, false},
        {"a header only", std::vector<uint8_t>(good.begin(), good.begin() + 8), true},
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 6), false},
    };
    for (const Case& c : cases) {
        delete subs;
        testing::internal::CaptureStdout();
        Load(c.file, c.loads);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(subs->pSubBuffer != nullptr, c.loads) << c.what << ": a refused file is freed";
        if (!c.loads && !c.file.empty()) {
            EXPECT_NE(log.find("MOVIES\\TEST.SBN: "), std::string::npos) << log;
        }
    }
    EXPECT_FALSE(subs->LoadSubtitles("MOVIES\\NONE.SBN"));
    // Without the font nothing is drawn, not even the box.
    delete subs;
    Load(Sbn(desc));
    subs->ReleaseFont();
    EXPECT_TRUE(Boxes(10).empty());
    EXPECT_TRUE(r.alpha.empty());
}

TEST_F(Subtitles, EachLineShowsTheRecordWhoseSpanHoldsTheFrameAndStepsOneRecordAFrame) {
    sbn::SbnDesc desc;
    // Line 0: three records; line 3 overlaps them; line 5's group holds none (two markers in a
    // row); line 14 is past the twelve lines and passed over.
    desc.groups = {{0, {Rec(0.0f, 0.2f, u"A"), Rec(0.3f, 0.4f, u"AA"), Rec(0.5f, 2.0f, u"AAA")}},
                   {5, {}},
                   {3, {Rec(0.1f, 1.0f, u"V", 0, 3)}},
                   {14, {Rec(0.0f, 9.0f, u"W")}}};
    Load(Sbn(desc));
    EXPECT_NE(subs->pSubLine[0], nullptr);
    EXPECT_EQ(subs->pSubLine[5], nullptr) << "two markers in a row: the line is empty";
    EXPECT_NE(subs->pSubLine[3], nullptr);
    struct Step {
        unsigned frame;
        std::vector<int> glyphs; // per subtitle shown, in line order
    };
    const Step steps[] = {
        {0, {1}},       // line 0's first; line 3 not yet
        {4, {1, 1}},    // 0.16 s: both
        {20, {1}},      // 0.8 s: line 0 steps past its ended first to its second, itself ended
        {21, {3, 1}},   // the next frame the third
        {26, {3}},      // 1.04 s: line 3 has ended, and has nothing after it
        {49, {3}},      // 1.96 s
        {51, {}},       // line 0 ends at the next group's marker
    };
    for (const Step& s : steps) {
        Boxes(s.frame);
        EXPECT_EQ(GlyphsPerBox(), s.glyphs) << "frame " << s.frame;
    }
    EXPECT_EQ(subs->pSubLine[0], nullptr);
    EXPECT_EQ(subs->pSubLine[3], nullptr);
    EXPECT_EQ(r.alpha, (std::vector<bool>{true, false})) << "blending on for the frame's subtitles, then off";
}

TEST_F(Subtitles, LinesEndAtACutRecordAndTextsAtSixtyFourUnits) {
    sbn::SbnDesc desc;
    const std::u16string full(64, u'A'); // no room for the NUL
    desc.groups = {{1, {Rec(0, 1, full), Rec(1.5f, 3, u"V")}}, {2, {Rec(0, 5, u"W")}}};
    std::vector<uint8_t> file = Sbn(desc);
    // Line 2's only record cut by its last byte: the line has nothing to show.
    file.pop_back();
    Load(file);
    EXPECT_EQ(subs->pSubLine[2], nullptr);
    Boxes(0);
    EXPECT_EQ(GlyphsPerBox(), std::vector<int>{64});
    Boxes(40);
    EXPECT_EQ(GlyphsPerBox(), std::vector<int>{1});
    Boxes(80);
    EXPECT_EQ(subs->pSubLine[1], nullptr) << "a marker follows";
    // A file whose last record ends exactly at the end of the file.
    file.resize(file.size() - (148 + 4 - 1));
    delete subs;
    Load(file);
    Boxes(30);
    EXPECT_EQ(GlyphsPerBox(), std::vector<int>{}) << "between 1 and 1.5 s nothing shows";
    Boxes(40);
    EXPECT_EQ(GlyphsPerBox(), std::vector<int>{1});
    Boxes(100);
    EXPECT_EQ(subs->pSubLine[1], nullptr);
}

TEST_F(Subtitles, SwitchedOffOnlyAlwaysShownSubtitlesDraw) {
    sbn::SbnDesc desc;
    desc.groups = {{0, {Rec(0, 1, u"A")}}, {1, {Rec(0, 1, u"AA", sbn::ALWAYS, 1)}}};
    Load(Sbn(desc));
    subs->Enable(false);
    Boxes(0);
    EXPECT_EQ(GlyphsPerBox(), std::vector<int>{2});
    subs->Enable(true);
    Boxes(1);
    EXPECT_EQ(GlyphsPerBox(), (std::vector<int>{1, 2}));
}

TEST_F(Subtitles, SlotsAlignmentAndTheShadedBox) {
    // PAL: top 16, bottom 496; NTSC: 30, 418; the font is 20 high.
    Disc(&font);
    CSubtitles pal(true, 25), ntsc(false, 25);
    ASSERT_TRUE(pal.LoadFont("MEDIA\\SUBS.BNK"));
    const int palY[12] = {16, 36, 56, 436, 456, 476, 16, 36, 56, 436, 456, 476};
    const int ntscY[12] = {30, 50, 70, 358, 378, 398, 30, 50, 70, 358, 378, 398};
    for (int slot = 0; slot < 12; ++slot) {
        EXPECT_EQ(pal.GetY(slot), palY[slot]) << slot;
        EXPECT_EQ(ntsc.GetY(slot), ntscY[slot]) << slot;
    }
    for (auto [style, x] : {std::pair{0, 40}, {1, 600}, {2, 320}, {3, 40}, {0x92, 320}}) EXPECT_EQ(pal.GetX(style), x) << style;
    EXPECT_FLOAT_EQ(pal.FrameToTime(50), 2.0f);

    // "AV" is 19 wide: right-aligned from 600, centred from 320 - 9; line 7 in slot 1; colours.
    sbn::SbnDesc desc;
    sbn::Record right = Rec(0, 1, u"AV", sbn::RIGHT, 7);
    std::memcpy(right.colour, "\x10\x20\x30\x40", 4);
    std::memcpy(right.box, "\x90\x10\x20\xFF", 4);
    desc.groups = {{0, {right}}, {1, {Rec(0, 1, u"AV", sbn::CENTRE | sbn::ITALIC, 4)}}};
    Load(Sbn(desc));
    Boxes(0);
    ASSERT_EQ(r.draws.size(), 6u);
    const SUBSPRITE& box = r.draws[0].s;
    EXPECT_EQ(std::vector<float>({box.x0, box.y0, box.x1, box.y1}), std::vector<float>({578, 36, 603, 56}));
    EXPECT_EQ(std::vector<int>({box.colour.r, box.colour.g, box.colour.b, box.colour.a}),
              std::vector<int>({0x20, 0x20, 0x40, 80})) << "box colour doubled, wrapping in eight bits";
    EXPECT_EQ(std::vector<float>({box.u0, box.v0, box.u1, box.v1}), std::vector<float>({0, 0, 1, 1}));
    EXPECT_EQ(r.draws[0].t, nullptr);
    EXPECT_EQ(r.draws[1].s.x0, 582) << "'A' one in from the pen";
    EXPECT_EQ(r.draws[1].s.y0, 38);
    EXPECT_EQ(r.draws[1].s.colour.g, 0x20);
    EXPECT_FALSE(r.draws[1].poly);
    const SUBSPRITE& centred = r.draws[3].s;
    EXPECT_EQ(centred.x0, 311 - 3);
    EXPECT_EQ(centred.y0, 456);
    EXPECT_TRUE(r.draws[4].poly) << "style bit 4: italic";
}

} // namespace
