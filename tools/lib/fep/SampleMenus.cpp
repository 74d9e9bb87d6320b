#include "fep/SampleMenus.h"

#include "Frontend/FECommands.h"
#include "Game/Arena/arenab.h"
#include "fep/ArenaProjects.h"
#include "fep/MenuText.h"
#include "fep/ScoreProject.h"
#include "bmp/BmpWriter.h"
#include "tsc/LoadingPictures.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace kvfep {

namespace {

Texture Gradient(int w, int h, int bpp, bool coded, uint8_t tint) {
    Texture t;
    t.width = w, t.height = h, t.bpp = bpp, t.coded = coded;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (bpp == 4) t.pixels.push_back(static_cast<uint8_t>(1 + (y * 14) / h));
            else if (bpp == 8) t.pixels.push_back(static_cast<uint8_t>((y * 255) / (h - 1 ? h - 1 : 1)));
            else t.pixels.insert(t.pixels.end(), {tint, static_cast<uint8_t>(64 + y * 2), static_cast<uint8_t>(x), 128});
        }
    if (bpp == 8)
        for (int i = 0; i < 256; ++i)
            t.palette.insert(t.palette.end(), {static_cast<uint8_t>(i / 4), static_cast<uint8_t>(i / 3), static_cast<uint8_t>(40 + i / 2), 128});
    if (bpp == 4)
        for (int i = 0; i < 16; ++i)
            t.palette.insert(t.palette.end(), {static_cast<uint8_t>(20 + i * 8), static_cast<uint8_t>(20 + i * 8), static_cast<uint8_t>(60 + i * 10), i ? uint8_t{128} : uint8_t{0}});
    return t;
}

// The title picture the library shows while the project loads, as an 8-bit bitmap: its few
// colours make the palette.
std::vector<uint8_t> TitleBmp() {
    const tsc::Image title = tsc::TitlePicture();
    std::vector<uint32_t> colours;
    std::vector<uint8_t> index, palette;
    for (uint32_t c : title.pixels) {
        auto at = std::find(colours.begin(), colours.end(), c & 0xFFFFFFu);
        if (at == colours.end()) at = colours.insert(colours.end(), c & 0xFFFFFFu);
        index.push_back(static_cast<uint8_t>(at - colours.begin()));
    }
    for (uint32_t c : colours) palette.insert(palette.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    palette.resize(256 * 3, 0);
    return colours.size() <= 256 ? kvbmp::WriteBmp(int(title.width), int(title.height), 8, index, palette) : std::vector<uint8_t>{};
}

Button MenuButton(int index, uint16_t text, std::vector<Command> select, int count) {
    Button b;
    b.x = MenuLayout::x;
    b.y = static_cast<uint16_t>(MenuLayout::y + index * MenuLayout::step);
    b.lists[kSelect] = std::move(select);
    const uint16_t up = static_cast<uint16_t>((index + count - 1) % count), down = static_cast<uint16_t>((index + 1) % count);
    b.lists[kUp] = {{135, up}};
    b.lists[kDown] = {{135, down}};
    const int w = MenuLayout::w, h = MenuLayout::h;
    for (int state = 0; state < 3; ++state) {
        if (state < 2) b.groups[state].push_back(Picture(0, 0, w, h, state == 0 ? 1 : 2, 2.0f));
        Icon label = Text(0, 0, w, h, text, 0, 2);
        if (state == 2) label.rgba[0] = label.rgba[1] = label.rgba[2] = 120;
        b.groups[state].push_back(label);
    }
    return b;
}

// A disabled button whose label would stand alone over what lies under the menu shows it in the
// locked grey on its plate darkened, as a locked item's: grey straight over a bright ground could
// not be read.
void DarkenDisabledPlates(Screen& s) {
    for (Button& b : s.buttons) {
        auto& disabled = b.groups[2];
        const auto isPlate = [](const Icon& icon) { return !icon.text; };
        const auto plate = std::find_if(b.groups[0].begin(), b.groups[0].end(), isPlate);
        if (plate == b.groups[0].end() || disabled.empty() || std::any_of(disabled.begin(), disabled.end(), isPlate))
            continue;
        Icon dark = *plate;
        for (int c = 0; c < 3; ++c) dark.rgba[c] = kLockedPlate;
        for (Icon& label : disabled)
            for (int c = 0; c < 3; ++c) label.rgba[c] = kLockedGrey;
        disabled.insert(disabled.begin(), dark);
    }
}

// The card's files, one button each, whose text the game fills with the file's name; cancel leaves
// card mode.
// A slot the listing does not reach is disabled and shows nothing, so the highlight passes over it
// to BACK, after the slots; marks under the title say what is missing (the game shows the one
// that applies, FileListMark).
void AddCardFileButtons(Screen& screen, uint16_t blank, uint16_t back) {
    const std::vector<Command> leave = {{131, FEI_LEAVE_CARD_MODE}, {136, 0}};
    const uint16_t backButton = FE_MAX_CARDFILES;
    for (int i = 0; i < FE_MAX_CARDFILES; ++i) {
        Button b = MenuButton(i, blank, {{131, static_cast<uint16_t>(FEI_ACCEPT_FILE_0 + i)}}, FE_MAX_CARDFILES);
        b.y = static_cast<uint16_t>(CardFileLayout::y + i * CardFileLayout::step);
        for (auto& group : b.groups)
            for (Icon& icon : group)
                if (icon.text) icon.draw = {{128, static_cast<uint16_t>(FEI_TEXT_CARD_FILE_0 + i)}};
        b.groups[2].clear();
        b.lists[kDraw] = {{130, static_cast<uint16_t>(FEI_ACCEPT_FILE_0 + i)}};
        b.lists[kUp] = {{135, static_cast<uint16_t>(i ? i - 1 : backButton)}};
        b.lists[kDown] = {{135, static_cast<uint16_t>(i + 1)}};
        b.lists[kCancel] = leave;
        screen.buttons.push_back(b);
    }
    Button b = MenuButton(0, back, leave, 1);
    b.x = static_cast<uint16_t>(CardFileLayout::backX);
    b.y = static_cast<uint16_t>(CardFileLayout::y + FE_MAX_CARDFILES * CardFileLayout::step);
    b.lists[kUp] = {{135, static_cast<uint16_t>(FE_MAX_CARDFILES - 1)}};
    b.lists[kDown] = {{135, 0}};
    b.lists[kCancel] = leave;
    screen.buttons.push_back(b);
}

// A line the game shows (its answer 0) or hides (1) under a screen's title; never reached by the pad.
Button InfoMark(int top, uint16_t text, uint16_t item) {
    Button b;
    b.lists[kDraw] = {{130, item}};
    Icon line = Text(0, top, 640, top + CardFileLayout::infoH, text, 0, 2);
    b.groups[0].push_back(line);
    return b;
}

} // namespace

std::string CareerStuntLabel(int film, int stunt) {
    if (film < 0 || film >= 7 || stunt < 0 || stunt >= kCareerStunts[film].count) return "";
    return std::string(film == 6 ? "SHOW " : "STUNT ") + std::to_string(kCareerStunts[film].numbers[stunt]);
}

namespace {

// Texts are numbered in the order the screens first use them; the notice stays last.
struct TextTable {
    std::vector<std::u16string> texts;
    uint16_t operator()(const std::u16string& t) {
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == t) return static_cast<uint16_t>(i);
        texts.push_back(t);
        return static_cast<uint16_t>(texts.size() - 1);
    }
};

constexpr uint16_t kScreenMain = 0, kScreenOptions = 1;
constexpr int16_t kMenuBackground = 0, kNoBackground = -1;

// A message screen: its text and, under it, buttons each with its own label and select list; a
// cancel on any of them runs `cancel`. The background is a texture of the project, or -1 for none:
// a project drawn by the game has no textures, and its texture 0 would be its font's page.
Screen MessageScreen(TextTable& T, int16_t background, const char* label, const std::u16string& text,
                     const std::vector<std::pair<std::u16string, std::vector<Command>>>& buttons,
                     const std::vector<Command>& cancel = {}) {
    Screen s;
    s.label = label;
    s.background = background;
    using M = MessageLayout;
    s.icons.push_back(Text(M::left, M::top, M::right, M::bottom, T(text), 0, 2));
    const int count = static_cast<int>(buttons.size());
    for (int i = 0; i < count; ++i) {
        Button b = MenuButton(i, T(buttons[i].first), buttons[i].second, count);
        b.lists[kCancel] = cancel;
        s.buttons.push_back(b);
    }
    return s;
}


// A button of the given size at (x, y): plate and label in its three states.
Button PlateButton(int x, int y, int w, int h, uint16_t text, std::vector<Command> select) {
    Button b;
    b.x = static_cast<uint16_t>(x);
    b.y = static_cast<uint16_t>(y);
    b.lists[kSelect] = std::move(select);
    for (int state = 0; state < 3; ++state) {
        if (state < 2) b.groups[state].push_back(Picture(0, 0, w, h, state == 0 ? 1 : 2, 2.0f));
        Icon label = Text(0, 0, w, h, text, 0, 2);
        if (state == 2) label.rgba[0] = label.rgba[1] = label.rgba[2] = 120;
        b.groups[state].push_back(label);
    }
    return b;
}

// How a name is typed, in two lines from `top`: the letter wheel, then how the letter goes in
// (`adding`); every name entry says it so.
void AddNameEntryHelp(Screen& screen, TextTable& T, int top, const std::u16string& adding) {
    screen.icons.push_back(Text(0, top, 640, top + kNameHelpStep, T(u"LEFT AND RIGHT CHOOSE A LETTER"), 0, 2));
    screen.icons.push_back(Text(0, top + kNameHelpStep, 640, top + 2 * kNameHelpStep, T(adding), 0, 2));
}

