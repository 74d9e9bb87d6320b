// The front end's career calls without stand-ins: a career made from the menus is the saver's,
// on the card, with the unlocks the menus' cheats made; loading it back gives the menus the
// stored progress; a failed save leaves the record in play as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "Frontend/FEStateLinks.h"
#include "SaverFixture.h"
#include "saves/SaveFileWriter.h"

namespace {

using kvtest::kCareerFolder;

class FrontendCareer : public kvtest::Savers {
protected:
    void SetUp() override {
        Savers::SetUp();
        felink::Get() = {};
        felink::Career() = {};
        g_careerSaver.EnableAutoSave(false);
    }
    void TearDown() override {
        felink::Get() = {};
        felink::Career() = {};
        g_careerSaver.EnableAutoSave(false);
        Savers::TearDown();
    }
};

TEST_F(FrontendCareer, ANewCareerIsWrittenByTheSaverAndLoadedBackIntoTheMenus) {
    felink::Career().CarLock[7] = 2; // a cheat typed at name entry
    ASSERT_EQ(felink::CreateCareer("ALICE"), mcOK);
    EXPECT_STREQ(Career.PlayerName, "ALICE");
    EXPECT_EQ(Career.m_aCarLockStatus[7], 2u) << "the cheat's unlock is kept in the new career";
    EXPECT_NE(g_careerSaver.careerInfo.filename[0], 0) << "the saver holds the career made in this run";
    CCareer stored;
    std::vector<uint8_t> file = CardBytes(kCareerFolder, "Career");
    ASSERT_EQ(CareerFileParse(file.data(), file.size(), stored, nullptr), mcOK);
    EXPECT_STREQ(stored.PlayerName, "ALICE");
    EXPECT_EQ(stored.m_aCarLockStatus[7], 2u);

    // Progress made and saved in play shows in the menus once the career is loaded.
    Career.LevelNum = 1;
    Career.LouisianaStuntPercentages[0] = 85;
    Career.ArenaShow2 = 40;
    ASSERT_EQ(g_careerSaver.UpdateCareer("ALICE", LOUISIANA_FILM), mcOK);
    Career = CCareer();
    felink::Career() = {};
    ASSERT_EQ(felink::LoadCareer("ALICE"), mcOK);
    EXPECT_EQ(felink::Career().LevelNum, 1);
    EXPECT_EQ(felink::Career().StuntPercentage[LOUISIANA_FILM][0], 85);
    EXPECT_EQ(felink::Career().StuntPercentage[6][1], 40) << "the arena shows are the last row";
    EXPECT_STREQ(felink::Career().PlayerName, "ALICE");

    char names[felink::MAX_CAREERS][32] = {};
    ASSERT_EQ(felink::CareerListing(names, felink::MAX_CAREERS), 1);
    EXPECT_STREQ(names[0], "ALICE");
    EXPECT_FALSE(felink::IsTrailerValid("ALICE", LONDON_FILM)) << "a new career's trailer files hold no trailer yet";
    EXPECT_FALSE(felink::IsTrailerValid("ALICE", 6)) << "the arena has no trailer file";
    char replays[felink::MAX_REPLAYS][32] = {};
    EXPECT_EQ(felink::ReplayListing("NOBODY", LONDON_FILM, replays, felink::MAX_REPLAYS), 0)
        << "a career the card does not hold has no replays";
    felink::MarkCareerValid();
    EXPECT_TRUE(g_careerSaver.IsAutoSaveEnabled());
}

TEST_F(FrontendCareer, AFailedCreateOrLoadLeavesTheCareerInPlayAsItWas) {
    Career.LevelNum = 3;
    std::strcpy(Career.PlayerName, "BOB");
    hw::mc::Remove(0);
    EXPECT_NE(felink::CreateCareer("ALICE"), mcOK);
    EXPECT_EQ(Career.LevelNum, 3);
    EXPECT_STREQ(Career.PlayerName, "BOB");
    EXPECT_NE(felink::LoadCareer("ALICE"), mcOK);
    EXPECT_EQ(Career.LevelNum, 3);
    EXPECT_EQ(felink::Career().LevelNum, 0) << "the menus keep what they showed";
}

} // namespace
