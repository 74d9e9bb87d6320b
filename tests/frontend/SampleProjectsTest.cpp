// The sample disc's front-end projects as written: every screen's background is a picture of its
// own project (a game-drawn project has none, and its texture 0 would be its font's page
// stretched over the screen), and the career stunts screen labels each box with the stunt the
// level list holds at the launcher table's place, marking it locked only while disabled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Frontend/FECommands.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/LevelList.h"
#include "fep/SampleMenus.h"
#include "fep/ScoreProject.h"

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

} // namespace
