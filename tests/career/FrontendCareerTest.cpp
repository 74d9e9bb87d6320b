// The front end and play share one career record: a stunt won in play opens the next in the
// menus, a career loaded from the card opens what it had reached, a stunt whose files the disc
// lacks stays closed whatever opens it, and the menus' unlocks (the unlocked game, the hidden
// names, the courses a loaded career has earned) reach what the savers write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Frontend/FEMemCardData.h"
#include "Frontend/FEStateLinks.h"
#include "Frontend/FEViewerState.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/SaveGameFiles.h"
#include "SaverFixture.h"
#include "mc/IconFiles.h"
#include "saves/SaveFileWriter.h"

namespace {

using kvtest::kCareerFolder;
using kvtest::kConfigFolder;

class FrontendCareer : public kvtest::Savers {
protected:
    void SetUp() override {
        Savers::SetUp();
        felink::Get() = {};
        gs_bGameLocked = 1;
        gs_iCheatUnlocks = 0;
        SetCheat(false);
        SaveGameFiles = CSaveGameFiles();
        g_careerSaver.EnableAutoSave(false);
    }
    void TearDown() override {
        felink::Get() = {};
        gs_bGameLocked = 1;
        gs_iCheatUnlocks = 0;
        SetCheat(false);
        SaveGameFiles = CSaveGameFiles();
        g_careerSaver.EnableAutoSave(false);
        Savers::TearDown();
    }
    // A disc holding the save icons and these game files (their contents do not matter here).
    void Disc(const std::vector<std::string>& files) {
        std::vector<kvarchive::Entry> entries = {{"MEDIA/CAREER.ICO", kvmc::MakeIcon("career.ico", 640)},
                                                 {"MEDIA/CONFIG.ICO", kvmc::MakeIcon("config.ico", 640)}};
        for (const std::string& f : files) entries.push_back({f, std::vector<uint8_t>(64, 0x5A)});
        WriteArchive(entries);
    }
    // The state the career screen's button of that stunt is given: 4 open, 2 disabled.
    static int Reply(int film, int stunt) {
        unsigned short data[8] = {};
        const int state = GetCareerStuntLockStatus(film, stunt, data);
        EXPECT_EQ(data[0], 0xFFFC);
        EXPECT_EQ(data[2], state);
        return state;
    }
};

TEST_F(FrontendCareer, AStuntWonInPlayOpensTheNextInTheMenus) {
    Disc({"LEVELS/LONDON.LVL", "STUNTS/LONDON/STUNT1.MPS", "STUNTS/LONDON/STUNT2.MPS", "STUNTS/LONDON/STUNT3.MPS"});
    EXPECT_EQ(Reply(0, 0), 4);
    EXPECT_EQ(Reply(0, 1), 2);

    // The career play scores "fstunt 1" won: the career moves on to "stunt 2".
    CareerMode = CONTINUECAREER;
    kvtest::PlayStunt(0, 0);
    CScoringState state;
    state.OnInitialise(nullptr, 100);
    state.CareerStep();
    EXPECT_EQ(Reply(0, 1), 4) << "the stunt the win reached";
    EXPECT_EQ(Reply(0, 2), 2) << "the one after it";

    // Saved, forgotten and loaded back from the card, the career opens the same stunts.
    ASSERT_EQ(felink::CreateCareer("ALICE"), mcOK);
    Career = CCareer();
    EXPECT_EQ(Reply(0, 1), 2);
    ASSERT_EQ(felink::LoadCareer("ALICE"), mcOK);
    EXPECT_EQ(Reply(0, 1), 4);
    EXPECT_EQ(Reply(0, 2), 2);
}

TEST_F(FrontendCareer, AStuntTheDiscLacksStaysClosedWhateverOpensIt) {
    // London's first two stunts, Louisiana's first stunt without its level, the first arena
    // show's level without its stunt.
    Disc({"LEVELS/LONDON.LVL", "STUNTS/LONDON/STUNT1.MPS", "STUNTS/LONDON/STUNT2.MPS", "STUNTS/LOUIS/STUNT6.MPS",
          "LEVELS/ARENA.LVL"});
    Career.LevelNum = 4; // past Louisiana's first stunt
    struct Case {
        int film, stunt, open;
    } cases[] = {{0, 0, 4}, {0, 1, 4}, {0, 2, 2}, {1, 0, 2}, {6, 0, 2}};
    for (const char* how : {"reached", "the film cheat", "the unlocked game"}) {
        if (std::string(how) == "the film cheat") SetCheat(true);
        if (std::string(how) == "the unlocked game") UnlockGame();
        for (const Case& c : cases)
            EXPECT_EQ(Reply(c.film, c.stunt), c.open) << how << ": " << c.film << "/" << c.stunt;
    }
}

TEST_F(FrontendCareer, TheUnlockedGameReachesWhatTheSaversWrite) {
    UnlockGame();
    EXPECT_EQ(Career.m_aCarLockStatus[SA_ECT_Diablo], u32{SA_ELS_Newly_Unlocked});
    ASSERT_EQ(g_configSaver.CreateConfig(), mcOK);
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);

