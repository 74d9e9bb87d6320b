// The subtitle font and subtitles on the virtual console: a test disc, the I/O processor's heap
// server, a small font made by the font writer, and a drawing interface that records what the
// font and the subtitles hand it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Subtitles/SubFont.h"
#include "Subtitles/Subtitles.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "files/DiscFixture.h"
#include "font/FontWriter.h"
#include "hw/clock.h"
#include "sbn/SbnWriter.h"
#include "sce/sif.h"

namespace subtest {

struct Rgb {
    int r, g, b;
};

inline void ExpectNear(Rgb got, Rgb want, int tolerance, const char* what, double x) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what << " at x " << x;
    EXPECT_NEAR(got.g, want.g, tolerance) << what << " at x " << x;
    EXPECT_NEAR(got.b, want.b, tolerance) << what << " at x " << x;
}

// "AV W" in the fixture font, white on its (0x10, 0x20, 0x40) box at alpha 80, drawn by the movie
// display over a picture of one colour, centred from x: the columns across the middle of its ink
// line and what each shows. The box runs from x - 3 to x + 44.
struct SubtitleColumn {
    int x;
    const char* what;
    Rgb want;
};
inline Rgb MovieSubtitleBox(Rgb picture) {
    auto blend = [](int src, int dst) { return ((src - dst) * 80 >> 7) + dst; };
    return {blend(0x10, picture.r), blend(0x20, picture.g), blend(0x40, picture.b)};
}
inline std::vector<SubtitleColumn> MovieSubtitleColumns(int x, Rgb picture) {
    const Rgb box = MovieSubtitleBox(picture), white{255, 255, 255};
    return {{x - 6, "picture left of the box", picture}, {x - 1, "box before 'A'", box},
            {x + 4, "'A'", white},                       {x + 11, "'A' over 'V'", white},
            {x + 17, "'V'", white},                      {x + 23, "box at the space", box},
            {x + 34, "'W'", white},                      {x + 43, "box after 'W'", box},
            {x + 48, "picture right of the box", picture}};
}

// The fixture font: line height 20, space 6, tab 24, full-width forms 10 wide; one 4-bit page
// whose glyph rectangles are solid ink (palette entry 1, white), the rest transparent.
//   'A' bearing 1, 12 x 14 at (0, 0), 2 below the line's top
//   'V' bearing 0, 11 x 14 at (16, 0); kerned 3 after 'A'
//   'W' bearing 2, 15 x 14 at (32, 0)
//   0xE9 bearing 1, 9 x 16 at (48, 0), palette 1
struct FixtureGlyph {
    uint16_t code;
    uint8_t bearing, yoff, u, v, w, h, palette;
};
inline const FixtureGlyph kGlyphs[] = {
    {'A', 1, 2, 0, 0, 12, 14, 0}, {'V', 0, 2, 16, 0, 11, 14, 0}, {'W', 2, 2, 32, 0, 15, 14, 0}, {0xE9, 1, 0, 48, 0, 9, 16, 1}};
constexpr int kHeight = 20, kSpace = 6, kTab = 24, kFixed = 10, kKernAV = 3;

inline kvfont::FontDesc FixtureFont(int pages = 1, uint8_t format = 4) {
    kvfont::FontDesc font;
    font.lineHeight = kHeight;
    font.spaceWidth = kSpace;
    font.tabWidth = kTab;
    font.reserved = kFixed;
    font.format = format;
    font.palettes = {0, 0, 0, 0, 255, 255, 255, 255};
    font.pages.assign(static_cast<size_t>(pages), std::vector<uint8_t>(65536, 0));
    for (const FixtureGlyph& f : kGlyphs) {
        kvfont::Glyph g;
        g.code = f.code;
        g.xoff = f.bearing;
        g.yoff = f.yoff;
        g.u = f.u;
        g.v = f.v;
        g.w = f.w;
        g.h = f.h;
        g.palette = f.palette;
        font.glyphs.push_back(g);
        for (int y = f.v; y < f.v + f.h; ++y)
            for (int x = f.u; x < f.u + f.w; ++x) font.pages[0][static_cast<size_t>(y * 256 + x)] = 1;
    }
    kvfont::SetKerning(font, 'A', 'V', kKernAV);
    return font;
}

inline std::vector<uint8_t> FixtureFontFile() { return kvfont::BuildFontBlock(FixtureFont()); }

// What the font and subtitles drew, in order.
class RecordingWrapper : public CGSWrapper {
public:
    struct Draw {
        bool poly;
        SUBSPRITE s;
        SUBPOLY p;
        CGSTexture* t;
    };
    void drawSprite(SUBSPRITE* s, CGSTexture* t) override { draws.push_back({false, *s, {}, t}); }
    void drawPoly(SUBPOLY* p, CGSTexture* t) override { draws.push_back({true, {}, *p, t}); }
    void setAlpha(bool on) override { alpha.push_back(on); }
    void uploadTexture(CGSTexture* t) override { uploads.push_back({t->tbp, t->cbp[0], t->cbp[1]}); }
    std::vector<Draw> draws;
    std::vector<bool> alpha;
    std::vector<std::array<unsigned, 3>> uploads;
};

class SubtitleDisc : public kvtest::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        hw::ResetClock();
        hw::SetRetryCap(400);
        hw::sif::Reset();
    }
    void TearDown() override {
        while (CSubFont::me) CSubFont::release();
        CRemoteHeap::release();
        DiscTest::TearDown();
    }
    // The disc with the font (unless null) and the other files given.
    void Disc(const std::vector<uint8_t>* font, std::vector<kvarchive::Entry> files = {}) {
        if (font) files.push_back({"MEDIA\\SUBS.BNK", *font});
        WriteArchive(files);
    }
    static std::vector<uint8_t> Sbn(const sbn::SbnDesc& desc) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_TRUE(sbn::Write(desc, out, error)) << error;
        return out;
    }
};

// UTF-16 text with its NUL.
inline std::vector<unsigned short> Text(std::u16string s) {
    std::vector<unsigned short> out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

} // namespace subtest
