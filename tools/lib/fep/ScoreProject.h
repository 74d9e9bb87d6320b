// The score screen's project as the sample disc and the tests have it: one screen with the film
// and stunt titles over a results panel, the pay rows inside it (each label at the left, what was
// measured in the middle and the money at the right, so no text runs into another), the
// information line under them and a prompt to continue once the stunt is over; and its sprite
// set "GRAPHICS\\WIN.TSC".
#pragma once

#include <functional>

#include "fep/FepWriter.h"
#include "font/FontWriter.h"
#include "tsc/TscWriter.h"

namespace kvfep {

constexpr const char* kScoreName = "FRONTEND\\SCORE\\SCORE.FEP";
constexpr const char* kScoreSpriteSet = "FRONTEND\\SCORE\\GRAPHICS\\WIN.TSC";

// Where the game's text of an item lies: the text icon's box in the library's 640 x 512 screen,
// its alignment (0 left, 1 right, 2 centred both ways) and its font scale.
struct ScoreText {
    int item;
    int left, top, right, bottom;
    int align;
    float scale;
};
// Every text item the screen shows; item 16 repeats the film's title and is not shown again.
constexpr ScoreText kScoreTexts[] = {
    {0, 0, 36, 640, 72, 2, 2.0f},     // the film
    {1, 0, 80, 640, 100, 2, 1.0f},    // the stunt
    {2, 72, 132, 440, 152, 0, 1.0f},  // "<rank> Daily Pay"
    {3, 440, 132, 568, 152, 1, 1.0f},
    {5, 72, 166, 300, 186, 0, 1.0f},  // "Accuracy Bonus"
    {20, 300, 166, 420, 186, 1, 1.0f},
    {4, 440, 166, 568, 186, 1, 1.0f},
    {19, 72, 200, 300, 220, 0, 1.0f}, // "Time Bonus"
    {21, 300, 200, 420, 220, 1, 1.0f},
    {6, 440, 200, 568, 220, 1, 1.0f},
    {12, 72, 244, 440, 264, 0, 1.0f}, // "Pay For Scene"
    {7, 440, 244, 568, 264, 1, 1.0f},
    {8, 72, 278, 460, 298, 0, 1.0f},  // "<film> Earnings"
    {9, 460, 278, 568, 298, 1, 1.0f},
    {13, 72, 312, 440, 332, 0, 1.0f}, // "Total Career Earnings"
    {10, 440, 312, 568, 332, 1, 1.0f},
    {11, 48, 356, 592, 380, 2, 1.0f}, // the promotion or the failure
};
// The results panel: a picture of the in-play sprite set's plate (project texture 4, which the
// game's sprite routine takes from the in-play set), drawn behind the rows.
struct ScoreBox {
    int left, top, right, bottom;
};
constexpr ScoreBox kScorePanel = {48, 120, 592, 396};
constexpr uint16_t kScorePanelTexture = 4;
// A band of the same plate across the screen behind the film's and the stunt's titles: white
// text straight over the play's sky (a beige one in the desert) could not be read.
constexpr ScoreBox kScoreTitleBand = {0, 30, 640, 106};
// The prompt shown once the stunt is over (the state the game answers for item 22).
constexpr ScoreText kScoreContinue = {22, 0, 408, 640, 428, 2, 1.0f};

Project ScoreProject();
// The sprite set of the game-drawn menus (the score screen's and the in-game menus'), one sprite
// substance and one material per texture. The library hands the game's sprite routine a glyph
// with its font's texture number, the project's texture count plus the font's number: both
// projects have no textures and one font, so material 0 is that font's page (CT32, blended).
// Materials 1-9 are 8 x 8 single-colour plates: 1 a menu button, 2 the highlighted one (the main
// menu's plates' colours, so a selected item looks the same in every menu), 4 the results panel
// of a career stunt, 5 the arena editor's and 9 an arena game's. Stored in the field bin.
// A count below kScoreSetMaterials writes a damaged set that stops short of the later plates.
constexpr int kScoreFontMaterial = 0, kScoreSetMaterials = 10;
std::vector<uint8_t> ScoreSpriteSet(int materials = kScoreSetMaterials);
// A game-drawn menu's sprite set in the field bin: one 32-bit texture, sprite substance and
// material per number, the font page's blended over what lies under it.
std::vector<uint8_t> MenuSpriteSet(int materials, int fontMaterial, const std::function<tsc::Image(int)>& imageOf);
// The colour of plate material m, r | g << 8 | b << 16 (opaque).
uint32_t ScorePlateColour(int material);
// A font page as an image: each texel the colour of its palette entry (alpha 255 becomes the
// GS's opaque 0x80); a page the font lacks is all clear.
tsc::Image FontPageImage(const kvfont::FontDesc& font, size_t page);

} // namespace kvfep