    static ConfigFileContents config;
    const std::vector<uint8_t> configFile = CardBytes(kConfigFolder, "Config");
    ASSERT_EQ(ConfigFileParse(configFile.data(), configFile.size(), config, nullptr), mcOK);
    for (u32 s : config.saveGameFiles.m_aTrackGameLockStatus) EXPECT_EQ(s, u32{SA_ELS_Newly_Unlocked});
    for (u32 s : config.saveGameFiles.m_aBarrelGameLockStatus) EXPECT_EQ(s, u32{SA_ELS_Newly_Unlocked});
    CCareer stored;
    const std::vector<uint8_t> careerFile = CardBytes(kCareerFolder, "Career");
    ASSERT_EQ(CareerFileParse(careerFile.data(), careerFile.size(), stored, nullptr), mcOK);
    for (u32 s : stored.m_aCarLockStatus) EXPECT_NE(s, u32{SA_ELS_Locked});
    for (u32 s : stored.m_aToyLockStatus) EXPECT_NE(s, u32{SA_ELS_Locked});
}

TEST_F(FrontendCareer, AHiddenNameTypedBeforeTheCareerIsMadeCountsInIt) {
    std::snprintf(playerName, sizeof playerName, "GARAGE"); // every car
    AcceptNameEntry();
    EXPECT_EQ(Career.m_aCarLockStatus[SA_ECT_Diablo], u32{SA_ELS_Newly_Unlocked}) << "the career in the menus";
    // The new career's defaults, as the card request and the career hub make them.
    Career.SetGameDefaults();
    Career.SetToyAndCarDefaults();
    std::strcpy(Career.PlayerName, "BOB");
    ASSERT_EQ(felink::CreateCareer("BOB"), mcOK);
    CCareer stored;
    const std::vector<uint8_t> file = CardBytes("BESLES-12345CBOB", "Career");
    ASSERT_EQ(CareerFileParse(file.data(), file.size(), stored, nullptr), mcOK);
    EXPECT_EQ(stored.m_aCarLockStatus[SA_ECT_Diablo], u32{SA_ELS_Newly_Unlocked});
    EXPECT_EQ(stored.m_aToyLockStatus[20], u32{SA_ELS_Locked}) << "toys were not named";
}

TEST_F(FrontendCareer, ALoadedCareerOpensTheCoursesItsProgressEarned) {
    struct Case {
        const char* name;
        int level, rank;
        std::vector<int> tracks; // newly unlocked
        bool barrel;
    } cases[] = {
        {"London's last stunt to come", 0, 0, {}, false},
        {"past London and Louisiana", 5, 3, {0, 1}, true},
        {"every city done", 20, 5, {0, 1, 2, 3, 4, 5, 6}, true},
    };
    for (const Case& c : cases) {
        SaveGameFiles = CSaveGameFiles();
        SaveGameFiles.m_aTrackGameLockStatus[1] = SA_ELS_Unlocked; // opened and seen before
        Career.LevelNum = c.level;
        Career.PlayerRankAtStartOfFilm = c.rank;
        UnlockGames();
        for (int t = 0; t < CSaveGameFiles::NUM_TRACKS; ++t) {
            const bool opened = std::find(c.tracks.begin(), c.tracks.end(), t) != c.tracks.end();
            const u32 expected = t == 1 ? SA_ELS_Unlocked : opened ? SA_ELS_Newly_Unlocked : SA_ELS_Locked;
            EXPECT_EQ(SaveGameFiles.m_aTrackGameLockStatus[t], expected) << c.name << ", track " << t;
        }
        EXPECT_EQ(SaveGameFiles.m_aBarrelGameLockStatus[0] == SA_ELS_Newly_Unlocked, c.barrel) << c.name;
    }
}

TEST_F(FrontendCareer, AFailedLoadLeavesTheCareerInPlayAsItWas) {
    Career.LevelNum = 3;
    std::strcpy(Career.PlayerName, "BOB");
    hw::mc::Remove(0);
    EXPECT_NE(felink::LoadCareer("ALICE"), mcOK);
    EXPECT_EQ(Career.LevelNum, 3);
    EXPECT_STREQ(Career.PlayerName, "BOB");
}

} // namespace
