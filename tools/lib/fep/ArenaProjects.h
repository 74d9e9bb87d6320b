// The training car choice's project as the sample disc and the tests have it:
// "FRONTEND\\MEDIA\\ARENA\\ARENAB.FEP", its screen "CARS" (the picker's 37 cars, whose places the
// game answers, a caption, and the two buttons that choose and confirm) and its sprite set
// "GRAPHICS\\ARENAB.TSC" (a picture of each car, then the font's page).
#pragma once

#include <cstdint>

#include "fep/FepWriter.h"
#include "tsc/TscWriter.h"

namespace kvfep {

constexpr const char* kTrainingCarName = "FRONTEND\\MEDIA\\ARENA\\ARENAB.FEP";
constexpr const char* kTrainingCarSpriteSet = "FRONTEND\\MEDIA\\ARENA\\GRAPHICS\\ARENAB.TSC";

// The picker's cars: slot s is project texture s and material s of the sprite set; a grey car
// stands for every car not yet won; the font page follows them.
constexpr int kTrainingCarSlots = 37;
constexpr int kTrainingCarLockedMaterial = kTrainingCarSlots;
constexpr int kTrainingCarFontMaterial = kTrainingCarSlots + 1;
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
// while deciding, DRIVE (cross takes the car, triangle goes back to choosing).
struct TrainingCarLayout {
    static constexpr int captionTop = 60, captionBottom = 100;
    static constexpr int rowX = 192, rowY = 440, rowW = 256, rowH = 32;
    static constexpr int driveX = 256, driveY = 290, driveW = 128, driveH = 32;
};

Project TrainingCarProject();
// Every picture blended over the level, so the clear texels round a car show the world.
std::vector<uint8_t> TrainingCarSpriteSet(int materials = kTrainingCarFontMaterial + 1);

} // namespace kvfep
