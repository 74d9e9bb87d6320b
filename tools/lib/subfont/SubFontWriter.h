// The subtitle font ("MEDIA\SUBS.BNK"): the front-end font block's layout, one 4-bit page with a
// palette of white at sixteen coverages. Made from a glyph sheet (a 256 x 256 PNG, white glyphs,
// coverage in alpha) and its metrics text:
//   height H space S tab T
//   CODE U V W H BEARING YOFF      (CODE in hex, one line per glyph)
// W includes the glyph's room to the next one: the pen moves on by BEARING + W - 1.
#pragma once

#include <string>
#include <vector>

#include "font/FontWriter.h"
#include "tsc/TscWriter.h"

namespace subfont {

bool FontFromSheet(const tsc::Image& sheet, const std::string& metrics, kvfont::FontDesc& font, std::string& error);
// Reads the PNG and the metrics file.
bool ReadSheetFont(const std::string& pngPath, const std::string& metricsPath, kvfont::FontDesc& font,
                   std::string& error);
inline std::vector<uint8_t> Write(const kvfont::FontDesc& font) { return kvfont::BuildFontBlock(font); }
// A page of a 4-bit font as the game's renderer draws it: white, alpha from the palette (0x80
// opaque).
tsc::Image PageImage(const kvfont::FontDesc& font, size_t page);

} // namespace subfont
