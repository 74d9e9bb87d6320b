// The autosave state over the host card: off ends it in the tick it starts with the front end's
// handler untouched; the card checks show "NOCA", "SAVI" or "WRON"; the save runs 12 frames
// after "SAVI"; a failed save shows "SAFA" and retries; the player switches autosave off or backs
// out of "DISA" into the wrong-card mode; the handler is given back when the state ends. A live
// career stunt scored in the career play is on the card once the autosave has run.
#include "SaverFixture.h"

#include <string>
#include <vector>

#include "Frontend/FrontendGlobals.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/AutoSaveState.h"
#include "Game/InGameStates/ScoringState.h"
#include "career/CheckRun.h"
#include "fep/NullFrontend.h"

namespace {

using kvtest::kCareerFolder;
using kvtest::Savers;
using kvtest::TrailerDouble;

// The in-game front end as far as the autosave uses it: the screens it is told to show, its
// handler, and the label of the screen on top.
class RecordingFrontend : public kvfep::NullFrontend {
public:
    int Initalise(char*, FE_MESSAGE_HANDLER h, FE_OVERLOAD_ROUTINES*, int, int, int) override {
        handler = h;
        return 1;
    }
    FE_MESSAGE_HANDLER SetMessageHandler(FE_MESSAGE_HANDLER h) override {
        FE_MESSAGE_HANDLER old = handler;
        handler = h;
        return old;
    }
    void DrawScene() override { ++draws; }
    void SetScreen(char* label, bool clearStack, bool pushCurrent, bool) override {
        screens.push_back(label);
        top = label;
        pushes.push_back(pushCurrent && !clearStack);
    }
    void DropBack(unsigned char) override { top = "SARE"; }
    char* GetScreenLabel() override { return top.data(); }

    FE_MESSAGE_HANDLER handler = nullptr;
    std::vector<std::string> screens;
    std::vector<bool> pushes;
    std::string top = "MAIN";
    int draws = 0;
};

void PlayersHandler(unsigned short, unsigned short, unsigned short*) {}

class AutoSave : public Savers {
protected:
    void SetUp() override {
        Savers::SetUp();
        frontend.handler = &PlayersHandler;
        CAutoSaveState::s_pFrontendInterface = &frontend;
        kvtest::PlayStunt(0, 1); // "stunt 2" of "London"
        ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
        g_careerSaver.EnableAutoSave(true);
        g_bRemoveGameState = 0;
        state.m_dwID = CAutoSaveState::STATE_ID;
        g_pCurrentState = &state;
    }
    // The card pulled out, and the device told.
    void Pull() {
        hw::mc::Remove(0);
        for (int i = 0; i < 40 && !g_IMemory->HasDeviceChanged(true); ++i) {
            g_IMemory->Poll();
            if (Mem().IsDeviceBusy()) g_IMemory->WaitForCompletion();
        }
        g_IMemory->HasDeviceChanged(false);
    }
    void TearDown() override {
        g_pCurrentState = nullptr;
        g_bRemoveGameState = 0;
        CAutoSaveState::s_pFrontendInterface = nullptr;
        g_careerSaver.EnableAutoSave(false);
        Savers::TearDown();
    }
    // Ticks until the state asks to end, at most n.
    int TicksUntilEnd(int n) {
        for (int i = 1; i <= n; ++i) {
            state.OnUpdate();
            if (g_bRemoveGameState) return i;
        }
        return -1;
    }
    static void Command(unsigned short id) { CAutoSaveState::MessageHandler(131, id, nullptr); }

