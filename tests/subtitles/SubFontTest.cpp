// The subtitle font: the file parked in I/O-processor memory and checked when it is fetched,
// glyph look-up and kerning, the pen rules of measuring, where each glyph is drawn from its
// metrics, and the textures' places in video memory.
#include <cstring>

#include "SubtitleFixture.h"

using namespace subtest;

namespace {

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, uint16_t value) {
    std::memcpy(bytes.data() + at, &value, 2);
    return bytes;
}

class SubFont : public SubtitleDisc {
protected:
    // The fixture font, parked and fetched.
    CSubFont* Fetched() {
        const std::vector<uint8_t> file = FixtureFontFile();
        Disc(&file);
        CSubFont* f = CSubFont::get();
        EXPECT_TRUE(f && f->LoadFont(nullptr));
        return f;
    }
    float Width(CSubFont* f, std::u16string s) { return f->GetWidth(Text(std::move(s)).data()); }
};

TEST_F(SubFont, TheFileIsParkedAtCreationAndCheckedWhenFetched) {
    const std::vector<uint8_t> good = FixtureFontFile();
    std::vector<uint8_t> badMagic = good;
    badMagic[0] ^= 1;
    std::vector<uint8_t> truncated(good.begin(), good.end() - 16);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool fetched;
    };
    const Case cases[] = {
        {"the fixture font", good, true},
        {"one 8-bit page", kvfont::BuildFontBlock(FixtureFont(1, 8)), true},
        {"three 4-bit pages", kvfont::BuildFontBlock(FixtureFont(3)), true},
        {"wrong magic", badMagic, false},
        {"no glyphs", Patched(good, 4, 0), false},
        {"2,049 glyphs", Patched(good, 4, 2049), false},
        {"no pages", Patched(good, 6, 0), false},
        {"five pages", Patched(good, 6, 5), false},
        {"line height 1: the italic slant divides by half of it", Patched(good, 8, 1), false},
        {"a page short", truncated, false},
        {"two pages claimed, one present", Patched(good, 6, 2), false},
        // Behind the font lies the movie's picture: 512 blocks are all it may take.
        {"four 4-bit pages: 544 blocks", kvfont::BuildFontBlock(FixtureFont(4)), false},
        {"two 8-bit pages: 528 blocks", kvfont::BuildFontBlock(FixtureFont(2, 8)), false},
    };
    for (const Case& c : cases) {
        Disc(&c.file);
        CSubFont* f = CSubFont::get();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->bFontIOPLoaded) << c.what << ": the file is parked unread";
        EXPECT_EQ(f->fontSize % 16, 0u);
        testing::internal::CaptureStdout();
        EXPECT_EQ(f->LoadFont(nullptr), c.fetched) << c.what;
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(f->bFontEELoaded, c.fetched) << c.what;
        EXPECT_EQ(f->pFontEEBuffer != nullptr, c.fetched) << c.what << ": a refused copy is freed";
        EXPECT_EQ(f->pFontTex[0] != nullptr, c.fetched) << c.what;
        if (!c.fetched) {
            EXPECT_NE(log.find("SUBS.BNK: "), std::string::npos) << c.what << ": " << log;
        }
        EXPECT_TRUE(f->bFontIOPLoaded) << c.what << ": the parked copy stays";
        CSubFont::release();
        EXPECT_EQ(CSubFont::me, nullptr);
    }
}

TEST_F(SubFont, AMissingFileLeavesNothingToFetchOrDraw) {
    Disc(nullptr);
    testing::internal::CaptureStdout();
    CSubFont* f = CSubFont::get();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("MEDIA\\SUBS.BNK does not load"), std::string::npos);
    EXPECT_FALSE(f->bFontIOPLoaded);
    EXPECT_FALSE(f->LoadFont(nullptr));
    RecordingWrapper r;
    f->SetRenderer(&r);
    f->DrawString(Text(u"AV").data(), 0, 0);
    EXPECT_TRUE(r.draws.empty());
}

TEST_F(SubFont, OneSharedFontWhileAnyoneHoldsIt) {
    const std::vector<uint8_t> file = FixtureFontFile();
    Disc(&file);
    CSubFont* a = CSubFont::get();
    CSubFont* b = CSubFont::get();
    EXPECT_EQ(a, b);
    CSubFont::release();
    EXPECT_EQ(CSubFont::me, a);
    CSubFont::release();
    EXPECT_EQ(CSubFont::me, nullptr);
}

