// The front end's card requests: what the new-career mode decides for each card, the countdown
// before each operation, the failures that end on their screens with nothing lost, the format on
// the way, loading a career, the options and a replay, saving the options, and cards pulled in
// the middle.
#include "frontend/FrontendFixture.h"

#include <algorithm>

#include "Frontend/FECommands.h"
#include "Game/Savers.h"

namespace {

using fetest::FrontendState;
using hw::mc::CardImage;
using hw::mc::CardState;

// Stands in for the career saver behind the front end's link. Each create, overwrite, load and
// replay call appends one line of text to calls and returns result, so a test can check which
// operation ran, with which name and in what order, without a real save.
struct Saver {
    static inline std::vector<std::string> careers;
    static inline std::vector<std::string> calls;
    // Returned by all four operations. 0 is success, and the tests use 3 and 4 as failures. It is
    // read when the operation runs, so a test may still change it while the countdown is running.
    static inline int result = 0;
    // Counts the calls that mark the career valid, which the tests expect once after a successful
    // create or load and not at all after a failure.
    static inline int valid = 0;
    // Copies at most max names, each cut to 31 characters and a terminator, and returns how many
    // were written. The order of careers is kept, so it decides which file item shows which name.
    static int Listing(char (*names)[32], int max) {
        int n = 0;
        for (const auto& c : careers)
            if (n < max) std::snprintf(names[n++], 32, "%s", c.c_str());
        return n;
    }
    static int Create(const char* name) {
        calls.push_back(std::string("create ") + name);
        return result;
    }
    static int Overwrite(const char* name) {
        calls.push_back(std::string("overwrite ") + name);
        return result;
    }
    static int Load(const char* name) {
        calls.push_back(std::string("load ") + name);
        return result;
    }
    static int LoadReplay(const char* career, int film, const char* replay) {
        calls.push_back(std::string("replay ") + career + " " + std::to_string(film) + " " + replay);
        return result;
    }
    // Only film 0 has replays. They are numbered from 1, so list index 1 is "r-Take2".
    static int Replays(const char*, int film, char (*names)[32], int max) {
        if (film != 0) return 0;
        for (int i = 0; i < 2 && i < max; ++i) std::snprintf(names[i], 32, "r-Take%d", i + 1);
        return 2;
    }
    static void Valid() { ++valid; }
};

// Connects the Saver to the front end and adds the steps these tests share: accepting a new
// career's name, running a countdown out and building cards in a given state.
class CardRequests : public FrontendState {
protected:
    void SetUp() override {
        FrontendState::SetUp();
        // Saver's members are static and outlive a test, so they are put back here; otherwise the
        // calls and results of one test would show up in the next.
        Saver::careers.clear();
        Saver::calls.clear();
        Saver::result = 0;
        Saver::valid = 0;
        auto& l = felink::Get();
        l.pfnCareerListing = &Saver::Listing;
        l.pfnCreateCareer = &Saver::Create;
        l.pfnOverwriteCareer = &Saver::Overwrite;
        l.pfnLoadCareer = &Saver::Load;
        l.pfnLoadReplay = &Saver::LoadReplay;
        l.pfnReplayListing = &Saver::Replays;
        l.pfnMarkCareerValid = &Saver::Valid;
    }
    // The name typed and accepted: the card side of a new career starts.
    void NewCareer(const char* name) {
        Frame(); // the first frame reads the card
        Send(FEI_NAME_SETUP);
        // The setup command fills playerName with the offered name, so the typed name has to be
        // written after it and before the accept.
        std::snprintf(playerName, sizeof playerName, "%s", name);
        Send(FEI_NAME_ACCEPT);
    }
    // Frames until the countdown runs out (or the state ends).
    void RunCountdown() {
        // The limit of 40 is well above the 24 steps a save starts with, so a countdown that gets
        // stuck fails the test's next check instead of looping for ever. The state's removal also
        // ends the loop, because a successful create ends the state.
        for (int i = 0; i < 40 && m_pState->m_memcardReqTimer > 0 && !Removed(); ++i) Frame();
    }
    // Fills the card with one file of whole 1024-byte clusters, holding back freeClusters and 2
    // more: CardFullTo(3) writes kMcCardClusters - 5 clusters. freeClusters must not exceed
    // kMcCardClusters - 2, or the negative count turns into a huge size in the cast.
    static CardImage CardFullTo(int freeClusters) {
        CardImage c;
        hw::mc::CardFolder d;
        d.name = "BESLES-99999OTHER";
        hw::mc::CardFile f;
        f.name = "Big";
        f.data.assign(1024u * static_cast<size_t>(kMcCardClusters - 2 - freeClusters), 0x33);
        d.files = {f};
        c.folders.push_back(d);
        return c;
    }
    static CardImage Card(CardState s) {
        CardImage c;
        c.state = s;
        return c;
    }
};

// One row of the new-career decision. The card is a function, not an image, so each row builds its
// own when its turn comes; screen is the label that Shown() must give.
struct DecisionCase {
    const char* name;
    std::function<CardImage()> card;
    std::vector<std::string> careers;
    const char* screen;
    MEMCARD_STATUS status;
};

TEST_F(CardRequests, NewCareerDecidesByTheCard) {
    // Every row types BOB, so only the second row has a clash of names. The six careers leave BOB
    // out on purpose: that row must stop on the number of careers, not on the overwrite question.
    const DecisionCase cases[] = {
        {"free space", [] { return CardImage{}; }, {}, "NGSD", FE_MC_STATE_REQ_SAVE},
        {"name on card", [] { return CardImage{}; }, {"ANNA", "BOB"}, "NGOV", FE_MC_STATE_OVERWRITE_CHECK},
        {"six careers", [] { return CardImage{}; }, {"A", "B", "C", "D", "E", "F"}, "NDTO", FE_MC_STATE_MAXIMUM_SAVES},
        {"unformatted", [] { return Card(CardState::Unformatted); }, {}, "NGUF", FE_MC_STATE_UNFORMATTED},
        {"full", [] { return CardFullTo(3); }, {}, "NGIS", FE_MC_STATE_NO_SPACE},
        {"no card", [] { return Card(CardState::None); }, {}, "NGNC", FE_MC_STATE_NO_CARD},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the start, because NewCareer's first frame reads the card and the decision
        // rests on that reading.
        Saver::careers = c.careers;
        Start(c.card());
        NewCareer("BOB");
        EXPECT_EQ(m_pState->m_memcardMode, FE_MC_MODE_NEW_CAREER);
        EXPECT_EQ(m_pState->m_memcardStatus, c.status);
        EXPECT_EQ(Shown(), c.screen);
        // The exit reason is already a new game on every screen, the failures included, so it does
        // not show that a career was saved.
        EXPECT_EQ(exitReason, FE_EXIT_NEW_GAME);
        // The state is ended and the library reset so that the next row starts from the beginning
        // within the same test.
        Finish();
        ResetLibrary();
    }
}

TEST_F(CardRequests, TheCareerIsCreatedWhenTheCountdownReachesFour) {
    Start();
    NewCareer("BOB");
    ASSERT_EQ(m_pState->m_memcardReqTimer, 24);
    // Cancel is held back while the countdown runs.
    Frame(MENU_CANCEL);
    EXPECT_EQ(Shown(), "NGSD");
    // The cancel frame has already stepped the countdown, so the count starts at 1. Twenty frames
    // at one step each take the timer from 24 to 4, where the create is called.
    int frames = 1;
    while (Saver::calls.empty() && frames < 40) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(Saver::calls, std::vector<std::string>{"create BOB"});
    EXPECT_TRUE(Removed());
    EXPECT_EQ(Saver::valid, 1);
    EXPECT_STREQ(Career.PlayerName, "BOB");
    EXPECT_EQ(Finish(), static_cast<DWORD>(FE_EXIT_NEW_GAME));
}

TEST_F(CardRequests, AFailedSaveLeavesTheCareerAsItWasAndOffersTheRetry) {
    Start();
    // Progress that a fresh career would not have, so the checks after the failure can tell a kept
    // record from a reset one.
    Career.LevelNum = 7;
    Career.BangkokStuntPercentages[1] = 55;
    Saver::result = 3;
    NewCareer("BOB");
    RunCountdown();
    EXPECT_EQ(Shown(), "NGSE");
    EXPECT_EQ(m_pState->m_memcardStatus, FE_MC_STATE_SAVE_ERROR);
    EXPECT_EQ(Career.LevelNum, 7);
    EXPECT_EQ(Career.BangkokStuntPercentages[1], 55);
    EXPECT_FALSE(Removed());
    EXPECT_EQ(Saver::valid, 0);
    // Retry after a career of that name appeared: overwritten without the question.
    Saver::careers = {"BOB"};
    Saver::result = 0;
    // Reads the card again at once, so the retry decides with BOB in the listing. The retry then
    // goes straight to the overwrite request instead of the overwrite check.
    m_pState->UpdateCardInfo();
    Send(FEI_RETRY_NEW_CAREER);
    EXPECT_EQ(m_pState->m_memcardStatus, FE_MC_STATE_REQ_OVERWRITE);
    RunCountdown();
    // Only the last call is compared, because the failed "create BOB" is still the first in the
    // list.
    EXPECT_EQ(Saver::calls.back(), "overwrite BOB");
    EXPECT_TRUE(Removed());
}

TEST_F(CardRequests, OverwriteQuestionAnsweredOverwrites) {
    Saver::careers = {"BOB"};
    Start();
    NewCareer("BOB");
    ASSERT_EQ(Shown(), "NGOV");
    Send(FEI_OVERWRITE_CAREER);
    EXPECT_EQ(Shown(), "NGSD");
    RunCountdown();
    // The whole list is compared, which also proves that no create was sent before or after the
    // overwrite.
    EXPECT_EQ(Saver::calls, std::vector<std::string>{"overwrite BOB"});
}

// The name offered by the name entry is one the card does not hold: the last name accepted, or
// after a clash (the overwrite question answered BACK) that name with the first free digit at its
// end; so accepting the offer creates a career and never replaces one.
TEST_F(CardRequests, TheNameOfferedIsOneTheCardDoesNotHold) {
    struct Case {
        std::vector<std::string> careers;
        const char* typed; // the name accepted last (meeting the question when the card holds it);
                           // null: a fresh start ("ULO")
        const char* offered;
    };
    // The digits start at 2 and the first free one is taken: with ULO, ULO2 and ULO3 on the card
    // the offer is ULO4. A seven-letter name has no room for another character, so the digit
    // replaces its last letter and ABCDEFG becomes ABCDEF2. A numbered name alone is no clash:
    // BOB2 on the card leaves BOB free.
    const Case cases[] = {
        {{}, nullptr, "ULO"},
        {{"ULO"}, nullptr, "ULO2"},
        {{"ANNA", "ULO", "ULO2", "ULO3"}, nullptr, "ULO4"},
        {{"BOB"}, "BOB", "BOB2"},
        {{"BOB", "BOB2"}, "BOB", "BOB3"},
        {{"ABCDEFG"}, "ABCDEFG", "ABCDEF2"},
        {{"BOB2"}, "BOB", "BOB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        Saver::careers = c.careers;
        Saver::calls.clear();
        std::snprintf(defaultPlayerName, sizeof defaultPlayerName, "%s", c.typed ? c.typed : "ULO");
        Start();
        Frame(); // the first frame reads the card
        // The question comes up only when the card holds the typed name. For the other rows the
        // name is just the default, and the offer is asked for directly.
        if (c.typed && std::find(c.careers.begin(), c.careers.end(), c.typed) != c.careers.end()) {
            NewCareer(c.typed);
            ASSERT_EQ(Shown(), "NGOV");
            Send(FEI_LEAVE_CARD_MODE); // BACK
        }
        Send(FEI_NAME_SETUP);
        EXPECT_STREQ(playerName, c.offered);
        Send(FEI_NAME_ACCEPT);
        EXPECT_NE(Shown(), "NGOV") << "the offer met the question";
        Finish();
    }
}

TEST_F(CardRequests, AnUnformattedCardIsFormattedOnTheWay) {
    Start(Card(CardState::Unformatted));
    NewCareer("BOB");
    ASSERT_EQ(Shown(), "NGUF");
    Send(FEI_FORMAT_CARD);
    EXPECT_EQ(Shown(), "Form");
    EXPECT_EQ(m_pState->m_memcardStatus, FE_MC_STATE_REQ_FORMAT);
    // The format's countdown steps twice a frame.
    Frames(9);
    // Nine frames make 18 steps and the card is still untouched; the tenth makes 20, the same
    // distance as a save's countdown from 24 to 4, and the format runs.
    EXPECT_EQ(hw::mc::Contents(0).state, CardState::Unformatted);
    Frame();
    EXPECT_EQ(hw::mc::Contents(0).state, CardState::Formatted);
    EXPECT_EQ(Shown(), "NGSD");
    EXPECT_EQ(m_pState->m_memcardStatus, FE_MC_STATE_REQ_SAVE);
    // The format leads straight into the save request, with a countdown of its own and without
    // asking for the name again.
    RunCountdown();
    EXPECT_EQ(Saver::calls, std::vector<std::string>{"create BOB"});
}

TEST_F(CardRequests, AFailedFormatEndsOnItsScreen) {
    Start(Card(CardState::Unformatted));
    NewCareer("BOB");
    // Armed before the format is requested, so that the format at the end of the countdown is the
    // call that fails. The twelve frames below go past the tenth, where it runs.
    hw::mc::FailNext(sceMcFuncNoFormat, 1);
    Send(FEI_FORMAT_CARD);
    Frames(12);
    EXPECT_EQ(Shown(), "FOFA");
    EXPECT_EQ(m_pState->m_memcardStatus, FE_MC_STATE_FORMAT_ERROR);
    EXPECT_TRUE(Saver::calls.empty());
}

TEST_F(CardRequests, LeavingTheNewCareerModeRestoresTheRecord) {
    Start(Card(CardState::None));
    Career.LevelNum = 4;
    Frame();
    Send(FEI_NAME_SETUP);
    std::snprintf(playerName, sizeof playerName, "NEWBIE");
    Send(FEI_NAME_ACCEPT);
    // Accepting the name writes it into the live record at once, even with no card present.
    // Leaving the mode therefore has to bring back the old name, here an empty one, along with the
    // progress.
    ASSERT_STREQ(Career.PlayerName, "NEWBIE");
    ASSERT_EQ(Shown(), "NGNC");
    Send(FEI_LEAVE_CARD_MODE);
    EXPECT_EQ(m_pState->m_memcardMode, FE_MC_MODE_NOT_ACTIVE);
    EXPECT_STREQ(Career.PlayerName, "");
    EXPECT_EQ(Career.LevelNum, 4);
}

TEST_F(CardRequests, ACareerIsChosenByItsFileAndLoaded) {
    Saver::careers = {"ANNA", "BOB"};
    Start();
    Frame();
    EXPECT_EQ(Narrow(TextReply(FEI_TEXT_CARD_FILE_0)), " ") << "outside a file-choosing mode";
    Send(FEI_LOAD_CAREER_MODE);
    EXPECT_EQ(Narrow(TextReply(FEI_TEXT_CARD_FILE_0)), "ANNA");
    EXPECT_EQ(Narrow(TextReply(FEI_TEXT_CARD_FILE_0 + 1)), "BOB");
    // Inside the mode an item past the last career is an empty text, while outside it every item
    // reads as a single space.
    EXPECT_EQ(Narrow(TextReply(FEI_TEXT_CARD_FILE_0 + 2)), "");
    Send(FEI_ACCEPT_FILE_0 + 4); // nothing there
    EXPECT_EQ(m_pState->m_memcardStatus, FE_MC_STATE_NO_ACTION);
    // The item's offset is the index into the listing, so 1 picks BOB, the second name.
    Send(FEI_ACCEPT_FILE_0 + 1);
    EXPECT_EQ(Shown(), "LOST");
    EXPECT_STREQ(m_pState->m_kestravaToLoad, "BOB");
    RunCountdown();
    EXPECT_EQ(Saver::calls, std::vector<std::string>{"load BOB"});
    EXPECT_EQ(Shown(), "LOOK");
    EXPECT_EQ(Saver::valid, 1);
    EXPECT_EQ(m_pState->m_memcardMode, FE_MC_MODE_NOT_ACTIVE);
}

TEST_F(CardRequests, ACareerThatFailsToLoadEndsOnItsScreen) {
    Saver::careers = {"ANNA"};
    Saver::result = 4;
    Start();
    Frame();
    Send(FEI_LOAD_CAREER_MODE);
    Send(FEI_ACCEPT_FILE_0);
    RunCountdown();
    EXPECT_EQ(Shown(), "LOFA");
    EXPECT_EQ(m_pState->m_memcardStatus, FE_MC_STATE_LOAD_ERROR);
    EXPECT_EQ(Saver::valid, 0);
}

TEST_F(CardRequests, ACardChangeWhileChoosingLeavesTheMode) {
    Saver::careers = {"ANNA"};
    Start();
    Frame();
    Send(FEI_LOAD_CAREER_MODE);
    hw::mc::Remove(0);
    // The removal is noticed some frames later, not at once, so the loop waits for the mode to
    // end, for at most 30 frames.
    for (int i = 0; i < 30 && m_pState->m_memcardMode != FE_MC_MODE_NOT_ACTIVE; ++i) Frame();
    EXPECT_EQ(m_pState->m_memcardMode, FE_MC_MODE_NOT_ACTIVE);
    EXPECT_TRUE(Saver::calls.empty());
}

TEST_F(CardRequests, AReplayIsChosenFromTheFilmsListAndPlayed) {
    Start();
    Frame();
    Send(FEI_LOAD_REPLAY_MODE);
    EXPECT_EQ(Narrow(TextReply(FEI_TEXT_CARD_FILE_0 + 1)), "r-Take2");
    Send(FEI_ACCEPT_FILE_0 + 1);
    EXPECT_EQ(Shown(), "RLWA");
    // Set after the choice but still in time, because the replay is loaded during the countdown
    // and not when the file is accepted.
    Saver::result = 4;
    RunCountdown();
    EXPECT_EQ(Shown(), "RLER");
    EXPECT_FALSE(Removed());
    Saver::result = 0;
    // The same item is accepted again from the failure screen, with no need to enter the replay
    // mode a second time.
    Send(FEI_ACCEPT_FILE_0 + 1);
    SetRecordReplayMode(1);
    RunCountdown();
    // The two spaces are right: the career name passed is empty, and it stands between the one
    // after "replay" and the one before the film number.
    EXPECT_EQ(Saver::calls.back(), "replay  0 r-Take2");
    EXPECT_TRUE(Removed());
    EXPECT_EQ(exitReason, FE_EXIT_PLAY_GAME);
}

// ---- The options file --------------------------------------------------------------------------

TEST_F(CardRequests, OptionsAreSavedAfterTheQuestionAndLoadedBack) {
    Start();
    Frame();
    userOptions.m_ScreenXOffset = 36;
    userOptions.m_fMusicVolume = 0.25f;
    Send(FEI_CONFIG_SAVE_MODE);
    EXPECT_EQ(Shown(), "SAVE");
    Send(FEI_CONFIG_SAVE);
    EXPECT_EQ(Shown(), "SCWA");
    RunCountdown();
    EXPECT_EQ(Shown(), "SCOK");
    EXPECT_EQ(m_pState->m_memcardMode, FE_MC_MODE_NOT_ACTIVE);
    auto file = FindFile(hw::mc::Contents(0), kvtest::kConfigFolder, "Config");
    ASSERT_TRUE(file.has_value());
    int32_t stored = 0;
    // The offset lies 40 bytes into the options, so with the four-byte checksum in front it is
    // read from bytes 44 to 47 of the file.
    std::memcpy(&stored, file->data.data() + 4 + 40, 4); // after the checksum word
    EXPECT_EQ(stored, 36);

    // Changed, then loaded back: the stored set is live and the new restore point.
    userOptions.m_ScreenXOffset = 0;
    // Both values differ from the stored 36 and 0.25, so the checks below can pass only if the
    // load really replaced them.
    userOptions.m_fMusicVolume = 1.0f;
    Send(FEI_CONFIG_LOAD_MODE);
    Send(FEI_CONFIG_LOAD);
    EXPECT_EQ(Shown(), "SLWA");
    RunCountdown();
    EXPECT_EQ(Shown(), "LCOk");
    EXPECT_EQ(userOptions.m_ScreenXOffset, 36);
    EXPECT_FLOAT_EQ(defaultOptions.m_fMusicVolume, 0.25f);
    int lx = 0, ly = 0;
    m_pState->GetInterface()->GetScreenOffset(&lx, &ly);
    EXPECT_EQ(lx, 36);
}

TEST_F(CardRequests, ADamagedOptionsFileLeavesTheOptionsAsTheyWere) {
    CardImage card;
    hw::mc::CardFolder d;
    d.name = kvtest::kConfigFolder;
    hw::mc::CardFile config;
    config.name = "Config";
    config.data.assign(100, 0x5A); // cut short
    d.files = {config};
    card.folders.push_back(d);
    Start(card);
    Frame();
    userOptions.m_ScreenXOffset = 12;
    const FE_USER_OPTIONS before = userOptions;
    Send(FEI_CONFIG_LOAD_MODE);
    Send(FEI_CONFIG_LOAD);
    RunCountdown();
    EXPECT_EQ(Shown(), "LCFa");
    // Compares the set byte for byte, so even a partial copy from the short file would be caught.
    EXPECT_EQ(std::memcmp(&before, &userOptions, sizeof before), 0);
}

struct SaveScreenCase {
    const char* name;
    std::function<CardImage()> card;
    const char* screen;
    MEMCARD_STATUS status;
};

TEST_F(CardRequests, OptionsSaveAsksByTheCard) {
    // The empty formatted card also gets the overwrite check, although it holds no options file
    // yet: the question is asked before every save that has room.
    const SaveScreenCase cases[] = {
        {"formatted", [] { return CardImage{}; }, "SAVE", FE_MC_STATE_OVERWRITE_CHECK},
        {"unformatted", [] { return Card(CardState::Unformatted); }, "SCFO", FE_MC_STATE_UNFORMATTED},
        {"no card", [] { return Card(CardState::None); }, "SCNO", FE_MC_STATE_NO_CARD},
        {"full", [] { return CardFullTo(1); }, "SCNS", FE_MC_STATE_NO_SPACE},
    };
    for (const SaveScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.card());
        Frame();
        Send(FEI_CONFIG_SAVE_MODE);
        EXPECT_EQ(Shown(), c.screen);
        EXPECT_EQ(m_pState->m_memcardStatus, c.status);
        Finish();
        ResetLibrary();
    }
}

TEST_F(CardRequests, ACardPulledWhileTheOptionsSaveCountsDownEndsOnItsFailureScreen) {
    Start();
    Frame();
    Send(FEI_CONFIG_SAVE_MODE);
    Send(FEI_CONFIG_SAVE);
    // Pulled after the request was accepted, so the save itself fails and its failure screen is
    // shown, not the no-card screen SCNO that entering the mode without a card gives.
    hw::mc::Remove(0);
    RunCountdown();
    EXPECT_EQ(Shown(), "SCFA");
    EXPECT_EQ(m_pState->m_memcardStatus, FE_MC_STATE_SAVE_ERROR);
}

TEST_F(CardRequests, ACardPulledWhileTheOptionsLoadCountsDownEndsOnItsFailureScreen) {
    Start();
    Frame();
    Send(FEI_CONFIG_LOAD_MODE);
    Send(FEI_CONFIG_LOAD);
    hw::mc::Remove(0);
    RunCountdown();
    // The same screen as for a damaged file: the load has one failure screen for both causes.
    EXPECT_EQ(Shown(), "LCFa");
}

TEST_F(CardRequests, ACardPulledWhileTheFormatCountsDownEndsOnItsFailureScreen) {
    Start(Card(CardState::Unformatted));
    NewCareer("BOB");
    Send(FEI_FORMAT_CARD);
    hw::mc::Remove(0);
    Frames(12);
    EXPECT_EQ(Shown(), "FOFA");
    // A failed format must not go on to the save that follows a good one.
    EXPECT_TRUE(Saver::calls.empty());
}

} // namespace