// The replay save menu's file browser: "SARE" to save, "LOAR" to load; the title the game's (the
// same screen saves replays, layouts and training runs), the file slots, the information block and
// the options.
Screen SaveMenuBrowser(TextTable& T, int16_t background, bool load) {
    using L = SaveMenuLayout;
    auto cmd = [](uint16_t id) { return std::vector<Command>{{131, id}}; };
    Screen files;
    files.label = load ? "LOAR" : "SARE";
    files.background = background;
    Icon title = Text(L::titleLeft, L::titleTop, L::titleRight, L::titleBottom, T(u" "), 0, 2);
    title.draw = {{128, SRI_TEXT_TITLE}};
    files.icons.push_back(title);
    const uint16_t infoIds[6] = {SRI_TEXT_INFO_0,     SRI_TEXT_INFO_1,     SRI_TEXT_INFO_1 + 1,
                                 SRI_TEXT_INFO_1 + 2, SRI_TEXT_INFO_1 + 3, SRI_TEXT_INFO_5};
    for (int line = 0; line < 6; ++line) {
        const int top = L::infoTop + line * L::infoStep;
        Icon info = Text(L::infoLeft, top, L::infoRight, top + L::infoH, T(u" "), 0, 2);
        info.scaleX = info.scaleY = L::infoScale;
        info.draw = {{128, infoIds[line]}};
        files.icons.push_back(info);
    }
    // Buttons 0-5 the file slots, then the options in a row.
    const int options = L::optionCount;
    const uint16_t first = 6;
    const std::vector<Command> leaveSlots = {{131, SRI_CANCEL_SELECT}, {135, first}};
    for (int i = 0; i < 6; ++i) {
        Button b = PlateButton(L::slotX, L::slotY + i * L::slotStep, L::slotW, L::slotH, T(u" "), cmd(SaveMenuSlotItem(i)));
        for (auto& group : b.groups)
            for (Icon& icon : group)
                if (icon.text) icon.draw = {{128, SaveMenuSlotItem(i)}};
        b.lists[kDraw] = {{130, SaveMenuSlotItem(i)}};
        b.lists[kUp] = {{135, static_cast<uint16_t>(i ? i - 1 : first)}};
        b.lists[kDown] = {{135, static_cast<uint16_t>(i < 5 ? i + 1 : first)}};
        b.lists[kCancel] = leaveSlots;
        files.buttons.push_back(b);
    }
    const struct {
        const char16_t* text;
        uint16_t id; // its command, and its state when it goes on to the slots
        bool toSlots;
    } row[] = {{load ? u"LOAD" : u"SAVE", static_cast<uint16_t>(load ? SRI_LOAD_MODE : SRI_SAVE_MODE), true},
               {u"DELETE", SRI_DELETE_MODE, true},
               {u"BACK", SRI_END, false}};
    for (int k = 0; k < options; ++k) {
        std::vector<Command> select = cmd(row[k].id);
        if (row[k].toSlots) select.push_back({135, 0});
        Button b = PlateButton(L::optionX + k * L::optionStep, L::optionY, L::optionW, L::optionH, T(row[k].text), select);
        if (row[k].toSlots) b.lists[kDraw] = {{130, row[k].id}};
        b.lists[kLeft] = {{135, static_cast<uint16_t>(first + (k + options - 1) % options)}};
        b.lists[kRight] = {{135, static_cast<uint16_t>(first + (k + 1) % options)}};
        b.lists[kUp] = {{135, 5}};
        b.lists[kDown] = {{135, 0}};
        b.lists[kCancel] = cmd(SRI_END);
        files.buttons.push_back(b);
    }
    files.defaultButton = static_cast<int8_t>(first);
    return files;
}

// The replay save menu's screens: its browsers, the name entry, the questions, the working screens
// and the results. Every result's OK goes back to the mode's browser with the card read again.
void AddSaveMenuScreens(Project& p, TextTable& T, int16_t background, bool save, bool load) {
    auto cmd = [](uint16_t id) { return std::vector<Command>{{131, id}}; };
    if (save) p.screens.push_back(SaveMenuBrowser(T, background, false));
    if (load) p.screens.push_back(SaveMenuBrowser(T, background, true));
    const std::vector<Command> toBrowser = cmd(SRI_CANCEL_CHECK);
    const std::vector<Command> back = {{131, SRI_CANCEL_SELECT}, {136, 0}};
    auto message = [&](const char* label, const std::u16string& text,
                       const std::vector<std::pair<std::u16string, std::vector<Command>>>& buttons,
                       const std::vector<Command>& cancel = {}) {
        p.screens.push_back(MessageScreen(T, background, label, text, buttons, cancel));
        return &p.screens.back();
    };
    // A question about the file chosen: its name under the question. NO is the answer offered, so
    // that a press too many never saves over or deletes a file.
    auto question = [&](const char* label, const std::u16string& text, uint16_t yes) {
        Screen* s = message(label, text, {{u"YES", cmd(yes)}, {u"NO", back}}, back);
        s->defaultButton = 1;
        using M = MessageLayout;
        Icon name = Text(M::left, M::bottom - 20, M::right, M::bottom + 4, T(u" "), 0, 2);
        name.draw = {{128, SRI_TEXT_STORED_FILE}};
        s->icons.push_back(name);
    };
    auto result = [&](const char* label, const std::u16string& text) { message(label, text, {{u"OK", toBrowser}}, toBrowser); };
    if (save) {
        question("OVER", u"SAVE OVER THIS FILE?", SRI_OVERWRITE_NAME);
        // The name: left and right turn the letter wheel, circle adds the letter, square takes one off.
        using L = SaveMenuLayout;
        Screen name;
        name.label = "NAME";
        name.background = background;
        name.icons.push_back(Text(0, L::titleTop, 640, L::titleBottom, T(u"ENTER A NAME"), 0, 2));
        Icon typed = Text(0, 100, 640, 150, T(u" "), 0, 2);
        typed.scaleX = typed.scaleY = 2.0f;
        typed.draw = {{128, SRI_TEXT_NAME}};
        name.icons.push_back(typed);
        Icon info = Text(0, 150, 640, 180, T(u" "), 0, 2);
        info.draw = {{128, SRI_TEXT_NAME_INFO}};
        name.icons.push_back(info);
        AddNameEntryHelp(name, T, 300, u"CIRCLE ADDS IT, SQUARE TAKES ONE OFF");
        Button done = MenuButton(0, T(u"DONE"), cmd(SRI_NAME_ACCEPT), 1);
        done.lists[kLeft] = cmd(SRI_PREV_LETTER);
        done.lists[kRight] = cmd(SRI_NEXT_LETTER);
        done.lists[kCancel] = {{131, SRI_NAME_CANCEL}, {136, 0}};
        name.buttons.push_back(done);
        p.screens.push_back(name);
        // The autosave's working screen too: the save menu puts its own text in.
        Screen* saving = message("SAVI", u"SAVING THE CAREER", {});
        saving->icons.back().draw = {{128, SRI_TEXT_WORKING}};
        message("OVSA", u"SAVING OVER THE FILE", {});
        result("RSFA", u"THE FILE COULD NOT BE SAVED");
        result("SAOK", u"SAVED");
        result("OVFA", u"THE FILE COULD NOT BE SAVED OVER");
        result("OVOK", u"SAVED");
    }
    question("DELE", u"DELETE THIS FILE?", SRI_DELETE);
    message("DELS", u"DELETING THE FILE", {});
    const std::vector<Command> checkAgain = cmd(SRI_CANCEL_CHECK);
    message("FOCA", u"THE MEMORY CARD IS UNFORMATTED. FORMAT IT?", {{u"FORMAT", cmd(SRI_FORMAT)}, {u"BACK", checkAgain}},
            checkAgain)
        ->defaultButton = 1;
    message("FORM", u"FORMATTING", {});
    result("FOFA", u"THE CARD COULD NOT BE FORMATTED");
    result("DEFA", u"THE FILE COULD NOT BE DELETED");
    result("DEOK", u"DELETED");
    if (load) {
        message("LOAD", u"LOADING", {});
        result("LOFA", u"THE FILE COULD NOT BE LOADED");
        result("LOOK", u"LOADED");
    }
}
// The film list ("FILM") and the career score screen ("CSCO"), reached from two buttons after the
// GAME screen's: its BACK goes down to them, and they back round to its first button. The film
// list's buttons open as the career reaches and scores the film; the score screen's plates show
// the stunt's car and toys as won or not, over the film's high-score rows.
void AddCareerScreens(Project& p, TextTable& T, uint16_t game, uint16_t careerStunts) {
    const uint16_t films = static_cast<uint16_t>(p.screens.size()), scores = static_cast<uint16_t>(films + 1);
    Screen& door = p.screens[game];
    const int first = static_cast<int>(door.buttons.size());
    door.buttons.back().lists[kDown] = {{135, static_cast<uint16_t>(first)}};
    const std::pair<std::u16string, uint16_t> doorButtons[] = {{u"FILMS", films}, {u"CAREER SCORES", scores}};
    for (int k = 0; k < 2; ++k) {
        Button b = MenuButton(k, T(doorButtons[k].first), {{130, doorButtons[k].second}}, 2);
        // A second column: the first column's buttons fill the screen's height.
        b.x = static_cast<uint16_t>(MenuLayout::x + MenuLayout::w + 32);
        b.lists[kUp] = {{135, static_cast<uint16_t>(k ? first : first - 1)}};
        b.lists[kDown] = {{135, static_cast<uint16_t>(k ? 0 : first + 1)}};
        b.lists[kLeft] = {{135, 0}};
        door.buttons.push_back(b);
    }

    Screen list;
    list.label = "FILM";
    list.background = 0;
    list.dropBack = 1;
    list.icons.push_back(Text(0, 60, 640, 100, T(u"FILMS"), 0, 2));
    list.icons.push_back(Text(0, 120, 640, 160, T(Utf16(kCareerStunts[0].film)), 0, 2));
    const struct {
        const char16_t* text;
        std::vector<Command> select;
        uint16_t state;
    } filmButtons[] = {{u"STUNTS", {{130, careerStunts}}, FEI_FILMO_BUTTON_0},
                       {u"SCORES", {{130, scores}}, FEI_FILMO_BUTTON_1}};
    for (int k = 0; k < 2; ++k) {
        Button b = MenuButton(k, T(filmButtons[k].text), filmButtons[k].select, 3);
        b.lists[kDraw] = {{130, filmButtons[k].state}};
        list.buttons.push_back(b);
    }
    list.buttons.push_back(MenuButton(2, T(u"BACK"), {{136, 0}}, 3));
    p.screens.push_back(list);

    using L = CareerScoreLayout;
    Screen score;
    score.label = "CSCO";
    score.background = 0;
    score.dropBack = 1;
    score.icons.push_back(Text(0, 20, 640, 60, T(u"CAREER SCORES"), 0, 2));
    Icon pct = Text(0, 64, 640, 96, T(u" "), 0, 2);
    pct.draw = {{128, FEI_TEXT_SCORE_PERCENTAGE}};
    score.icons.push_back(pct);
    const uint16_t blank = T(u" ");
    const uint16_t firstIds[4] = {FEI_TEXT_SCORE_NAME_0, FEI_TEXT_SCORE_RANK_0, FEI_TEXT_SCORE_EARNINGS_0, FEI_TEXT_SCORE_CODE_0};
    for (int row = 0; row < FEI_TEXT_SCORE_ROWS; ++row)
        for (int col = 0; col < 4; ++col) {
            const int top = L::rowTop + row * L::rowStep;
            Icon cell = Text(L::columns[col], top, L::columns[col + 1], top + L::rowH, blank, 0, 0);
            cell.draw = {{128, static_cast<uint16_t>(firstIds[col] + row)}};
            score.icons.push_back(cell);
        }
    // The plates: won, a lit plate; not won, a dark one with its own words. Nothing to select.
    const struct {
        int x;
        const char16_t *won, *notWon;
        uint16_t state;
    } plates[] = {{L::carX, u"CAR WON", u"CAR NOT WON", FEI_CAREER_CAR_WON},
                  {L::toyX, u"TOYS WON", u"TOYS NOT WON", FEI_CAREER_TOY_WON}};
    for (const auto& plate : plates) {
        Button b = PlateButton(plate.x, L::plateY, L::plateW, L::plateH, T(plate.won), {});
        b.groups[2] = {Picture(0, 0, L::plateW, L::plateH, 1, 2.0f), Text(0, 0, L::plateW, L::plateH, T(plate.notWon), 0, 2)};
        for (int c = 0; c < 3; ++c) b.groups[2][0].rgba[c] = 40, b.groups[2][1].rgba[c] = 160;
        b.lists[kDraw] = {{130, plate.state}};
        b.lists[kDown] = b.lists[kUp] = {{135, 2}};
        score.buttons.push_back(b);
    }
    score.buttons[0].lists[kRight] = {{135, 1}};
    score.buttons[1].lists[kLeft] = {{135, 0}};
    Button back = MenuButton(0, T(u"BACK"), {{136, 0}}, 1);
    back.y = 400;
    back.lists[kUp] = back.lists[kDown] = {{135, 0}};
    score.buttons.push_back(back);
    score.defaultButton = 2;
    p.screens.push_back(score);
}

