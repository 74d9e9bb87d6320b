// The writers of the subtitle files: a script's lines into the .SBN's bytes (version, markers,
// 148-byte records) and the errors that name the line, and a glyph sheet with its metrics into
// the font; what they write is read back by the game's own checks.
#include <gtest/gtest.h>

#include <cstring>

#include "Subtitles/SubFontFile.h"
#include "Subtitles/SubtitleFile.h"
#include "sbn/SbnWriter.h"
#include "subfont/SubFontWriter.h"

namespace {

TEST(SbnWriter, AScriptBecomesTheFileTheSubtitlesRead) {
    const char* script = "# two lines\n"
                         "line 3\n"
                         "0.5 2.25 centre+italic+always ff804020 10203040 Caf\xC3\xA9 time\n"
                         "line 9\n"
                         "line 1\n"
                         "1 2 right+slot7 80808080 00000040 Go\n";
    sbn::SbnDesc desc;
    std::string error;
    ASSERT_TRUE(sbn::ParseScript(script, desc, error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(sbn::Write(desc, bytes, error)) << error;
    ASSERT_EQ(bytes.size(), 8u + 4 + 148 + 4 + 4 + 148);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<uint8_t>{0xA4, 0x70, 0x0D, 0x40, 2, 0, 0, 0, 0x53, 0x4C, 3, 0}));
    const uint8_t* rec = bytes.data() + 12;
    float begin, end;
    std::memcpy(&begin, rec, 4);
    std::memcpy(&end, rec + 4, 4);
    EXPECT_EQ(begin, 0.5f);
    EXPECT_EQ(end, 2.25f);
    EXPECT_EQ(rec[8] | rec[9] << 8, 0x92);
    EXPECT_EQ(rec[10], 3) << "the slot is the group's line unless given";
    EXPECT_EQ(std::vector<uint8_t>(rec + 12, rec + 20), (std::vector<uint8_t>{0xFF, 0x80, 0x40, 0x20, 0x10, 0x20, 0x30, 0x40}));
    const uint16_t cafe[5] = {'C', 'a', 'f', 0xE9, ' '};
    EXPECT_EQ(std::memcmp(rec + 20, cafe, sizeof cafe), 0);
    // The game's scan: line 9's group is empty; line 1's record in slot 7, right-aligned.
    u32 first[SUBTITLE_LINES];
    ASSERT_EQ(SubtitleScan(bytes.data(), u32(bytes.size()), first), nullptr);
    EXPECT_EQ(first[3], 12u);
    EXPECT_EQ(first[9], 0u);
    const SUBTITLE go = SubtitleRecord(bytes.data(), first[1]);
    EXPECT_EQ(go.line, 7);
    EXPECT_EQ(go.style, 1);
    EXPECT_EQ(go.text[2], 0);
}

TEST(SbnWriter, ScriptErrorsNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"0 1 left 80808080 00000000 early\n", "line 1: a subtitle before any \"line N\""},
        {"line\n", "line 1: expected \"line N\""},
        {"line 0\n0 1 sideways 80808080 00000000 x\n", "line 2: unknown style \"sideways\""},
        {"line 0\n0 1 left 808080 00000000 x\n", "line 2: colours are RRGGBBAA in hex"},
        {"line 0\nzero 1 left 80808080 00000000 x\n", "line 2: expected BEGIN END STYLE COLOUR BOX TEXT"},
        {"line 0\n0 1 left 80808080 00000000 0123456789012345678901234567890123456789012345678901234567890123\n",
         "line 2: the text is longer than 63 characters"},
    };
    for (auto [script, why] : cases) {
        sbn::SbnDesc desc;
        std::string error;
        EXPECT_FALSE(sbn::ParseScript(script, desc, error)) << script;
        EXPECT_EQ(error, why);
    }
    // A description may fill all 64 units (no NUL); more is refused.
    sbn::SbnDesc desc;
    desc.groups = {{0, {sbn::Record{}}}};
    desc.groups[0].records[0].text.assign(65, u'x');
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(sbn::Write(desc, bytes, error));
    EXPECT_EQ(error, "a subtitle of 65 code units, more than 64");
}

TEST(SubFontWriter, ASheetAndItsMetricsBecomeAFontTheGameAccepts) {
    tsc::Image sheet;
    sheet.width = sheet.height = 256;
    sheet.pixels.assign(65536, 0);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 6; ++x) sheet.pixels[y * 256 + x] = (x < 3 ? 0x80u : 0x40u) << 24 | 0xFFFFFF;
    kvfont::FontDesc font;
    std::string error;
    ASSERT_TRUE(subfont::FontFromSheet(sheet, "height 12 space 4 tab 16\n0041 0 0 7 10 1 2\n0020 8 0 1 1 0 0\n", font, error))
        << error;
    const std::vector<uint8_t> bytes = subfont::Write(font);
    SUBFONT_LAYOUT l{};
    ASSERT_EQ(SubFontCheck(bytes.data(), u32(bytes.size()), &l), nullptr);
    EXPECT_EQ(l.nUnicodeChars, 2u);
    EXPECT_EQ(l.iFontHeight, 12);
    // Written sorted: the space first; 'A' with its bearing in the bank byte.
    EXPECT_EQ(bytes[16], 0x20);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 32), (std::vector<uint8_t>{0x41, 0, 1 << 3, 2, 0, 0, 7, 10}));
    // Coverage in sixteen levels: opaque texels index 15, half-covered ones 7 or 8; the palette
    // is white at each level.
    const uint8_t* page = bytes.data() + l.pageOffset;
    EXPECT_EQ(page[0], 0xFF);
    EXPECT_EQ(page[2] & 0x0F, 8);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + l.paletteOffset + 60, bytes.begin() + l.paletteOffset + 64),
              (std::vector<uint8_t>{255, 255, 255, 255}));
    // The renderer's page: white, alpha back in the GS's range.
    const tsc::Image back = subfont::PageImage(font, 0);
    EXPECT_EQ(back.At(0, 0), 0x80FFFFFFu);
    EXPECT_EQ(back.At(100, 100), 0x00FFFFFFu);
    const std::pair<const char*, const char*> bad[] = {
        {"0041 0 0 7 10 1 2\n", "line 1: expected \"height H space S tab T\""},
        {"height 1 space 4 tab 16\n", "line 1: expected \"height H space S tab T\""},
        {"height 12 space 4 tab 16\n0041 250 0 7 10 1 2\n", "line 2: expected CODE U V W H BEARING YOFF inside the page"},
        {"height 12 space 4 tab 16\n0041 0 0 7 10 32 2\n", "line 2: expected CODE U V W H BEARING YOFF inside the page"},
        {"height 12 space 4 tab 16\n", "the metrics hold no header or not 1 to 2,048 glyphs"},
    };
    for (auto [metrics, why] : bad) {
        EXPECT_FALSE(subfont::FontFromSheet(sheet, metrics, font, error)) << metrics;
        EXPECT_EQ(error, why);
    }
}

} // namespace
