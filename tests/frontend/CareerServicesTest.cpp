// The career's menu services as the main menu's project asks for them: the film list's two
// buttons by the career's progress, the score screen's car and toys won, and the film's
// high-score rows read from an options file made by the save-file writer.
#include "frontend/FrontendFixture.h"

#include "Frontend/FECareerServices.h"
#include "Frontend/FECommands.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/SaveFiles.h"
#include "saves/SaveFileWriter.h"

namespace {

using fetest::FrontendState;

class CareerServices : public FrontendState {
protected:
    void TearDown() override {
        filmoLevel = lastFilmoLevel = 0;
        iFEMissionNumber = 0;
        SetCheat(false);
        FrontendState::TearDown();
    }
    static int State(unsigned short id) {
        alignas(8) unsigned short reply[FE_REPLY_BUFFER_BYTES / 2] = {};
        FE_MessageHandler(130, id, reply);
        EXPECT_EQ(reply[0], 0xFFFC) << id;
        return reply[2];
    }
};

TEST_F(CareerServices, FilmButtonsOpenAsTheCareerReachesAndScoresTheFilm) {
    Start();
    struct Case {
        const char* what;
        int film;
        void (*setup)();
        int stunts, scores, result;
    };
    const Case cases[] = {
        {"a fresh career's London", 0, [] {}, 4, 2, 2},
        {"London with its first stunt scored", 0, [] { Career.LondonStuntPercentages[0] = 92; }, 4, 4, 1},
        {"a stunt failed at 0 % scores nothing", 0, [] { Career.LondonStuntPercentages[1] = 0; }, 4, 2, 2},
        {"Louisiana not reached", 1, [] {}, 2, 2, 2},
        {"Louisiana reached, nothing scored", 1,
         [] { Career.LevelNum = filmoLevelLauncherGubbins[1].entries[0].level, Career.MissionNum = filmoLevelLauncherGubbins[1].entries[0].mission; },
         4, 2, 2},
        {"the arena row with a show scored", 6, [] { Career.ArenaShow3 = 40; }, 2, 4, 1},
        {"the cheat opens a film not reached", 5, [] { SetCheat(true); }, 4, 4, 1},
        {"a film number past the arena row", 9, [] { SetCheat(true); }, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Career.SetGameDefaults();
        SetCheat(false);
        c.setup();
        filmoLevel = lastFilmoLevel = c.film;
        EXPECT_EQ(State(FEI_FILMO_BUTTON_0), c.stunts);
        EXPECT_EQ(State(FEI_FILMO_BUTTON_1), c.scores);
        EXPECT_EQ(GetFilmographyLockStatus(0, nullptr), c.result);
    }
}

TEST_F(CareerServices, CarAndToysWonFollowTheStuntsPrizes) {
    Start();
    Career.SetToyAndCarDefaults();
    // London's first stunt: the car scoring unlocks for it, and its two toys (groups 9 and 10).
    filmoLevel = 0, iFEMissionNumber = 0;
    const int car = GetStuntPrizeCar(0, 0);
    ASSERT_GE(car, 1) << "car 0 is free, never a prize";
    EXPECT_EQ(State(FEI_CAREER_CAR_WON), 2);
    EXPECT_EQ(State(FEI_CAREER_TOY_WON), 2);
    Career.m_aCarLockStatus[car] = SA_ELS_Newly_Unlocked;
    Career.m_aToyLockStatus[9] = SA_ELS_Newly_Unlocked;
    EXPECT_EQ(State(FEI_CAREER_CAR_WON), 4);
    EXPECT_EQ(State(FEI_CAREER_TOY_WON), 2) << "one of the stunt's two toys still locked";
    Career.m_aToyLockStatus[10] = SA_ELS_Unlocked;
    EXPECT_EQ(State(FEI_CAREER_TOY_WON), 4);
    // The second stunt's prizes are its own.
    iFEMissionNumber = 1;
    EXPECT_EQ(State(FEI_CAREER_CAR_WON), 2);
    EXPECT_EQ(State(FEI_CAREER_TOY_WON), 2);
    // An arena show has a car prize but no toy, however many toys the career holds; a stunt past
    // the film's has neither.
    Career.CheatUnlockAllToys();
    Career.CheatUnlockAllCars();
    filmoLevel = 6, iFEMissionNumber = 0;
    EXPECT_GE(GetStuntPrizeCar(6, 0), 0);
    EXPECT_EQ(State(FEI_CAREER_CAR_WON), 4);
    EXPECT_EQ(State(FEI_CAREER_TOY_WON), 2);
    filmoLevel = 1, iFEMissionNumber = 3;
    EXPECT_EQ(State(FEI_CAREER_CAR_WON), 2);
    EXPECT_EQ(State(FEI_CAREER_TOY_WON), 2);
    Career.SetToyAndCarDefaults();
}

TEST_F(CareerServices, ScoreRowsReadTheFilmsTableFromTheOptionsFile) {
    kvsave::ConfigRecord r;
    r.tables[0][0] = {"ACE", "Assistant Coordinator", 12345, {0xAB, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xF0, 0x99}};
    r.tables[0][1] = {"BOB", "Stunt Coordinator", 0, {}};
    r.tables[1][0] = {"LOU", "Stunt Driver", 800, {0x10}};
    // The writer's damage puts eight characters and no terminator into London's first name.
    for (auto damage : {kvsave::ConfigDamage::None, kvsave::ConfigDamage::NameWithoutNul}) {
        const std::vector<uint8_t> file = kvsave::ConfigFile(r, damage);
        static ConfigFileContents contents;
        ASSERT_EQ(ConfigFileParse(file.data(), file.size(), contents, nullptr), mcOK);
        Start();
        SaveGameFiles = contents.saveGameFiles;
        const std::string firstName = damage == kvsave::ConfigDamage::None ? "ACE" : "ABCDEFG";
        struct Case {
            int film;
            unsigned short id;
            std::string text;
        } cases[] = {
            {0, FEI_TEXT_SCORE_NAME_0, firstName},
            {0, FEI_TEXT_SCORE_RANK_0, "Asst. Coord."},
            {0, FEI_TEXT_SCORE_EARNINGS_0, "$12345"},
            {0, FEI_TEXT_SCORE_CODE_0, "ab010203040506f0"},
            {0, FEI_TEXT_SCORE_NAME_0 + 1, "BOB"},
            {0, FEI_TEXT_SCORE_RANK_0 + 1, "Stunt Coordinator"},
            {0, FEI_TEXT_SCORE_EARNINGS_0 + 1, ""}, // no earnings
            {0, FEI_TEXT_SCORE_CODE_0 + 1, ""},     // no code: its first byte is 0
            {0, FEI_TEXT_SCORE_NAME_0 + 4, ""},
            {1, FEI_TEXT_SCORE_NAME_0, "LOU"},
            {1, FEI_TEXT_SCORE_EARNINGS_0, "$800"},
            {1, FEI_TEXT_SCORE_CODE_0, "1000000000000000"},
            {6, FEI_TEXT_SCORE_NAME_0, ""}, // the arena row has no film table
            {6, FEI_TEXT_SCORE_CODE_0, ""},
        };
        for (const Case& c : cases) {
            filmoLevel = c.film;
            EXPECT_EQ(Narrow(TextReply(c.id)), c.text) << "film " << c.film << " item " << c.id;
        }
        Finish();
    }
    SaveGameFiles = CSaveGameFiles();
}

} // namespace
