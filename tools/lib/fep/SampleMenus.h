// The sample disc's front-end projects, described in code: the main menu ("REZADE") whose start
// button sends the game command 131 with argument 1, and the memory-card check project (one screen
// per card situation, its buttons sending the card check's commands).
// Tests drive the same projects.
#pragma once

#include "fep/FepWriter.h"

namespace kvfep {

constexpr const char* kMainMenuName = "FRONTEND\\MAINFE\\REZADE.FEP";
constexpr const char* kCardName = "FRONTEND\\CARD\\CARD.FEP";

// Texts of the main menu in the order its screens number them (title, START, OPTIONS, EXTRAS,
// SOUND, BACK, ...), the controller-removed notice always last; data/frontend/MAINFE.txt holds
// the same lines.
std::vector<std::u16string> DefaultMainMenuTexts();
// The main menu: "MAIN" (start button 131/1, options, extras), "OPTS" (sound, back, screen
// centring, options load and save), the career's screens (name entry, career files, one button
// per career stunt) and one screen per label the card requests and name entry show. The buttons
// send the item ids of Frontend/FECommands.h. Empty texts: the default texts.
Project MainMenuProject(const std::vector<std::u16string>& texts = {});
Project CardProject();
// The in-game menus ("FRONTEND\\INGAME\\DEMOP.FEP", drawn by the game): the pause, replay and
// end-of-stunt screens and the autosave's screens ("SAVI", "NOCA", "WRON", "SAFA", "DISA").
Project InGameMenuProject();
constexpr const char* kInGameMenuName = "FRONTEND\\INGAME\\DEMOP.FEP";
constexpr const char* kInGameSpriteSet = "FRONTEND\\INGAME\\GRAPHICS\\DEMOP.TSC";

// Where the main menu puts its buttons: button b's plate covers (x, y + b * step) .. + (w, h).
struct MenuLayout {
    static constexpr int x = 256, y = 200, step = 56, w = 128, h = 32;
};
// The career screen's grid: film f's stunt s at (x + s * stepX, y + f * stepY), w x h.
struct CareerGrid {
    int x = 40, y = 60, stepX = 116, stepY = 60, w = 100, h = 40;
};
constexpr CareerGrid kCareerGrid{};
constexpr int FE_MAX_CARDFILES = 6;

} // namespace kvfep
