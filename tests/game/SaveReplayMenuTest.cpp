// The replay save menu over the pause menu of a career play, with the sample in-game project and
// a card: reached from SAVE REPLAY in a career play only, it borrows the play's menus and gives
// them back on the screen it came from with the sound paused again; a typed name saves the
// career's replay 20 frames after the working screen, and a card that fails leaves what was
// there; the name entry's letters, length and duplicates; six files, the space figures, a card
// pulled while a name is typed; the training mode pushed alone; the load modes' result.
#include "InGameMenuFixture.h"

#include <cstdio>

#include "Frontend/FEViewerState.h"
#include "Game/Arena/ArenaEditState.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/ArenaSavers.h"
#include "memcard/CardLayer.h"
#include "Game/Career.h"
#include "Game/InGameStates/SaveCareerReplayState.h"
#include "Game/Savers.h"
#include "hw/mc.h"
#include "layout/LayoutWriter.h"
#include "mc/IconFiles.h"
#include "sce/libmc.h"

namespace {

using namespace kvtest;
using State = CSaveCareerReplayState;

// Asks the menu's handler for a value the way the menu library does. A string reply sets only its
// type in data[0]; the characters are read from FEReplyText as zero-terminated 16-bit units and
// narrowed, which is enough for the plain ASCII texts compared here. "<no text>" keeps a reply of
// another type apart from an empty string.
std::string Text(unsigned short item) {
    unsigned short data[4] = {};
    State::SaveCareerReplayMessageHandler(FECM_REQUEST_VALUE, item, data);
    if (data[0] != FE_RETURN_STRING) return "<no text>";
    std::string s;
    for (const unsigned short* p = FEReplyText(); *p; ++p) s += static_cast<char>(*p);
    return s;
}

// Returns the item's state from data[2], or -1 if the reply is not a state. In these tests 4 is an
// item that can be chosen and 2 a disabled one.
int Answer(unsigned short item) {
    unsigned short data[4] = {};
    State::SaveCareerReplayMessageHandler(FECM_REQUEST_STATE, item, data);
    return data[0] == FE_RETURN_STATE ? data[2] : -1;
}

void Send(unsigned short item) { State::SaveCareerReplayMessageHandler(FECM_SEND_MESSAGE, item, nullptr); }

constexpr const char* kArenaMenus = "FRONTEND\\ARENA\\SAVELOAD.FEP";

class SaveReplayMenuTest : public InGameMenuTest {
protected:
    void SetUp() override {
        InGameMenuTest::SetUp();
        // The card layer as start-up makes it, on a formatted empty card in slot 1.
        ASSERT_NO_FATAL_FAILURE(StartCardLayer());
        // The career starts fresh for each test. The name ALICE both opens SAVE REPLAY in the
        // pause menu and ends the card folder's name, and CreateCareer makes the folder that the
        // replays are written to.
        Career = CCareer();
        std::strcpy(Career.PlayerName, "ALICE");
        g_careerSaver.careerInfo = MUEntry{};
        ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
        gs_LevelList.SetLevel(0); // London, stunt 1
        gs_LevelList.SetMission(0);
        CMission::GetInstance()->Initialize(1);
    }
    // The arena library pointer is cleared in case a failed assertion left a test early. The card
    // layer stops last, so whatever the base fixture closes still finds it running.
    void TearDown() override {
        CArenaEditState::m_piSaveLoadMenus = nullptr;
        InGameMenuTest::TearDown();
        StopCardLayer();
    }
    // The save menu over the pause menu's replay screen, reached as the player reaches it.
    State* OpenSaveMenu() {
        // The command only asks for the menu; the state starts when ManageGameState runs. The
        // result is null if either step fails, so callers assert on it before using it.
        if (!Open("REPL")) return nullptr;
        Command(IGI_SAVE_REPLAY);
        g_pSystem->ManageGameState();
        return State::GetCurrentState();
    }
    // Updates the menu directly, one call for each frame, so the tests can count frames exactly. A
    // pad of 0 means no input.
    void Frames(State* s, int n, unsigned pad = 0) {
        for (int i = 0; i < n; ++i) s->UpdateWithInput(pad);
    }
    // Reads the card image itself and not the menu's list, so it shows what was really written.
    // Only names starting with 'r' count, which leaves out the other files in the career's folder.
    std::vector<std::string> CareerFiles() {
        std::vector<std::string> names;
        const hw::mc::CardImage card = hw::mc::Contents(0);
        for (const auto& d : card.folders)
            if (d.name == "BESLES-12345CALICE")
                for (const auto& f : d.files)
                    if (f.name[0] == 'r') names.push_back(f.name);
        return names;
    }
    // Types a name through the library's commands: square clears, letters are stepped to.
    void Type(State* s, const std::string& name) {
        while (s->m_saveName[0]) s->UpdateWithInput(MENU_RESERVED1);
        // Each letter must be one the wheel can stop on. A character that CheckLetterOk refuses,
        // such as '?', would never come up and the stepping would not end.
        for (char c : name) {
            while (s->m_currentLetter != c) Send(SRI_NEXT_LETTER);
            s->UpdateWithInput(MENU_RESERVED2);
        }
    }
};

TEST_F(SaveReplayMenuTest, SaveReplayOpensTheMenuOnThePlaysLibraryAndBackReturnsToTheReplayMenu) {
    State* s = OpenSaveMenu();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_modeOfOperation, State::MODE_SAVE_CAREER_REPLAY);
    // The menu has no library of its own here. It shows its screens on the play's, which is why
    // Screen() can follow both menus.
    EXPECT_EQ(s->m_pFEInterface, play->m_pFrontendInterface);
    EXPECT_EQ(Screen(), "SARE");
    // The label remembered on opening is the screen shown again once SRI_END closes the menu, as
    // checked below.
    EXPECT_EQ(std::string(s->m_dropbackLabel), "REPL");
    EXPECT_TRUE(s->m_correctCard);
    EXPECT_EQ(Answer(SRI_SAVE_MODE), 4) << "a card of the career with room";
    EXPECT_EQ(Answer(SRI_DELETE_MODE), 2) << "nothing to delete yet";
    Send(SRI_END);
    g_pSystem->ManageGameState();
    ASSERT_NE(g_pCurrentState, nullptr);
    ASSERT_EQ(g_pCurrentState->GetStateID(), GS_CInGameMenuState);
    EXPECT_EQ(Screen(), "REPL");
    EXPECT_NEAR(kvtest::SoundProbe::BusVolume(1), 0.0f, 1.0f / 4096) << "the sound is paused again under the menu";
    EXPECT_EQ(Reply(IGI_TEXT_MUSIC), "70") << "the pause menu's handler is back";
}

