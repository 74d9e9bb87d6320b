// What a career wins reaches the card on the career's own road: the autosave writes the options
// file's course locks and a won film's high-score entries with the career (an options file this
// run did not load is left as it is), and a stop asked for while the score screen waits for the
// player saves the stunt's result before the program ends.
#include "career/SaverFixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "Frontend/FrontendGlobals.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/AutoSaveState.h"
#include "Game/InGameStates/CareerGameState.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/PendingCardWrite.h"
#include "Game/SaveFiles.h"
#include "fep/NullFrontend.h"

namespace {

using kvtest::kCareerFolder;
using kvtest::kConfigFolder;

class ScreensFrontend : public kvfep::NullFrontend {
public:
    FE_MESSAGE_HANDLER SetMessageHandler(FE_MESSAGE_HANDLER h) override {
        FE_MESSAGE_HANDLER old = handler;
        handler = h;
        return old;
    }
    void SetScreen(char* label, bool, bool, bool) override { screens.push_back(label); }
    FE_MESSAGE_HANDLER handler = nullptr;
    std::vector<std::string> screens;
};

class CareerWinnings : public kvtest::Savers {
protected:
    void SetUp() override {
        Savers::SetUp();
        CAutoSaveState::s_pFrontendInterface = &frontend;
        SaveGameFiles = CSaveGameFiles();
        g_configSaver.bConfigKnown = false;
        ResetStopSave();
        ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
        g_careerSaver.EnableAutoSave(true);
        CareerMode = CONTINUECAREER;
        SetRecordReplayMode(1);
        g_bRemoveGameState = 0;
        play.m_dwID = GS_CCareerGameState;
    }
    void TearDown() override {
        g_pCurrentState = nullptr;
        gs_dwPendingGameState = 0;
        g_bRemoveGameState = 0;
        CAutoSaveState::s_pFrontendInterface = nullptr;
        g_careerSaver.EnableAutoSave(false);
        SaveGameFiles = CSaveGameFiles();
        ResetStopSave();
        Savers::TearDown();
    }
    // The stunt scored at pct and confirmed, as the career play then pushes the autosave.
    void Scored(int pct) {
        CScoringState scoring;
        scoring.m_pPreviousState = &play;
        scoring.OnInitialise(nullptr, static_cast<DWORD>(pct));
        play.m_iKeptScoreResult = static_cast<int>(scoring.OnFinish());
        scoring.m_pPreviousState = nullptr;
    }
    // The autosave over the play, run to its end.
    void AutoSave() {
        CAutoSaveState save;
        save.m_dwID = CAutoSaveState::STATE_ID;
        save.m_pPreviousState = &play;
        g_pCurrentState = &save;
        save.OnInitialise(nullptr, 0);
        for (int i = 0; i < 40 && !g_bRemoveGameState; ++i) save.OnUpdate();
        EXPECT_TRUE(g_bRemoveGameState) << "the autosave did not end";
        save.OnFinish();
        g_bRemoveGameState = 0;
        g_pCurrentState = &play;
    }
    ConfigFileContents& StoredConfig() {
        static ConfigFileContents contents;
        const std::vector<uint8_t> bytes = CardBytes(kConfigFolder, "Config");
        EXPECT_EQ(ConfigFileParse(bytes.data(), bytes.size(), contents, nullptr), mcOK);
        return contents;
    }