// The training screen's tests: a row of numbered buttons for each kind (the precision tests, the
// speed tests, the skill tests) after the kind's name, then BACK. Down and up keep the column
// (the last button of a shorter row), so the first column is the first test of each kind in the
// order the screen always had; left and right go round a row. Each button asks the game whether
// its course is open: a locked test is disabled, a dark plate with its number greyed and marked
// locked, and the highlight passes over it.
struct TrainingRow {
    const char16_t* name;
    uint16_t firstItem;
    int count;
};
constexpr TrainingRow kTrainingRows[] = {
    {u"PRECISION TEST", FEI_TRAINING_PRECISION_1, FEI_TRAINING_SPEED_1 - FEI_TRAINING_PRECISION_1},
    {u"SPEED TEST", FEI_TRAINING_SPEED_1, FEI_TRAINING_SKILL_1 - FEI_TRAINING_SPEED_1},
    {u"SKILL TEST", FEI_TRAINING_SKILL_1, FEI_TRAINING_LAST + 1 - FEI_TRAINING_SKILL_1},
};

// A locked test's button: the plate dark, the number greyed in the upper part, "LOCKED" under it.
std::vector<Icon> LockedTestLook(TextTable& T, uint16_t number) {
    const TrainingLayout L{};
    Icon plate = Picture(0, 0, L.buttonW, L.buttonH, 1, 2.0f);
    Icon label = Text(0, 0, L.buttonW, L.lockedSplit, number, 0, 2);
    Icon mark = Text(0, L.lockedSplit, L.buttonW, L.buttonH, T(u"LOCKED"), 0, 2);
    mark.scaleX = mark.scaleY = L.lockedScale;
    for (int c = 0; c < 3; ++c) plate.rgba[c] = kLockedPlate, label.rgba[c] = mark.rgba[c] = kLockedGrey;
    return {plate, label, mark};
}

void AddTrainingTests(Screen& screen, TextTable& T) {
    const TrainingLayout L{};
    constexpr int rows = static_cast<int>(std::size(kTrainingRows));
    int first[rows + 1] = {};
    for (int r = 0; r < rows; ++r) first[r + 1] = first[r] + kTrainingRows[r].count;
    const uint16_t back = static_cast<uint16_t>(first[rows]);
    const auto at = [&](int r, int k) {
        if (r < 0 || r >= rows) return back;
        return static_cast<uint16_t>(first[r] + std::min(k, kTrainingRows[r].count - 1));
    };
    for (int r = 0; r < rows; ++r) {
        const TrainingRow& row = kTrainingRows[r];
        const int y = L.rowTop + r * L.rowStep + L.buttonTop;
        screen.icons.push_back(Text(L.nameLeft, y - L.buttonTop, L.nameRight, y - L.buttonTop + L.nameH, T(row.name), 0, 0));
        for (int k = 0; k < row.count; ++k) {
            const uint16_t item = static_cast<uint16_t>(row.firstItem + k);
            const uint16_t number = T(Utf16(std::to_string(k + 1)));
            Button b = PlateButton(L.buttonLeft + k * L.buttonStep, y, L.buttonW, L.buttonH, number, {{131, item}});
            b.lists[kDraw] = {{130, item}};
            b.groups[2] = LockedTestLook(T, number);
            b.lists[kUp] = {{135, r == 0 ? back : at(r - 1, k)}};
            b.lists[kDown] = {{135, at(r + 1, k)}};
            b.lists[kLeft] = {{135, at(r, (k + row.count - 1) % row.count)}};
            b.lists[kRight] = {{135, at(r, (k + 1) % row.count)}};
            b.lists[kCancel] = {{136, 0}};
            screen.buttons.push_back(b);
        }
    }
    Button leave = PlateButton(MenuLayout::x, L.rowTop + rows * L.rowStep + L.backGap, MenuLayout::w, MenuLayout::h,
                               T(u"BACK"), {{136, 0}});
    leave.lists[kUp] = {{135, at(rows - 1, 0)}};
    leave.lists[kDown] = {{135, 0}};
    leave.lists[kCancel] = {{136, 0}};
    screen.buttons.push_back(leave);
}

// An options screen: its title, a plate per row with the option's name and its value, DONE under
// the rows. Up and down go round the rows and DONE; cancel anywhere puts the options back as they
// were when the screen opened, DONE keeps them.
Screen OptionsScreen(TextTable& T, const char* label, const std::u16string& title, const std::vector<OptionsRow>& rows) {
    using L = OptionsLayout;
    Screen s;
    s.label = label;
    s.background = 0;
    // No drop back on start: the way out puts the options back or keeps them.
    s.dropBack = 0;
    Icon heading = Text(0, L::titleTop, 640, L::titleBottom, T(title), 0, 2);
    heading.scaleX = heading.scaleY = 2.0f;
    s.icons.push_back(heading);
    const int count = static_cast<int>(rows.size()) + 1;
    // The library itself goes back a screen on a cancel that its button's list does not act on.
    const std::vector<Command> cancel = {{131, FEI_OPTIONS_CANCEL}};
    auto cmd = [](uint16_t id) { return id ? std::vector<Command>{{131, id}} : std::vector<Command>{}; };
    const uint16_t blank = T(u" ");
    // A left-aligned text sits at the top of its box: the name is lowered to the plate's middle.
    const int nameTop = (L::h - static_cast<int>(kvfont::DrawnFont(2).lineHeight)) / 2;
    for (int r = 0; r < count; ++r) {
        Button b;
        if (r < count - 1) {
            const OptionsRow& row = rows[static_cast<size_t>(r)];
            b.x = L::x;
            b.y = static_cast<uint16_t>(L::y + r * L::step);
            b.lists[kSelect] = cmd(row.select);
            b.lists[kLeft] = cmd(row.left);
            b.lists[kRight] = cmd(row.right);
            const uint16_t name = T(Utf16(row.name));
            for (int state = 0; state < 2; ++state) {
                b.groups[state].push_back(Picture(0, 0, L::w, L::h, state == 0 ? 1 : 2, 2.0f));
                b.groups[state].push_back(Text(L::labelLeft, nameTop, L::labelRight, L::h, name, 0, 0));
                Icon value = Text(L::valueLeft, 0, L::valueRight, L::h, blank, 0, 2);
                value.draw = {{128, row.value}};
                b.groups[state].push_back(value);
            }
        } else {
            b = PlateButton(MenuLayout::x, L::y + r * L::step + 8, MenuLayout::w, MenuLayout::h, T(u"DONE"),
                            {{131, FEI_OPTIONS_KEEP}, {136, 0}});
        }
        b.lists[kUp] = {{135, static_cast<uint16_t>((r + count - 1) % count)}};
        b.lists[kDown] = {{135, static_cast<uint16_t>((r + 1) % count)}};
        b.lists[kCancel] = cancel;
        s.buttons.push_back(b);
    }
    return s;
}

} // namespace

const std::vector<OptionsRow>& SoundOptionsRows() {
    static const std::vector<OptionsRow> rows = {
        {"MUSIC", 0, FEI_MUSIC_DOWN, FEI_MUSIC_UP, FEI_MUSIC_UP},
        {"EFFECTS", 0, FEI_SFX_DOWN, FEI_SFX_UP, FEI_SFX_UP},
        {"VOICE", 0, FEI_VOICE_DOWN, FEI_VOICE_UP, FEI_VOICE_UP},
    };
    return rows;
}

const std::vector<OptionsRow>& GameOptionsRows() {
    auto toggle = [](const char* name, uint16_t id) { return OptionsRow{name, id, id, id, id}; };
    static const std::vector<OptionsRow> rows = {
        toggle("SUBTITLES", FEI_TOGGLE_SUBTITLES),
        toggle("VIBRATION", FEI_TOGGLE_VIBRATION),
        toggle("CAR DAMAGE", FEI_TOGGLE_DAMAGE),
        toggle("AUTO-RIGHT", FEI_TOGGLE_AUTO_RIGHT),
        toggle("EXPERT MODE", FEI_TOGGLE_EXPERT),
        {"CAMERA", FEI_NEXT_CAMERA, FEI_PREV_CAMERA, FEI_NEXT_CAMERA, FEI_NEXT_CAMERA},
        toggle("CAMERA AUTO-REVERSE", FEI_TOGGLE_CAMERA_REVERSE),
    };
    return rows;
}