TEST_F(SaveReplayMenuTest, SaveReplayIsOpenOnlyInACareersStunt) {
    ASSERT_NE(Open("Endg"), nullptr);
    // Answer() would ask the save menu's handler, but this item belongs to the pause menu, so its
    // own handler is asked.
    const auto answer = [] {
        unsigned short data[4] = {};
        DemoPauseMessageHandler(FECM_REQUEST_STATE, IGI_SAVE_REPLAY, data);
        return data[0] == FE_RETURN_STATE ? data[2] : -1;
    };
    EXPECT_EQ(answer(), 4);
    // A stunt played without a career (the main menu's): disabled, and the command does nothing.
    Career.PlayerName[0] = 0;
    EXPECT_EQ(answer(), 2);
    Command(IGI_SAVE_REPLAY);
    // States are managed even though no change is expected; a request queued by mistake would
    // start here and be caught below.
    g_pSystem->ManageGameState();
    EXPECT_EQ(State::GetCurrentState(), nullptr);
    EXPECT_EQ(g_pCurrentState->GetStateID(), GS_CInGameMenuState);
    EXPECT_EQ(Screen(), "Endg");
}

TEST_F(SaveReplayMenuTest, WithoutTheOwnersLibraryOrAModeTheMenuDoesNotStart) {
    // Mode 0 is tried with the play's library taken away. The other numbers run with it in place
    // and must still be refused.
    for (DWORD mode : {0ul, 1ul, 4ul, 5ul, 6ul}) {
        SCOPED_TRACE(mode);
        IFrontend* keep = CBasicGameState::m_pFrontendInterface;
        if (mode == 0) CBasicGameState::m_pFrontendInterface = nullptr;
        SetGameState(GS_CSaveCareerReplayState, nullptr, mode);
        g_pSystem->ManageGameState();
        // The start has been accepted or refused inside ManageGameState by now, so the library
        // goes back at once for the next mode and the teardown.
        CBasicGameState::m_pFrontendInterface = keep;
        EXPECT_EQ(State::GetCurrentState(), nullptr);
        EXPECT_EQ(g_pCurrentState, play);
    }
}

