// The bitmap font: block checks, glyph lookup, kerning, layout of strings with markup, and the
// dimensions the aligners use. Glyph positions are computed from the font's own records.
#include "FelibFixture.h"

namespace {

using namespace fetest;

// An empty vector still gets a one-byte block, so there is a real block to hand over, and memcpy
// is not given the null that data() may return. LoadFont takes over the block and frees it itself
// when it refuses the data.
u8* HeapCopy(const std::vector<uint8_t>& v) {
    auto* p = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(v.size() ? v.size() : 1), 16));
    if (!v.empty()) std::memcpy(p, v.data(), v.size());
    return p;
}

std::u16string U(const std::string& s) { return kvfep::Utf16(s); }

// Each test gets a fresh heap, renderer and font, with drawing sent to DrawLog. Scale, colour and
// italic live on the font, so a value set by one string or call is still there for the next one in
// the same test.
class Font : public testing::Test {
protected:
    void SetUp() override {
        HeapInit();
        DrawLog().clear();
        alphaShift = 0;
        fadeShift = 1;
        render = new CRender;
        render->SetDrawingRoutines(GameRoutines());
        font = new CQonFont(render);
        desc = kvfont::DrawnFont(2);
        // The library's kerning, on pairs of its own: the drawn font kerns none.
        kvfont::SetKerning(desc, 'A', 'V', 2);
        kvfont::SetKerning(desc, 'V', 'A', 2);
        ASSERT_TRUE(Load(kvfont::BuildFontBlock(desc)));
        font->SetTextureBase(77);
    }
    void TearDown() override {
        delete font;
        delete render;
    }
    bool Load(const std::vector<uint8_t>& block) {
        return font->LoadFont(HeapCopy(block), static_cast<unsigned>(block.size()));
    }
    // Draws s (from main memory, as the library's callers hand it) and returns the sprites.
    std::vector<Drawn> Draw(const std::u16string& s, float x = 0, float y = 0) {
        // Clearing first makes index 0 this string's first sprite. The text is a fresh copy, freed
        // after drawing, so markup that counts inside its own string starts over on each call.
        DrawLog().clear();
        unsigned short* g = GuestString(s);
        font->DrawString(g, x, y);
        HeapFree(g);
        return DrawLog();
    }
    // The width starts at -1, so one that GetDimensions never wrote can't pass for a measured one.
    // A null height pointer asks for the width alone.
    float Width(const std::u16string& s) {
        float w = -1;
        unsigned short* g = GuestString(s);
        font->GetDimensions(g, &w, nullptr);
        HeapFree(g);
        return w;
    }
    const kvfont::Glyph& G(char c) {
        for (const auto& g : desc.glyphs)
            if (g.code == static_cast<uint16_t>(c)) return g;
        throw std::runtime_error("no glyph");
    }
    float Advance(char c, float sx = 1) { return (G(c).xoff + G(c).w - 1) * sx; }

    CRender* render = nullptr;
    CQonFont* font = nullptr;
    kvfont::FontDesc desc;
};

TEST_F(Font, BadBlocksAreRefusedAndFreed) {
    auto good = kvfont::BuildFontBlock(desc);
    auto with16 = [&](size_t at, uint16_t v) {
        auto b = good;
        std::memcpy(b.data() + at, &v, 2);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        unsigned size;
        EFontLoadResult expected;
    } cases[] = {
        {"magic", [&] { auto b = good; b[0] ^= 1; return b; }(), 0, FONT_BAD_MAGIC},
        {"no glyphs", with16(4, 0), 0, FONT_BAD_GLYPH_COUNT},
        {"2,049 glyphs", with16(4, 2049), 0, FONT_BAD_GLYPH_COUNT},
        {"no pages", with16(6, 0), 0, FONT_BAD_PAGE_COUNT},
        {"five pages", with16(6, 5), 0, FONT_BAD_PAGE_COUNT},
        {"pages past the block", with16(6, 2), 0, FONT_TOO_SHORT},
        {"size word too small", good, static_cast<unsigned>(good.size() - 1), FONT_TOO_SHORT},
        {"pixel format 3", [&] { auto b = good; b[15] = 3; return b; }(), 0, FONT_BAD_FORMAT},
        {"shorter than a head", std::vector<uint8_t>(good.begin(), good.begin() + 10), 0, FONT_TOO_SHORT},
    };
    // SetUp's font goes first, so IsLoaded speaks only of the refused blocks. In the loop the
    // count is taken before HeapCopy allocates, so an equal count afterwards means LoadFont gave
    // the copy back.
    font->ReleaseFont();
    for (const auto& c : cases) {
        int blocks = numUsedBlocks;
        EXPECT_FALSE(font->LoadFont(HeapCopy(c.block), c.size ? c.size : static_cast<unsigned>(c.block.size())))
            << c.what;
        EXPECT_EQ(font->LastLoadResult(), c.expected) << c.what;
        EXPECT_FALSE(font->IsLoaded());
        EXPECT_EQ(numUsedBlocks, blocks) << c.what << ": block not freed";
    }
    EXPECT_FALSE(font->LoadFont(nullptr, 100));
}

