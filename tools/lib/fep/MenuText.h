// How wide the front-end library makes a line of text, and what the projects do with it: a
// button's plate widened (about its middle) until its label fits inside it with room to spare,
// and the controller notice, which the library always starts at mid-height, moved down by the
// font's own markup to where no screen of the sample projects has a plate.
#pragma once

#include <string>

#include "fep/FepWriter.h"
#include "font/FontWriter.h"

namespace kvfep {

// The room kept between a label and each end of its plate.
constexpr int kPlateMargin = 6;
// Where the notice's line starts in a project the library draws itself: near the foot, under every
// plate (the library puts it at half the screen's 512 lines). Over a project the game draws, the
// library shows the notice alone, without the screen, and it stays where the library puts it.
// An even line: the library draws its screen as fields of every other line, and a glyph of the
// drawn font started on an odd line loses its last row.
constexpr int kNoticeTop = 474;

// The width the library measures for the text at that font scale (its rules for spaces, markup,
// missing glyphs and the kerning between letters).
float LibraryTextWidth(const kvfont::FontDesc& font, const std::u16string& text, float scale);
// The text's place on the screen as the library puts a text icon's text in its box: left x
// (truncated as the library truncates it) and width.
struct TextSpan {
    float left = 0, width = 0;
};
TextSpan PlaceLabel(const kvfont::FontDesc& font, const std::u16string& text, const Icon& icon, int originX);

// Every button of the project whose group shows a plate and a label of a fixed text wider than the
// plate less its margins: the plate and the label's box widened evenly on both sides (the button
// keeps its middle), in every group of the button alike.
void FitPlates(Project& project, const kvfont::FontDesc& font);

// The notice's text with the markup that moves it from mid-height to `top`.
std::u16string PlacedNotice(const std::u16string& text, int top = kNoticeTop);
// The notice as it reads: the placing markup taken off again (a text without it comes back whole).
std::u16string UnplacedNotice(const std::u16string& text);

} // namespace kvfep