TEST_F(SaveReplayMenuTest, ATypedNameSavesTheReplay20FramesAfterTheWorkingScreen) {
    State* s = OpenSaveMenu();
    ASSERT_NE(s, nullptr);
    Send(SRI_SAVE_MODE);
    // The tests run one frame between choosing a mode and using its slots, which gives the menu an
    // update to take the change up.
    Frames(s, 1);
    EXPECT_EQ(Text(SaveMenuSlotItem(0)), "- create new file -");
    EXPECT_EQ(Text(SRI_TEXT_INFO_0), "Select file to overwrite");
    EXPECT_EQ(Text(SRI_TEXT_INFO_1), "or create a new file");
    Send(SaveMenuSlotItem(0));
    EXPECT_EQ(Screen(), "NAME");
    // A new file starts with a suggested name, so Type has to clear "Save 0" before it enters its
    // letters.
    EXPECT_STREQ(s->m_saveName, "Save 0");
    Type(s, "JUMP");
    Send(SRI_NAME_ACCEPT);
    EXPECT_EQ(Screen(), "SAVI");
    EXPECT_EQ(Text(SRI_TEXT_WORKING), "SAVING THE REPLAY");
    // Accepting the name shows the working screen at once, but the card is left alone. Frames 1 to
    // 19 write nothing; the 20th writes the file and moves on to the result screen.
    Frames(s, 19);
    EXPECT_TRUE(CareerFiles().empty()) << "not before its 20th frame";
    Frames(s, 1);
    // The file name is 'r', the film, " - " and the typed name. The menu's list drops the 'r', so
    // the same file reads "London - JUMP" below.
    EXPECT_EQ(CareerFiles(), std::vector<std::string>{"rLondon - JUMP"});
    EXPECT_EQ(Screen(), "SAOK");
    Send(SRI_CANCEL_CHECK);
    EXPECT_EQ(Screen(), "SARE");
    EXPECT_EQ(s->m_numFiles, 1);
    EXPECT_EQ(Text(SaveMenuSlotItem(0)), "London - JUMP");

    // Saving over it under a new name: a card failing on the write keeps the old file.
    Send(SRI_SAVE_MODE);
    Frames(s, 1);
    Send(SaveMenuSlotItem(0));
    EXPECT_EQ(Screen(), "OVER");
    Send(SRI_OVERWRITE_NAME);
    Frames(s, 1);
    EXPECT_STREQ(s->m_saveName, "JUMP") << "the old name, without its film";
    Type(s, "LEAP");
    // The failure is armed after the name is typed and just before it is accepted, so it meets the
    // write made by this save.
    hw::mc::FailNext(sceMcFuncNoWrite, 5, sceMcResFailure);
    Send(SRI_NAME_ACCEPT);
    EXPECT_EQ(Screen(), "OVSA");
    Frames(s, 20);
    EXPECT_EQ(Screen(), "OVFA");
    EXPECT_EQ(CareerFiles(), std::vector<std::string>{"rLondon - JUMP"}) << "no half-written file is listed";
    // Being listed is not enough, since a damaged file is listed too. Only a load that succeeds
    // shows that the old contents survived.
    EXPECT_EQ(g_careerSaver.LoadReplay("ALICE", LONDON_FILM, "JUMP"), mcOK);
}