TEST_F(Font, PaletteFormatsAndUpload) {
    for (uint8_t format : {0, 2, 4, 8}) {
        kvfont::FontDesc d = desc;
        d.format = format;
        // Formats 0 and 2 carry two palettes of 16 entries, hence 32. Entry 16 has blue 16, and
        // after conversion blue sits in byte 2, which is where m_pPalette[1][2] finds it; the
        // other formats expect 0 there.
        size_t entries = format == 8 ? 256 : format == 4 ? 16 : 32;
        d.palettes.clear();
        for (size_t i = 0; i < entries; ++i) d.palettes.insert(d.palettes.end(), {uint8_t(i), 2, 3, 200});
        unsigned before = render->TextureCount();
        ASSERT_TRUE(Load(kvfont::BuildFontBlock(d))) << int(format);
        ASSERT_EQ(render->TextureCount(), before + 1);
        CTexture* t = render->GetTexture(static_cast<unsigned>(font->PageTexture(0)));
        EXPECT_EQ(t->m_uPsm, format == 8 ? 19u : 20u);
        // (b, g, r, a) became (r, g, b, a / 2).
        const u8 first[4] = {3, 2, 0, 100};
        EXPECT_EQ(std::memcmp(t->m_pPalette[0], first, 4), 0) << int(format);
        u8 second = t->m_pPalette[1][2];
        EXPECT_EQ(second, format == 0 || format == 2 ? 16 : 0) << "palette 1 of format " << int(format);
    }
}

TEST_F(Font, LookupKerningAndMissingGlyphs) {
    for (char c : std::string("!'AZaz09/?")) {
        u16 i = font->UnicodeCharLookup(static_cast<u16>(c));
        ASSERT_NE(i, 0xFFFF) << c;
        EXPECT_EQ(font->Glyph(i)[0], static_cast<u8>(c));
    }
    EXPECT_EQ(font->UnicodeCharLookup('#'), 0xFFFF);
    EXPECT_EQ(font->UnicodeCharLookup(0xFFFF), 0xFFFF);
    font->SetScale(1.5f, 1);
    // Kerning follows the horizontal scale. Both orders of the pair hold 2, so this check does not
    // tell which argument is the earlier letter.
    EXPECT_FLOAT_EQ(font->CheckKerning('V', 'A'), 2 * 1.5f);
    EXPECT_FLOAT_EQ(font->CheckKerning('1', 'A'), 0);
    font->SetScale(1, 1);

    auto av = Draw(U("AV"));
    ASSERT_EQ(av.size(), 2u);
    EXPECT_FLOAT_EQ(av[0].sprite.x0, G('A').xoff);
    EXPECT_FLOAT_EQ(av[1].sprite.x0, Advance('A') - 2 + G('V').xoff);
    auto a1 = Draw(U("A1"));
    EXPECT_FLOAT_EQ(a1[1].sprite.x0, Advance('A') + G('1').xoff);
    EXPECT_EQ(a1[0].sprite.texID, 77u) << "the game's routines see the font's texture base";
    EXPECT_FLOAT_EQ(a1[0].sprite.u0, G('A').u);
    EXPECT_FLOAT_EQ(a1[0].sprite.v1, G('A').v + G('A').h - 1);
    EXPECT_EQ(a1[0].sprite.colour.r, 127) << "glyphs draw with the colour halved";

    // Unequal scales tell the axes apart: the block's height follows the horizontal 2, while the
    // A's y offset follows the vertical 3. The pen moves 32 past the block, 2 more than its width.
    font->SetScale(2, 3);
    auto missing = Draw(U("#A"), 10, 20);
    ASSERT_EQ(missing.size(), 2u);
    const auto& block = missing[0].sprite;
    EXPECT_EQ(missing[0].info.tw, 0u) << "a block, not a glyph";
    EXPECT_FLOAT_EQ(block.x1 - block.x0, 30);
    EXPECT_FLOAT_EQ(block.yy - block.y, (desc.lineHeight - 1) * 2.0f);
    EXPECT_EQ(block.colour.r, 255) << "the block is drawn at full value";
    EXPECT_FLOAT_EQ(missing[1].sprite.x0, 10 + 32 + G('A').xoff * 2);
    EXPECT_FLOAT_EQ(missing[1].sprite.y, 20 + G('A').yoff * 3);
}

