// What the menus refuse and what they say is missing: a training course the card has not opened
// answers disabled and is not started whatever sends its command; the card's file lists disable
// the slots past their listing and show the one line that says why the list is empty; and a
// trailer that could not play leaves a notice that the next front end opens on.
#include "frontend/FrontendFixture.h"

#include "Frontend/FECommands.h"
#include "Frontend/FENotice.h"

namespace {

using fetest::FrontendState;
using fetest::Sounds;

class LockedAndMissing : public FrontendState {
protected:
    static unsigned short StateReply(unsigned short id) {
        alignas(8) unsigned short reply[FE_REPLY_BUFFER_BYTES / 2] = {};
        FE_MessageHandler(130, id, reply);
        EXPECT_EQ(reply[0], 0xFFFC) << "item " << id;
        return reply[2];
    }
    // The information line of a file list that shows (0): the one item, or 0 for none.
    static unsigned short ShownInfo() {
        unsigned short shown = 0;
        for (unsigned short id : {FEI_CARD_INFO_NO_CARD, FEI_CARD_INFO_NO_CAREER, FEI_CARD_INFO_NO_FILES}) {
            const unsigned short s = StateReply(id);
            EXPECT_TRUE(s == 0 || s == 1) << id;
            if (s == 0) {
                EXPECT_EQ(shown, 0) << "two lines shown";
                shown = id;
            }
        }
        return shown;
    }
};

// A fresh card opens only the first precision test (auto test 0): the first speed test (race
// track 0) and the first skill test (barrel chase 0) answer disabled, and their commands start
// nothing, with the cancel sound; with the locks off (an unlocked game) they answer open.
TEST_F(LockedAndMissing, ALockedTrainingCourseIsDisabledAndRefused) {
    Start();
    Frame();
    const int level = gs_LevelList.GetLevelIndex(), mission = gs_LevelList.GetMissionIndex();
    EXPECT_EQ(StateReply(FEI_TRAINING_PRECISION_1), 4);
    for (int id : {FEI_TRAINING_PRECISION_1 + 1, int(FEI_TRAINING_SPEED_1), int(FEI_TRAINING_SKILL_1)}) {
        SCOPED_TRACE("item " + std::to_string(id));
        EXPECT_EQ(StateReply(static_cast<unsigned short>(id)), 2);
        Sounds::Clear();
        Send(static_cast<unsigned short>(id));
        EXPECT_FALSE(Removed()) << "a locked test started";
        EXPECT_EQ(exitReason, 0);
        EXPECT_EQ(gs_LevelList.GetLevelIndex(), level);
        EXPECT_EQ(gs_LevelList.GetMissionIndex(), mission);
        EXPECT_EQ(Sounds::Played(), std::vector<int>{IDS_FE_CANCEL});
    }
    SaveGameFiles.m_aTrackGameLockStatus[0] = SA_ELS_Newly_Unlocked;
    EXPECT_EQ(StateReply(FEI_TRAINING_SPEED_1), 4) << "opened by the career";
    gs_bGameLocked = 0;
    EXPECT_EQ(StateReply(FEI_TRAINING_SKILL_1), 4) << "no locks in an unlocked game";
    gs_bGameLocked = 1;
}

// Each file list's state in turn, from its mode and what the card holds.
TEST_F(LockedAndMissing, TheFileListsSayWhatIsMissingAndDisableEmptySlots) {
    static int s_careers = 0, s_replays = 0;
    felink::Get().pfnCareerListing = [](char (*names)[32], int max) {
        for (int i = 0; i < s_careers && i < max; ++i) std::snprintf(names[i], 32, "CAREER%d", i);
        return s_careers;
    };
    felink::Get().pfnReplayListing = [](const char*, int film, char (*names)[32], int max) {
        const int n = film == 0 ? s_replays : 0;
        for (int i = 0; i < n && i < max; ++i) std::snprintf(names[i], 32, "REPLAY%d", i);
        return n;
    };
    struct Case {
        const char* what;
        bool card, careerLoaded, replays;
        int careers, replayCount;
        unsigned short info;   // the line shown, 0 none
        int openSlots;         // slots answering 4, from the first
    };
    const Case cases[] = {
        {"careers, no card", false, false, false, 0, 0, FEI_CARD_INFO_NO_CARD, 0},
        {"careers, an empty card", true, false, false, 0, 0, FEI_CARD_INFO_NO_FILES, 0},
        {"careers, two on the card", true, false, false, 2, 0, 0, 2},
        // The listing of a career not loaded is not offered.
        {"replays before any career", true, false, true, 1, 3, FEI_CARD_INFO_NO_CAREER, 0},
        {"replays, a career without any", true, true, true, 1, 0, FEI_CARD_INFO_NO_FILES, 0},
        {"replays, three of the film", true, true, true, 1, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_careers = c.careers;
        s_replays = c.replayCount;
        felink::ForgetCareer();
        if (c.careerLoaded) felink::MarkCareerValid();
        hw::mc::CardImage card;
        if (!c.card) card.state = hw::mc::CardState::None;
        Start(card);
        Frame();
        Send(c.replays ? FEI_LOAD_REPLAY_MODE : FEI_LOAD_CAREER_MODE);
        EXPECT_EQ(ShownInfo(), c.info);
        for (int slot = 0; slot < FE_MAX_REPLAYS; ++slot)
            EXPECT_EQ(StateReply(static_cast<unsigned short>(FEI_ACCEPT_FILE_0 + slot)), slot < c.openSlots ? 4 : 2)
                << "slot " << slot;
        Finish();
        g_IMemory->WaitForCompletion();
    }
}

// The trailer's notice is kept for the next front end only, which opens on the screen saying it.
TEST_F(LockedAndMissing, ATrailerNoticeOpensTheNextFrontEndOnItsScreen) {
    const struct {
        FE_NOTICE notice;
        const char* screen;
    } cases[] = {{FE_NOTICE_TRAILER_NO_CAREER, "TRNC"},
                 {FE_NOTICE_TRAILER_DAMAGED, "TRDA"},
                 {FE_NOTICE_TRAILER_NOT_READY, "TRNR"},
                 {FE_NOTICE_TRAILER_UNPLAYABLE, "TRNP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        PostFrontendNotice(c.notice);
        Start();
        EXPECT_EQ(Label(), c.screen);
        // OK goes back to the main menu.
        Frames(4);
        Frame(MENU_SELECT);
        Frames(30);
        EXPECT_EQ(Shown(), "MAIN");
        Finish();
        g_IMemory->WaitForCompletion();
        Start();
        EXPECT_EQ(Label(), "MAIN") << "the notice is said once";
        Finish();
        g_IMemory->WaitForCompletion();
    }
}

} // namespace
