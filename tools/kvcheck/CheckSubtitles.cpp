// kvcheck subfont / sbn: the subtitle font (SUBS.BNK) and subtitle files (.SBN) through the
// checks the game's subtitle font and subtitles load them with.
#include "Check.h"

#include <string>

#include "Subtitles/SubFontFile.h"
#include "Subtitles/SubtitleFile.h"

namespace kvcheck {
namespace {

// Reports on a subtitle font or a subtitle file after its checker has accepted it; SubFontCheck
// and SubtitleScan return a reason on refusal and null on success. The font check fills a layout
// that is printed directly. The scan fills a table of first-record offsets, from which CheckSbn
// follows the records and prints them through Text.
bool CheckSubFont(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    SUBFONT_LAYOUT l{};
    if (const char* why = SubFontCheck(bytes.data(), static_cast<u32>(bytes.size()), &l)) return report.Fail("%s", why);
    report.Record("%u glyphs on %u page(s) of %d bits, line height %d, space %d, tab %d", l.nUnicodeChars, l.nImageBanks,
                  l.iBPP, l.iFontHeight, l.iSpaceWidth, l.iTabWidth);
    report.Record("%u bytes of %zu used, %u video-memory blocks", l.fileBytes, bytes.size(), l.vramBlocks);
    return true;
}

std::string Text(const SUBTITLE& s) {
    std::string out;
    // Stops at a zero unit or at the array's end, so a text that fills the array needs no
    // terminator. Units from 0x80 up become '?'.
    for (int i = 0; i < SUBTITLE_TEXT_UNITS && s.text[i]; ++i)
        out += s.text[i] < 0x80 ? static_cast<char>(s.text[i]) : '?';
    return Printable(out);
}

bool CheckSbn(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    u32 first[SUBTITLE_LINES];
    const u32 size = static_cast<u32>(bytes.size());
    if (const char* why = SubtitleScan(bytes.data(), size, first)) return report.Fail("%s", why);
    for (int n = 0; n < SUBTITLE_LINES; ++n) {
        // An offset of 0 means the line has no records.
        if (!first[n]) continue;
        // Follows the line's chain until SubtitleNext returns 0.
        for (u32 at = first[n]; at; at = SubtitleNext(bytes.data(), size, at)) {
            const SUBTITLE s = SubtitleRecord(bytes.data(), at);
            // The slot is the remainder by 6, so a stored line of 14 prints as slot 2.
            report.Record("line %d: %.2f-%.2f s, style 0x%02X, slot %d: \"%s\"", n, static_cast<double>(s.begin),
                          static_cast<double>(s.end), s.style, s.line % 6, Text(s).c_str());
        }
    }
    return true;
}

const Register kSubFont({"subfont", "subtitle font (SUBS.BNK)", &CheckSubFont});
const Register kSbn({"sbn", "subtitle file (.SBN)", &CheckSbn});

} // namespace
} // namespace kvcheck