TEST_F(Font, LineBreaksAndAlignmentMarkers) {
    const float L = desc.lineHeight;
    auto crlf = Draw(U("A\r\nA"), 5, 7);
    ASSERT_EQ(crlf.size(), 2u);
    EXPECT_FLOAT_EQ(crlf[1].sprite.y - crlf[0].sprite.y, L);
    EXPECT_FLOAT_EQ(crlf[1].sprite.x0, crlf[0].sprite.x0);

    // Centred: each line on the start x (the first line is the widest).
    const float wAAA = Width(U("AAA")), wA = Width(U("A"));
    // The marker holds past the newline. Sprite 3 is the lone A of the second line, centred by
    // that line's own width.
    auto centred = Draw(u"\uE603AAA\nA", 100, 0);
    ASSERT_EQ(centred.size(), 4u);
    EXPECT_FLOAT_EQ(centred[0].sprite.x0, 100 - wAAA * 0.5f + G('A').xoff);
    EXPECT_FLOAT_EQ(centred[3].sprite.x0, 100 - wA * 0.5f + G('A').xoff);
    auto right = Draw(u"\uE605AA", 100, 0);
    EXPECT_FLOAT_EQ(right[0].sprite.x0, 100 - Width(U("AA")) + G('A').xoff);

    // Moves and fixed advances.
    auto moved = Draw(u"\uE608\u0003\u00FEA", 0, 10);
    // The units after the marker are offsets, and 0xFE counts as the signed byte -2, which moves
    // the text up. The x of 3 also shows that right alignment ended with the previous string.
    EXPECT_FLOAT_EQ(moved[0].sprite.x0, 3 + G('A').xoff);
    EXPECT_FLOAT_EQ(moved[0].sprite.y, 10 - 2 + G('A').yoff);
    // The 0x14 fixes the advance at 20, and each glyph is centred in its cell. A glyph 7 wide
    // would get int(13 * 0.5) = 6 before its xoff.
    auto fixed = Draw(u"\uE606\u0014AI", 0, 0);
    ASSERT_EQ(fixed.size(), 2u);
    EXPECT_FLOAT_EQ(fixed[1].sprite.x0, 20 + int((20 - G('I').w) * 0.5f) + G('I').xoff);
}