TEST_F(SubFont, GlyphsAreFoundByCodeAndKernedOnlyBetweenLetters) {
    CSubFont* f = Fetched();
    ASSERT_NE(f, nullptr);
    const std::pair<unsigned short, unsigned short> lookups[] = {
        {'A', 0}, {'V', 1}, {'W', 2}, {0xE9, 3}, {'B', 0xFFFF}, {0, 0xFFFF}, {0xFFFF, 0xFFFF}, {'@', 0xFFFF}};
    for (auto [code, index] : lookups) EXPECT_EQ(f->UnicodeCharLookup(code), index) << code;
    struct Kern {
        unsigned short code, previous;
        float scale, kern;
    };
    for (const Kern& k : {Kern{'V', 'A', 1, kKernAV}, Kern{'A', 'V', 1, 0}, Kern{'V', 'A', 2, 2 * kKernAV},
                          Kern{'V', ' ', 1, 0}, Kern{0xE9, 'A', 1, 0}, Kern{'V', 0xE9, 1, 0}}) {
        f->SetScale(k.scale);
        EXPECT_EQ(f->CheckKerning(k.code, k.previous), k.kern) << k.code << " after " << k.previous;
    }
    f->SetScale(1);
}

TEST_F(SubFont, MeasuringFollowsThePenRules) {
    CSubFont* f = Fetched();
    ASSERT_NE(f, nullptr);
    // Advances: 'A' 1 + 12 - 1 = 12, 'V' 0 + 11 - 1 = 10, less 3 after 'A'; missing glyphs 16.
    struct Case {
        std::u16string text;
        float width;
    };
    const Case cases[] = {
        {u"", 0},
        {u"A", 12},
        {u"AV", 19},
        {u"VA", 22},
        {u"A V", 28},
        {u"B", 16},
        {u"A\u00A0A\u3000", 36},
        {u"\u2000", 12},
        {u"\u2002\u2006\u2008", 9},
        {u"\u2009", 1.5f},
        {u"\u200A\u200A", 2},
        {u"A\u200B\uFEFF\u2027A", 24},
        {u"AAAA\nA", 48},
        {u"A\r\nAV", 19},
        {u"A\u2028\u2029AAA", 36},     // one break
        {u"\uE60C\x80" u"A", 24},       // scale 128 / 64
        {u"A\uE60D\x20" u"A", 18},      // X scale 32 / 64 for the second
        {u"\uE60E\x80" u"A", 12},       // Y scale only
        {u"\uE606\x08" u"AV ", 24},     // fixed width 8, spaces too
        {u"\uE606\x08" u"A\uE607A", 20},
        {u"\uE608\x05\x33" u"A", 17},   // moves by the first argument, skips the second
        {u"\uE609\xFB" u"A", 7},        // signed: -5
        {u"\uE600\x01\x02\x03\x04" u"A", 12},
        {u"\uE60A\x41" u"A", 12},
        {u"\uE601\uE603\uE605A", 12},   // codes only drawing honours take no room
        {u"\uE600\x01", 0},             // arguments cut short by the end
        {u"\uFF21", 16},                // a full-width form the font lacks
    };
    for (const Case& c : cases) {
        std::vector<unsigned short> text = Text(c.text);
        float w = -1, h = -1;
        f->GetDimensions(text.data(), &w, &h);
        EXPECT_FLOAT_EQ(w, c.width) << "case " << (&c - cases);
        EXPECT_EQ(h, kHeight) << "case " << (&c - cases);
        EXPECT_EQ(f->fXScaleFactor, 1.0f) << "scale codes last only for the call";
        EXPECT_EQ(f->fYScaleFactor, 1.0f);
    }
    // The height follows the X scale, as it was when the call began.
    f->SetScale(1.5f);
    EXPECT_EQ(f->GetHeight(Text(u"\uE60C\x10" u"A").data()), 1.5f * kHeight);
    EXPECT_EQ(Width(f, u"AV"), 1.5f * 19);
}