Project MainMenuProject(const std::vector<std::u16string>& texts) {
    Project p;
    // The library draws this project itself, in the order of its draw list, the deepest first (so a
    // plate is drawn before its label), each sprite at its depth's whole part as the picture's depth
    // (a sprite passes where it is not less deep than what is there): the plates are kept under
    // depth 1, level with the glyphs, so the label drawn after its plate shows whole over it.
    p.depthDescending = true;
    TextTable T;
    p.fonts.push_back(kvfont::BuildFontBlock(kvfont::DrawnFont(2)));
    p.textures.push_back(Gradient(128, 128, 8, true, 0));  // 0: background, run-length coded
    p.textures.push_back(Gradient(128, 32, 4, false, 0));  // 1: plate
    p.textures.push_back(Gradient(128, 32, 32, false, 200)); // 2: highlighted plate
    p.loadingPicture = TitleBmp();

    // Screen numbers, fixed so that buttons can name the screens that come after them.
    enum : uint16_t { kGame = 2, kName, kLoadCareer, kCareer, kCentre, kLoadOptions, kLoadReplay };
    const uint16_t toMain = kScreenMain;
    // Back to the main menu from a card screen: leave the card mode, forget the screens passed.
    const std::vector<Command> leaveToMain = {{131, FEI_LEAVE_CARD_MODE}, {132, 0}, {130, toMain}};

    Screen main;
    main.label = "MAIN";
    main.background = 0;
    Icon title = Text(0, 60, 640, 120, T(u"KESTRAVA"), 0, 2);
    title.scaleX = title.scaleY = 3.0f;
    title.shadow = 1;
    title.shadowOffset = 3;
    main.icons.push_back(title);
    main.buttons.push_back(MenuButton(0, T(u"START"), {{131, 1}}, 3));
    main.buttons.push_back(MenuButton(1, T(u"OPTIONS"), {{130, kScreenOptions}}, 3));
    main.buttons.push_back(MenuButton(2, T(u"EXTRAS"), {{130, kGame}}, 3));
    // TRAILER below EXTRAS: the cycle of the three above it stays as it was, but for EXTRAS' down.
    main.buttons.push_back(MenuButton(3, T(u"TRAILER"), {{131, FEI_PLAY_TRAILER}}, 4));
    main.buttons[2].lists[kDown] = {{135, 3}};
    p.screens.push_back(main);

    Screen options;
    options.label = "OPTS";
    options.background = 0;
    options.dropBack = 1;
    Icon heading = Text(0, 60, 640, 120, T(u"OPTIONS"), 0, 2);
    heading.scaleX = heading.scaleY = 3.0f;
    options.icons.push_back(heading);
    options.buttons.push_back(MenuButton(0, T(u"SOUND"), {{131, 3}}, 5));
    options.buttons.push_back(MenuButton(1, T(u"BACK"), {{136, 0}}, 5));
    options.buttons.push_back(MenuButton(2, T(u"SCREEN"), {{131, 4}, {130, kCentre}}, 5));
    options.buttons.push_back(MenuButton(3, T(u"LOAD OPTIONS"), {{131, FEI_CONFIG_LOAD_MODE}, {130, kLoadOptions}}, 5));
    options.buttons.push_back(MenuButton(4, T(u"SAVE OPTIONS"), {{131, FEI_CONFIG_SAVE_MODE}}, 5));
    p.screens.push_back(options);

    // kGame: the career's door.
    Screen game;
    game.label = "GAME";
    game.background = 0;
    game.dropBack = 1;
    Icon extras = Text(0, 60, 640, 120, T(u"EXTRAS"), 0, 2);
    extras.scaleX = extras.scaleY = 3.0f;
    game.icons.push_back(extras);
    game.buttons.push_back(MenuButton(0, T(u"NEW CAREER"), {{131, FEI_NAME_SETUP}, {130, kName}}, 5));
    game.buttons.push_back(MenuButton(1, T(u"LOAD CAREER"), {{131, FEI_LOAD_CAREER_MODE}, {130, kLoadCareer}}, 5));
    game.buttons.push_back(MenuButton(2, T(u"CAREER STUNTS"), {{130, kCareer}}, 5));
    game.buttons.push_back(MenuButton(3, T(u"LOAD REPLAY"), {{131, FEI_LOAD_REPLAY_MODE}, {130, kLoadReplay}}, 5));
    game.buttons.push_back(MenuButton(4, T(u"BACK"), {{136, 0}}, 5));
    p.screens.push_back(game);

    // kName: the typed name with its blinking letter, and why the last name was refused. Left and
    // right turn the letter wheel on every button.
    Screen name;
    name.label = "NAME";
    name.background = 0;
    name.icons.push_back(Text(0, SaveMenuLayout::titleTop, 640, SaveMenuLayout::titleBottom, T(u"ENTER YOUR NAME"), 0, 2));
    Icon typed = Text(0, 100, 640, 150, T(u"NAME"), 0, 2);
    typed.scaleX = typed.scaleY = 2.0f;
    typed.draw = {{128, FEI_TEXT_PLAYER_NAME}};
    name.icons.push_back(typed);
    Icon info = Text(0, 150, 640, 190, T(u" "), 0, 2);
    info.draw = {{128, FEI_TEXT_NAME_ENTRY_INFO}};
    name.icons.push_back(info);
    const std::pair<std::u16string, uint16_t> nameButtons[] = {
        {u"ADD LETTER", FEI_NAME_ADD}, {u"DELETE", FEI_NAME_TRIM}, {u"DONE", FEI_NAME_ACCEPT}};
    for (int i = 0; i < 3; ++i) {
        Button b = MenuButton(i, T(nameButtons[i].first), {{131, nameButtons[i].second}}, 3);
        b.lists[kLeft] = {{131, FEI_NAME_PREV_LETTER}};
        b.lists[kRight] = {{131, FEI_NAME_NEXT_LETTER}};
        b.lists[kCancel] = {{131, FEI_NAME_CANCEL}, {136, 0}};
        name.buttons.push_back(b);
    }
    AddNameEntryHelp(name, T, kCareerNameHelpTop, u"ADD LETTER PUTS IT IN, DELETE TAKES ONE OFF");
    p.screens.push_back(name);

    // kLoadCareer: the careers on the card, one button each.
    using CF = CardFileLayout;
    Screen load;
    load.label = "LCAR";
    load.background = 0;
    load.icons.push_back(Text(0, CF::titleTop, 640, CF::titleBottom, T(u"LOAD CAREER"), 0, 2));
    AddCardFileButtons(load, T(u" "), T(u"BACK"));
    load.buttons.push_back(InfoMark(CF::infoTop, T(u"NO MEMORY CARD"), FEI_CARD_INFO_NO_CARD));
    load.buttons.push_back(InfoMark(CF::infoTop, T(u"THE CARD HOLDS NO CAREERS"), FEI_CARD_INFO_NO_FILES));
    p.screens.push_back(load);

    // kCareer: one button per career stunt, a row per film under the film's name (the arena's row
    // last), each labelled with its stunt; a stunt the career has not opened, or that the disc
    // lacks, is disabled: a dark plate marked locked, which the highlight passes over.
    Screen career;
    career.label = "CARE";
    career.background = 0;
    career.dropBack = 1;
    career.icons.push_back(Text(0, 6, 640, 26, T(u"CAREER STUNTS"), 0, 2));
    std::vector<int> rowStart;
    int count = 0;
    for (int film = 0; film < 7; ++film) {
        rowStart.push_back(count);
        count += kCareerStunts[film].count;
    }
    const uint16_t locked = T(u"LOCKED");
    for (int film = 0; film < 7; ++film) {
        const CareerStuntRow& row = kCareerStunts[film];
        const int rowY = kCareerGrid.y + film * kCareerGrid.stepY;
        career.icons.push_back(Text(kCareerGrid.x, rowY - 19, 600, rowY - 1, T(Utf16(row.film)), 0, 0));
        for (int stunt = 0; stunt < row.count; ++stunt) {
            const uint16_t item = FECareerStuntItem(film, stunt);
            Button b;
            b.x = static_cast<uint16_t>(kCareerGrid.x + stunt * kCareerGrid.stepX);
            b.y = static_cast<uint16_t>(rowY);
            b.lists[kSelect] = {{131, item}};
            b.lists[kDraw] = {{130, item}};
            const auto at = [&](int f, int st) {
                const int n = kCareerStunts[f].count;
                return static_cast<uint16_t>(rowStart[f] + (st < n ? st : n - 1));
            };
            b.lists[kUp] = {{135, at((film + 6) % 7, stunt)}};
            b.lists[kDown] = {{135, at((film + 1) % 7, stunt)}};
            b.lists[kLeft] = {{135, static_cast<uint16_t>(rowStart[film] + (stunt + row.count - 1) % row.count)}};
            b.lists[kRight] = {{135, static_cast<uint16_t>(rowStart[film] + (stunt + 1) % row.count)}};
            const uint16_t name = T(Utf16(CareerStuntLabel(film, stunt)));
            const int w = kCareerGrid.w, h = kCareerGrid.h;
            for (int state = 0; state < 3; ++state) {
                Icon plate = Picture(0, 0, w, h, state == 1 ? 2 : 1, 2.0f);
                Icon label = Text(0, 2, w, h / 2 + 2, name, 0, 2);
                if (state == 2) {
                    for (int c = 0; c < 3; ++c) plate.rgba[c] = kLockedPlate, label.rgba[c] = kLockedGrey;
                }
                b.groups[state].push_back(plate);
                b.groups[state].push_back(label);
            }
            Icon mark = Text(0, h / 2, w, h, locked, 0, 2);
            for (int c = 0; c < 3; ++c) mark.rgba[c] = kLockedGrey;
            b.groups[2].push_back(mark);
            career.buttons.push_back(b);
        }
    }
    p.screens.push_back(career);

    // kCentre: the picture moves with the pad; cross keeps the place, triangle puts it back.
    Screen centre;
    centre.label = "CENT";
    centre.background = 0;
    centre.icons.push_back(Text(0, 120, 640, 180, T(u"MOVE THE PICTURE"), 0, 2));
    Button keep = MenuButton(0, T(u"DONE"), {{136, 0}}, 1);
    keep.lists[kLeft] = {{131, 6}};
    keep.lists[kRight] = {{131, 7}};
    keep.lists[kUp] = {{131, 8}};
    keep.lists[kDown] = {{131, 9}};
    keep.lists[kCancel] = {{131, 5}, {136, 0}};
    centre.buttons.push_back(keep);
    p.screens.push_back(centre);

    // kLoadOptions: the question before the options file is read.
    const std::vector<Command> dontLoad = {{131, FEI_LEAVE_CARD_MODE}, {136, 0}};
    p.screens.push_back(MessageScreen(T, kMenuBackground, "OLOA", u"LOAD THE SAVED OPTIONS?",
                                      {{u"YES", {{131, FEI_CONFIG_LOAD}}}, {u"NO", dontLoad}}, dontLoad));

    // kLoadReplay: the replays the career keeps of the film, one button each.
    Screen replays;
    replays.label = "LREP";
    replays.background = 0;
    replays.icons.push_back(Text(0, CF::titleTop, 640, CF::titleBottom, T(u"LOAD REPLAY"), 0, 2));
    AddCardFileButtons(replays, T(u" "), T(u"BACK"));
    replays.buttons.push_back(InfoMark(CF::infoTop, T(u"NO CAREER IS LOADED: LOAD ONE OR START A NEW ONE"),
                                       FEI_CARD_INFO_NO_CAREER));
    replays.buttons.push_back(InfoMark(CF::infoTop, T(u"NO MEMORY CARD"), FEI_CARD_INFO_NO_CARD));
    replays.buttons.push_back(InfoMark(CF::infoTop, T(u"THE CAREER HAS NO REPLAYS OF THIS FILM"), FEI_CARD_INFO_NO_FILES));
    p.screens.push_back(replays);

    // The card screens, each shown by the game by its label.
    const std::vector<Command> ok = leaveToMain;
    const std::vector<Command> retryNew = {{131, FEI_RETRY_NEW_CAREER}};
    const std::vector<Command> retrySave = {{131, FEI_CONFIG_SAVE_MODE}};
    auto wait = [&](const char* label, const std::u16string& text) {
        p.screens.push_back(MessageScreen(T, kMenuBackground, label, text, {}));
    };
    auto okOnly = [&](const char* label, const std::u16string& text) {
        p.screens.push_back(MessageScreen(T, kMenuBackground, label, text, {{u"OK", ok}}, ok));
    };
    auto choice = [&](const char* label, const std::u16string& text, const std::u16string& yes,
                      const std::vector<Command>& yesList) {
        p.screens.push_back(MessageScreen(T, kMenuBackground, label, text, {{yes, yesList}, {u"BACK", ok}}, ok));
    };
    // A question whose yes writes over what the card holds (a career, the options) or formats it:
    // BACK is the answer offered, so that a press too many replaces nothing.
    auto replacing = [&](const char* label, const std::u16string& text, const std::u16string& yes,
                         const std::vector<Command>& yesList) {
        choice(label, text, yes, yesList);
        p.screens.back().defaultButton = 1;
    };
    wait("NGSD", u"CREATING THE CAREER");
    replacing("NGOV", u"A CAREER OF THAT NAME EXISTS. OVERWRITE IT?", u"OVERWRITE", {{131, FEI_OVERWRITE_CAREER}});
    okOnly("NDTO", u"THE CARD HOLDS SIX CAREERS ALREADY");
    replacing("NGUF", u"THE MEMORY CARD IS UNFORMATTED", u"FORMAT", {{131, FEI_FORMAT_CARD}});
    choice("NGIS", u"NOT ENOUGH FREE SPACE FOR A CAREER", u"RETRY", retryNew);
    choice("NGNC", u"NO MEMORY CARD", u"RETRY", retryNew);
    choice("NGSE", u"THE CAREER COULD NOT BE SAVED", u"RETRY", retryNew);
    wait("LOST", u"LOADING THE CAREER");
    wait("RLWA", u"LOADING THE REPLAY");
    wait("SLWA", u"LOADING OPTIONS");
    wait("SCWA", u"SAVING OPTIONS");
    wait("Form", u"FORMATTING");
    okOnly("LOFA", u"THE CAREER COULD NOT BE LOADED");
    okOnly("LOOK", u"CAREER LOADED");
    okOnly("LCFa", u"THE OPTIONS COULD NOT BE LOADED");
    okOnly("LCOk", u"OPTIONS LOADED");
    okOnly("RLER", u"THE REPLAY COULD NOT BE LOADED");
    choice("SCNS", u"NOT ENOUGH FREE SPACE FOR THE OPTIONS", u"RETRY", retrySave);
    replacing("SAVE", u"SAVE THE OPTIONS?", u"SAVE", {{131, FEI_CONFIG_SAVE}});
    replacing("SCFO", u"THE MEMORY CARD IS UNFORMATTED", u"FORMAT", {{131, FEI_FORMAT_CARD}});
    choice("SCNO", u"NO MEMORY CARD", u"RETRY", retrySave);
    choice("SCFA", u"THE OPTIONS COULD NOT BE SAVED", u"RETRY", retrySave);
    okOnly("SCOK", u"OPTIONS SAVED");
    okOnly("FOFA", u"FORMAT FAILED");
    // The hidden names' screens go back to the name entry.
    const std::vector<Command> toName = {{130, kName}};
    for (const auto& [label, text] : {std::pair{"ULTO", u"EVERY TOY UNLOCKED"}, std::pair{"ULCA", u"EVERY CAR UNLOCKED"},
                                      std::pair{"ULFI", u"EVERY FILM UNLOCKED"}, std::pair{"ULME", u"EVERYTHING UNLOCKED"}})
        p.screens.push_back(MessageScreen(T, kMenuBackground, label, text, {{u"OK", toName}}, toName));

    AddCareerScreens(p, T, kGame, kCareer);

    // TRAINING and ARENA SCORES side by side under TRAILER (the buttons above keep their cycle):
    // the arena's tests, and the arena's high-score tables, each a screen of its own.
    const uint16_t kTraining = static_cast<uint16_t>(p.screens.size()), kArenaScores = static_cast<uint16_t>(kTraining + 1);
    Screen training;
    training.label = "TRAI";
    training.background = 0;
    training.dropBack = 1;
    training.icons.push_back(Text(0, 60, 640, 120, T(u"TRAINING"), 0, 2));
    AddTrainingTests(training, T);
    p.screens.push_back(training);

    Screen scores;
    scores.label = "ASCO";
    scores.background = 0;
    scores.dropBack = 1;
    scores.icons.push_back(Text(0, 40, 640, 80, T(u"ARENA SCORES"), 0, 2));
    Icon tableName = Text(0, 90, 640, 120, T(u" "), 0, 2);
    tableName.draw = {{128, FEI_TEXT_ARENA_TABLE_NAME}};
    scores.icons.push_back(tableName);
    const ArenaScoresLayout L{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            Icon cell = Text(L.columns[c], L.rowTop + r * L.rowStep, L.columns[c + 1], L.rowTop + r * L.rowStep + L.rowH, T(u" "), 0, 2);
            cell.draw = {{128, static_cast<uint16_t>(FEI_TEXT_ARENA_ROW_0 + 4 * r + c)}};
            scores.icons.push_back(cell);
        }
    // Left and right step the course; the buttons choose the table.
    const std::pair<std::u16string, uint16_t> tables[] = {{u"SPEED", FEI_ARENA_TABLE_SHOW_1 + 2},
                                                          {u"PRECISION", FEI_ARENA_TABLE_SHOW_1 + 1},
                                                          {u"SKILL", FEI_ARENA_TABLE_SHOW_1}};
    for (int i = 0; i < 4; ++i) {
        Button b = i < 3 ? MenuButton(0, T(tables[i].first), {{131, tables[i].second}}, 4) : MenuButton(0, T(u"BACK"), {{136, 0}}, 4);
        b.x = static_cast<uint16_t>(L.buttonX + i * L.buttonStep);
        b.y = static_cast<uint16_t>(L.buttonY);
        b.lists[kUp] = b.lists[kDown] = {};
        b.lists[kLeft] = {{131, FEI_ARENA_TABLE_PREV}};
        b.lists[kRight] = {{131, FEI_ARENA_TABLE_NEXT}};
        b.lists[kDown] = {{135, static_cast<uint16_t>((i + 1) % 4)}};
        b.lists[kUp] = {{135, static_cast<uint16_t>((i + 3) % 4)}};
        b.lists[kCancel] = {{136, 0}};
        scores.buttons.push_back(b);
    }
    p.screens.push_back(scores);

    Button toTraining = MenuButton(4, T(u"TRAINING"), {{130, kTraining}}, 5);
    Button toScores = MenuButton(4, T(u"ARENA SCORES"), {{131, FEI_ARENA_TABLE_SHOW_1 + 2}, {130, kArenaScores}}, 5);
    toTraining.x = static_cast<uint16_t>(MenuLayout::x - MenuLayout::w / 2 - 8);
    toScores.x = static_cast<uint16_t>(MenuLayout::x + MenuLayout::w / 2 + 8);
    toTraining.lists[kUp] = toScores.lists[kUp] = {{135, 3}};
    toTraining.lists[kDown] = toScores.lists[kDown] = {{135, 0}};
    toTraining.lists[kRight] = toTraining.lists[kLeft] = {{135, 5}};
    toScores.lists[kRight] = toScores.lists[kLeft] = {{135, 4}};
    p.screens[kScreenMain].buttons[3].lists[kDown] = {{135, 4}};
    p.screens[kScreenMain].buttons.push_back(toTraining);
    p.screens[kScreenMain].buttons.push_back(toScores);

    // STUNT ARENA under CAREER SCORES in EXTRAS' second column, the last stop of its down cycle:
    // the presses that reach the other buttons land as before.
    Screen& door = p.screens[kGame];
    const uint16_t careerScores = static_cast<uint16_t>(door.buttons.size() - 1), arena = static_cast<uint16_t>(careerScores + 1);
    Button toArena = MenuButton(2, T(u"STUNT ARENA"), {{131, FEI_STUNT_ARENA}}, 3);
    toArena.x = door.buttons[careerScores].x;
    toArena.lists[kUp] = {{135, careerScores}};
    toArena.lists[kDown] = {{135, 0}};
    toArena.lists[kLeft] = {{135, 0}};
    door.buttons[careerScores].lists[kDown] = {{135, arena}};
    door.buttons.push_back(toArena);
    // Left and right cross between the two columns on the same row; the first column's rows under
    // the second's last go to that last.
    const uint16_t secondColumn = static_cast<uint16_t>(careerScores - 1);
    for (uint16_t i = 0; i < secondColumn; ++i) {
        const uint16_t across = static_cast<uint16_t>(secondColumn + std::min<int>(i, arena - secondColumn));
        door.buttons[i].lists[kLeft] = door.buttons[i].lists[kRight] = {{135, across}};
    }
    for (uint16_t i = secondColumn; i <= arena; ++i)
        door.buttons[i].lists[kLeft] = door.buttons[i].lists[kRight] = {{135, static_cast<uint16_t>(i - secondColumn)}};

    // The options screens: SOUND opens the volumes, GAME OPTIONS beside it the game's switches and
    // its start camera; both keep the options as they stood when they opened, for a cancel.
    const uint16_t kSound = static_cast<uint16_t>(p.screens.size()), kGameOptions = static_cast<uint16_t>(kSound + 1);
    p.screens.push_back(OptionsScreen(T, "SOUN", u"SOUND", SoundOptionsRows()));
    p.screens.push_back(OptionsScreen(T, "GOPT", u"GAME OPTIONS", GameOptionsRows()));
    Screen& opts = p.screens[kScreenOptions];
    opts.buttons[0].lists[kSelect] = {{131, FEI_OPTIONS_ENTER}, {130, kSound}};
    // A plate wider than the column's: its text is the longest of the screen.
    Button toGame = PlateButton(kGameOptionsButtonX, MenuLayout::y, kGameOptionsButtonW, MenuLayout::h, T(u"GAME OPTIONS"),
                                {{131, FEI_OPTIONS_ENTER}, {130, kGameOptions}});
    const uint16_t gameButton = static_cast<uint16_t>(opts.buttons.size());
    toGame.lists[kUp] = {{135, 4}};
    toGame.lists[kDown] = {{135, 1}};
    toGame.lists[kLeft] = toGame.lists[kRight] = {{135, 0}};
    opts.buttons[0].lists[kLeft] = opts.buttons[0].lists[kRight] = {{135, gameButton}};
    opts.buttons.push_back(toGame);

    // Why a trailer chosen in the menu did not play: the game shows one of these when the front end
    // comes back.
    const std::vector<Command> backToMain = {{132, 0}, {130, toMain}};
    for (const auto& [label, text] :
         {std::pair{"TRNC", u"THE TRAILER NEEDS A CAREER: LOAD OR START ONE"},
          std::pair{"TRDA", u"THE TRAILER FILE ON THE CARD IS DAMAGED"},
          std::pair{"TRNR", u"THE FILM'S TRAILER IS NOT READY YET"},
          std::pair{"TRNP", u"THE TRAILER COULD NOT BE PLAYED"}})
        p.screens.push_back(MessageScreen(T, kMenuBackground, label, text, {{u"OK", backToMain}}, backToMain));

    T(u"PLEASE CONNECT A CONTROLLER"); // the controller-removed notice: always the last text
    p.texts = texts.empty() ? T.texts : texts;
    p.texts.back() = PlacedNotice(p.texts.back());
    FitPlates(p, kvfont::DrawnFont(2));
    for (Screen& s : p.screens)
        for (Button& b : s.buttons)
            for (auto& group : b.groups)
                for (Icon& icon : group)
                    if (!icon.text) icon.depth = kMainMenuPlateDepth;
    return p;
}