TEST_F(Font, ColourItalicAndGradientMarkup) {
    auto coloured = Draw(u"\uE600\u0010\u0020\u0030\u0040A");
    EXPECT_EQ(coloured[0].sprite.colour.r, 8);
    EXPECT_EQ(coloured[0].sprite.colour.a, 32);
    EXPECT_EQ(font->GetColour().g, 0x20) << "markup changes stay on the font";

    auto italic = Draw(u"\uE601A");
    ASSERT_TRUE(italic[0].poly);
    const POLY& p = italic[0].quad;
    // The slant pivots on the middle of the line. With a line height of 20, half is 10 and k is
    // -0.6, so a corner at height 4 shifts right by 3.6 and one at 16 shifts left by 3.6.
    const float half = desc.lineHeight * 0.5f, k = -6.0f / half;
    EXPECT_FLOAT_EQ(p.x0 - G('A').xoff, (G('A').yoff - half) * k);
    EXPECT_FLOAT_EQ(p.x2 - G('A').xoff, (G('A').yoff + G('A').h - half) * k);
    EXPECT_FLOAT_EQ(p.u1, G('A').u + G('A').w);
    // Italic outlives the string that set it. Left on, the gradient glyphs would be recorded as
    // polys, and the sprite colours read below would be empty.
    font->SetItalic(false);

    // A gradient of four steps advances its stored counter once per draw, 0 to 3 and round.
    const char16_t chars[] = {0xE60B, 4, 0xE700, 1, 1, 1, 128, 65, 65, 65, 128, 'A', 'A', 0};
    std::u16string g(chars);
    // One buffer serves all five draws because the counter lives in the text itself, at text[2]. A
    // fresh copy per draw, as Draw makes, would restart it at 0xE700.
    unsigned short* text = GuestString(g);
    std::vector<unsigned> seen;
    std::vector<int> firstRed;
    for (int i = 0; i < 5; ++i) {
        DrawLog().clear();
        font->DrawString(text, 0, 0);
        seen.push_back(text[2]);
        firstRed.push_back(DrawLog()[0].sprite.colour.r);
    }
    // The counter is advanced before the colour is worked out: the second draw stores 2 and shows
    // 1 + 16 * 2 = 33, halved to 16. On the fourth it wraps to 0 and still uses 1 + 16 = 17.
    EXPECT_EQ(seen, (std::vector<unsigned>{0xE701, 0xE702, 0xE703, 0xE700, 0xE701}));
    // delta = (65 - 1) / 4 = 16; the first glyph moves by delta x counter (by delta when it is 0).
    EXPECT_EQ(firstRed, (std::vector<int>{17 >> 1, 33 >> 1, 49 >> 1, 17 >> 1, 17 >> 1}));
    HeapFree(text);
}

TEST_F(Font, MarkersCutShortByTheTerminatorAreIgnored) {
    // Red 1 differs from the 0x10 in the cut colour marker, so a partly applied marker would show
    // in GetColour.
    font->SetColour(1, 2, 3, 4);
    const std::u16string cases[] = {u"A\uE600\u0010\u0020", u"A\uE608\u0005", u"A\uE60B\u0004\uE700\u0011",
                                    u"A\uE606", u"\uE60B"};
    for (const auto& c : cases) {
        unsigned short* text = GuestString(c);
        // The snapshot includes the terminator and is compared after both drawing and measuring,
        // so a write by either one is caught.
        std::vector<unsigned short> before(text, text + c.size() + 1);
        DrawLog().clear();
        font->DrawString(text, 0, 0);
        float w = 0;
        font->GetDimensions(text, &w, nullptr);
        EXPECT_EQ(std::vector<unsigned short>(text, text + c.size() + 1), before) << "the text was written";
        EXPECT_EQ(font->GetColour().r, 1);
        HeapFree(text);
    }
}

TEST_F(Font, DimensionsUseTheHorizontalScaleForHeight) {
    font->SetScale(2, 1);
    float w = 0, h = 0;
    unsigned short* two = GuestString(U("AA\nA"));
    font->GetDimensions(two, &w, &h);
    EXPECT_FLOAT_EQ(h, desc.lineHeight * 2.0f) << "one line, horizontal scale";
    EXPECT_FLOAT_EQ(w, 2 * ((G('A').xoff - 1 + G('A').w) * 2.0f));
    HeapFree(two);
    EXPECT_FLOAT_EQ(Width(U("A\tA")), Width(U("AA")) + 32) << "a tab measures as a missing glyph";
    EXPECT_FLOAT_EQ(Width(u"\uE609\u0005A"), 5 + (G('A').xoff - 1 + G('A').w) * 2.0f) << "moves unscaled";
    // Scale 2 turns the kerning of 2 into 4. V is counted with A's measures, so the two glyphs
    // must agree in xoff + w.
    EXPECT_FLOAT_EQ(Width(U("AV")), 2 * (G('A').xoff - 1 + G('A').w) * 2.0f - 4);
}

} // namespace
