// kvcheck subfont and sbn: what they print of a good file and the checks' reasons for a bad one.
#include <gtest/gtest.h>

#include <cstring>

#include "Check.h"
#include "SubtitleFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Outcome {
    bool ok;
    std::vector<std::string> records;
    std::string error;
};

// Runs the checker registered under the format's name over bytes in memory and copies out what it
// reported. An unknown name fails the expectation and returns an empty Outcome with ok false, so
// the null pointer is never followed.
Outcome Check(const char* format, const Bytes& bytes) {
    const kvcheck::Format* f = kvcheck::Find(format);
    EXPECT_NE(f, nullptr) << format;
    if (!f) return {};
    kvcheck::Report report;
    const bool ok = f->check("FILE", bytes, report);
    return {ok, report.records, report.error};
}

Bytes Briefing(float version = 2.21f) {
    sbn::SbnDesc desc;
    std::string error;
    // The text is UTF-8: C3 A9 is the one letter é, which the listing expected below prints as
    // '?'.
    EXPECT_TRUE(sbn::ParseScript("line 3\n0.5 2.25 centre+italic+always ffffff80 10101040 Caf\xC3\xA9 time\n"
                                 "1 2 left+slot7 ffffff80 10101040 Go\nline 12\n0 9 left ffffff80 10101040 Unseen\n",
                                 desc, error))
        << error;
    // Set after parsing, so a briefing with another version differs from the good one in nothing
    // else.
    desc.version = version;
    Bytes out;
    EXPECT_TRUE(sbn::Write(desc, out, error)) << error;
    return out;
}

TEST(SubtitleChecks, GoodFilesAreListed) {
    const Outcome font = Check("subfont", subtest::FixtureFontFile());
    EXPECT_TRUE(font.ok) << font.error;
    // 136 blocks are 128 for the 256 x 256 page at 4 bits and 4 for each of its two palettes.
    EXPECT_EQ(font.records, (std::vector<std::string>{"4 glyphs on 1 page(s) of 4 bits, line height 20, space 6, tab 24",
                                                      "35584 bytes of 35584 used, 136 video-memory blocks"}));
    const Outcome sbn = Check("sbn", Briefing());
    EXPECT_TRUE(sbn.ok) << sbn.error;
    EXPECT_EQ(sbn.records, (std::vector<std::string>{"line 3: 0.50-2.25 s, style 0x92, slot 3: \"Caf? time\"",
                                                     "line 3: 1.00-2.00 s, style 0x00, slot 1: \"Go\""}));
}

TEST(SubtitleChecks, BadFilesGetTheirReason) {
    Bytes font = subtest::FixtureFontFile();
    Bytes wrongMagic = font;
    wrongMagic[3] = 0;
    Bytes pages = font;
    // Low byte of the 16-bit page count at offset 6: 1 becomes 5, one past the limit.
    pages[6] = 5;
    // 35584 - 16 = 35568 bytes, the size its reason quotes.
    const Bytes cut(font.begin(), font.end() - 16);
    const struct {
        const char* format;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"subfont", {}, "shorter than its 16-byte header"},
        {"subfont", wrongMagic, "not a subtitle font (wrong magic)"},
        {"subfont", pages, "5 pages, not 1 to 4"},
        {"subfont", cut, "35568 bytes, shorter than the 35584 its 4 glyphs and 1 pages take"},
        {"sbn", Bytes{0xA4, 0x70}, "shorter than its 8-byte header"},
        {"sbn", Briefing(2.2f), "version 2.2, not 2.21"},
    };
    for (const auto& c : cases) {
        const Outcome o = Check(c.format, c.bytes);
        EXPECT_FALSE(o.ok) << c.reason;
        // The whole message must match, so a file refused for a different reason fails too.
        EXPECT_EQ(o.error, c.reason);
    }
}

} // namespace