    ScreensFrontend frontend;
    CCareerGameState play;
};

TEST_F(CareerWinnings, TheAutosaveSavesTheWonFilmsRowsAndCourseLocksOnce) {
    ASSERT_EQ(g_configSaver.CreateConfig(), mcOK); // as the card check made it at start-up
    kvtest::PlayStunt(0, 4); // "lstunt 5": London's last stunt
    Scored(95);
    ASSERT_EQ(play.m_iKeptScoreResult, 1);
    AutoSave();
    EXPECT_EQ(frontend.screens, std::vector<std::string>{"SAVI"}) << "the options are saved under the saving screen";
    const CSaveGameFiles& stored = StoredConfig().saveGameFiles;
    EXPECT_EQ(stored.m_aTrackGameLockStatus[0], static_cast<u32>(SA_ELS_Newly_Unlocked));
    EXPECT_STREQ(stored.OverallHighScore[0].Name, "ALICE");
    EXPECT_EQ(stored.OverallHighScore[0].Earnings, CScoringState::OverallHighScore.Earnings);
    EXPECT_GT(stored.OverallHighScore[0].Earnings, 0u);
    EXPECT_EQ(stored.OverallHighScore[1].Earnings, 0u);
    // The tables in use get the entries when the play leaves the film, as before: once.
    EXPECT_EQ(SaveGameFiles.OverallHighScore[0].Earnings, 0u);
    const std::vector<uint8_t> saved = CardBytes(kConfigFolder, "Config");
    SaveGameFiles.HighScoreRegister(&CScoringState::HighScore, &CScoringState::OverallHighScore);
    ASSERT_EQ(g_configSaver.UpdateConfig(), mcOK);
    EXPECT_EQ(CardBytes(kConfigFolder, "Config"), saved);
}

// Louisiana's last stunt, after a London whose five stunts earned money: the film's entry counts
// Louisiana's earnings only and the overall entry the whole career's, so the two differ, and each
// must land in its own table (London's first film could not tell them apart).
TEST_F(CareerWinnings, ALaterFilmsEndSavesTheFilmsEntryInItsTableAndTheOverallEntryInTheOverallTable) {
    ASSERT_EQ(g_configSaver.CreateConfig(), mcOK);
    for (int i = 0; i < 5; ++i) Career.CareerStunts[i] = StuntScoreNode{100, 10.0f, 0, 0};
    Career.CareerStunts[5] = StuntScoreNode{80, 5.0f, 0, 0};
    Career.CareerStunts[6] = StuntScoreNode{90, 5.0f, 0, 0};
    kvtest::PlayStunt(4, 0); // "lstunt 8": Louisiana's last stunt
    ASSERT_STREQ(gs_LevelList.GetMissionName(), "lstunt 8");
    Scored(95);
    ASSERT_EQ(play.m_iKeptScoreResult, 1);
    const u32 film = CScoringState::HighScore.Earnings, overall = CScoringState::OverallHighScore.Earnings;
    ASSERT_GT(film, 0u);
    ASSERT_GT(overall, film) << "London's earnings count in the overall entry only";
    AutoSave();
    const CSaveGameFiles& stored = StoredConfig().saveGameFiles;
    EXPECT_EQ(stored.LouisianaHighScore[0].Earnings, film);
    EXPECT_STREQ(stored.LouisianaHighScore[0].Name, "ALICE");
    EXPECT_EQ(stored.OverallHighScore[0].Earnings, overall);
    EXPECT_EQ(stored.OverallHighScore[1].Earnings, 0u) << "the overall table holds one entry";
    EXPECT_EQ(stored.LouisianaHighScore[1].Earnings, 0u) << "the film's table holds one entry";
    for (const HighScoreNode* table : {stored.LondonHighScore, stored.BangkokHighScore, stored.MonacoHighScore})
        EXPECT_EQ(table[0].Earnings, 0u) << "no other film's table";
}

TEST_F(CareerWinnings, AnOrdinaryStuntSavesTheCourseLocksAndNoRow) {
    // No options file on the card yet: the autosave makes it.
    kvtest::PlayStunt(0, 1);
    SaveGameFiles.m_aBarrelGameLockStatus[1] = SA_ELS_Newly_Unlocked; // won meanwhile
    Scored(90);
    AutoSave();
    const CSaveGameFiles& stored = StoredConfig().saveGameFiles;
    EXPECT_EQ(stored.m_aBarrelGameLockStatus[1], static_cast<u32>(SA_ELS_Newly_Unlocked));
    EXPECT_EQ(stored.OverallHighScore[0].Earnings, 0u);
}

TEST_F(CareerWinnings, AnOptionsFileThisRunDidNotLoadIsLeftAsItIs) {
    ASSERT_EQ(g_configSaver.CreateConfig(), mcOK);
    const std::vector<uint8_t> sound = CardBytes(kConfigFolder, "Config");
    for (const bool bDamaged : {true, false}) {
        // Damaged, or sound but written since by another console (a new time stamp).
        SCOPED_TRACE(bDamaged ? "damaged" : "another console's");
        std::vector<uint8_t> other = sound;
        if (bDamaged) other[3000] ^= 0x01;
        hw::mc::CardImage card = hw::mc::Contents(0);
        for (auto& d : card.folders)
            for (auto& f : d.files)
                if (d.name == kConfigFolder && f.name == "Config") {
                    f.data = other;
                    f.modified.Year = static_cast<uint16_t>(bDamaged ? 2009 : 2010);
                }
        hw::mc::Insert(0, card);
        Noticed();
        kvtest::PlayStunt(0, 1);
        Scored(90);
        AutoSave();
        EXPECT_EQ(CardBytes(kConfigFolder, "Config"), other);
        std::vector<uint8_t> career = CardBytes(kCareerFolder, "Career");
        CCareer stored;
        ASSERT_EQ(CareerFileParse(career.data(), career.size(), stored, nullptr), mcOK);
        EXPECT_EQ(stored.LondonStuntPercentages[1], 90) << "the career saves meanwhile";
        EXPECT_NE(g_configSaver.UpdateConfig(), mcOK);
        EXPECT_EQ(CardBytes(kConfigFolder, "Config"), other);
    }
}

TEST_F(CareerWinnings, AStopWhileTheScoreScreenWaitsSavesTheStuntsResult) {
    kvtest::PlayStunt(0, 1);
    // The stunt has just been won: the scoring state is asked for.
    g_pCurrentState = &play;
    gs_dwPendingGameState = GS_CScoringState;
    EXPECT_TRUE(IsCardWritePending());
    gs_dwPendingGameState = 0;
    CScoringState scoring;
    scoring.m_dwID = GS_CScoringState;
    scoring.m_pPreviousState = &play;
    scoring.OnInitialise(nullptr, 90);
    g_pCurrentState = &scoring;
    EXPECT_TRUE(IsCardWritePending());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SaveOwedCareerForStop());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("the stunt's result was saved"), std::string::npos) << log;
    std::vector<uint8_t> career = CardBytes(kCareerFolder, "Career");
    CCareer stored;
    ASSERT_EQ(CareerFileParse(career.data(), career.size(), stored, nullptr), mcOK);
    EXPECT_EQ(stored.MissionNum, 2);
    EXPECT_EQ(stored.LondonStuntPercentages[1], 90);
    EXPECT_FALSE(IsCardWritePending());
    scoring.m_pPreviousState = nullptr;
    g_pCurrentState = &play;
}

TEST_F(CareerWinnings, WithAutosaveOffOrInAReplayNoStopSaveIsOwed) {
    kvtest::PlayStunt(0, 1);
    CScoringState scoring;
    scoring.m_dwID = GS_CScoringState;
    scoring.m_pPreviousState = &play;
    scoring.OnInitialise(nullptr, 90);
    g_pCurrentState = &scoring;
    const std::vector<uint8_t> before = CardBytes(kCareerFolder, "Career");
    for (int k = 0; k < 2; ++k) {
        g_careerSaver.EnableAutoSave(k != 0);
        SetRecordReplayMode(k == 0);
        EXPECT_FALSE(IsCardWritePending());
        EXPECT_FALSE(SaveOwedCareerForStop());
        EXPECT_EQ(CardBytes(kCareerFolder, "Career"), before);
    }
    scoring.m_pPreviousState = nullptr;
    g_pCurrentState = &play;
}

} // namespace