std::vector<std::u16string> DefaultMainMenuTexts() {
    std::vector<std::u16string> texts = MainMenuProject({}).texts;
    texts.back() = UnplacedNotice(texts.back());
    return texts;
}

Project CardProject() {
    Project p;
    // The controller-removed notice stays the last text.
    p.texts = {u"CHECKING MEMORY CARD",
               u"NO MEMORY CARD",
               u"OK",
               u"RETRY",
               u"CONTINUE WITHOUT SAVING",
               u"THE MEMORY CARD IS UNFORMATTED",
               u"FORMAT",
               u"NOT ENOUGH FREE SPACE FOR A CAREER",
               u"FORMATTING",
               u"SAVING OPTIONS",
               u"LOADING OPTIONS",
               u"FORMAT FAILED",
               u"SAVE FAILED",
               u"LOAD FAILED",
               u"WRITE NEW OPTIONS",
               u"WRITE THE DEFAULT OPTIONS OVER THE DAMAGED FILE?",
               u"YES",
               u"NO",
               u"PLEASE CONNECT A CONTROLLER"};
    p.fonts.push_back(kvfont::BuildFontBlock(kvfont::DrawnFont(2)));
    // No textures of its own: glyphs, plates and backdrop are drawn with fep/CardSprites.h's set.
    auto screen = [&](const char* label, uint16_t text) {
        Screen s;
        s.label = label;
        using C = CardMessageLayout;
        s.icons = {Picture(0, 0, 640, 512, 3, -1.0f), Text(0, C::top, 640, C::bottom, text, 0, 2)}; // backdrop, text
        return s;
    };
    // A choice screen: its first button sends `first`, its second continues without a card
    // (command 4).
    auto choice = [&](const char* label, uint16_t text, uint16_t firstText, uint16_t first) {
        Screen s = screen(label, text);
        s.buttons.push_back(MenuButton(0, firstText, {{131, first}}, 2));
        s.buttons.push_back(MenuButton(1, 4, {{131, 4}}, 2));
        return s;
    };
    p.screens.push_back(screen("CHEK", 0));
    p.screens.push_back(choice("NOCA", 1, 2, 0));
    // Formatting is not offered first: a press too many must not wipe a card.
    p.screens.push_back(choice("UFCA", 5, 6, 0));
    p.screens.back().defaultButton = 1;
    Screen full = choice("NOSP", 7, 3, 1);
    // Under the message and above the buttons.
    Icon space = Text(0, CardMessageLayout::bottom, 640, CardMessageLayout::spaceBottom, 7, 0, 2);
    space.draw = {{128, 0}}; // the space a career needs, from the game
    full.icons.push_back(space);
    p.screens.push_back(full);
    p.screens.push_back(screen("FORM", 8));
    p.screens.push_back(screen("SAVI", 9));
    p.screens.push_back(screen("LOCO", 10));
    p.screens.push_back(choice("FOFA", 11, 3, 0));
    p.screens.push_back(choice("SAFA", 12, 3, 2));
    // A damaged options file: retry the load, go on without the card, or, after a yes on the next
    // screen, write the default options over it (command 2, as a fresh card's options are saved).
    // That question opens on NO (the screen command's high byte names the button highlighted).
    Screen loadFailed = screen("LOFA", 13);
    loadFailed.buttons.push_back(MenuButton(0, 3, {{131, 8}}, 3));
    loadFailed.buttons.push_back(MenuButton(1, 4, {{131, 4}}, 3));
    loadFailed.buttons.push_back(MenuButton(2, 14, {{130, uint16_t((p.screens.size() + 1) | 1u << 8)}}, 3));
    p.screens.push_back(loadFailed);
    Screen overwrite = screen("LOFQ", 15);
    overwrite.defaultButton = 1;
    overwrite.buttons.push_back(MenuButton(0, 16, {{131, 2}}, 2));
    overwrite.buttons.push_back(MenuButton(1, 17, {{136, 0}}, 2));
    for (Button& b : overwrite.buttons) b.lists[kCancel] = {{136, 0}};
    p.screens.push_back(overwrite);
    FitPlates(p, kvfont::DrawnFont(2));
    return p;
}

