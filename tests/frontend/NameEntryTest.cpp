// Name entry for a new career: the letter wheel and its illegal characters, the seven-letter
// limit, the blinking cursor, the refusals and their texts, the hidden names, and what an
// accepted name starts; then the career screen's lock states and score text.
#include "frontend/FrontendFixture.h"

#include "Frontend/FECommands.h"
#include "System/language/LocalText.h"

namespace {

using fetest::FrontendState;
using fetest::Sounds;

// Typed names go through the menu's own messages, so a test meets the wheel, the length limit and
// the sounds as a player would. The cases share the globals playerName, currentNameLetter and
// flashValue with the front end, which is why an entry begins with StartEntry or a fresh setup
// message.
class NameEntry : public FrontendState {
protected:
    // Leaves the wheel on the last letter added, which later checks depend on: after "AB" the
    // wheel still shows B. A repeated letter needs no turn. The guard of 200 is more than two full
    // turns of 86, so a letter the wheel lacks ends in the assertion instead of an endless loop.
    // That assertion leaves this helper, not the calling test.
    void Type(const std::string& name) {
        for (char c : name) {
            // Turn the wheel to the letter, then add it.
            for (int guard = 0; guard < 200 && currentNameLetter != c; ++guard) Send(FEI_NAME_NEXT_LETTER);
            ASSERT_EQ(currentNameLetter, c);
            Send(FEI_NAME_ADD);
        }
    }
    // Eight trims are one more than the longest name of seven letters, so trims also reach an
    // already empty name, which stays empty. The sounds are cleared last so that a test counts
    // just those that follow.
    void StartEntry() {
        Send(FEI_NAME_SETUP);
        // The proposed name is typed over: start from nothing.
        for (int i = 0; i < 8; ++i) Send(FEI_NAME_TRIM);
        Sounds::Clear();
    }
};

TEST_F(NameEntry, TheWheelSkipsIllegalCharactersBothWays) {
    Start();
    StartEntry();
    std::string seen;
    // The characters from space to ~ number 95, and the nine refused below leave 86. Starting on
    // A, 86 steps therefore end on A again.
    for (int i = 0; i < 86; ++i) {
        Send(FEI_NAME_NEXT_LETTER);
        seen += currentNameLetter;
    }
    for (char bad : {'*', '?', '/', '\\', '_', '|', '}', '{', '@'}) EXPECT_EQ(seen.find(bad), std::string::npos) << bad;
    for (char good : {' ', '~', 'Z', '0', '!'}) EXPECT_NE(seen.find(good), std::string::npos) << good;
    EXPECT_EQ(seen.back(), 'A') << "86 legal characters: the wheel comes round in 86 steps";
    EXPECT_EQ(seen.size(), 86u);
    Send(FEI_NAME_PREV_LETTER);
    EXPECT_EQ(currentNameLetter, seen[seen.size() - 2]);
    // Space is the lowest character accepted; 1F and 7F lie just outside the printable range at
    // either end.
    EXPECT_TRUE(CheckLetterOk(' '));
    EXPECT_FALSE(CheckLetterOk('\x1F'));
    EXPECT_FALSE(CheckLetterOk('\x7F'));
    EXPECT_FALSE(CheckLetterOk('@'));
}

TEST_F(NameEntry, AnEighthLetterIsRefused) {
    Start();
    StartEntry();
    Type("KESTRAV");
    EXPECT_STREQ(playerName, "KESTRAV");
    Sounds::Clear();
    // The wheel still shows V, so without the limit this would add a second V as the eighth
    // letter.
    Send(FEI_NAME_ADD);
    EXPECT_STREQ(playerName, "KESTRAV");
    EXPECT_EQ(m_pState->m_nameEntryFail, NE_FAIL_TOO_LONG);
    EXPECT_EQ(Sounds::Played(), std::vector<int>{IDS_FE_CANCEL});
    EXPECT_EQ(Narrow(TextReply(FEI_TEXT_NAME_ENTRY_INFO)),
              lgGetText(T_You_have_reached_the_maximum_number_of_characters));
    // Any input clears the reason.
    Frame(MENU_DOWN);
    EXPECT_EQ(m_pState->m_nameEntryFail, NE_FAIL_NONE);
    EXPECT_EQ(Narrow(TextReply(FEI_TEXT_NAME_ENTRY_INFO)), "");
}

TEST_F(NameEntry, TheCursorShowsOnTwelveOfEveryTwentyFiveCalls) {
    Start();
    StartEntry();
    Type("AB");
    int withCursor = 0;
    // GetPlayerName advances the blink as it is called, so calling it is itself the clock. The
    // wheel's letter B follows the typed "AB" while the cursor shows. 250 calls are ten whole
    // periods of 25, giving 10 x 12 = 120 whatever the phase at the start.
    for (int i = 0; i < 250; ++i) withCursor += std::string(GetPlayerName()) == "ABB";
    EXPECT_EQ(withCursor, 120);
    // A space shows as an underscore.
    for (int guard = 0; guard < 200 && currentNameLetter != ' '; ++guard) Send(FEI_NAME_PREV_LETTER);
    // Sets the blink to its visible part, since the 250 calls above have moved it on.
    flashValue = 0;
    EXPECT_EQ(Narrow(TextReply(FEI_TEXT_PLAYER_NAME)), "AB_");
    // From the end of the front end on (blink value 16) the name is shown without its letter.
    flashValue = 16;
    EXPECT_STREQ(GetPlayerName(), "AB");
}

// One refused name, with the reason the state must record and the text the information line must
// then give.
struct RefusalCase {
    const char* name;
    eNameEntryFailReasons reason;
    ELocalTextId text;
};

TEST_F(NameEntry, EmptyAndBlankNamesAreRefused) {
    const RefusalCase cases[] = {{"", NE_FAIL_NO_CHARS, T_Name_must_contain_some_characters},
                                 {"   ", NE_FAIL_INVALID_NAME, T_Invalid_name}};
    Start();
    for (const RefusalCase& c : cases) {
        StartEntry();
        // The name is written straight into the buffer and accepted by a direct call, so the check
        // on acceptance is tried without the wheel or the add message.
        std::snprintf(playerName, sizeof playerName, "%s", c.name);
        exitReason = 0;
        AcceptNameEntry();
        EXPECT_EQ(m_pState->m_nameEntryFail, c.reason) << '"' << c.name << '"';
        EXPECT_EQ(Narrow(TextReply(FEI_TEXT_NAME_ENTRY_INFO)), lgGetText(c.text));
        EXPECT_EQ(Sounds::Played(), std::vector<int>{IDS_FE_CANCEL});
        EXPECT_EQ(exitReason, 0);
        // A refused name must not begin a card request.
        EXPECT_EQ(m_pState->m_memcardMode, FE_MC_MODE_NOT_ACTIVE);
    }
}

// The flags tell which unlocks a name gives. Each is judged by one sample entry that a new career
// leaves locked: toy 20, car 7 and auto test 2, with the cheat read through IsCheatOn.
struct HiddenCase {
    const char* name;
    const char* screen;
    bool toys, cars, cheat, training;
};

TEST_F(NameEntry, HiddenNamesUnlockAndKeepTheEntryOpen) {
    const HiddenCase cases[] = {
        {"TOYBOX", "ULTO", true, false, false, false},
        {"GARAGE", "ULCA", false, true, false, false},
        {"FILMBUF", "ULFI", false, false, true, false},
        {"EVERY", "ULME", true, true, true, true},
    };
    Start();
    for (const HiddenCase& c : cases) {
        // Unlocks stay in these globals from one name to the next, so without the reset a later
        // case would see what an earlier one opened.
        gs_iCheatUnlocks = 0;
        Career = CCareer();
        SaveGameFiles = CSaveGameFiles();
        SetCheat(false);
        StartEntry();
        Type(c.name);
        exitReason = 0;
        Send(FEI_NAME_ACCEPT);
        EXPECT_EQ(Shown(), c.screen) << c.name;
        EXPECT_TRUE(bEnteringName) << c.name;
        EXPECT_EQ(exitReason, 0) << c.name;
        EXPECT_EQ(Career.m_aToyLockStatus[20] == SA_ELS_Newly_Unlocked, c.toys) << c.name;
        EXPECT_EQ(Career.m_aCarLockStatus[7] == SA_ELS_Newly_Unlocked, c.cars) << c.name;
        EXPECT_EQ(IsCheatOn(), c.cheat) << c.name;
        EXPECT_EQ(SaveGameFiles.m_aAutoTestGameLockStatus[2] == SA_ELS_Newly_Unlocked, c.training) << c.name;
        // The first car was unlocked already and stays as it was.
        EXPECT_EQ(Career.m_aCarLockStatus[0], u32{SA_ELS_Newly_Unlocked});
    }
}

// The hidden name must match as a whole: TOYBOXY begins with TOYBOX, yet it unlocks nothing and
// starts a career. Acceptance also makes it the default name and asks for the new career to be
// written to the card.
TEST_F(NameEntry, ALongerNameThatStartsWithAHiddenOneIsAnOrdinaryName) {
    Start();
    StartEntry();
    Type("TOYBOXY");
    Send(FEI_NAME_ACCEPT);
    EXPECT_FALSE(bEnteringName);
    EXPECT_EQ(exitReason, FE_EXIT_NEW_GAME);
    EXPECT_EQ(Career.m_aToyLockStatus[20], u32{SA_ELS_Locked});
    EXPECT_STREQ(Career.PlayerName, "TOYBOXY");
    EXPECT_STREQ(defaultPlayerName, "TOYBOXY");
    EXPECT_EQ(m_pState->m_memcardMode, FE_MC_MODE_NEW_CAREER);
}

// Uses the setup message alone, because StartEntry would trim away the proposed name "ULO" that
// the fixture put in defaultPlayerName.
TEST_F(NameEntry, CancelGoesBackToTheProposedName) {
    Start();
    Send(FEI_NAME_SETUP);
    EXPECT_STREQ(playerName, "ULO");
    Send(FEI_NAME_ADD);
    EXPECT_STREQ(playerName, "ULOA");
    Send(FEI_NAME_CANCEL);
    EXPECT_STREQ(playerName, "ULO");
    EXPECT_FALSE(bEnteringName);
}

// ---- The career screen's services ------------------------------------------------------------

TEST_F(NameEntry, CareerStuntsOpenWithProgressUnlessTheCheatOrUnlockedGame) {
    // Replaces the disc made in SetUp with one that also holds these level and stunt files, before
    // Start brings up the front end.
    WriteDisc({"LEVELS/LONDON.LVL", "STUNTS/LONDON/STUNT1.MPS", "STUNTS/LONDON/STUNT2.MPS", "STUNTS/LONDON/STUNT3.MPS",
               "LEVELS/MONACO4.LVL", "STUNTS/MONACO/STUNT25.MPS", "LEVELS/ARENA.LVL", "STUNTS/ARENA/ASTUNT5.MPS"});
    Start();
    alignas(8) unsigned short reply[FE_REPLY_BUFFER_BYTES / 2] = {};
    // Asks for the item's state as a menu button does: 0xFFFC marks a state reply, and the third
    // word is 4 for open or 2 for disabled. The buffer is cleared first so that an earlier answer
    // cannot pass for a new one.
    auto state = [&](int film, int stunt) {
        std::memset(reply, 0, sizeof reply);
        FE_MessageHandler(130, FECareerStuntItem(film, stunt), reply);
        EXPECT_EQ(reply[0], 0xFFFC);
        return reply[2];
    };
    EXPECT_EQ(state(0, 0), 4);
    EXPECT_EQ(state(0, 1), 2);
    EXPECT_EQ(state(6, 4), 2);
    Career.MissionNum = 1; // "fstunt 1" passed
    EXPECT_EQ(state(0, 1), 4);
    // A closed stunt's button does nothing; an open one starts its level.
    Send(FECareerStuntItem(0, 2));
    EXPECT_FALSE(Removed());
    Send(FECareerStuntItem(0, 1));
    EXPECT_TRUE(Removed());
    EXPECT_EQ(gs_LevelList.GetMissionIndex(), 1);
    g_bRemoveGameState = 0;
    SetCheat(true);
    EXPECT_EQ(state(6, 4), 4);
    SetCheat(false);
    // The unlocked game opens everything, cars and toys too.
    UnlockGame();
    EXPECT_EQ(state(5, 4), 4);
    EXPECT_EQ(Career.m_aCarLockStatus[51], u32{SA_ELS_Newly_Unlocked});
    EXPECT_EQ(Career.m_aToyLockStatus[33], u32{SA_ELS_Newly_Unlocked});
    // TearDown does not restore this lock, so the test puts it back itself.
    gs_bGameLocked = 1;
}

TEST_F(NameEntry, TrainingCoursesReplyByTheirLocks) {
    Start();
    SaveGameFiles.m_aAutoTestGameLockStatus[2] = SA_ELS_Newly_Unlocked;
    unsigned short reply[8] = {};
    // Returns 0 when the course's own lock is open and 1 otherwise, while the button's state goes
    // into the reply.
    EXPECT_EQ(GetTrainingGameLockStatus(2, 2, reply), 0);
    EXPECT_EQ(reply[0], 0xFFFC);
    EXPECT_EQ(reply[2], 4);
    EXPECT_EQ(GetTrainingGameLockStatus(2, 3, reply), 1);
    EXPECT_EQ(reply[2], 2);
    EXPECT_EQ(GetTrainingGameLockStatus(4, 0, reply), 1) << "no such game";
    gs_bGameLocked = 0;
    // Here the result and the reply differ: the course's own lock is still closed, so 1 comes
    // back, but the button is told 4.
    EXPECT_EQ(GetTrainingGameLockStatus(2, 3, reply), 1);
    EXPECT_EQ(reply[2], 4) << "an unlocked game opens every button";
    gs_bGameLocked = 1;
}

TEST_F(NameEntry, ScorePercentageTextDependsOnTheFilm) {
    Start();
    Career.LondonStuntPercentages[0] = 87;
    Career.SwitzStuntPercentages[0] = 100;
    Career.ArenaShow1 = 64;
    filmoLevel = 0;
    // The London figure is padded to three places before the sign, so 87 gains a space and 100
    // would not; the arena's 64 further down has no padding.
    EXPECT_EQ(Narrow(TextReply(FEI_TEXT_SCORE_PERCENTAGE)), "87 %");
    filmoLevel = 3;
    EXPECT_EQ(Narrow(TextReply(FEI_TEXT_SCORE_PERCENTAGE)), "100%");
    filmoLevel = 6; // the arena row: its first show
    EXPECT_EQ(Narrow(TextReply(FEI_TEXT_SCORE_PERCENTAGE)), "64%");
    filmoLevel = 0;
}

TEST_F(NameEntry, TrainingLaunchersSetTheLevelList) {
    struct Case {
        bool (*launch)(int);
        int n, level, mission;
    };
    // Launchers count from one. Precision and skill tests keep one level and choose the mission,
    // so precision 3 gives level 20, mission 2. Speed tests have a level apiece with mission 0, so
    // speed 7 gives level 20 + 7 = 27.
    const Case cases[] = {{&PlayPrecisionTest, 1, 20, 0}, {&PlayPrecisionTest, 3, 20, 2}, {&PlaySkillTest, 2, 28, 1},
                          {&PlaySpeedTest, 1, 21, 0},     {&PlaySpeedTest, 7, 27, 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(c.launch(c.n)) << c.n;
        EXPECT_EQ(gs_LevelList.GetLevelIndex(), c.level) << c.n;
        EXPECT_EQ(gs_LevelList.GetMissionIndex(), c.mission) << c.n;
    }
    EXPECT_FALSE(PlaySpeedTest(8)); // no such course
    // A refused launch leaves the level list alone: 27 is still there from the last case in the
    // table.
    EXPECT_EQ(gs_LevelList.GetLevelIndex(), 27);
    EXPECT_FALSE(IsGreenClipOn());
    ToggleGreenClip();
    EXPECT_TRUE(IsGreenClipOn());
    ToggleGreenClip();
    EXPECT_FALSE(IsGreenClipOn());
}

TEST_F(NameEntry, PlayTrailerRequestsTheTrailerStateForTheFilm) {
    Start();
    filmoLevel = 0;
    // The change of state is requested through globals and not made at once, so the front end
    // stays current until TearDown finishes it.
    PlayTrailer();
    EXPECT_EQ(gs_dwPendingGameState, 10235u);
    EXPECT_EQ(gs_dwStateParam, 0u);
    EXPECT_TRUE(Removed());
    EXPECT_STREQ(GetMemoryCardFileName(), "");
}

} // namespace