TEST_F(SaveReplayMenuTest, NameEntryTakesTenValidLettersAndRefusesTakenNames) {
    State* s = OpenSaveMenu();
    ASSERT_NE(s, nullptr);
    // Name entry is started directly, without choosing a mode or a slot, since only the letters
    // and the name are under test at first.
    s->StartNameEntry();
    // The letter wheel skips the nine letters a file name may not hold and wraps round.
    for (char c : std::string("*?/\\_|}{@")) EXPECT_FALSE(CheckLetterOk(c)) << c;
    for (char c : std::string(" AZaz09-~!")) EXPECT_TRUE(CheckLetterOk(c)) << c;
    s->m_currentLetter = '>';
    Send(SRI_NEXT_LETTER);
    EXPECT_EQ(s->m_currentLetter, 'A') << "past '?' and '@'";
    // The space is the lowest letter on the wheel, so stepping back from it wraps to the highest.
    // '~' is valid and follows the refused '{', '|' and '}'.
    s->m_currentLetter = ' ';
    Send(SRI_PREV_LETTER);
    EXPECT_EQ(s->m_currentLetter, '~');
    // The blink: the letter shows as '_' for a space on counts 13 to 24.
    s->m_saveName[0] = 0;
    s->m_currentLetter = ' ';
    // Asking for the text advances the count before it is used. 12 becomes 13, the first count
    // that shows the letter, while 24 becomes 25, which wraps to 0 and hides it.
    s->m_flashValue = 12;
    EXPECT_EQ(Text(SRI_TEXT_NAME), "_");
    s->m_flashValue = 24;
    EXPECT_EQ(Text(SRI_TEXT_NAME), "") << "25 wraps to 0";
    Type(s, "ABCDEFGHIJ");
    EXPECT_STREQ(s->m_saveName, "ABCDEFGHIJ");
    // The name already holds ten letters, so this eleventh is refused: the name stays as it was
    // and the reason is kept for the info line.
    s->UpdateWithInput(MENU_RESERVED2);
    EXPECT_STREQ(s->m_saveName, "ABCDEFGHIJ");
    EXPECT_EQ(Text(SRI_TEXT_NAME_INFO), "You have reached the maximum number of characters");
    // The next count, 21, lies in the visible part of the blink, so a missing letter here is due
    // to the full name and not to the blink.
    s->m_flashValue = 20;
    EXPECT_EQ(Text(SRI_TEXT_NAME), "ABCDEFGHIJ") << "a full name shows no letter";
    s->UpdateWithInput(FE_PAD_UP);
    EXPECT_EQ(Text(SRI_TEXT_NAME_INFO), "") << "any input clears the reason";
    // Empty names and the names of listed files are refused; an overwrite may keep its own name.
    ASSERT_EQ(g_careerSaver.CreateReplay("ALICE", LONDON_FILM, "TAKEN"), mcOK);
    ASSERT_EQ(g_careerSaver.CreateReplay("ALICE", LONDON_FILM, "MINE"), mcOK);
    // The two files were created through the saver after the menu had read the card. Duplicates
    // are looked for among the listed files, so the list must be read again first.
    s->GetMemCardData();
    // The stored name has the listed form, with its film, while the typed name is bare. "London -
    // MINE" therefore has to match "MINE" for an overwrite to keep its own name.
    struct Case {
        State::SELECTION_MODE mode;
        const char* stored;
        const char* name;
        State::eNameEntryFailReasons why;
    } cases[] = {
        {State::SEL_SAVE, "", "", State::NE_FAIL_NO_CHARS},
        {State::SEL_SAVE, "", "TAKEN", State::NE_FAIL_DUPLICATE_NAME},
        {State::SEL_SAVE, "", "FREE", State::NE_FAIL_NONE},
        {State::SEL_OVERWRITE, "London - MINE", "MINE", State::NE_FAIL_NONE},
        {State::SEL_OVERWRITE, "London - MINE", "TAKEN", State::NE_FAIL_DUPLICATE_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted name may end the entry and a refused one leaves its reason behind, so both
        // fields are set again before each case.
        s->m_bEnteringName = true;
        s->m_nameEntryFailReason = State::NE_FAIL_NONE;
        s->m_selectionMode = c.mode;
        std::snprintf(s->m_StoredFile, sizeof s->m_StoredFile, "%s", c.stored);
        std::snprintf(s->m_saveName, sizeof s->m_saveName, "%s", c.name);
        s->FinishNameEntry(false);
        EXPECT_EQ(s->m_nameEntryFailReason, c.why);
    }
    s->m_nameEntryFailReason = State::NE_FAIL_DUPLICATE_NAME;
    EXPECT_EQ(Text(SRI_TEXT_NAME_INFO), "Invalid name!");
}

// A replay the load would refuse (one byte of its stream changed, so its checksum fails) is
// listed with its name marked damaged, as the career list marks a damaged career; the whole one
// beside it is not, and neither file changes.
TEST_F(SaveReplayMenuTest, ADamagedReplayIsListedMarkedDamaged) {
    ASSERT_EQ(g_careerSaver.CreateReplay("ALICE", LONDON_FILM, "GOOD"), mcOK);
    ASSERT_EQ(g_careerSaver.CreateReplay("ALICE", LONDON_FILM, "BAD"), mcOK);
    const unsigned size = g_careerSaver.GetReplaySize();
    // The file is read and written back raw at its full size, so its name and length stay right
    // and only the contents can give the damage away.
    std::vector<char> bytes(size);
    ASSERT_EQ(g_careerSaver.LoadFile("rLondon - BAD", bytes.data(), size), mcOK);
    // Flipping a bit changes the byte whatever it held; storing a fixed value might have matched
    // it.
    bytes[size - 1] = static_cast<char>(bytes[size - 1] ^ 0x40);
    ASSERT_EQ(g_careerSaver.SaveFile("rLondon - BAD", bytes.data(), size), mcOK);
    State* s = OpenSaveMenu();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->m_numFiles, 2);
    Send(SRI_SAVE_MODE);
    Frames(s, 1);
    EXPECT_EQ(Text(SaveMenuSlotItem(0)), "London - GOOD");
    EXPECT_EQ(Text(SaveMenuSlotItem(1)), "London - BAD - DAMAGED");
    // The damage mark exists only in the menu's text. The names on the card are as they were
    // created.
    EXPECT_EQ(CareerFiles(), (std::vector<std::string>{"rLondon - GOOD", "rLondon - BAD"}));
    EXPECT_EQ(g_careerSaver.LoadReplay("ALICE", LONDON_FILM, "BAD"), mcCorruptData);
}

