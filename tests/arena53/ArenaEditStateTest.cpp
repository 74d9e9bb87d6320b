// The arena editor state on the real object system and physics, every toy model (and the cursor's
// marker) a crate prop, with the editor's project on the disc: a new arena holds the podium alone;
// the opening show takes no button for its first 50 frames; the podium can be neither deleted nor
// duplicated; refused toys leave their message for the menu's info line, in the allowances'
// priority; the horizontal car comes as its three varieties in turn; a picked toy is reached by a
// ten-frame glide before "TOYE"; a new toy cancelled with triangle goes, back to "MAIN", and its
// heading carries on; and the menu's callback never acts for the editor while another state is on
// top, while its questions are still answered from the live editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Actors/CameraSources.h"
#include "Frontend/FEReply.h"
#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaBoundaries.h"
#include "Game/Arena/ArenaCamera.h"
#include "Game/Arena/ArenaCursor.h"
#include "Game/Arena/ArenaEditState.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaToyAllowances.h"
#include "Game/Arena/arenab.h"
#include "Game/GameStateIds.h"
#include "ArenaEditorRig.h"
#include "MissionFixture.h"
#include "NoLevelWorld.h"
#include "Sound/ee/BankLoader.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "System/Input.h"
#include "System/SystemUtilities.h"
#include "felib/Source/IFrontend.h"
#include "fep/ArenaProjects.h"
#include "fep/FepWriter.h"
#include "fep/SampleMenus.h"
#include "prop/PropWriter.h"

namespace kvtest {
namespace {

// This is the pad the editor's reader callback copies from. SetUp clears it and the tests leave it
// neutral, since they hand their buttons straight to UpdateWith through Frame.
_tagJOYPADSCAN s_editStatePad{};
void ReadEditStatePad(_tagJOYPADSCAN* pScan) { *pScan = s_editStatePad; }

// One toy can be refused for several reasons at once, and a single message must be chosen: 0x40
// outranks 0x20, which outranks the low bits. So 0x21 reports the car limit, not the toy limit,
// and 0x80 alone gives no message.
TEST(ArenaEditorTables, TheRefusalBitsGiveTheirMessageInPriority) {
    const struct {
        unsigned char bits;
        SA_EIMinfoMessages message;
    } cases[] = {
        {0x00, SA_EIM_EMPTY},      {0x80, SA_EIM_EMPTY},     {0x01, SA_EIM_TOY_LIMIT}, {0x10, SA_EIM_TOY_LIMIT},
        {0x20, SA_EIM_CAR_LIMIT},  {0x21, SA_EIM_CAR_LIMIT}, {0x40, SA_EIM_CARLAUNCHER},
        {0x7F, SA_EIM_CARLAUNCHER},
    };
    for (const auto& c : cases) EXPECT_EQ(getToyFailReason(c.bits), c.message) << int(c.bits);
}

TEST(ArenaEditorTables, EveryToyHasItsOwnPlaceAndStatusItemAndCarItemsNameTheirEntry) {
    std::vector<int> seen;
    for (int g = SA_ETG_Ramp_Low; g < SA_ETG__Final_Group_Type; ++g) {
        const auto group = static_cast<SAETGtoyGroupTypeId>(g);
        const int place = saArenaPlaceItemOfGroup(group), status = saArenaStatusItemOfGroup(group);
        // This has to be fatal: a place of -1 cast to unsigned short below would turn into 65535
        // and be looked up as if it were an item.
        ASSERT_GE(place, 0) << g;
        EXPECT_GE(status, IDM_NEW_RAMP_LOW) << g;
        EXPECT_LE(status, IDM_NEW_TOY_BARRIER) << g;
        EXPECT_NE(status, IDM_REQ_INFO_TEXT) << g;
        EXPECT_EQ(saArenaGroupOfPlaceItem(static_cast<unsigned short>(place)), group);
        EXPECT_EQ(saArenaGroupOfStatusItem(static_cast<unsigned short>(status)), group);
        // Place and status items share one list, so an id may not repeat within either family or
        // between the two; a menu item then names one toy and one purpose.
        for (int item : {place, status}) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), item), 0) << item;
            seen.push_back(item);
        }
    }
    // These two types have no place item, so they must stay outside the loop's range, where each
    // group is required to have one. The second horizontal car is reached through the general car
    // item, which hands out the varieties in turn.
    EXPECT_EQ(saArenaPlaceItemOfGroup(SA_ETG_Podium), -1);
    EXPECT_EQ(saArenaPlaceItemOfGroup(SA_ETG_Car_Horizontal_2), -1);
    // Entries count from 0 while the items count from 1, so IDM_CAR_37 is entry 36. An item that
    // names no entry, including the screen's leave and accept items, gives -1.
    const struct {
        unsigned short item;
        int entry;
    } cars[] = {{IDM_CAR_1, 0}, {IDM_CAR_4, 3}, {IDM_CAR_3, 2}, {IDM_CAR_6, 5}, {IDM_CAR_37, 36},
                {IDM_CAR_92, -1}, {IDM_LEAVE_CARSELECT, -1}, {IDM_ACCEPT_CAR, -1}};
    for (const auto& c : cars) EXPECT_EQ(saArenaCarEntryOfItem(c.item), c.entry) << c.item;
}

