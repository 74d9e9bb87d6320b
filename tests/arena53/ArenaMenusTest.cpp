// The arena editor's project and sets on the sample disc: the game's own loaders (through kvcheck)
// read "ARENAB.FEP" with its screens, its sprite set and the camera flash's set; the project
// carries every item the editor's menu answers or obeys, its screen changes lead to its own
// screens, and the pad never lands on a toy's marks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Game/Arena/arenab.h"
#include "Process.h"
#include "fep/SampleMenus.h"

namespace {

namespace fs = std::filesystem;

std::string Check(const std::string& format, const fs::path& file, int& status) {
    const fs::path scratch = fs::temp_directory_path() / ("kv_arenab_" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    kvtest::Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {format, file.string()}, scratch / "out.txt",
                        scratch / "err.txt");
    status = check.Wait();
    std::string out = check.Out() + check.Err();
    fs::remove_all(scratch);
    return out;
}

TEST(ArenaMenuFiles, TheGamesLoadersReadTheSampleDiscsProjectAndSets) {
    const fs::path staged = kvtest::BuiltProgram("disc-archive");
    struct Case {
        const char* format;
        fs::path file;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"fep", staged / "FRONTEND/MEDIA/ARENA/ARENAB.FEP",
         {"screen 0 \"CARS\"", "screen 1 \"MAIN\"", "screen 2 \"TOYS\"", "screen 3 \"RAMP\"", "screen 4 \"SMAS\"",
          "screen 5 \"SPEC\"", "screen 6 \"TOYE\""}},
        {"tsc", staged / "FRONTEND/MEDIA/ARENA/GRAPHICS/ARENAB.TSC", {"material 38:"}},
        {"tsc", staged / "Media/camflash.tsc", {"texture 0: 16x16", "material 0:"}},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string out = Check(c.format, c.file, status);
        EXPECT_EQ(status, 0) << c.file << "\n" << out;
        for (const std::string& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    }
}

// Every command a screen's buttons send (131) and every item they or its icons ask about.
struct Items {
    std::set<int> sent, asked;
};
Items ItemsOf(const kvfep::Screen& s) {
    Items out;
    for (const kvfep::Button& b : s.buttons) {
        for (const auto& list : b.lists)
            for (const kvfep::Command& c : list)
                if (c.code == 131) out.sent.insert(c.arg);
        for (const kvfep::Command& c : b.lists[kvfep::kDraw]) out.asked.insert(c.arg);
    }
    for (const kvfep::Icon& i : s.icons)
        for (const kvfep::Command& c : i.draw) out.asked.insert(c.arg);
    return out;
}

const kvfep::Screen* Find(const kvfep::Project& p, const std::string& label) {
    for (const kvfep::Screen& s : p.screens)
        if (s.label == label) return &s;
    return nullptr;
}

TEST(ArenaMenuFiles, TheProjectCarriesTheEditorsItemsOnItsScreens) {
    const kvfep::Project p = kvfep::ArenaEditorProject();
    struct Case {
        const char* screen;
        std::vector<int> sent, asked;
    };
    const std::vector<Case> cases = {
        {"MAIN",
         {IDM_EDIT_ARENA, IDM_PLAY_ARENA, IDM_SAVE_ARENA, IDM_LOAD_ARENA, IDM_LOAD_REPLAY, IDM_CLEAR_ARENA, IDM_EXIT_ARENA},
         {IDM_REQ_INFO_TEXT}},
        {"TOYE", {IDM_MOVE_TOY, IDM_DUPLICATE_TOY, IDM_DELETE_TOY, IDM_DROP_TOY, IDM_EXIT_TOYEDIT_MENU},
         {IDM_DUPLICATE_TOY, IDM_DELETE_TOY}},
        {"CARS", {IDM_LEAVE_CARSELECT, IDM_ACCEPT_CAR, IDM_NEXT_CAR, IDM_PREV_CAR, IDM_CAR_PICKED, IDM_CAR_SLECTOR},
         {IDM_CAR_1, IDM_CAR_2, IDM_CAR_3, IDM_CAR_6, IDM_CAR_7, IDM_CAR_36, IDM_CAR_37, IDM_CAR_PICKED}},
    };
    for (const Case& c : cases) {
        const kvfep::Screen* s = Find(p, c.screen);
        ASSERT_NE(s, nullptr) << c.screen;
        const Items items = ItemsOf(*s);
        for (int id : c.sent) EXPECT_TRUE(items.sent.count(id)) << c.screen << " sends " << id;
        for (int id : c.asked) EXPECT_TRUE(items.asked.count(id)) << c.screen << " asks " << id;
    }
    // The three toy menus: 33 toys, each placed by its item, its new and used-up marks asked by
    // the item after IDM_NEW_RAMP_LOW that belongs to it; none twice.
    std::set<int> places, statuses;
    for (const kvfep::ArenaToyMenu& menu : kvfep::ArenaToyMenus()) {
        const kvfep::Screen* s = Find(p, menu.label);
        ASSERT_NE(s, nullptr) << menu.label;
        const Items items = ItemsOf(*s);
        for (const kvfep::ArenaToyItem& toy : menu.toys) {
            EXPECT_TRUE(items.sent.count(toy.place)) << toy.text;
            EXPECT_TRUE(items.asked.count(toy.place)) << toy.text;
            EXPECT_TRUE(items.asked.count(toy.status)) << toy.text;
            places.insert(toy.place);
            statuses.insert(toy.status);
        }
        EXPECT_TRUE(items.asked.count(IDM_REQ_INFO_TEXT)) << menu.label;
    }
    EXPECT_EQ(places.size(), 33u);
    EXPECT_EQ(statuses.size(), 33u);
    for (int id = IDM_NEW_RAMP_LOW; id <= IDM_NEW_TOY_BARRIER; ++id)
        if (id != IDM_REQ_INFO_TEXT) { EXPECT_TRUE(statuses.count(id)) << id; }
}

TEST(ArenaMenuFiles, ScreenChangesLeadToTheProjectsScreensAndThePadStaysOnTheButtons) {
    const kvfep::Project p = kvfep::ArenaEditorProject();
    // The library shows the last text while the controller is out.
    EXPECT_EQ(p.texts.back(), u"PLEASE CONNECT A CONTROLLER");
    for (size_t si = 0; si < p.screens.size(); ++si) {
        const kvfep::Screen& s = p.screens[si];
        if (s.buttons.empty()) continue; // the card menus' working screens: nothing to press
        std::set<int> reachable = {s.defaultButton};
        for (bool grew = true; grew;) {
            grew = false;
            for (int b : std::set<int>(reachable))
                for (int dir : {kvfep::kUp, kvfep::kDown, kvfep::kLeft, kvfep::kRight, kvfep::kSelect, kvfep::kCancel})
                    for (const kvfep::Command& c : s.buttons[static_cast<size_t>(b)].lists[dir]) {
                        if (c.code == 130) { EXPECT_LT(c.arg, p.screens.size()) << s.label; }
                        if (c.code == 135) {
                            ASSERT_LT(c.arg, s.buttons.size()) << s.label;
                            grew |= reachable.insert(c.arg).second;
                        }
                    }
        }
        // On the toy menus the pad reaches the toys and nothing after them (the marks).
        for (const kvfep::ArenaToyMenu& menu : kvfep::ArenaToyMenus())
            if (s.label == menu.label) { EXPECT_EQ(reachable.size(), menu.toys.size()) << s.label; }
        if (s.label == "MAIN") { EXPECT_EQ(reachable.size(), 8u); }
    }
    // "ADD A TOY" leads to the three toy menus.
    const kvfep::Screen* toys = Find(p, "TOYS");
    ASSERT_NE(toys, nullptr);
    std::vector<std::string> leads;
    for (const kvfep::Button& b : toys->buttons)
        for (const kvfep::Command& c : b.lists[kvfep::kSelect])
            if (c.code == 130) leads.push_back(p.screens[c.arg].label);
    EXPECT_EQ(leads, (std::vector<std::string>{"RAMP", "SMAS", "SPEC"}));
}

} // namespace