Project InGameMenuProject() {
    Project p;
    TextTable T;
    p.fonts.push_back(kvfont::BuildFontBlock(kvfont::DrawnFont(2)));
    auto cmd = [](uint16_t id) { return std::vector<Command>{{131, id}}; };
    const std::vector<Command> cont = cmd(IGI_CONTINUE), restart = cmd(IGI_RESTART), leave = cmd(IGI_EXIT);
    const std::vector<Command> restartReplay = cmd(IGI_RESTART_REPLAY), watchReplay = cmd(IGI_SHOW_REPLAY);
    const std::vector<Command> saveReplay = cmd(IGI_SAVE_REPLAY);
    const std::vector<Command> retry = cmd(IGI_CARD_RETRY), giveUp = cmd(IGI_CARD_DO_NOT_SAVE),
                               disable = cmd(IGI_CARD_AUTOSAVE_OFF);
    // Drawn by the game over play: no background, the world shows round the texts. The pause
    // screens let start (the library's drop back) continue the play.
    auto screen = [&](const char* label, const std::u16string& text,
                      const std::vector<std::pair<std::u16string, std::vector<Command>>>& buttons,
                      const std::vector<Command>& cancel = {}, bool startContinues = false) {
        p.screens.push_back(MessageScreen(T, kNoBackground, label, text, buttons, cancel));
        p.screens.back().dropBack = startContinues ? 1 : 0;
    };
    // Screen numbers fixed first, so that buttons can name the screens after them.
    const uint16_t kSetup = 1;
    const std::vector<Command> toSetup = {{130, kSetup}};
    screen("MAIN", u"PAUSED", {{u"CONTINUE", cont}, {u"RESTART", restart}, {u"SETUP", toSetup}, {u"EXIT", leave}}, cont, true);

    // The volumes: left and right step a row's volume, its percentage beside the plate.
    Screen setup = MessageScreen(T, kNoBackground, "SETU", u"SETUP", {});
    setup.dropBack = 1;
    const struct {
        const char16_t* name;
        uint16_t down, up, text;
    } rows[] = {{u"MUSIC", IGI_MUSIC_DOWN, IGI_MUSIC_UP, IGI_TEXT_MUSIC},
                {u"EFFECTS", IGI_SFX_DOWN, IGI_SFX_UP, IGI_TEXT_SFX},
                {u"VOICE", IGI_VOICE_DOWN, IGI_VOICE_UP, IGI_TEXT_VOICE}};
    const std::vector<Command> back = {{136, 0}};
    for (int i = 0; i < 3; ++i) {
        Button b = MenuButton(i, T(rows[i].name), back, 4);
        b.lists[kLeft] = cmd(rows[i].down);
        b.lists[kRight] = cmd(rows[i].up);
        b.lists[kCancel] = back;
        Icon value = Text(InGameSetupLayout::valueLeft, 0, InGameSetupLayout::valueRight, MenuLayout::h, T(u"0"), 0, 2);
        value.draw = {{128, rows[i].text}};
        for (auto& group : b.groups) group.push_back(value);
        setup.buttons.push_back(b);
    }
    Button done = MenuButton(3, T(u"BACK"), back, 4);
    done.lists[kCancel] = back;
    setup.buttons.push_back(done);
    p.screens.push_back(setup);

    // SAVE REPLAY, the third button of the replay and end menus, asks the game whether the play
    // can save its replay (a career's stunt can) and is disabled when not.
    const std::vector<Command> mayItSave = {{130, IGI_SAVE_REPLAY}};
    screen("REPL", u"REPLAY",
           {{u"CONTINUE", cont}, {u"RESTART REPLAY", restartReplay}, {u"SAVE REPLAY", saveReplay}, {u"EXIT", leave}}, cont,
           true);
    p.screens.back().buttons[2].lists[kDraw] = mayItSave;
    // The library finds screens by label whatever the case: "ENDG", a training test's end menu,
    // is this screen too; its CHOOSE CAR, after EXIT, is open only over a training play.
    const uint16_t kEndMenu = static_cast<uint16_t>(p.screens.size());
    screen("Endg", u"STUNT OVER",
           {{u"RESTART", restart}, {u"WATCH REPLAY", watchReplay}, {u"SAVE REPLAY", saveReplay}, {u"EXIT", leave}});
    p.screens.back().buttons[2].lists[kDraw] = mayItSave;
    // The won-toy gallery's screen: a heading above the prize; the game draws the prize and its
    // caption, and Cross is the game's, not a button's.
    Screen winn;
    winn.label = "WINN";
    winn.background = kNoBackground;
    winn.icons.push_back(Text(0, 24, 640, 64, T(u"PRIZE WON"), 0, 2));
    p.screens.push_back(winn);
    // An arena show's own pause and replay menus.
    screen("FPAU", u"PAUSED", {{u"CONTINUE", cont}, {u"RESTART", restart}, {u"SETUP", toSetup}, {u"EXIT", leave}}, cont, true);
    screen("FREP", u"REPLAY", {{u"CONTINUE", cont}, {u"RESTART REPLAY", restartReplay}, {u"EXIT", leave}}, cont, true);
    // The arena play's end menus: after a drive has been scored ("EndB": drive again, watch the
    // drive, leave), and when a replay has played to its end ("REPF": watch it again, drive the
    // layout, leave). Each button ends the menu with the arena's own result.
    // The arena's results, as the game numbers its menus' exit reasons.
    enum : uint16_t {
        kArenaDriveResetAndRestart = 13, kArenaDriveReplay = 14, kArenaDriveExit = 15,
        kArenaEndReplayRestart = 20, kArenaEndReplayDrive = 21, kArenaEndReplayExit = 22,
    };
    auto arena = [&](uint16_t r) { return cmd(static_cast<uint16_t>(IGI_ARENA_RESULT_0 + r)); };
    screen("EndB", u"DRIVE OVER",
           {{u"DRIVE AGAIN", arena(kArenaDriveResetAndRestart)}, {u"WATCH REPLAY", arena(kArenaDriveReplay)},
            {u"EXIT", arena(kArenaDriveExit)}});
    screen("REPF", u"REPLAY OVER",
           {{u"RESTART REPLAY", arena(kArenaEndReplayRestart)}, {u"DRIVE", arena(kArenaEndReplayDrive)},
            {u"EXIT", arena(kArenaEndReplayExit)}});
    // The arena mini-games' results: barrel chase, auto test, race track. The game fills the
    // table, the player's time and the name being typed (circle adds the offered letter, square
    // takes one off, left and right turn the letter); CONTINUE enters the name and goes on to the
    // training's end menu.
    const std::vector<Command> onward = cmd(IGI_CONTINUE_TOO);
    std::vector<size_t> results;
    for (const auto& [label, title] : {std::pair{"STTA", u"BARREL CHASE RESULTS"}, std::pair{"TABL", u"AUTO TEST RESULTS"},
                                       std::pair{"SPTA", u"RACE TRACK RESULTS"}}) {
        results.push_back(p.screens.size());
        Screen r;
        r.label = label;
        r.background = kNoBackground;
        const ResultsLayout L{};
        r.icons.push_back(Text(0, L.titleTop, 640, L.titleTop + 30, T(title), 0, 2));
        Icon info = Text(0, L.infoTop, 640, L.infoTop + 24, T(u" "), 0, 2);
        info.draw = {{128, IGI_TEXT_TABLE_SCORE_INFO}};
        r.icons.push_back(info);
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 4; ++c) {
                const int top = L.rowTop + row * L.rowStep;
                Icon cell = Text(L.columns[c], top, L.columns[c + 1], top + L.rowH, T(u" "), 0, 2);
                cell.draw = {{128, static_cast<uint16_t>(IGI_TEXT_TABLE_ROW_0 + 4 * row + c)}};
                r.icons.push_back(cell);
            }
        Icon name = Text(0, L.nameTop, 640, L.nameTop + 30, T(u" "), 0, 2);
        name.draw = {{128, IGI_TEXT_TABLE_NEW_NAME}};
        name.scaleX = name.scaleY = 1.5f;
        r.icons.push_back(name);
        Button go = MenuButton(0, T(u"CONTINUE"), onward, 1);
        go.y = static_cast<uint16_t>(L.buttonY);
        go.lists[kLeft] = cmd(IGI_TABLE_PREV_LETTER);
        go.lists[kRight] = cmd(IGI_TABLE_NEXT_LETTER);
        r.buttons.push_back(go);
        p.screens.push_back(r);
    }

    // The autosave's screens; its "SAVI" is the save menu's too, which puts its own text in.
    AddSaveMenuScreens(p, T, kNoBackground, true, false);
    screen("NOCA", u"NO MEMORY CARD", {{u"RETRY", retry}, {u"DO NOT SAVE", giveUp}});
    screen("WRON", u"THIS IS NOT THE CAREER'S MEMORY CARD", {{u"RETRY", retry}, {u"SWITCH AUTOSAVE OFF", disable}});
    screen("SAFA", u"THE CAREER COULD NOT BE SAVED", {{u"RETRY", retry}, {u"DO NOT SAVE", giveUp}});
    screen("DISA", u"AUTOSAVE IS OFF", {{u"OK", giveUp}});
    // A training test's car choice, last on the pause and end menus after EXIT (whose down leads
    // to it; the buttons above keep their cycle), open only over a training play (the game's state
    // reply). A results screen goes on to the end menu.
    const std::vector<Command> chooseCar = cmd(IGI_CHOOSE_CAR);
    for (size_t r : results) p.screens[r].buttons[0].lists[kSelect] = {{131, IGI_TABLE_ACCEPT}, {130, kEndMenu}};
    for (Screen* menu : {&p.screens[0], &p.screens[kEndMenu]}) {
        Button car = MenuButton(4, T(u"CHOOSE CAR"), chooseCar, 5);
        car.lists[kDraw] = {{130, IGI_CHOOSE_CAR}};
        car.lists[kUp] = {{135, 3}};
        car.lists[kDown] = {{135, 0}};
        car.lists[kCancel] = menu->buttons[3].lists[kCancel];
        menu->buttons[3].lists[kDown] = {{135, 4}};
        menu->buttons.push_back(car);
    }
    // A training run's SAVE RUN, last on the end menu, beside CHOOSE CAR (down from it; a disabled
    // button is passed over), open only over a training play and not shown over any other.
    Button saveRun = MenuButton(4, T(u"SAVE RUN"), cmd(IGI_SAVE_TRAINING_RUN), 6);
    saveRun.x = static_cast<uint16_t>(MenuLayout::x + MenuLayout::w + 32);
    saveRun.lists[kDraw] = {{130, IGI_SAVE_TRAINING_RUN}};
    saveRun.groups[2].clear();
    saveRun.lists[kUp] = {{135, 4}};
    saveRun.lists[kDown] = {{135, 0}};
    saveRun.lists[kCancel] = p.screens[kEndMenu].buttons[3].lists[kCancel];
    p.screens[kEndMenu].buttons[4].lists[kDown] = {{135, 5}};
    p.screens[kEndMenu].buttons.push_back(saveRun);
    // An arena drive's WATCH REPLAY, last on the pause menu, beside CHOOSE CAR (down from it; a
    // disabled button is passed over), open only over an arena play.
    const std::vector<Command> watchDrive = arena(kArenaDriveReplay);
    Button watch = MenuButton(4, T(u"WATCH REPLAY"), watchDrive, 6);
    watch.x = static_cast<uint16_t>(MenuLayout::x + MenuLayout::w + 32);
    watch.lists[kDraw] = {{130, watchDrive[0].arg}};
    watch.lists[kUp] = {{135, 4}};
    watch.lists[kDown] = {{135, 0}};
    watch.lists[kCancel] = p.screens[0].buttons[3].lists[kCancel];
    p.screens[0].buttons[4].lists[kDown] = {{135, 5}};
    p.screens[0].buttons.push_back(watch);
    // A disabled button (CHOOSE CAR over a stunt or the arena, SAVE REPLAY where nothing can be
    // saved) on its darkened plate over the play.
    for (Screen& s : p.screens) DarkenDisabledPlates(s);
    // Over the play a message lies on a band of the career's dark panel plate, readable whatever
    // the ground under it.
    for (Screen& s : p.screens) {
        if (s.icons.empty() || !s.icons[0].text || s.icons[0].points[0][1] != MessageLayout::top) continue;
        using M = MessageLayout;
        // A question's file name, under its text, lies on the band too.
        int bottom = M::bandBottom;
        for (size_t i = 1; i < s.icons.size(); ++i)
            if (const Icon& line = s.icons[i]; line.text && line.points[0][1] < M::bottom && line.points[3][1] > bottom)
                bottom = line.points[3][1];
        s.icons.insert(s.icons.begin(),
                       Picture(M::left, M::bandTop, M::right - M::left, bottom - M::bandTop, kScorePanelTexture, 1.5f));
    }
    T(u"PLEASE CONNECT A CONTROLLER");
    p.texts = T.texts;
    FitPlates(p, kvfont::DrawnFont(2));
    return p;
}

