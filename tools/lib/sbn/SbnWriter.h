// Subtitle files (.SBN): the version float (2.21), the record count, then per line a group: the
// marker "SL", the line number, its 148-byte records. Written from a description, or from a
// readable script:
//   # comment
//   line N                                 (starts line N's group; with no subtitles, a bare marker)
//   BEGIN END STYLE COLOUR BOX TEXT...     (seconds, seconds, style words joined by '+':
//                                           left/right/centre, italic, always, slotN; colours as
//                                           hex RRGGBBAA; the rest of the line is the UTF-8 text)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sbn {

struct Record {
    float begin = 0, end = 0;
    uint16_t style = 0; // bits 0-1 alignment (0 left, 1 right, 2 centre), bit 4 italic, bit 7 always
    uint8_t line = 0;   // the slot it is drawn in (modulo 6)
    uint8_t colour[4] = {128, 128, 128, 128};
    uint8_t box[4] = {0, 0, 0, 64};
    std::u16string text; // at most 64 code units; 64 leaves no room for the closing NUL
};

struct Group {
    uint16_t line = 0;
    std::vector<Record> records;
};

struct SbnDesc {
    float version = 2.21f;
    std::vector<Group> groups;
};

enum Style : uint16_t { LEFT = 0, RIGHT = 1, CENTRE = 2, ITALIC = 0x10, ALWAYS = 0x80 };

// The file's bytes; false with a reason for a text longer than 64 code units.
bool Write(const SbnDesc& desc, std::vector<uint8_t>& out, std::string& error);
bool ParseScript(const std::string& script, SbnDesc& desc, std::string& error);
std::u16string Utf16(const std::string& utf8);

} // namespace sbn