TEST_F(SubFont, EachGlyphIsDrawnWhereItsMetricsPutIt) {
    CSubFont* f = Fetched();
    ASSERT_NE(f, nullptr);
    RecordingWrapper r;
    f->SetRenderer(&r);
    f->SetColour(10, 20, 30, 40);
    // 'A' at pen 100: left 101, top 52, 12 x 14 (the bottom row one less), its texels.
    f->DrawString(Text(u"AV\u00E9B").data(), 100, 50);
    ASSERT_EQ(r.draws.size(), 4u);
    const SUBSPRITE& a = r.draws[0].s;
    EXPECT_EQ(std::vector<float>({a.x0, a.y0, a.x1, a.y1}), std::vector<float>({101, 52, 113, 65}));
    EXPECT_EQ(std::vector<float>({a.u0, a.v0, a.u1, a.v1}), std::vector<float>({0, 0, 12, 13}));
    EXPECT_EQ(a.texID, 0u);
    EXPECT_EQ(a.palID, 0);
    EXPECT_EQ(a.colour.r, 10);
    EXPECT_EQ(a.colour.a, 40);
    EXPECT_EQ(r.draws[0].t, f->pFontTex[0]);
    // 'V' kerned 3 closer: pen 100 + 12 - 3.
    EXPECT_EQ(r.draws[1].s.x0, 109);
    // 0xE9 after 'V' (pen 119) on palette 1, at the top of the line.
    EXPECT_EQ(r.draws[2].s.x0, 120);
    EXPECT_EQ(r.draws[2].s.y0, 50);
    EXPECT_EQ(r.draws[2].s.palID, 1);
    // 'B' is missing: a block 15 wide and one less than the line high, without a texture.
    const SUBSPRITE& b = r.draws[3].s;
    EXPECT_EQ(std::vector<float>({b.x0, b.y0, b.x1, b.y1}), std::vector<float>({128, 50, 143, 69}));
    EXPECT_EQ(r.draws[3].t, nullptr);
}

