// The training car choice's project as the sample disc and the tests have it:
// "FRONTEND\\MEDIA\\ARENA\\ARENAB.FEP", its screen "CARS" (the picker's 37 cars, whose places the
// game answers, a caption, and the two buttons that choose and confirm) and its sprite set
// "GRAPHICS\\ARENAB.TSC" (a picture of each car, the menus' plates, then the font's page).
#pragma once

#include <cstdint>

#include "fep/FepWriter.h"
#include "tsc/TscWriter.h"

namespace kvfep {

constexpr const char* kTrainingCarName = "FRONTEND\\MEDIA\\ARENA\\ARENAB.FEP";
constexpr const char* kTrainingCarSpriteSet = "FRONTEND\\MEDIA\\ARENA\\GRAPHICS\\ARENAB.TSC";

// The picker's cars: slot s is project texture s and material s of the sprite set; a grey car
// stands for every car not yet won. The menus drawn over the arena and the training level (the car
// choice's, the editor's and its card screens') take three plates after them: a button, the
// highlighted one and the dark panel under every other text, the colours of the in-game menus'
// plates (ScorePlateColour 1, 2 and 4), so the editor's text reads whatever lies behind it and a
// selected item is the house red as in every other menu. The font page follows them.
constexpr int kTrainingCarSlots = 37;
constexpr int kTrainingCarLockedMaterial = kTrainingCarSlots;
constexpr int kArenaPlateMaterial = kTrainingCarSlots + 1, kArenaHighlightMaterial = kTrainingCarSlots + 2,
              kArenaPanelMaterial = kTrainingCarSlots + 3;
constexpr int kTrainingCarFontMaterial = kTrainingCarSlots + 4;
// The in-game menus' plate material each of the three plates takes its colour from.
int ArenaPlateSource(int material);
// The item the project gives slot s (the game's table, read back).
uint16_t TrainingCarItem(int slot);
// A car's picture: a body of the slot's colour on two dark wheels, clear round it.
struct TrainingCarPicture {
    static constexpr int width = 64, height = 32;
    static constexpr int bodyTop = 8, bodyBottom = 24, wheelTop = 20;
};
uint32_t TrainingCarColour(int slot); // r | g << 8 | b << 16; the locked car's grey
tsc::Image TrainingCarImage(int slot);

// The screen's controls: the row (left and right choose, cross decides, triangle cancels) and,
// while deciding, DRIVE (cross takes the car, triangle goes back to choosing), each on the
// highlighted plate; the caption on the panel.
struct TrainingCarLayout {
    static constexpr int captionTop = 60, captionBottom = 100;
    static constexpr int rowX = 192, rowY = 440, rowW = 256, rowH = 32;
    static constexpr int driveX = 256, driveY = 290, driveW = 128, driveH = 32;
};

// A button's three states on the menus' plates, w x h from its corner: the label on the plate, on
// the highlighted plate, and in the locked grey on the plate darkened as a locked item's while
// disabled.
void ArenaPlateGroups(Button& b, int w, int h, const Icon& label);
// Every text of the screen itself (titles, messages, the lines the game fills) on the panel,
// a little wider and taller than its box: what lies behind the menus is the arena or the level.
void ArenaPanelsUnderTexts(Screen& s);

Project TrainingCarProject();
// The cars and the font blended over the level, so the clear texels round a car show the world; a
// plate is 8 x 8 solid texels of its colour.
std::vector<uint8_t> TrainingCarSpriteSet(int materials = kTrainingCarFontMaterial + 1);

} // namespace kvfep
