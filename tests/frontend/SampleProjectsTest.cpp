// The sample disc's front-end projects as written: every screen's background is a picture of its
// own project (a game-drawn project has none, and its texture 0 would be its font's page
// stretched over the screen), and the career stunts screen labels each box with the stunt the
// level list holds at the launcher table's place, marking it locked only while disabled; the
// training screen offers every arena test, walked by the pad as a grid; every question that would
// replace a save opens on its safe answer; the in-game menus' plates are the main menu's colours;
// every text of the arena editor's project stands on a plate of its own that it reads on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Frontend/FECommands.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/LevelList.h"
#include "fep/ArenaProjects.h"
#include "fep/SampleMenus.h"
#include "fep/ScoreProject.h"
#include "font/FontWriter.h"

namespace {

TEST(SampleProjects, EveryBackgroundIsAPictureOfItsOwnProject) {
    const struct {
        const char* name;
        kvfep::Project project;
    } projects[] = {
        {"main menu", kvfep::MainMenuProject()},
        {"card check", kvfep::CardProject()},
        {"in-game menus", kvfep::InGameMenuProject()},
        {"score screen", kvfep::ScoreProject()},
    };
    for (const auto& p : projects)
        for (const kvfep::Screen& s : p.project.screens)
            EXPECT_TRUE(s.background == -1 || size_t(s.background) < p.project.textures.size())
                << p.name << ", screen " << s.label << ": background " << s.background << " of "
                << p.project.textures.size() << " pictures";
}

// A button and the selected one look the same in the game-drawn menus (pause, end and message
// menus) as in the main menu: the in-game plates are the colours of the main menu's plate and
// highlighted plate at their centre texels (the main menu's are shaded top to bottom).
TEST(SampleProjects, TheInGameMenusPlatesAreTheMainMenusColours) {
    const kvfep::Project main = kvfep::MainMenuProject();
    const struct {
        const char* what;
        int texture, material;
    } plates[] = {{"a button", 1, 1}, {"the selected button", 2, 2}};
    for (const auto& plate : plates) {
        const kvfep::Texture& t = main.textures[size_t(plate.texture)];
        const size_t centre = size_t(t.height / 2) * size_t(t.width) + size_t(t.width / 2);
        uint32_t rgb = 0;
        if (t.bpp == 32) {
            for (int c = 0; c < 3; ++c) rgb |= uint32_t(t.pixels[centre * 4 + size_t(c)]) << (8 * c);
        } else {
            const size_t entry = t.pixels[centre];
            for (int c = 0; c < 3; ++c) rgb |= uint32_t(t.palette[entry * 4 + size_t(c)]) << (8 * c);
        }
        EXPECT_EQ(kvfep::ScorePlateColour(plate.material), rgb) << plate.what;
    }
    EXPECT_NE(kvfep::ScorePlateColour(1), kvfep::ScorePlateColour(2));
}

// The arena editor's menus (and the car choice the training shares) are drawn over the arena or
// the level, whose walls and sky are light: every text of every screen, in every state of its
// button, stands inside a plate of the project's own (a button's plate or the panel), and reads on
// it at a contrast ratio of at least 4.5 to 1 as the game shows them (a text at its colour, a
// plate at its texel's colour times half its icon's); the highlighted state's plate is the house
// red, the plain one the house blue. The run through the editor's screens reads the same off the
// pictures; this holds the screens no stored script reaches (LOAD LAYOUT's questions, a used-up
// toy's FULL).
double Luminance(const uint8_t (&rgb)[3]) {
    double l = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        const double v = rgb[c] / 255.0;
        l += weight[c] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return l;
}

TEST(SampleProjects, EveryTextOfTheArenaEditorReadsOnAPlateOfItsOwn) {
    const kvfep::Project p = kvfep::ArenaEditorProject();
    auto shown = [](const kvfep::Icon& plate) {
        const uint32_t texel = kvfep::ScorePlateColour(kvfep::ArenaPlateSource(plate.texture));
        uint8_t rgb[3];
        for (int c = 0; c < 3; ++c) rgb[c] = uint8_t(int(texel >> (8 * c) & 0xFF) * (plate.rgba[c] >> 1) >> 7);
        return Luminance(rgb);
    };
    auto isPlate = [](const kvfep::Icon& i) {
        return !i.text && (i.texture == kvfep::kArenaPlateMaterial || i.texture == kvfep::kArenaHighlightMaterial ||
                           i.texture == kvfep::kArenaPanelMaterial);
    };
    // The text on the plate drawn last that holds its box.
    auto check = [&](const std::vector<kvfep::Icon>& icons, const kvfep::Icon& text, const std::string& where) {
        const kvfep::Icon* under = nullptr;
        for (const kvfep::Icon& i : icons)
            if (isPlate(i) && i.points[0][0] <= std::max<int>(0, text.points[0][0]) &&
                i.points[3][0] >= std::min<int>(640, text.points[3][0]) && i.points[0][1] <= text.points[0][1] &&
                i.points[3][1] >= text.points[3][1])
                under = &i;
        ASSERT_NE(under, nullptr) << where << ": text " << text.textNumber << " on no plate";
        uint8_t rgb[3] = {text.rgba[0], text.rgba[1], text.rgba[2]};
        const double ratio = (Luminance(rgb) + 0.05) / (shown(*under) + 0.05);
        EXPECT_GE(ratio, 4.5) << where << ": text " << text.textNumber;
    };
    for (const kvfep::Screen& s : p.screens) {
        for (const kvfep::Icon& icon : s.icons)
            if (icon.text) check(s.icons, icon, s.label);
        for (size_t b = 0; b < s.buttons.size(); ++b)
            for (int state = 0; state < 3; ++state) {
                const std::string where = s.label + " button " + std::to_string(b) + " state " + std::to_string(state);
                const auto& group = s.buttons[b].groups[state];
                for (const kvfep::Icon& icon : group) {
                    if (icon.text) check(group, icon, where);
                    if (!icon.text && state < 2 && icon.texture != kvfep::kArenaPanelMaterial && isPlate(icon))
                        EXPECT_EQ(kvfep::ArenaPlateSource(icon.texture), state == 1 ? 2 : 1) << where;
                }
            }
    }
}

// Over the play, an in-game message and, under a question, the name of the file it asks about lie
// wholly on the band of dark panel under the message: the name used to hang half below it, over
// whatever the play showed.
TEST(SampleProjects, TheInGameMenusMessagesLieWhollyOnTheirBand) {
    using M = kvfep::MessageLayout;
    const kvfep::Project p = kvfep::InGameMenuProject();
    int questions = 0;
    for (const kvfep::Screen& s : p.screens) {
        const kvfep::Icon* band = nullptr;
        for (const kvfep::Icon& i : s.icons)
            if (!i.text && i.texture == kvfep::kScorePanelTexture && i.points[0][1] == M::bandTop) band = &i;
        if (!band) continue;
        int lines = 0;
        for (const kvfep::Icon& i : s.icons) {
            if (!i.text || i.points[0][1] >= M::bottom) continue;
            ++lines;
            // The glyphs, a line high, centred in the text's box.
            const int centre = (i.points[0][1] + i.points[3][1]) / 2, half = kvfont::DrawnFont(2).lineHeight / 2;
            EXPECT_LE(band->points[0][1], centre - half) << s.label << ": text " << i.textNumber;
            EXPECT_GE(band->points[3][1], centre + half) << s.label << ": text " << i.textNumber;
        }
        questions += lines > 1;
    }
    EXPECT_GE(questions, 2) << "the save menu's questions (OVER, DELE) with their file's name";
}

// Every question whose yes replaces what the card holds (a career or the options written over, a
// file saved over or deleted, a card formatted) opens on the other answer, however it is reached:
// shown by the game (the screen's default button) or by a screen command of the project (the
// button its high byte names). Cross pressed at once never sends the yes, which another button
// of the screen still does.
TEST(SampleProjects, EveryQuestionThatReplacesASaveOpensOnTheSafeAnswer) {
    const kvfep::Project menu = kvfep::MainMenuProject(), card = kvfep::CardProject(), inGame = kvfep::InGameMenuProject(),
                         arena = kvfep::ArenaSaveLoadProject(), editor = kvfep::ArenaEditorProject();
    const struct {
        const char* project;
        const kvfep::Project& p;
        const char* label;
        uint16_t yes; // the yes's command 131 argument
    } questions[] = {
        {"main menu", menu, "NGOV", FEI_OVERWRITE_CAREER},  {"main menu", menu, "NGUF", FEI_FORMAT_CARD},
        {"main menu", menu, "SAVE", FEI_CONFIG_SAVE},       {"main menu", menu, "SCFO", FEI_FORMAT_CARD},
        {"card check", card, "UFCA", 0},                    {"card check", card, "LOFQ", 2},
        {"in-game menus", inGame, "OVER", SRI_OVERWRITE_NAME}, {"in-game menus", inGame, "DELE", SRI_DELETE},
        {"in-game menus", inGame, "FOCA", SRI_FORMAT},      {"arena save and load", arena, "OVER", SRI_OVERWRITE_NAME},
        {"arena save and load", arena, "DELE", SRI_DELETE}, {"arena save and load", arena, "FOCA", SRI_FORMAT},
        {"arena editor", editor, "OVER", SRI_OVERWRITE_NAME}, {"arena editor", editor, "DELE", SRI_DELETE},
        {"arena editor", editor, "FOCA", SRI_FORMAT},
    };
    auto sendsYes = [](const kvfep::Button& b, uint16_t yes) {
        for (const kvfep::Command& c : b.lists[kvfep::kSelect])
            if (c.code == 131 && c.arg == yes) return true;
        return false;
    };
    for (const auto& q : questions) {
        SCOPED_TRACE(std::string(q.project) + ", " + q.label);
        size_t index = q.p.screens.size();
        for (size_t i = 0; i < q.p.screens.size(); ++i)
            if (q.p.screens[i].label == q.label) index = i;
        ASSERT_LT(index, q.p.screens.size());
        const kvfep::Screen& screen = q.p.screens[index];
        bool answerable = false;
        for (const kvfep::Button& b : screen.buttons) answerable = answerable || sendsYes(b, q.yes);
        EXPECT_TRUE(answerable) << "no button says yes";
        std::vector<int> arrivals = {screen.defaultButton};
        // Command 130 changes the screen in every list but a button's draw list, where it asks the
        // game for the button's state.
        for (const kvfep::Screen& from : q.p.screens)
            for (const kvfep::Button& b : from.buttons)
                for (int l = 0; l < 7; ++l)
                    for (const kvfep::Command& c : b.lists[l])
                        if (l != kvfep::kDraw && c.code == 130 && (c.arg & 0xFF) == index) arrivals.push_back(c.arg >> 8);
        for (int at : arrivals) {
            ASSERT_GE(at, 0);
            ASSERT_LT(size_t(at), screen.buttons.size());
            EXPECT_FALSE(sendsYes(screen.buttons[size_t(at)], q.yes)) << "it opens on button " << at << ", the yes";
        }
    }
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The number at the end of a level list mission name ("lstunt 16", "Arena Stunt 3").
int NameNumber(const char* name) {
    const char* p = name + std::strlen(name);
    while (p > name && p[-1] >= '0' && p[-1] <= '9') --p;
    return std::atoi(p);
}

TEST(SampleProjects, TheCareerScreenLabelsEachStuntAsTheLevelListNamesIt) {
    const kvfep::Project menu = kvfep::MainMenuProject();
    const kvfep::Screen* career = nullptr;
    for (const kvfep::Screen& s : menu.screens)
        if (s.label == "CARE") career = &s;
    ASSERT_NE(career, nullptr);
    auto texts = [&](const std::vector<kvfep::Icon>& icons) {
        std::vector<std::string> out;
        for (const kvfep::Icon& i : icons)
            if (i.text) out.push_back(Narrow(menu.texts.at(i.textNumber)));
        return out;
    };
    size_t b = 0;
    for (int film = 0; film < 7; ++film)
        for (int stunt = 0; stunt < kvfep::kCareerStunts[film].count; ++stunt, ++b) {
            ASSERT_LT(b, career->buttons.size());
            const kvfep::Button& button = career->buttons[b];
            ASSERT_EQ(button.lists[kvfep::kDraw].size(), 1u);
            EXPECT_EQ(button.lists[kvfep::kDraw][0].arg, FECareerStuntItem(film, stunt));
            const FilmLauncherEntry& at = filmoLevelLauncherGubbins[film].entries[stunt];
            const std::string label = (film == 6 ? "SHOW " : "STUNT ") +
                                      std::to_string(NameNumber(g_Levels[at.level].Missions[at.mission].szName));
            const std::string where = std::to_string(film) + "/" + std::to_string(stunt);
            EXPECT_EQ(texts(button.groups[0]), std::vector<std::string>{label}) << where;
            EXPECT_EQ(texts(button.groups[1]), std::vector<std::string>{label}) << where;
            EXPECT_EQ(texts(button.groups[2]), (std::vector<std::string>{label, "LOCKED"})) << where;
        }
    EXPECT_EQ(b, career->buttons.size());
}

// The training screen from its first button, by pad moves: what cross on the button reached
// sends (the test's item, or 0 for BACK, which pops the screen) and the button's label.
struct TrainingWalk {
    const char* moves; // d u l r
    uint16_t item;     // 0: BACK
    const char* label;
};

TEST(SampleProjects, TheTrainingScreenOffersEveryTestInRowsWalkedAsAGrid) {
    const kvfep::Project menu = kvfep::MainMenuProject();
    const kvfep::Screen* training = nullptr;
    for (const kvfep::Screen& s : menu.screens)
        if (s.label == "TRAI") training = &s;
    ASSERT_NE(training, nullptr);
    const auto& buttons = training->buttons;
    auto label = [&](const kvfep::Button& b) {
        for (const kvfep::Icon& i : b.groups[0])
            if (i.text) return Narrow(menu.texts.at(i.textNumber));
        return std::string();
    };
    // Every test once, each button sending its own item (131) or popping the screen (136).
    std::set<uint16_t> items;
    for (const kvfep::Button& b : buttons) {
        ASSERT_EQ(b.lists[kvfep::kSelect].size(), 1u);
        if (b.lists[kvfep::kSelect][0].code == 131) EXPECT_TRUE(items.insert(b.lists[kvfep::kSelect][0].arg).second);
        else EXPECT_EQ(b.lists[kvfep::kSelect][0].code, 136);
    }
    std::set<uint16_t> every;
    for (uint16_t i = FEI_TRAINING_PRECISION_1; i <= FEI_TRAINING_LAST; ++i) every.insert(i);
    EXPECT_EQ(items, every);

    const TrainingWalk walks[] = {
        {"", FEI_TRAINING_PRECISION_1, "1"},   {"d", FEI_TRAINING_SPEED_1, "1"},
        {"dd", FEI_TRAINING_SKILL_1, "1"},    {"ddd", 0, "BACK"},
        {"dddd", FEI_TRAINING_PRECISION_1, "1"}, {"u", 0, "BACK"},
        {"uu", FEI_TRAINING_SKILL_1, "1"},    {"l", FEI_TRAINING_PRECISION_1 + 4, "5"},
        {"rrrrr", FEI_TRAINING_PRECISION_1, "1"}, {"dl", FEI_TRAINING_SPEED_1 + 6, "7"},
        {"rrrrd", FEI_TRAINING_SPEED_1 + 4, "5"}, {"rrrrdd", FEI_TRAINING_SKILL_1 + 2, "3"},
        {"dlu", FEI_TRAINING_PRECISION_1 + 4, "5"}, {"ddru", FEI_TRAINING_SPEED_1 + 1, "2"},
        {"dlrr", FEI_TRAINING_SPEED_1 + 1, "2"}, {"ddrrr", FEI_TRAINING_SKILL_1, "1"},
    };
    for (const TrainingWalk& w : walks) {
        size_t at = 0;
        for (const char* m = w.moves; *m; ++m) {
            const int list = *m == 'd' ? kvfep::kDown : *m == 'u' ? kvfep::kUp : *m == 'l' ? kvfep::kLeft : kvfep::kRight;
            const auto& go = buttons.at(at).lists[list];
            ASSERT_EQ(go.size(), 1u) << w.moves << ": no move " << *m << " from button " << at;
            ASSERT_EQ(go[0].code, 135) << w.moves;
            at = go[0].arg;
            ASSERT_LT(at, buttons.size()) << w.moves;
        }
        const kvfep::Command& select = buttons[at].lists[kvfep::kSelect][0];
        EXPECT_EQ(select.code == 131 ? select.arg : 0, w.item) << w.moves;
        EXPECT_EQ(label(buttons[at]), w.label) << w.moves;
    }
}

} // namespace