TEST_F(SubFont, ItalicsAlignmentFixedWidthAndColourCodes) {
    CSubFont* f = Fetched();
    ASSERT_NE(f, nullptr);
    RecordingWrapper r;
    f->SetRenderer(&r);
    auto draw = [&](std::u16string s) {
        r.draws.clear();
        f->SetItalic(false);
        f->DrawString(Text(std::move(s)).data(), 100, 50);
        return r.draws;
    };
    // Italic 'A': rows 2 and 15 of a 20-high line lean (10 - row) x 6 / 10 pixels right.
    std::vector<RecordingWrapper::Draw> d = draw(u"\uE601A");
    ASSERT_EQ(d.size(), 1u);
    ASSERT_TRUE(d[0].poly);
    const SUBPOLY& p = d[0].p;
    EXPECT_FLOAT_EQ(p.x0, 101 + 4.8f);
    EXPECT_FLOAT_EQ(p.x1, 113 + 4.8f);
    EXPECT_FLOAT_EQ(p.x2, 101 - 3.0f);
    EXPECT_FLOAT_EQ(p.x3, 113 - 3.0f);
    EXPECT_EQ(std::vector<float>({p.y0, p.y1, p.y2, p.y3}), std::vector<float>({52, 52, 65, 65}));
    EXPECT_EQ(std::vector<float>({p.u0, p.v0, p.u3, p.v3}), std::vector<float>({0, 0, 12, 13}));
    // Centred: back by half the rest's width (19 / 2).
    EXPECT_FLOAT_EQ(draw(u"\uE603AV")[0].s.x0, 100 - 9.5f + 1);
    // Right-aligned: back by the rest's width, and again after each break.
    d = draw(u"\uE605A\nAV");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].s.x0, 100 - 19 + 1);
    EXPECT_EQ(d[1].s.x0, 100 - 19 + 1);
    EXPECT_EQ(d[1].s.y0, 50 + kHeight + 2);
    // Fixed width 20: each glyph centred in its cell, (20 - 12) / 2 = 4 in for 'A'.
    d = draw(u"\uE606\x14" u"AV");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].s.x0, 105);
    EXPECT_EQ(d[1].s.x0, 120 + 4);
    // A tab moves on by the tab width only with a fixed width set.
    EXPECT_EQ(draw(u"\uE606\x14\tA")[0].s.x0, 100 + kTab + 4 + 1);
    // Colour from the next four units' low bytes; moves by signed bytes, scaled.
    d = draw(u"\uE600\x110\x120\x130\x140" u"A\uE608\xFE\x03" u"A\uE60A\xFF" u"A");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(std::vector<int>({d[0].s.colour.r, d[0].s.colour.g, d[0].s.colour.b, d[0].s.colour.a}),
              std::vector<int>({0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(d[1].s.x0, 100 + 12 - 2 + 1);
    EXPECT_EQ(d[1].s.y0, 50 + 3 + 2);
    EXPECT_EQ(d[2].s.y0, 50 + 3 - 1 + 2);
    // A scale code doubles the glyph and lasts only for the call.
    d = draw(u"\uE60C\x80" u"A");
    EXPECT_EQ(std::vector<float>({d[0].s.x0, d[0].s.y0, d[0].s.x1, d[0].s.y1}), std::vector<float>({102, 54, 126, 81}));
    EXPECT_EQ(f->fXScaleFactor, 1.0f);
}

TEST(GSTexture, PagesAndPalettesTakeTheirPlacesInVideoMemory) {
    HeapInit();
    struct Case {
        int bpp;
        uint16_t psm, tbw;
        uint8_t tw;
        uint32_t qw, colours;
        uint16_t cw, ch;
        unsigned tbp, cbp0, cbp1, next;
    };
    const Case cases[] = {
        {4, 20, 4, 8, 2048, 16, 8, 2, 10240, 10368, 10372, 10376},
        {8, 19, 4, 8, 4096, 256, 16, 16, 10240, 10496, 10500, 10504},
    };
    for (const Case& c : cases) {
        CGSTexture t(256, 256, c.bpp);
        EXPECT_EQ(t.tpsm, c.psm);
        EXPECT_EQ(t.tbw, c.tbw);
        EXPECT_EQ(t.tw, c.tw);
        EXPECT_EQ(t.th, c.tw);
        EXPECT_EQ(t.tSize, c.qw);
        EXPECT_EQ(t.vSize, c.colours);
        EXPECT_EQ(t.cw, c.cw);
        EXPECT_EQ(t.ch, c.ch);
        unsigned addr = 10240;
        t.SetVRAMAddress(&addr);
        EXPECT_EQ(std::vector<unsigned>({t.tbp, t.cbp[0], t.cbp[1], addr}), std::vector<unsigned>({c.tbp, c.cbp0, c.cbp1, c.next}));
        EXPECT_EQ(t.VRAMBlocks(), c.next - 10240);
    }
    // Palette entries (c0, c1, c2, alpha) become alpha / 2 << 24 | c0 << 16 | c1 << 8 | c2.
    CGSTexture t(256, 256, 4);
    const unsigned char entries[8] = {1, 2, 3, 200, 0xFF, 0x80, 0x00, 0xFF};
    ASSERT_TRUE(t.AddPalette(1, entries, 2));
    EXPECT_EQ(t.pPalette[1][0], 0x64010203u);
    EXPECT_EQ(t.pPalette[1][1], 0x7FFF8000u);
    EXPECT_EQ(t.pPalette[0], nullptr);
    EXPECT_FALSE(t.AddPalette(2, entries, 2));
    const CGSTexture copy = t;
    EXPECT_NE(copy.pPalette[1], t.pPalette[1]) << "a copy owns its palettes";
    EXPECT_EQ(copy.pPalette[1][0], 0x64010203u);
    for (auto [n, p] : {std::pair{1, 0}, {2, 1}, {255, 8}, {256, 8}, {257, 9}, {640, 10}}) EXPECT_EQ(CGSTexture::GETPOWER(n), p) << n;
}

TEST_F(SubFont, UploadGivesEachPageItsBlocksFromTheAddress) {
    const std::vector<uint8_t> file = kvfont::BuildFontBlock(FixtureFont(2));
    Disc(&file);
    CSubFont* f = CSubFont::get();
    ASSERT_TRUE(f->LoadFont(nullptr));
    RecordingWrapper r;
    f->Upload(10240); // without a renderer: nothing
    f->SetRenderer(&r);
    f->Upload(10240);
    EXPECT_EQ(r.uploads, (std::vector<std::array<unsigned, 3>>{{10240, 10368, 10372}, {10376, 10504, 10508}}));
    // Both pages use the file's one palette.
    ASSERT_NE(f->pFontTex[1]->pPalette[0], nullptr);
    EXPECT_EQ(f->pFontTex[1]->pPalette[1][1], 0x7FFFFFFFu);
    f->ReleaseEEFont();
    r.uploads.clear();
    f->Upload(10240);
    EXPECT_TRUE(r.uploads.empty());
    EXPECT_TRUE(f->LoadFont(nullptr)) << "fetched again from the parked copy";
}

} // namespace