TEST_F(SaveReplayMenuTest, SixFilesLeaveNoNewSlotAndTheSpaceShowsInWholeKilobytes) {
    // Creates R0 to R6. The six slots take the first six, so slot 5 shows R5 and R6 is not listed.
    for (int i = 0; i < 7; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "R%d", i);
        ASSERT_EQ(g_careerSaver.CreateReplay("ALICE", LONDON_FILM, name), mcOK);
    }
    State* s = OpenSaveMenu();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_numFiles, 6) << "seven files, six slots";
    Send(SRI_SAVE_MODE);
    Frames(s, 1);
    EXPECT_EQ(Text(SaveMenuSlotItem(5)), "London - R5");
    EXPECT_EQ(Text(SRI_TEXT_INFO_1), "") << "nothing to create";
    for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(Answer(SaveMenuSlotItem(slot)), 4);
    // The space figures: bytes / 1024, truncated.
    s->m_eInfoMessage = State::INFO_NO_SPACE;
    // The sizes are set by hand and read with no frame between. 1023 / 1024 gives 0, and 53 * 1024
    // + 1023 = 55295 bytes gives 53, so nothing is rounded up.
    s->m_iSpaceRemaining = 1023;
    s->m_iSpaceNeeded = 53 * 1024 + 1023;
    EXPECT_STREQ(s->GetInfoText(2), "You require 53KB");
    EXPECT_STREQ(s->GetInfoText(4), "There is currently 0KB");
    EXPECT_STREQ(s->GetInfoText(6), "");
}

TEST_F(SaveReplayMenuTest, ACardPulledWhileANameIsTypedGoesBackToTheFiles) {
    State* s = OpenSaveMenu();
    ASSERT_NE(s, nullptr);
    Send(SRI_SAVE_MODE);
    Frames(s, 1);
    Send(SaveMenuSlotItem(0));
    ASSERT_EQ(Screen(), "NAME");
    hw::mc::Remove(0);
    // The menu may need several frames to notice that the card is gone, so the loop waits for the
    // screen to change. The limit of 40 lets the test fail instead of hanging.
    for (int i = 0; i < 40 && Screen() == "NAME"; ++i) Frames(s, 1);
    EXPECT_EQ(Screen(), "SARE");
    EXPECT_FALSE(s->m_bEnteringName);
    EXPECT_EQ(s->m_selectionMode, State::SEL_NONE);
    EXPECT_EQ(Answer(SRI_SAVE_MODE), 2);
    Frames(s, 1);
    // The sentence is spread over the info lines, so this first piece ends in a space.
    EXPECT_EQ(Text(SRI_TEXT_INFO_0), "There is no ");
}

