// Words of the drawn font painted into pictures the disc holds (the front end's title picture, the
// licence movie): each 5 x 7 grid cell a square of `cell` pixels, a letter's advance 6 cells and a
// space's 4, as the font itself lays them. Coverage is sampled 4 x 4 in every pixel, so a cell
// that is not pixel-aligned gets soft edges (a movie's coder meets no hard steps).
#pragma once

#include <string>

namespace kvfont {

// The width of the words in pixels.
double WordsWidth(const std::u16string& text, double cell);
// How much of pixel (px, py) (its square from the corner px, py) the words cover, 0 to 1, laid
// from the top-left corner (x, y).
double WordsCoverage(const std::u16string& text, double x, double y, double cell, int px, int py);
// Whether the grid cell (cx, cy) of the character's glyph is ink (false for a space or a
// character the font lacks).
bool WordsInk(char16_t c, int cx, int cy);

} // namespace kvfont
