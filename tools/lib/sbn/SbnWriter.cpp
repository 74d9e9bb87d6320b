/*
 * Turns a readable subtitle script into a description, and a description into the bytes of a
 * subtitle file. ParseScript reads line by line, opening a group at each "line N" and adding the
 * subtitles that follow to the latest group; Write copies the fields into fixed 148-byte records.
 * Numbers are copied as they lie in memory, so the output is little-endian on a little-endian
 * machine. Both return false with a reason in error, and what they had built by then stays in the
 * output argument.
 */
#include "sbn/SbnWriter.h"

#include <cstring>
#include <sstream>

namespace sbn {

namespace {

void Put(std::vector<uint8_t>& out, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

bool Hex(const std::string& s, uint8_t rgba[4]) {
    // Checked first, so that stoul gets nothing but hex digits; "FF800040" gives 255, 128, 0, 64.
    if (s.size() != 8 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    for (int i = 0; i < 4; ++i) rgba[i] = static_cast<uint8_t>(std::stoul(s.substr(2 * i, 2), nullptr, 16));
    return true;
}

bool StyleWords(const std::string& s, Record& r) {
    std::istringstream in(s);
    std::string word;
    while (std::getline(in, word, '+')) {
        // Bits 0-1 are cleared before they are set, so the last alignment word wins and the other
        // style bits stay.
        if (word == "left") r.style = static_cast<uint16_t>(r.style & ~3);
        else if (word == "right") r.style = static_cast<uint16_t>((r.style & ~3) | RIGHT);
        else if (word == "centre") r.style = static_cast<uint16_t>((r.style & ~3) | CENTRE);
        else if (word == "italic") r.style |= ITALIC;
        else if (word == "always") r.style |= ALWAYS;
        else if (word.rfind("slot", 0) == 0 && word.size() > 4) r.line = static_cast<uint8_t>(std::stoi(word.substr(4)));
        else return false;
    }
    return true;
}

} // namespace

std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<uint8_t>(utf8[i]);
        uint32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The lead byte keeps its low payload bits: E2 82 AC has extra = 2 and mask 0x0F, which
        // gives 2, then 0x82, then 0x20AC.
        if (extra) cp = c & (0x3F >> extra);
        ++i;
        for (; extra > 0 && i < utf8.size(); --extra, ++i) cp = cp << 6 | (static_cast<uint8_t>(utf8[i]) & 0x3F);
        // A code point above 0xFFFF would need two code units; one '?' stands for it.
        out.push_back(cp > 0xFFFF ? u'?' : static_cast<char16_t>(cp));
    }
    return out;
}

bool Write(const SbnDesc& desc, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    uint32_t count = 0;
    for (const Group& g : desc.groups) count += static_cast<uint32_t>(g.records.size());
    Put(out, &desc.version, 4);
    Put(out, &count, 4);
    for (const Group& g : desc.groups) {
        const uint16_t marker[2] = {0x4C53, g.line};
        Put(out, marker, 4);
        for (const Record& r : g.records) {
            // 64 code units fill bytes 20 to 147 exactly; a longer text would run past rec.
            if (r.text.size() > 64) {
                error = "a subtitle of " + std::to_string(r.text.size()) + " code units, more than 64";
                return false;
            }
            uint8_t rec[148] = {};
            std::memcpy(rec, &r.begin, 4);
            std::memcpy(rec + 4, &r.end, 4);
            std::memcpy(rec + 8, &r.style, 2);
            rec[10] = r.line;
            std::memcpy(rec + 12, r.colour, 4);
            std::memcpy(rec + 16, r.box, 4);
            std::memcpy(rec + 20, r.text.data(), r.text.size() * 2);
            Put(out, rec, sizeof rec);
        }
    }
    return true;
}

bool ParseScript(const std::string& script, SbnDesc& desc, std::string& error) {
    desc = SbnDesc{};
    std::istringstream in(script);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "line") {
            int n = -1;
            if (!(fields >> n) || n < 0 || n > 0xFFFF) return fail("expected \"line N\"");
            desc.groups.push_back({static_cast<uint16_t>(n), {}});
            continue;
        }
        if (desc.groups.empty()) return fail("a subtitle before any \"line N\"");
        Record r;
        // The slot defaults to the low byte of the line number, 300 giving 44; a slotN word
        // replaces it later.
        r.line = static_cast<uint8_t>(desc.groups.back().line);
        std::string end, style, colour, box;
        char* stop = nullptr;
        r.begin = std::strtof(first.c_str(), &stop);
        // stop must have reached the terminator, so "1.5x" is refused.
        if (*stop || !(fields >> end >> style >> colour >> box)) return fail("expected BEGIN END STYLE COLOUR BOX TEXT");
        r.end = std::strtof(end.c_str(), &stop);
        if (*stop) return fail("END is not a number");
        if (!StyleWords(style, r)) return fail("unknown style \"" + style + "\"");
        if (!Hex(colour, r.colour) || !Hex(box, r.box)) return fail("colours are RRGGBBAA in hex");
        std::string text;
        std::getline(fields >> std::ws, text);
        r.text = Utf16(text);
        // One less than Write takes, so a scripted text keeps its closing NUL.
        if (r.text.size() > 63) return fail("the text is longer than 63 characters");
        desc.groups.back().records.push_back(r);
    }
    return true;
}

} // namespace sbn