TEST_F(SaveReplayMenuTest, ACardPulledOnAQuestionAboutAFileGoesBackToTheFiles) {
    ASSERT_EQ(g_careerSaver.CreateReplay("ALICE", LONDON_FILM, "JUMP"), mcOK);
    State* s = OpenSaveMenu();
    ASSERT_NE(s, nullptr);
    // With JUMP as the only file, slot 0 is that file and slot 1 is the new-file entry. Saving to
    // slot 1 asks for a name, saving to slot 0 asks about overwriting, and deleting slot 0 asks
    // about the delete.
    const struct {
        const char* screen;
        unsigned short mode;
        int slot;
    } cases[] = {{"NAME", SRI_SAVE_MODE, 1}, {"OVER", SRI_SAVE_MODE, 0}, {"DELE", SRI_DELETE_MODE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        Send(c.mode);
        Frames(s, 1);
        Send(SaveMenuSlotItem(c.slot));
        ASSERT_EQ(Screen(), c.screen);
        // The card's contents are kept before it is pulled, so the same card with JUMP on it can
        // go back in for the next case.
        const hw::mc::CardImage card = hw::mc::Contents(0);
        hw::mc::Remove(0);
        for (int i = 0; i < 40 && Screen() == c.screen; ++i) Frames(s, 1);
        EXPECT_EQ(Screen(), "SARE");
        EXPECT_EQ(s->m_selectionMode, State::SEL_NONE);
        // No request may stay pending, or the question left behind could still act on a file once
        // a card is back.
        EXPECT_EQ(s->m_requestReason, State::REQ_NOTHING);
        hw::mc::Insert(0, card);
        // Waits until the menu has listed the returned card, because the next case needs JUMP in
        // slot 0 again.
        for (int i = 0; i < 40 && s->m_numFiles == 0; ++i) Frames(s, 1);
        ASSERT_EQ(s->m_numFiles, 1);
    }
}

// Whichever card request fails, the file the player had stays loadable and no other is listed.
TEST_F(SaveReplayMenuTest, AFailedSaveOverwriteOrDeleteLeavesTheOldFileLoadable) {
    ASSERT_EQ(g_careerSaver.CreateReplay("ALICE", LONDON_FILM, "JUMP"), mcOK);
    State* s = OpenSaveMenu();
    ASSERT_NE(s, nullptr);
    enum Op { kSave, kOverwrite, kDelete };
    // Saving and overwriting are each failed at the open, the write and the close, and deleting at
    // its single command. Each operation has its own failure screen.
    const struct {
        Op op;
        int cmd;
        const char* failed;
    } cases[] = {
        {kSave, sceMcFuncNoOpen, "RSFA"},      {kSave, sceMcFuncNoWrite, "RSFA"},      {kSave, sceMcFuncNoClose, "RSFA"},
        {kOverwrite, sceMcFuncNoOpen, "OVFA"}, {kOverwrite, sceMcFuncNoWrite, "OVFA"}, {kOverwrite, sceMcFuncNoClose, "OVFA"},
        {kDelete, sceMcFuncNoDelete, "DEFA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + "/" + std::to_string(c.cmd));
        s->GetMemCardData();
        // The fields are filled as if the player had gone through the screens, so the requests can
        // be called directly. NEW is the name to write and London - JUMP the file to replace or
        // delete.
        std::snprintf(s->m_saveName, sizeof s->m_saveName, "NEW");
        std::snprintf(s->m_StoredFile, sizeof s->m_StoredFile, "London - JUMP");
        // Both mode fields get the same value so that no change of mode is left waiting. Save and
        // overwrite share SEL_SAVE here; the request called below tells them apart.
        s->m_selectionMode = s->m_changeSelectionMode = c.op == kDelete ? State::SEL_DELETE : State::SEL_SAVE;
        hw::mc::FailNext(c.cmd, c.cmd == sceMcFuncNoDelete ? 1 : 5, sceMcResFailure);
        if (c.op == kSave) s->RequestSave();
        else if (c.op == kOverwrite) s->RequestOverwrite();
        else s->RequestDelete();
        // As with a save from the menu, the request is carried out on the 20th frame, so the armed
        // failure is met within this call.
        Frames(s, 20);
        EXPECT_EQ(Screen(), c.failed);
        EXPECT_EQ(CareerFiles(), std::vector<std::string>{"rLondon - JUMP"});
        EXPECT_EQ(g_careerSaver.LoadReplay("ALICE", LONDON_FILM, "JUMP"), mcOK);
        // Leaves the failure screen so that the next case starts from the menu again.
        Send(SRI_CANCEL_CHECK);
    }
}

TEST_F(SaveReplayMenuTest, TheTrainingModeSavesTrainingReplaysAndOnlyAnArenaReplayLoadAnswersOne) {
    // Mode 3, pushed alone: the arena folder's "t-" files.
    SetGameState(GS_CSaveCareerReplayState, nullptr, State::MODE_SAVE_TRAINING_GAME_REPLAY);
    g_pSystem->ManageGameState();
    State* s = State::GetCurrentState();
    ASSERT_NE(s, nullptr);
    std::snprintf(s->m_saveName, sizeof s->m_saveName, "LAP");
    s->m_selectionMode = State::SEL_SAVE;
    s->RequestSave();
    Frames(s, 20);
    EXPECT_EQ(Screen(), "SAOK");
    MUEntry list[6];
    // The listing is asked of the training saver, so the replay must have gone to its files and
    // not to the career's. The count is the number of entries filled, and the name comes back
    // without its "t-".
    ASSERT_EQ(g_trainingSaver.GetReplayListing(list, 6), 1);
    EXPECT_STREQ(list[0].filename, "LAP");
    Send(SRI_END);
    g_pSystem->ManageGameState();

    // The load modes on the arena editor's library: only an arena replay's load answers 1.
    SCompiledTsdHeader* sprites = nullptr;
    // The handler given to this library does nothing. Send calls the save menu's handler directly,
    // so no item here depends on it.
    IFrontend* editor = InitaliseMenuSystem(kArenaMenus, kvfep::kInGameSpriteSet, [](unsigned short, unsigned short, unsigned short*) {}, sprites);
    ASSERT_NE(editor, nullptr);
    CArenaEditState::m_piSaveLoadMenus = editor;
    // Screen() follows the play's library, while the load modes show their screens on the
    // editor's. A label can fill all four characters with no terminator, so the length is capped.
    const auto screen = [editor] {
        const char* label = editor->GetScreenLabel();
        return label ? std::string(label, strnlen(label, 4)) : "";
    };
    // A layout with a single piece is loaded first so that the arena saver has something to store.
    // Both files are called PARK, so the two modes can share the same steps.
    const std::vector<uint8_t> layout = kvlayout::Write({{{0, 11.0f, 0.0f, 16.0f, 0.0f, 0.75f}}});
    ASSERT_TRUE(g_pArenaLayoutPack->LoadGeneralBuffer(layout.data(), static_cast<unsigned>(layout.size())));
    ASSERT_EQ(g_arenaSaver.CreateLayout("PARK"), mcOK);
    ASSERT_EQ(g_arenaSaver.CreateReplay("PARK"), mcOK);
    for (int mode : {State::MODE_LOAD_ARENA_LAYOUT, State::MODE_LOAD_ARENA_REPLAY}) {
        SCOPED_TRACE(mode);
        SetGameState(GS_CSaveCareerReplayState, nullptr, mode);
        g_pSystem->ManageGameState();
        s = State::GetCurrentState();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(screen(), "LOAR");
        Send(SRI_LOAD_MODE);
        Frames(s, 1);
        Send(SaveMenuSlotItem(0));
        EXPECT_EQ(screen(), "LOAD");
        Frames(s, 20);
        EXPECT_EQ(screen(), "LOOK");
        EXPECT_TRUE(s->m_bLoadOk);
        // "Again" loads the file tried last.
        s->m_saveName[0] = 0;
        // The name was blanked first, so PARK can only come back from what the menu remembered of
        // the last load.
        Send(SRI_LOAD_AGAIN);
        EXPECT_EQ(screen(), "LOAD");
        EXPECT_STREQ(s->m_saveName, "PARK");
        Frames(s, 20);
        EXPECT_EQ(screen(), "LOOK");
        // Both loads succeeded, so the difference comes from the mode alone: 1 for a replay and 0
        // for a layout.
        EXPECT_EQ(s->OnFinish(), mode == State::MODE_LOAD_ARENA_REPLAY ? 1u : 0u);
        Send(SRI_END);
        g_pSystem->ManageGameState();
    }
    // The shared pointer is cleared before the library is deleted, so it never points to freed
    // menus.
    CArenaEditState::m_piSaveLoadMenus = nullptr;
    DeleteFEInterface(editor);
}

} // namespace