Project ArenaSaveLoadProject() {
    Project p;
    TextTable T;
    p.fonts.push_back(kvfont::BuildFontBlock(kvfont::DrawnFont(2)));
    p.screens.push_back(MessageScreen(T, kNoBackground, "EDIT", u"ARENA EDITOR", {}));
    AddSaveMenuScreens(p, T, kNoBackground, true, true);
    T(u"PLEASE CONNECT A CONTROLLER");
    p.texts = T.texts;
    FitPlates(p, kvfont::DrawnFont(2));
    return p;
}

namespace {

// A line of text as a button: white on the menus' plate, on the house red while highlighted, grey
// on a darkened plate while disabled; the label a little in from the plate's left and centred on
// its height.
Button TextButton(int x, int y, int w, int h, uint16_t text, std::vector<Command> select, int8_t align = 0) {
    Button b;
    b.x = static_cast<uint16_t>(x);
    b.y = static_cast<uint16_t>(y);
    b.lists[kSelect] = std::move(select);
    const int top = (h - kvfont::DrawnFont(2).lineHeight) / 2;
    ArenaPlateGroups(b, w, h, Text(align ? 0 : ArenaEditorLayout::inset, top, w, h, text, 0, align));
    return b;
}

// The card screens drawn over the arena: their buttons on the editor's own plates (the project's
// first pictures are the cars), a disabled button on a darkened plate, every other text on the
// panel.
void OnArenaPlates(Screen& s) {
    for (Button& b : s.buttons)
        for (auto& group : b.groups)
            for (Icon& icon : group)
                if (!icon.text)
                    icon.texture = static_cast<uint16_t>(icon.texture == 2 ? kArenaHighlightMaterial : kArenaPlateMaterial);
    DarkenDisabledPlates(s);
    ArenaPanelsUnderTexts(s);
}

// A mark beside a toy that the game's answer for `item` to `message` shows (0, the button's
// normal state) or hides (1, highlighted); never reached by the pad.
Button Mark(int y, uint16_t text, uint16_t message, uint16_t item, const uint8_t (&rgb)[3]) {
    using L = ArenaEditorLayout;
    Button b;
    b.x = L::markX;
    b.y = static_cast<uint16_t>(y);
    b.lists[kDraw] = {{message, item}};
    Icon label = Text(L::inset, (L::h - kvfont::DrawnFont(2).lineHeight) / 2, L::markW, L::h, text, 0, 0);
    for (int c = 0; c < 3; ++c) label.rgba[c] = rgb[c];
    b.groups[0].push_back(Picture(0, 0, L::markW, L::h, kArenaPanelMaterial, 2.0f));
    b.groups[0].push_back(label);
    return b;
}

// A column of text buttons from the top, up and down moving round it, cancel running `cancel`.
void AddColumn(Screen& s, const std::vector<Button>& buttons, const std::vector<Command>& cancel) {
    const int n = static_cast<int>(buttons.size());
    for (int i = 0; i < n; ++i) {
        Button b = buttons[static_cast<size_t>(i)];
        b.lists[kUp] = {{135, static_cast<uint16_t>((i + n - 1) % n)}};
        b.lists[kDown] = {{135, static_cast<uint16_t>((i + 1) % n)}};
        b.lists[kCancel] = cancel;
        s.buttons.push_back(b);
    }
}

Screen EditorScreen(TextTable& T, const char* label, const std::u16string& title) {
    using L = ArenaEditorLayout;
    Screen s;
    s.label = label;
    s.background = -1; // drawn over the arena
    Icon caption = Text(L::x, L::titleTop, L::x + L::w + L::markW, L::titleTop + L::titleH, T(title), 0, 0);
    caption.scaleX = caption.scaleY = 1.4f;
    caption.shadow = 1;
    caption.shadowOffset = 2;
    s.icons.push_back(caption);
    // The reason a toy was refused, or nothing.
    Icon info = Text(0, L::infoTop, 640, L::infoTop + L::infoH, T(u" "), 0, 2);
    info.draw = {{128, IDM_REQ_INFO_TEXT}};
    info.shadow = 1;
    info.shadowOffset = 2;
    s.icons.push_back(info);
    return s;
}

} // namespace