    RecordingFrontend frontend;
    CAutoSaveState state;
};

TEST_F(AutoSave, OffEndsAtOnceAndLeavesTheHandler) {
    g_careerSaver.EnableAutoSave(false);
    state.OnInitialise(nullptr, 0);
    EXPECT_TRUE(g_bRemoveGameState);
    EXPECT_EQ(frontend.handler, &PlayersHandler);
    EXPECT_TRUE(frontend.screens.empty());
    state.OnFinish();
    EXPECT_EQ(frontend.handler, &PlayersHandler);
}

TEST_F(AutoSave, SavesTwelveFramesAfterTheSavingScreen) {
    Career.MissionNum = 2;
    TrailerDouble::Give(kvsave::TrailerStream(6, 4000));
    state.OnInitialise(nullptr, 0);
    ASSERT_EQ(frontend.screens, std::vector<std::string>{"SAVI"});
    EXPECT_EQ(frontend.handler, &CAutoSaveState::MessageHandler);
    EXPECT_EQ(TicksUntilEnd(30), 12);
    std::vector<uint8_t> career = CardBytes(kCareerFolder, "Career");
    CCareer stored;
    ASSERT_EQ(CareerFileParse(career.data(), career.size(), stored, nullptr), mcOK);
    EXPECT_EQ(stored.MissionNum, 2);
    EXPECT_EQ(CardBytes(kCareerFolder, "sLondon")[0] | CardBytes(kCareerFolder, "sLondon")[1] << 8, 4008);
    state.OnFinish();
    EXPECT_EQ(frontend.handler, &PlayersHandler);
}

TEST_F(AutoSave, NoCardWaitsThenTheRightCardSaves) {
    hw::mc::CardImage card = hw::mc::Contents(0);
    Pull();
    state.OnInitialise(nullptr, 0);
    EXPECT_EQ(frontend.screens.back(), "NOCA");
    EXPECT_EQ(TicksUntilEnd(40), -1);
    EXPECT_EQ(state.currentMode, ASS_MC_NC);
    hw::mc::Insert(0, card);
    EXPECT_GT(TicksUntilEnd(80), 12);
    EXPECT_EQ(frontend.screens.back(), "SAVI");
}

TEST_F(AutoSave, WrongCardAndTheDisableScreen) {
    kvsave::CareerRecord other;
    other.name = "ALICE";
    PutCardFile(kCareerFolder, "Career", kvsave::CareerFile(other)); // another console's save
    state.OnInitialise(nullptr, 0);
    EXPECT_EQ(frontend.screens.back(), "WRON");
    EXPECT_EQ(TicksUntilEnd(20), -1);
    Command(IDM_MC_SAVE_DISABLE);
    EXPECT_EQ(frontend.screens.back(), "DISA");
    EXPECT_TRUE(frontend.pushes.back());
    EXPECT_EQ(state.currentMode, ASS_MC_DISABLE);
    frontend.DropBack(1); // the player backs out of "DISA"
    state.OnUpdate();
    EXPECT_EQ(state.currentMode, ASS_MC_WC);
    Command(IDM_MC_DISABLE);
    EXPECT_TRUE(g_bRemoveGameState);
    EXPECT_FALSE(g_careerSaver.IsAutoSaveEnabled());
    state.OnFinish();
    EXPECT_EQ(frontend.handler, &PlayersHandler);
}

TEST_F(AutoSave, FailedSaveShowsSaveFailedAndRetries) {
    state.OnInitialise(nullptr, 0);
    hw::mc::FailNext(sceMcFuncNoWrite, 5, sceMcResFailure);
    EXPECT_EQ(TicksUntilEnd(20), -1);
    EXPECT_EQ(frontend.screens.back(), "SAFA");
    EXPECT_EQ(state.currentMode, ASS_MC_SE);
    // Retry with the card gone: "NOCA".
    hw::mc::CardImage card = hw::mc::Contents(0);
    hw::mc::Remove(0);
    Command(IDM_MC_RETRY);
    for (int i = 0; i < 30 && frontend.screens.back() != "NOCA"; ++i) state.OnUpdate();
    EXPECT_EQ(frontend.screens.back(), "NOCA");
    // The card back: saved.
    hw::mc::Insert(0, card);
    EXPECT_GT(TicksUntilEnd(80), 0);
}

TEST_F(AutoSave, AScoredLiveCareerStuntIsOnTheCardAfterTheAutosave) {
    // "stunt 2" of London passed at 90 % with 12.5 s left, played live in the career play.
    CareerMode = CONTINUECAREER;
    SetRecordReplayMode(1);
    kvtest::PlayStunt(0, 1);
    CGameState play;
    play.m_dwID = GS_CCareerGameState;
    {
        CScoringState scoring;
        scoring.m_pPreviousState = &play;
        scoring.OnInitialise(nullptr, 90);
        ASSERT_EQ(scoring.OnFinish(), 1u);
        scoring.m_pPreviousState = nullptr;
    }
    state.OnInitialise(nullptr, 0);
    ASSERT_EQ(TicksUntilEnd(30), 12);
    state.OnFinish();
    // The loader checks size, checksum and every field's range.
    std::vector<uint8_t> career = CardBytes(kCareerFolder, "Career");
    CCareer stored;
    ASSERT_EQ(CareerFileParse(career.data(), career.size(), stored, nullptr), mcOK);
    EXPECT_EQ(stored.LevelNum, 0);
    EXPECT_EQ(stored.MissionNum, 2);
    EXPECT_EQ(stored.LondonStuntPercentages[1], 90);
    EXPECT_EQ(stored.CareerStunts[1].iStuntPercentage, 90);
    EXPECT_FLOAT_EQ(stored.CareerStunts[1].fSecondsLeft, 12.5f);
    // And a person reading the card folder sees the same.
    kvtest::CheckOutcome printed = kvtest::RunCheck("career", career);
    ASSERT_EQ(printed.status, 0) << printed.error;
    ASSERT_GT(printed.records.size(), 13u);
    EXPECT_EQ(printed.records[0], "name \"ALICE\", level 0, mission 2, rank at start of film 0");
    EXPECT_EQ(printed.records[1], "London percentages: 0 90 0 0 0");
    EXPECT_EQ(printed.records[13], "stunt 1: 90%, 12.50 s left, chase 0, rank 0");
}

} // namespace
