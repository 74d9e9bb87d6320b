// The score screen's project as the sample disc and the tests have it: one screen whose text
// icons ask the game for items 0-22 (value queries 128 for the texts, state queries 130 for the
// flags 14, 15, 17, 18 and 22), laid out in rows, and its sprite set "GRAPHICS\\WIN.TSC".
#pragma once

#include "fep/FepWriter.h"
#include "font/FontWriter.h"
#include "tsc/TscWriter.h"

namespace kvfep {

constexpr const char* kScoreName = "FRONTEND\\SCORE\\SCORE.FEP";
constexpr const char* kScoreSpriteSet = "FRONTEND\\SCORE\\GRAPHICS\\WIN.TSC";

// Where item i's text icon lies: a box of kScoreRowW x kScoreRowH at ScoreItemX(i), ScoreItemY(i).
constexpr int kScoreRowW = 300, kScoreRowH = 20;
int ScoreItemX(int item);
int ScoreItemY(int item);

Project ScoreProject();
// The sprite set of the game-drawn menus (the score screen's and the in-game menus'), one sprite
// substance and one material per texture. The library hands the game's sprite routine a glyph
// with its font's texture number, the project's texture count plus the font's number: both
// projects have no textures and one font, so material 0 is that font's page (CT32, blended).
// Materials 1-9 are 8 x 8 single-colour plates. Stored in the field bin.
constexpr int kScoreFontMaterial = 0, kScoreSetMaterials = 10;
std::vector<uint8_t> ScoreSpriteSet();
// A font page as an image: each texel the colour of its palette entry (alpha 255 becomes the
// GS's opaque 0x80); a page the font lacks is all clear.
tsc::Image FontPageImage(const kvfont::FontDesc& font, size_t page);

} // namespace kvfep
