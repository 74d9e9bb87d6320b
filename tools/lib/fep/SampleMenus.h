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
// The main menu: "MAIN" (start button 131/1, options, extras, trailer; training and arena scores
// side by side under them), "TRAI" (the training tests: a row of numbered buttons per kind), "ASCO" (the arena's tables), "OPTS"
// (sound, back, screen centring, options load and save), the career's screens (name entry, career files, "CARE": one
// labelled button per career stunt, marked locked while disabled) and one screen per label the
// card requests and name entry show. The buttons send the item ids of Frontend/FECommands.h.
// Empty texts: the default texts.
Project MainMenuProject(const std::vector<std::u16string>& texts = {});
Project CardProject();
// The in-game menus ("FRONTEND\\INGAME\\DEMOP.FEP", drawn by the game over play, so no screen has
// a background): the pause menu "MAIN" and its volumes "SETU", the replay menu "REPL", the end
// menu "Endg", an arena show's "FPAU" and "FREP", the arena mini-games' results "STTA", "TABL",
// "SPTA" (going on to "Endg", which is also a training test's "ENDG" and, like "MAIN", ends with
// the training's CHOOSE CAR), and the autosave's screens ("SAVI", "NOCA", "WRON", "SAFA", "DISA").
// The buttons send the item ids of Frontend/FECommands.h.
Project InGameMenuProject();
// A stand-in for the arena editor's menus, which the replay save menu borrows in its arena modes:
// an "EDIT" screen and the save menu's screens for saving ("SARE") and loading ("LOAR").
Project ArenaSaveLoadProject();
// The arena editor's project, "FRONTEND\\MEDIA\\ARENA\\ARENAB.FEP" (the training's car choice
// shares it): the car choice "CARS" of ArenaProjects.h, the editor's "MAIN" (edit, add a toy,
// drive, save, load, load a replay, clear, leave; the info line the game fills), "TOYS" (the
// three toy menus), "RAMP", "SMAS" and "SPEC" (each toy's button with its LOCKED, NEW and FULL
// marks, which the game's answers show or hide) and "TOYE" (what to do with the toy picked).
// Drawn with the project's font and plates from the car choice's sprite set
// (kvfep::TrainingCarSpriteSet): every button on the set's plates, every other text on its panel
// (kvfep::ArenaPlateGroups, ArenaPanelsUnderTexts). The items are those of Game/Arena/arenab.h.
Project ArenaEditorProject();
struct ArenaEditorLayout {
    static constexpr int titleTop = 40, titleH = 30;
    static constexpr int inset = 10; // a label's start from its plate's left
    static constexpr int x = 40, y = 84, step = 28, w = 260, h = 24;
    static constexpr int markX = 310, markW = 80;
    static constexpr int infoTop = 450, infoH = 24;
};
// The toys of each toy menu, in menu order: its screen's label and, per toy, the button's text,
// the item that places it and the item that tells whether it is new or used up.
struct ArenaToyItem {
    const char* text;
    uint16_t place, status;
};
struct ArenaToyMenu {
    const char* label;
    const char* title;
    std::vector<ArenaToyItem> toys;
};
const std::vector<ArenaToyMenu>& ArenaToyMenus();

constexpr const char* kInGameMenuName = "FRONTEND\\INGAME\\DEMOP.FEP";
constexpr const char* kInGameSpriteSet = "FRONTEND\\INGAME\\GRAPHICS\\DEMOP.TSC";

// The replay save menu's file browser: its title, the six file slots down the left, the
// information block's six lines under them, and the options (save or load, delete, back) in a
// row at the bottom.
struct SaveMenuLayout {
    static constexpr int titleLeft = 0, titleTop = 44, titleRight = 640, titleBottom = 70;
    static constexpr int slotX = 170, slotY = 80, slotStep = 30, slotW = 300, slotH = 24;
    static constexpr int infoLeft = 0, infoTop = 268, infoStep = 18, infoRight = 640, infoH = 16;
    static constexpr float infoScale = 1.0f;
    static constexpr int optionX = 120, optionY = 390, optionStep = 136, optionW = 128, optionH = 28, optionCount = 3;
};

// A name entry's two lines of help ("LEFT AND RIGHT CHOOSE A LETTER", then how the letter goes in),
// kNameHelpStep apart: under the replay save menu's DONE from 300, under the career's three
// buttons from kCareerNameHelpTop.
constexpr int kNameHelpStep = 30, kCareerNameHelpTop = 370;

