// The sample disc's front-end projects, described in code: the main menu ("REZADE") whose start
// button sends the game command 131 with argument 1, and the memory-card check project (one screen
// per card situation, its buttons sending the card check's commands).
// Tests drive the same projects.
#pragma once

#include "fep/FepWriter.h"

namespace kvfep {

constexpr const char* kMainMenuName = "FRONTEND\\MAINFE\\REZADE.FEP";
constexpr const char* kCardName = "FRONTEND\\CARD\\CARD.FEP";

// Texts of the main menu, in order: title, START, OPTIONS, EXTRAS, SOUND, BACK, the options
// title, then the controller-removed notice (always last).
std::vector<std::u16string> DefaultMainMenuTexts();
Project MainMenuProject(const std::vector<std::u16string>& texts = DefaultMainMenuTexts());
Project CardProject();

// Where the main menu puts its buttons: button b's plate covers (x, y + b * step) .. + (w, h).
struct MenuLayout {
    static constexpr int x = 256, y = 200, step = 56, w = 128, h = 32;
};

} // namespace kvfep
