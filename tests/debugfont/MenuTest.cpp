// Text menus driven by a pad script: moves and their wrap over the selectable items, the commands
// reported to the owning state and the sounds played.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "System/Director/GameState.h"
#include "System/Menu.h"
#include "System/SystemUtilities.h"
#include "input/PadFixture.h"
#include "sound/SoundProbe.h"

namespace {

using namespace hw::pad;
using kvtest::Held;

// Stands in for the state that owns a menu: it logs each command with the item passed along, and
// its settable return value lets a test play an owner that accepts or refuses.
class RecordingState : public CGameState {
public:
    DWORD OnMenuCommand(DWORD dwCommand, CMenu*, int iItem) override {
        commands.push_back({dwCommand, iItem});
        return answer;
    }
    std::vector<std::pair<DWORD, int>> commands;
    DWORD answer = 1;
};

class MenuTest : public kvtest::PadTest {
protected:
    void SetUp() override {
        PadTest::SetUp();
        BringUp(Model::DualShock2);
        m_pSound = std::make_unique<kvtest::SoundProbe>();
        g_FontManager.Initialize();
        // The switch belongs to the class, not to one menu, so it outlives each test's menus and
        // is turned on again here.
        CMenu::EnableMenus(TRUE);
    }
    void TearDown() override {
        m_pSound.reset();
        PadTest::TearDown();
    }
    // The front end's sounds the menus started since the last look.
    static std::vector<int> Sounds() { return kvtest::SoundProbe::TakePlayed(); }
    // One frame with the button pressed, then one released, each followed by the menu's update.
    void Press(CMenu& menu, Button b) {
        Frame(Held({{b, 255}}));
        menu.OnUpdate();
        // The released frame ends the press, so three kDown in a row count as three presses and
        // not one long hold.
        Frame({});
        menu.OnUpdate();
    }
    void Build(CMenu& menu) {
        menu.AddItem("Debug", 100, 0, nullptr, MENU_ITEM_TITLE);
        menu.AddItem("One", 1);
        menu.AddItem("Two", 2);
        menu.AddItem("Three", 3);
    }
    std::unique_ptr<kvtest::SoundProbe> m_pSound;
};

TEST_F(MenuTest, MovesWrapOverTheItemsAndCommandsReachTheState) {
    CMenu menu;
    Build(menu);
    RecordingState state;
    menu.SetParentState(&state);
    std::vector<int> rows;
    // From row 0 the moves go 1, 2, 0 (wrapped), 2 (wrapped back), 1, which leaves "Two" selected
    // for the commands below.
    for (Button b : {kDown, kDown, kDown, kUp, kUp}) {
        Press(menu, b);
        rows.push_back(menu.GetSelectedItem());
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 0, 2, 1})); // third item down wraps to the first, and back
    EXPECT_EQ(Sounds(), (std::vector<int>{3, 3, 3, 3, 3}));
    Press(menu, kCross);
    Press(menu, kTriangle);
    Press(menu, kLeft);
    Press(menu, kRight);
    state.answer = 0;
    Press(menu, kCross);
    Press(menu, kLeft);
    // The selected row is 1 because the title isn't counted; the 2 reported with each command fits
    // both the ID of "Two" and its place in the list with the title.
    std::vector<std::pair<DWORD, int>> want{{2, 2}, {1, 2}, {3, 2}, {4, 2}, {2, 2}, {3, 2}};
    EXPECT_EQ(state.commands, want);
    // Six commands give only five sounds. With answer at 0 the last two presses add a single 1
    // between them.
    EXPECT_EQ(Sounds(), (std::vector<int>{2, 0, 2, 2, 1}));
    Press(menu, kCircle);
    EXPECT_EQ(Sounds(), (std::vector<int>{1}));
}

TEST_F(MenuTest, DisabledMenusAndMenusWithoutItemsDoNothing) {
    CMenu menu;
    Build(menu);
    RecordingState state;
    menu.SetParentState(&state);
    EXPECT_TRUE(CMenu::EnableMenus(FALSE));
    Press(menu, kDown);
    Press(menu, kDown);
    Press(menu, kCross);
    EXPECT_EQ(menu.GetSelectedItem(), 0);
    EXPECT_TRUE(state.commands.empty());
    EXPECT_TRUE(Sounds().empty());
    // Must come before the second half: with menus still off, the title-only menu would pass
    // without its own handling being tested.
    CMenu::EnableMenus(TRUE);

    CMenu titleOnly;
    titleOnly.AddItem("Nothing here", 5, 0, nullptr, MENU_ITEM_TITLE);
    titleOnly.SetParentState(&state);
    Press(titleOnly, kDown);
    Press(titleOnly, kDown);
    Press(titleOnly, kCross);
    EXPECT_EQ(titleOnly.GetSelectedItem(), 0);
    EXPECT_TRUE(state.commands.empty());
}

TEST_F(MenuTest, ItemsTextAndExtents) {
    CMenu menu;
    Build(menu);
    EXPECT_EQ(menu.GetCount(), 4u);
    EXPECT_TRUE(menu.HasTitle());
    CPoint e = menu.GetExtents();
    EXPECT_EQ(e.x, CalcStringSize("Debug").x > CalcStringSize("Three").x ? CalcStringSize("Debug").x : CalcStringSize("Three").x);
    // Four rows of 16, the title included; the selector below is one row high.
    EXPECT_EQ(e.y, 64);
    EXPECT_EQ(menu.Background().m_iWidth, e.x);
    EXPECT_EQ(menu.Background().m_iHeight, 64);
    EXPECT_EQ(menu.Selector().m_iHeight, 16);
    EXPECT_FALSE(menu.SetItemText(42, "x"));
    EXPECT_STREQ(menu.GetItemByID(2)->pszName, "Two");
    EXPECT_TRUE(menu.SetItemText(2, "A much longer line"));
    // Changing a text updates the extents, here to the new widest row.
    EXPECT_EQ(menu.GetExtents().x, CalcStringSize("A much longer line").x);
    EXPECT_TRUE(menu.SetItemText(3, nullptr));
    // Takes a position, not an ID: 0 is the title, after which "One" moves up to position 0.
    menu.DeleteItem(0);
    EXPECT_FALSE(menu.HasTitle());
    EXPECT_EQ(menu.GetItem(0)->iID, 1);
    menu.Destroy();
    EXPECT_EQ(menu.GetCount(), 0u);
}

} // namespace