// Where a message screen (the card requests', the in-game menus') centres its text; the in-game
// menus' lie on a band of the dark panel plate from bandTop to bandBottom, over the play.
struct MessageLayout {
    static constexpr int left = 0, top = 120, right = 640, bottom = 180;
    static constexpr int bandTop = 132, bandBottom = 168;
};
// The card check's screens: the message in top .. bottom, the space a career needs under it down
// to spaceBottom, all above the first button (MenuLayout::y).
struct CardMessageLayout {
    static constexpr int top = 120, bottom = 160, spaceBottom = 190;
};
// Where the main menu puts its buttons: button b's plate covers (x, y + b * step) .. + (w, h).
struct MenuLayout {
    static constexpr int x = 256, y = 200, step = 56, w = 128, h = 32;
};
// The card's file lists ("LCAR" careers, "LREP" replays): the title, the line that says what is
// missing (no card, no career, no files), the six file slots down the middle and BACK under them.
struct CardFileLayout {
    static constexpr int titleTop = 40, titleBottom = 80;
    static constexpr int infoTop = 86, infoH = 24;
    static constexpr int y = 120, step = 44;
    static constexpr int backX = MenuLayout::x;
};
// The options screens ("SOUN", the volumes; "GOPT", the game options): the title, then a row per
// option, each a plate w x h at (x, y + r * step) with the option's name left in labelLeft ..
// labelRight and its value ("ON", "70%", "CHASE") centred in valueLeft .. valueRight (relative to
// the plate); DONE under the rows, its plate as a main-menu button's.
struct OptionsLayout {
    static constexpr int titleTop = 40, titleBottom = 90;
    static constexpr int x = 120, y = 110, step = 42, w = 400, h = 32;
    static constexpr int labelLeft = 14, labelRight = 270, valueLeft = 270, valueRight = 390;
};
// The rows of each options screen, in order: the name, the command of cross, left and right, and
// the item whose text is the row's value.
struct OptionsRow {
    const char* name;
    uint16_t select, left, right, value;
};
const std::vector<OptionsRow>& SoundOptionsRows();
const std::vector<OptionsRow>& GameOptionsRows();
// The game options' button beside SOUND on "OPTS": its plate from x, kGameOptionsButtonW wide.
constexpr int kGameOptionsButtonX = 256 + 128 + 32, kGameOptionsButtonW = 160;
// The career score screen ("CSCO"): the stunt's car and toys won as two plates, and the film's
// high-score rows, row r's columns at y = rowTop + r * rowStep between the x of `columns`.
struct CareerScoreLayout {
    static constexpr int plateY = 110, plateW = 200, plateH = 32, carX = 100, toyX = 340;
    static constexpr int rowTop = 200, rowStep = 36, rowH = 28;
    static constexpr int columns[5] = {30, 150, 330, 450, 620}; // name, rank, earnings, code
};
// The volumes screen: each row's percentage right of its plate, between these x (relative to the
// plate).
struct InGameSetupLayout {
    static constexpr int valueLeft = 140, valueRight = 200;
};
// The arena scores screen: row r's columns (name, time, gates, penalties) between columns[c] and
// columns[c + 1], from rowTop + r * rowStep; the table buttons in a row under them.
struct ArenaScoresLayout {
    int columns[5] = {96, 256, 384, 464, 544};
    int rowTop = 150, rowStep = 40, rowH = 30;
    int buttonX = 40, buttonY = 400, buttonStep = 144;
};
// The training screen: a row per kind of test from rowTop, rowStep apart, each kind's name over its
// row (from nameLeft, nameH high) and its numbered buttons from buttonLeft, buttonTop under the
// name and buttonStep apart; BACK backGap under the rows. A locked test's button shows its number
// above lockedSplit and "LOCKED" at lockedScale under it: the font's own size, as every other
// word of the menus, so the buttons are as wide as the word needs.
struct TrainingLayout {
    int rowTop = 110, rowStep = 84;
    int nameLeft = 24, nameRight = 616, nameH = 20;
    int buttonLeft = 24, buttonTop = 22, buttonStep = 87, buttonW = 80, buttonH = 44;
    int backGap = 16;
    int lockedSplit = 22;
    float lockedScale = 1.0f;
};
// What is locked (a career stunt, a training test) shows a plate darkened to this colour and its
// words in this grey.
constexpr uint8_t kLockedPlate = 40, kLockedGrey = 160;
// The depth of the main menu's plates: drawn before the labels (depth 0.5), at the glyphs' level.
constexpr float kMainMenuPlateDepth = 0.9f;
// The arena mini-games' results screens: the title, the player's time, the table's three rows
// (columns as ArenaScoresLayout's) and the name being typed, CONTINUE under them.
struct ResultsLayout {
    int titleTop = 40, infoTop = 84;
    int columns[5] = {96, 256, 384, 464, 544};
    int rowTop = 130, rowStep = 36, rowH = 28;
    int nameTop = 250, buttonY = 330;
};
// The career screen's grid: film f's stunt s at (x + s * stepX, y + f * stepY), w x h, the film's
// name just above its row.
struct CareerGrid {
    int x = 40, y = 64, stepX = 116, stepY = 62, w = 100, h = 36;
};
constexpr CareerGrid kCareerGrid{};
// The career's stunts of each row (the films, then the arena's shows) and their numbers in the
// level list's names ("fstunt 1" .. "lstunt 25", "Arena Stunt 1" .. 5).
struct CareerStuntRow {
    const char* film;
    int count;
    int numbers[5];
};
constexpr CareerStuntRow kCareerStunts[7] = {
    {"LONDON", 5, {1, 2, 3, 4, 5}},     {"LOUISIANA", 3, {6, 7, 8}},     {"BANGKOK", 4, {9, 10, 11, 12}},
    {"SWITZERLAND", 3, {13, 14, 16}},   {"EGYPT", 4, {17, 18, 19, 20}}, {"MONACO", 5, {21, 22, 23, 24, 25}},
    {"ARENA SHOWS", 5, {1, 2, 3, 4, 5}},
};
// The label of a stunt's box: "STUNT 13", "SHOW 2".
std::string CareerStuntLabel(int film, int stunt);
constexpr int FE_MAX_CARDFILES = 6;

} // namespace kvfep