// Each test gets a loaded mission with the editor live on top of it. The helpers then drive the
// editor in two ways: Frame feeds it input as a game frame would, while Command, State and
// InfoText go through the menu's message handler.
class ArenaEditStateTest : public MissionTest {
protected:
    // The archive with the mission and the editor's project must be written before the mission
    // loads, and the toys are unlocked before the editor starts. A fatal failure here skips the
    // test body, but gtest still runs TearDown, which therefore has to cope with a half-built
    // fixture.
    void SetUp() override {
        MissionTest::SetUp();
        ForgetLevelWorld();
        mps::Mission m = mps::Drive();
        kvprop::TableDesc desc;
        desc.props = {kvprop::Crate()};
        std::string error;
        ASSERT_TRUE(kvprop::WritePropTable(desc, m.props, error)) << error;
        std::vector<kvarchive::Entry> entries = {{"stunts\\test.mps", mps::Write(m)}};
        for (auto& [name, bytes] : kvfep::BuildProject(kvfep::ArenaEditorProject(), kvfep::kTrainingCarName))
            entries.push_back({name, bytes});
        WriteArchive(entries);
        ASSERT_TRUE(mission()->LoadMission("test.mps"));
        // Loading is asynchronous and moves on only when pumped. The loop gives up after 1000
        // turns or as soon as the mission turns invalid, so a failed load ends in the assertion
        // below instead of hanging the run.
        for (int n = 0; n < 1000 && !mission()->HasLoaded() && mission()->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
        ASSERT_TRUE(mission()->HasLoaded());
        s_editStatePad = {};
        kvrig::UnlockEveryArenaToy();
        editor = kvrig::StartArenaEditor(ReadEditStatePad);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(CArenaEditState::GetLiveEditor(), editor);
    }
    // Things go down in the reverse of their building: the editor first, while its physics and
    // sound still exist, and the base fixture last. The flag tells the rig whether an editor was
    // started, since SetUp may have stopped before that.
    void TearDown() override {
        kvrig::StopArenaEditor(editor != nullptr);
        g_pSystem->DestroyPhysicsEngine();
        CSoundLoader::release();
        CRemoteHeap::release();
        MissionTest::TearDown();
    }

    // A frame with the menu word and the pad's buttons.
    void Frame(unsigned menu = 0, _tagJOYPADSCAN scan = {}) { editor->UpdateWith(menu, &scan); }
    // Out of the show onto "MAIN".
    void ToMenu() {
        // Cross is ignored until the show's pause has run out, so the full pause is waited first.
        // The press then only begins the move to the menu, and the second loop lets it finish,
        // with 300 frames as its bound.
        for (int i = 0; i < CArenaEditState::VANITY_PAUSE_FRAMES; ++i) Frame();
        _tagJOYPADSCAN cross{};
        cross.iCross = 255;
        Frame(0, cross);
        for (int i = 0; i < 300 && editor->getArenaSubFlow() != SA_EASF_menu_topLevel; ++i) Frame();
        ASSERT_EQ(editor->getArenaSubFlow(), SA_EASF_menu_topLevel);
    }
    static void Command(unsigned short item) { ArenaMessageHandler(131, item, nullptr); }
    // Message 130 asks for an item's state where 131 acts on it. The handler marks an answer with
    // 0xFFFC in the first word and puts the state in the third; the buffer starts at zero, so an
    // unanswered question comes back as 0xFFFF. The tests below read 2 as not available and 4 as
    // available.
    static unsigned short State(unsigned short item) {
        unsigned short data[32] = {};
        ArenaMessageHandler(130, item, data);
        return data[0] == 0xFFFC ? data[2] : 0xFFFF;
    }
    // The question must be sent before FEReplyText is read, as the text belongs to the latest
    // reply. An empty string means the editor answered with no message, while "(no reply)" means
    // it did not answer, so the two cannot be confused.
    static std::string InfoText() {
        unsigned short data[32] = {};
        ArenaMessageHandler(128, IDM_REQ_INFO_TEXT, data);
        std::string s;
        for (const unsigned short* p = FEReplyText(); p && *p; ++p) s += static_cast<char>(*p);
        return data[0] == 0xFFFE ? s : "(no reply)";
    }
    std::string Screen() const {
        const char* label = editor->piMenus ? editor->piMenus->GetScreenLabel() : nullptr;
        // A label is four characters and need not end in a zero, so the length is capped at 4.
        return label ? std::string(label, strnlen(label, 4)) : "";
    }
    // Null stands both for no cursor and for a cursor that carries nothing.
    static CArenaActorGroup* Carried() {
        CArenaPropCursorActor* p = saGetArenaCursorActor();
        return p ? p->getCursorToyGroup() : nullptr;
    }
    static void MoveCursorBy(float dx, float dz) {
        CArenaPropCursorActor* p = saGetArenaCursorActor();
        ASSERT_NE(p, nullptr);
        p->moveBy(dx, dz, 0);
    }

    // Null until the rig has started the editor; TearDown relies on that.
    CArenaEditState* editor = nullptr;
};

TEST_F(ArenaEditStateTest, ANewArenaHoldsThePodiumAloneAndTheShowTakesNoButtonForFiftyFrames) {
    ASSERT_EQ(g_pArenaObjects->GetGroupCount(), 1u);
    EXPECT_EQ(g_pArenaObjects->GetGroup(0)->getToyGroupType(), SA_ETG_Podium);
    EXPECT_EQ(editor->getArenaSubFlow(), SA_EASF_vanity);
    _tagJOYPADSCAN cross{};
    cross.iCross = 255;
    // Both forms of the confirm input are held through the whole pause, so neither the menu word
    // nor the raw button can cut the show short. The same input is taken on the very next frame,
    // the 51st.
    for (int i = 0; i < CArenaEditState::VANITY_PAUSE_FRAMES; ++i) {
        Frame(MENU_SELECT, cross);
        ASSERT_EQ(editor->getArenaSubFlow(), SA_EASF_vanity) << "frame " << i;
    }
    Frame(MENU_SELECT, cross);
    EXPECT_EQ(editor->getArenaSubFlow(), SA_EASF_vanity_to_menuTopLevel);
    ASSERT_NE(saGetArenaCameraActor(), nullptr);
}

TEST_F(ArenaEditStateTest, WithoutAPadTheEditorStaysInItsShow) {
    // Twice the pause is run on purpose: if the count went down without a pad, it would have ended
    // within these frames and the menu word could have acted.
    for (int i = 0; i < 2 * CArenaEditState::VANITY_PAUSE_FRAMES; ++i) editor->UpdateWith(0x8000, nullptr);
    EXPECT_EQ(editor->getArenaSubFlow(), SA_EASF_vanity);
    EXPECT_EQ(editor->m_vanityPause, unsigned(CArenaEditState::VANITY_PAUSE_FRAMES)) << "frozen: the pause does not run";
}

TEST_F(ArenaEditStateTest, ThePodiumIsNeitherDeletedNorDuplicated) {
    ToMenu();
    // The cursor on the podium, picked: it is carried into "TOYE".
    CArenaPropCursorActor* cursor = saGetArenaCursorActor();
    ASSERT_NE(cursor, nullptr);
    // The group is put on the cursor directly, without the pick and its glide, since only what the
    // commands do with a carried podium matters here.
    cursor->setCursorTypeToyGroup(g_pArenaObjects->GetGroup(0));
    EXPECT_EQ(State(IDM_DELETE_TOY), 2);
    EXPECT_EQ(State(IDM_DUPLICATE_TOY), 2);
    // The commands are sent although both items report as unavailable: the handler itself must
    // refuse them, not merely the menu's greying.
    Command(IDM_DELETE_TOY);
    Command(IDM_DUPLICATE_TOY);
    EXPECT_EQ(g_pArenaObjects->GetGroupCount(), 1u);
    EXPECT_EQ(Carried(), g_pArenaObjects->GetGroup(0));
}

TEST_F(ArenaEditStateTest, ARefusedToyLeavesItsMessageUntilTheNextMenuInput) {
    ToMenu();
    const struct {
        SAELSlockStatus status;
        u8 bits;
        const char* text;
    } cases[] = {
        {SA_ELS_Locked, 0x00, "Toy is Locked : Progress further in the game to unlock"},
        {SA_ELS_Locked, 0x01, "Toy is Locked : Progress further in the game to unlock"},
        {SA_ELS_Unlocked, 0x01, "Sorry : Toy limit reached"},
        {SA_ELS_Unlocked, 0x1F, "Sorry : Toy limit reached"},
        {SA_ELS_Unlocked, 0x21, "Sorry : Vehicle limit reached"},
        {SA_ELS_Newly_Unlocked, 0x61, "Sorry : You can't place any more Car Launchers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Status and refusal bits are set by hand to cover each combination. The lock is looked at
        // first: with bit 0x01 also set, a locked toy still gives the lock message and not the toy
        // limit.
        CArenaAccessStatus::setStatusToy(SA_ETG_Crate, c.status);
        g_pArenaToyAllowances->m_aToyAvailability[SA_ETG_Crate] = c.bits;
        Command(IDM_TOY_CRATE);
        EXPECT_EQ(InfoText(), c.text);
        EXPECT_EQ(g_pArenaObjects->GetGroupCount(), 1u) << "nothing made";
        EXPECT_EQ(editor->getArenaSubFlow(), SA_EASF_menu_topLevel);
        // A refused request must not use up the newly unlocked mark; the status stays as it was
        // set.
        EXPECT_EQ(CArenaAccessStatus::getStatusToy(SA_ETG_Crate), c.status);
        // Clearing also matters to the loop: neighbouring cases expect the same text, and without
        // the clear a message left from the last one would pass for a new one.
        Frame(MENU_DOWN);
        EXPECT_EQ(InfoText(), "");
    }
}

TEST_F(ArenaEditStateTest, TheHorizontalCarComesAsItsVarietiesInTurnAndADuplicateTakesTheNext) {
    ToMenu();
    // With the refusal bits cleared no allowance stands in the way, and the type taken is the only
    // thing under test.
    g_pArenaToyAllowances->m_aToyAvailability[SA_ETG_Car_Horizontal] = 0;
    std::vector<int> types;
    for (int i = 0; i < 3; ++i) {
        Command(IDM_TOY_CAR);
        ASSERT_NE(Carried(), nullptr);
        types.push_back(Carried()->getToyGroupType());
        EXPECT_EQ(editor->getArenaSubFlow(), SA_EASF_edit_toyPosition);
        MoveCursorBy(6.0f, 0.0f);
        Command(IDM_DROP_TOY);
        EXPECT_EQ(editor->getArenaSubFlow(), SA_EASF_edit_freeMove);
        // Dropping leaves the editor in free movement, so the flow is set back by hand to ask for
        // the next car from the main menu.
        editor->SetFlowStatus(SA_EASF_menu_topLevel);
    }
    // Three distinct varieties, each the one after the last.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(isToyAVariety_CarHorizontal(types[i])) << types[i];
        // The varieties form a ring, the last followed by the first. Which one comes first is not
        // assumed, so the run may start anywhere in it.
        const int next = types[i] == SA_ETG__Car_Horizontal_Final ? SA_ETG__Car_Horizontal_First : types[i] + 1;
        if (i < 2) {
            EXPECT_EQ(types[i + 1], next);
        }
    }
    // The last car carried again and duplicated: the next variety, not a copy.
    CArenaActorGroup* last = g_pArenaObjects->GetGroup(g_pArenaObjects->GetGroupCount() - 1);
    saGetArenaCursorActor()->setCursorTypeToyGroup(last);
    editor->SetFlowStatus(SA_EASF_menu_toyOptions);
    EXPECT_EQ(State(IDM_DUPLICATE_TOY), 4);
    Command(IDM_DUPLICATE_TOY);
    ASSERT_NE(Carried(), last);
    // The ring has three members and three cars were made, so when the last car is the final
    // variety the next one is the first car's type again.
    EXPECT_EQ(Carried()->getToyGroupType(), types[2] == SA_ETG__Car_Horizontal_Final ? types[0] : types[2] + 1);
    EXPECT_EQ(editor->GetToyPositionPrevious(), EToyPositionPrevious_Duplicate);
}

TEST_F(ArenaEditStateTest, APickedToyIsReachedInTenFramesBeforeItsOptions) {
    ToMenu();
    Command(IDM_TOY_CRATE);
    CArenaActorGroup* crate = Carried();
    ASSERT_NE(crate, nullptr);
    Command(IDM_DROP_TOY);
    // The cursor steps off and back towards it, then cross picks it.
    MoveCursorBy(0.3f, 0.0f);
    // The pick frame only starts the glide. Nine more frames must leave the editor gliding, with
    // the options screen not yet shown, and the tenth brings both the flow and the screen at once.
    Frame(MENU_SELECT);
    ASSERT_EQ(editor->getArenaSubFlow(), SA_EASF_freeMove_to_toySelect);
    for (int i = 1; i < 10; ++i) {
        Frame();
        ASSERT_EQ(editor->getArenaSubFlow(), SA_EASF_freeMove_to_toySelect) << "frame " << i;
        EXPECT_NE(Screen(), "TOYE");
    }
    Frame();
    EXPECT_EQ(editor->getArenaSubFlow(), SA_EASF_menu_toyOptions);
    EXPECT_EQ(Screen(), "TOYE");
    EXPECT_EQ(Carried(), crate);
}

TEST_F(ArenaEditStateTest, TriangleOnANewToyDeletesItBackToMainAndTheNextToyKeepsItsHeading) {
    ToMenu();
    Command(IDM_TOY_CRATE);
    ASSERT_NE(Carried(), nullptr);
    saGetArenaCursorActor()->moveBy(0.0f, 0.0f, 1); // a 24th of a turn
    Frame();
    const float heading = Carried()->GetOrientY();
    // This guards the test's last check: if the turn had not been taken, both headings would be 0
    // and would match even if nothing was carried on.
    ASSERT_NEAR(heading, 1.0f / 24.0f, 1e-6f);
    _tagJOYPADSCAN triangle{};
    triangle.iTriangle = 255;
    // The podium alone is left after this frame: cancelling a new toy removes it from the arena
    // and does not just let go of it.
    Frame(0, triangle);
    EXPECT_EQ(g_pArenaObjects->GetGroupCount(), 1u);
    EXPECT_EQ(editor->getArenaSubFlow(), SA_EASF_menu_topLevel);
    EXPECT_EQ(Screen(), "MAIN");
    Command(IDM_TOY_CRATE);
    ASSERT_NE(Carried(), nullptr);
    EXPECT_FLOAT_EQ(Carried()->GetOrientY(), heading);
}

TEST_F(ArenaEditStateTest, WithAnotherStateOnTopCommandsWaitAndQuestionsAreAnswered) {
    ToMenu();
    Command(IDM_TOY_CRATE);
    ASSERT_NE(Carried(), nullptr);
    const unsigned groups = g_pArenaObjects->GetGroupCount();
    // Another state on top, as the card menus are.
    struct COther : CGameState {} other;
    CGameState* const top = g_pCurrentState;
    // The other state is a local object placed by pointer alone, so the pointer has to be restored
    // before the test returns. That is why only non-fatal checks stand in between; a fatal one
    // would leave it aimed at a dead object.
    g_pCurrentState = &other;
    for (unsigned short item : {IDM_EXIT_ARENA, IDM_CLEAR_ARENA, IDM_DELETE_TOY, IDM_SAVE_ARENA, IDM_PLAY_ARENA})
        Command(item);
    EXPECT_EQ(State(IDM_DELETE_TOY), 4) << "the carried crate may be deleted";
    g_pCurrentState = top;
    // Together these four checks would show a command that slipped through: a state marked for
    // removal, a pending state, a changed number of toys or a changed flow.
    EXPECT_EQ(g_bRemoveGameState, 0);
    EXPECT_EQ(gs_dwPendingGameState, 0u);
    EXPECT_EQ(g_pArenaObjects->GetGroupCount(), groups);
    EXPECT_EQ(editor->getArenaSubFlow(), SA_EASF_edit_toyPosition);
    // On top again, the command acts.
    Command(IDM_DELETE_TOY);
    // The same command now removes the crate, which shows that the other state held it back before
    // and not some condition of the toy.
    EXPECT_EQ(g_pArenaObjects->GetGroupCount(), groups - 1);
}

} // namespace
} // namespace kvtest