const std::vector<ArenaToyMenu>& ArenaToyMenus() {
    static const std::vector<ArenaToyMenu> menus = {
        {"RAMP", "RAMPS", {{"LOW RAMP", IDM_RAMP_LOW, IDM_NEW_RAMP_LOW},
                           {"LOW LANDING RAMP", IDM_RAMP_LOWLANDER, IDM_NEW_RAMP_LOWLANDER},
                           {"HIGH RAMP", IDM_RAMP_HIGH, IDM_NEW_RAMP_HIGH},
                           {"MEDIUM RAMP", IDM_RAMP_MEDIUM, IDM_NEW_RAMP_MED},
                           {"MEDIUM LANDING RAMP", IDM_RAMP_MEDLANDER, IDM_NEW_RAMP_MEDLANDER},
                           {"FLICK RAMP", IDM_RAMP_FLICK, IDM_NEW_RAMP_FLICK},
                           {"UPRIGHT PYRO RAMP", IDM_RAMP_VERT_PYRO, IDM_NEW_RAMP_VERTPYRO},
                           {"SPIRAL RAMP", IDM_TOY_SPIRAL, IDM_NEW_RAMP_SPIRAL},
                           {"LOW PYRO RAMP", IDM_RAMP_LOW_PYRO, IDM_NEW_RAMP_LOWPYRO},
                           {"MEDIUM PYRO RAMP", IDM_RAMP_MED_PYRO, IDM_NEW_RAMP_MEDPYRO},
                           {"HIGH PYRO RAMP", IDM_RAMP_HIGH_PYRO, IDM_NEW_RAMP_HIGHPYRO},
                           {"WHEELIE RAMP", IDM_TOY_WHEELIE, IDM_NEW_RAMP_WHEELIE}}},
        {"SMAS", "SMASHABLES", {{"CRATE", IDM_TOY_CRATE, IDM_NEW_TOY_CRATE},
                                {"CRATE STACK", IDM_TOY_CRATE_STACK, IDM_NEW_TOY_CRATE_STACK},
                                {"BILLBOARD TRUCK", IDM_TOY_BILLBOARD, IDM_NEW_TOY_BILL},
                                {"BARREL", IDM_TOY_BARREL, IDM_NEW_TOY_BARREL},
                                {"BARREL STACK", IDM_TOY_BARREL_STACK, IDM_NEW_TOY_B_STACK},
                                {"CAR", IDM_TOY_CAR, IDM_NEW_TOY_CAR},
                                {"VAN", IDM_TOY_VAN, IDM_NEW_TOY_VAN},
                                {"BUS", IDM_TOY_BUS, IDM_NEW_TOY_BUS},
                                {"UPRIGHT CAR", IDM_TOY_VERT_CAR, IDM_NEW_VERT_CAR},
                                {"CAR STACK", IDM_SMASH_CARSTACK, IDM_NEW_SMASH_CARSTACK}}},
        {"SPEC", "SPECIAL TOYS", {{"CANNON JUMP", IDM_RAMP_CANNON, IDM_NEW_RAMP_CANNON},
                                  {"HOOP", IDM_SPEC_HOOP, IDM_NEW_SPEC_HOOP},
                                  {"FLAMING GATE", IDM_SPEC_GATE, IDM_NEW_SPEC_GATE},
                                  {"PYRO FLATBED", IDM_SPEC_FLATBED, IDM_NEW_SPEC_FLATBED},
                                  {"SMALL LOOP", IDM_SPEC_SMALL_LOOP, IDM_NEW_SPEC_SMALL_LOOP},
                                  {"BIG LOOP", IDM_SPEC_BIG_LOOP, IDM_NEW_SPEC_BIG_LOOP},
                                  {"TRAILER", IDM_SPEC_TRAILER, IDM_NEW_SPEC_TRAILER},
                                  {"CAR LAUNCHER", IDM_SPEC_CAR_LAUNCHER, IDM_NEW_SPEC_CAR_LAUNCHER},
                                  {"GROUND PYRO", IDM_SPEC_PYROTICTAC, IDM_NEW_SPEC_PYRO},
                                  {"PIPE RAMP", IDM_RAMP_PIPE, IDM_NEW_RAMP_PIPE},
                                  {"BARRIER", IDM_TOY_BARRIER, IDM_NEW_TOY_BARRIER}}},
    };
    return menus;
}

Project ArenaEditorProject() {
    using L = ArenaEditorLayout;
    // The car choice as the training has it: its screen, pictures, font and first three texts;
    // the controller notice stays the last text.
    Project p = TrainingCarProject();
    const std::u16string notice = p.texts.back();
    p.texts.pop_back();
    TextTable T{p.texts};
    auto cmd = [](uint16_t id) { return std::vector<Command>{{131, id}}; };
    auto row = [](int i) { return L::y + i * L::step; };
    const uint16_t screenToys = static_cast<uint16_t>(p.screens.size() + 1);
    const std::vector<Command> pop = {{136, 0}};
    const size_t firstEditorScreen = p.screens.size();

    Screen main = EditorScreen(T, "MAIN", u"STUNT ARENA");
    AddColumn(main,
              {TextButton(L::x, row(0), L::w, L::h, T(u"EDIT ARENA"), cmd(IDM_EDIT_ARENA)),
               TextButton(L::x, row(1), L::w, L::h, T(u"ADD A TOY"), {{130, screenToys}}),
               // The car choice, screen 0, while the view swoops to the podium.
               TextButton(L::x, row(2), L::w, L::h, T(u"DRIVE"), {{131, IDM_PLAY_ARENA}, {130, 0}}),
               TextButton(L::x, row(3), L::w, L::h, T(u"SAVE LAYOUT"), cmd(IDM_SAVE_ARENA)),
               TextButton(L::x, row(4), L::w, L::h, T(u"LOAD LAYOUT"), cmd(IDM_LOAD_ARENA)),
               TextButton(L::x, row(5), L::w, L::h, T(u"LOAD REPLAY"), cmd(IDM_LOAD_REPLAY)),
               TextButton(L::x, row(6), L::w, L::h, T(u"CLEAR ARENA"), cmd(IDM_CLEAR_ARENA)),
               TextButton(L::x, row(7), L::w, L::h, T(u"EXIT ARENA"), cmd(IDM_EXIT_ARENA))},
              cmd(IDM_EDIT_ARENA));
    p.screens.push_back(main);

    Screen toys = EditorScreen(T, "TOYS", u"ADD A TOY");
    std::vector<Button> kinds;
    for (size_t m = 0; m < ArenaToyMenus().size(); ++m)
        kinds.push_back(TextButton(L::x, row(static_cast<int>(m)), L::w, L::h, T(Utf16(ArenaToyMenus()[m].title)),
                                   {{130, static_cast<uint16_t>(screenToys + 1 + m)}}));
    AddColumn(toys, kinds, pop);
    p.screens.push_back(toys);

    // Each over 4.5 to 1 against the panel.
    static constexpr uint8_t kLocked[3] = {kLockedGrey, kLockedGrey, kLockedGrey}, kNew[3] = {80, 230, 80},
                             kFull[3] = {255, 110, 90};
    for (const ArenaToyMenu& menu : ArenaToyMenus()) {
        Screen s = EditorScreen(T, menu.label, Utf16(menu.title));
        std::vector<Button> column;
        for (size_t i = 0; i < menu.toys.size(); ++i)
            column.push_back(TextButton(L::x, row(static_cast<int>(i)), L::w, L::h, T(Utf16(menu.toys[i].text)),
                                        cmd(menu.toys[i].place)));
        AddColumn(s, column, pop);
        // The marks after the column, so the pad never reaches them.
        for (size_t i = 0; i < menu.toys.size(); ++i) {
            const int y = row(static_cast<int>(i));
            s.buttons.push_back(Mark(y, T(u"LOCKED"), 130, menu.toys[i].place, kLocked));
            s.buttons.push_back(Mark(y, T(u"NEW"), 130, menu.toys[i].status, kNew));
            s.buttons.push_back(Mark(y, T(u"FULL"), 128, menu.toys[i].status, kFull));
        }
        p.screens.push_back(s);
    }

    Screen toye = EditorScreen(T, "TOYE", u"TOY");
    std::vector<Button> options = {TextButton(L::x, row(0), L::w, L::h, T(u"MOVE"), cmd(IDM_MOVE_TOY)),
                                   TextButton(L::x, row(1), L::w, L::h, T(u"DUPLICATE"), cmd(IDM_DUPLICATE_TOY)),
                                   TextButton(L::x, row(2), L::w, L::h, T(u"DELETE"), cmd(IDM_DELETE_TOY)),
                                   TextButton(L::x, row(3), L::w, L::h, T(u"DROP"), cmd(IDM_DROP_TOY))};
    // Duplicate and delete are disabled while the game says so.
    options[1].lists[kDraw] = {{130, IDM_DUPLICATE_TOY}};
    options[2].lists[kDraw] = {{130, IDM_DELETE_TOY}};
    AddColumn(toye, options, cmd(IDM_EXIT_TOYEDIT_MENU));
    p.screens.push_back(toye);

    // The card menus run on the editor's own project: its save and load screens.
    const size_t firstCardScreen = p.screens.size();
    AddSaveMenuScreens(p, T, kNoBackground, true, true);
    for (size_t i = firstCardScreen; i < p.screens.size(); ++i) OnArenaPlates(p.screens[i]);
    // The editor's own screens: titles and the info line on the panel.
    for (size_t i = firstEditorScreen; i < firstCardScreen; ++i) ArenaPanelsUnderTexts(p.screens[i]);

    T(notice);
    p.texts = T.texts;
    FitPlates(p, kvfont::DrawnFont(2));
    return p;
}

} // namespace kvfep
