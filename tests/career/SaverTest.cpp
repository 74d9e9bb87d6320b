// The savers on the host card: the checksum and error map, a career created, loaded, checked
// and updated with its trailer, damaged files refused without touching the live record, and a
// failed or interrupted career save, autosave or config save that never damages the previous
// files on the card.
#include "SaverFixture.h"

#include "System/FileCache.h"

#include <cstring>

#include "Frontend/UserOptions.h"
#include "Mission/Mission.h"
#include "System/MemoryStream.h"
#include "Game/Savers.h"
#include "mc/IconFiles.h"
#include "saves/SaveFileWriter.h"

namespace {

using kvtest::Savers;
using kvtest::TrailerDouble;
using kvtest::kCareerFolder;
using kvtest::kConfigFolder;
using kvtest::ForgetMissionReplay;
using kvtest::MissionReplay;


TEST(Checksum, ByteSums) {
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(CMemCardSaver::ChecksumGenerator(abc, 3), 294u);
    std::vector<unsigned char> ff(1000, 0xFF);
    EXPECT_EQ(CMemCardSaver::ChecksumGenerator(ff.data(), 1000), 255000u);
    EXPECT_EQ(CMemCardSaver::ChecksumGenerator(abc, 0), 0u);
}

TEST(Checksum, DeviceErrorMap) {
    for (int e = MCOK; e <= MCERR_MKDIR; ++e) {
        eMCStatus expected = e == MCOK ? mcOK : e == MCERR_NOCARD || e == MCERR_CARDCHANGED ? mcCardRemoved
                                              : e == MCERR_UNFORMATTED ? mcUnformatted : mcCardError;
        EXPECT_EQ(CMemCardSaver::MapError(static_cast<MC_ERROR>(e)), expected) << e;
    }
}

TEST_F(Savers, CreateWritesTheCareerFolder) {
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    std::vector<uint8_t> career = CardBytes(kCareerFolder, "Career");
    ASSERT_EQ(career.size(), 1064u);
    EXPECT_EQ(career[0] | career[1] << 8, 1064);
    const unsigned sizes[] = {163840, 124928, 114688, 94208, 107520, 87040};
    for (int f = 0; f < 6; ++f) {
        std::vector<uint8_t> t = CardBytes(kCareerFolder, GetTrailerName(f));
        ASSERT_EQ(t.size(), sizes[f]) << f;
        EXPECT_EQ(std::memcmp(t.data() + 4, "iiii", 4), 0);
        EXPECT_EQ(t[0], 0);
        EXPECT_FALSE(g_careerSaver.IsTrailerValid("ALICE", static_cast<eFilms>(f)));
    }
    EXPECT_TRUE(g_careerSaver.IsCareerOK("ALICE"));
    EXPECT_TRUE(g_careerSaver.IsSameCareer("ALICE"));
    MUDirectory names[6];
    ASSERT_EQ(g_careerSaver.GetCareerListing(names, 6), 1);
    EXPECT_STREQ(names[0].dirName, "ALICE");
    // The stored image is the record the writer lays out for the same fields.
    CCareer loaded;
    ASSERT_EQ(CareerFileParse(career.data(), career.size(), loaded, nullptr), mcOK);
    EXPECT_STREQ(loaded.PlayerName, "ALICE");
}

TEST_F(Savers, LoadReplacesTheRecordAndRefusesDamage) {
    kvsave::CareerRecord r;
    r.name = "ALICE";
    r.level = 4;
    r.mission = 1;
    r.cityPercentages[0] = 97;
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    PutCardFile(kCareerFolder, "Career", kvsave::CareerFile(r));
    ASSERT_EQ(g_careerSaver.LoadCareer("ALICE"), mcOK);
    EXPECT_EQ(Career.LevelNum, 4);
    EXPECT_EQ(Career.LondonStuntPercentages[0], 97);
    for (kvsave::CareerDamage d : {kvsave::CareerDamage::Short, kvsave::CareerDamage::Long, kvsave::CareerDamage::FlippedByte,
                                   kvsave::CareerDamage::Level58}) {
        PutCardFile(kCareerFolder, "Career", kvsave::CareerFile(r, d));
        Career.LevelNum = 2;
        EXPECT_EQ(g_careerSaver.LoadCareer("ALICE"), mcCorruptData) << static_cast<int>(d);
        EXPECT_EQ(Career.LevelNum, 2);
    }
    EXPECT_EQ(g_careerSaver.LoadCareer("NOBODY"), mcCardRemoved);
}

TEST_F(Savers, ChangedCardIsNotTheSameCareer) {
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    kvsave::CareerRecord r;
    r.name = "ALICE";
    PutCardFile(kCareerFolder, "Career", kvsave::CareerFile(r)); // a new modification stamp
    EXPECT_FALSE(g_careerSaver.IsSameCareer("ALICE"));
    EXPECT_EQ(g_careerSaver.UpdateCareer("ALICE", LONDON_FILM), mcCardRemoved);
}

TEST_F(Savers, UpdateSavesTrailerAndCareer) {
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    Career.MissionNum = 3;
    Career.LondonStuntPercentages[4] = 88;
    TrailerDouble::Give(kvsave::TrailerStream(6, 5000));
    ASSERT_EQ(g_careerSaver.UpdateCareer("ALICE", LONDON_FILM), mcOK);
    std::vector<uint8_t> t = CardBytes(kCareerFolder, "sLondon");
    ASSERT_EQ(t.size(), 163840u);
    EXPECT_EQ(t[0] | t[1] << 8, 5008);
    EXPECT_EQ(std::memcmp(t.data() + 8, TrailerDouble::stream.data(), 5000), 0);
    EXPECT_TRUE(g_careerSaver.IsTrailerValid("ALICE", LONDON_FILM));
    // Writing the trailer empties the store: the next update, with no new clip, keeps the stored one.
    EXPECT_EQ(CMission::GetInstance()->GetTrailerClipCount(), 0);
    ASSERT_EQ(g_careerSaver.UpdateCareer("ALICE", LONDON_FILM), mcOK);
    EXPECT_EQ(CardBytes(kCareerFolder, "sLondon"), t);
    CCareer stored;
    std::vector<uint8_t> c = CardBytes(kCareerFolder, "Career");
    ASSERT_EQ(CareerFileParse(c.data(), c.size(), stored, nullptr), mcOK);
    EXPECT_EQ(stored.MissionNum, 3);
    // A trailer too long for its file is refused; an empty one writes nothing.
    TrailerDouble::Give(kvsave::TrailerStream(4, 87040 - 7));
    EXPECT_EQ(g_careerSaver.UpdateCareer("ALICE", MONACO_FILM), mcOutOfMemory);
    TrailerDouble::Give({});
    EXPECT_EQ(g_careerSaver.UpdateCareer("ALICE", MONACO_FILM), mcOK);
    EXPECT_EQ(std::memcmp(CardBytes(kCareerFolder, "sMonaco").data() + 4, "iiii", 4), 0);
}

TEST_F(Savers, CardSettingsSpaceAndTheDrawRoutine) {
    const unsigned before = g_careerSaver.CalcCareerSpace("ALICE");
    EXPECT_GE(before, 692224u + 2048u); // six trailer files, the career file, system files, a folder
    int built = CMemCardSaver::s_iSysFilesBuilt;
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    EXPECT_EQ(CMemCardSaver::s_iSysFilesBuilt, built) << "the same settings build the system file once";
    std::vector<uint8_t> sys = CardBytes(kCareerFolder, "icon.sys");
    ASSERT_EQ(sys.size(), 964u);
    EXPECT_EQ(sys[6] | sys[7] << 8, 30) << "the title's second line";
    EXPECT_EQ(CardBytes(kCareerFolder, "career.ico").size(), 640u);
    EXPECT_EQ(g_careerSaver.CalcCareerSpace("ALICE"), 0u) << "everything is there at its size";
    EXPECT_STREQ(CMemCardSaver::lastDirName, "CALICE");
    EXPECT_STREQ(CMemCardSaver::lastIconTitle, "Kestrava CareerALICE");
    ASSERT_EQ(g_configSaver.CreateConfig(), mcOK);
    EXPECT_EQ(CardBytes(kConfigFolder, "icon.sys")[6], 16);
    EXPECT_EQ(g_configSaver.CalcConfigSpace(), 0u);
    // Another part of the game moves the device to its own folder: the next save applies the
    // options' settings again instead of trusting what it applied last.
    ASSERT_TRUE(g_IMemorySettings->SetDirectory("ZAREDE01"));
    built = CMemCardSaver::s_iSysFilesBuilt;
    ASSERT_EQ(g_configSaver.OverwriteConfig(), mcOK);
    EXPECT_EQ(CMemCardSaver::s_iSysFilesBuilt, built + 1);
    EXPECT_STREQ(g_IMemorySettings->GetDirectory(), "KVCONFIG");
    EXPECT_FALSE(FindFile(hw::mc::Contents(0), "BESLES-12345ZAREDE01", "Config").has_value());
    // A slow card: the draw routine runs every 99 polls while a save waits.
    static int draws = 0;
    draws = 0;
    g_careerSaver.SetDrawFunc([] { ++draws; });
    hw::SetRetryCap(4000); // a chain of slow requests, each waited for
    hw::mc::SetSyncPolls(150);
    EXPECT_EQ(g_careerSaver.LoadCareer("ALICE"), mcOK);
    hw::mc::SetSyncPolls(1);
    g_careerSaver.SetDrawFunc(nullptr);
    EXPECT_GE(draws, 3);
    EXPECT_FALSE(CareerSaver::IsCityComplete(ARENASTUNT2));
    Career.LondonStuntPercentages[4] = 1;
    EXPECT_TRUE(CareerSaver::IsCityComplete(LONDON_FILM));
    EXPECT_FALSE(CareerSaver::IsCityComplete(MONACO_FILM));
}

TEST_F(Savers, IconFilesCachedAndDropped) {
    CareerSaver::CacheIconFiles();
    ConfigSaver::CacheIconFiles();
    EXPECT_NE(OpenCachedFile("Media\\career.ico"), nullptr);
    EXPECT_NE(OpenCachedFile("Media\\config.ico"), nullptr);
    CareerSaver::ClearIconCache();
    ConfigSaver::ClearIconCache();
    EXPECT_EQ(OpenCachedFile("Media\\career.ico"), nullptr);
    EXPECT_EQ(OpenCachedFile("Media\\config.ico"), nullptr);
}

TEST_F(Savers, RetriesTransientFailures) {
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    hw::mc::FailNext(sceMcFuncNoRead, 4, sceMcResNoFormat);
    EXPECT_EQ(g_careerSaver.LoadCareer("ALICE"), mcOK);
    hw::mc::FailNext(sceMcFuncNoRead, 5, sceMcResFailure);
    EXPECT_EQ(g_careerSaver.LoadCareer("ALICE"), mcCardError);
}

TEST_F(Savers, FailedSavesKeepThePreviousFiles) {
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    ASSERT_EQ(g_configSaver.CreateConfig(), mcOK);
    const std::vector<uint8_t> career = CardBytes(kCareerFolder, "Career");
    const std::vector<uint8_t> config = CardBytes(kConfigFolder, "Config");
    ASSERT_EQ(config.size(), 6340u);
    Career.LevelNum = 9;
    SaveGameFiles.OverallHighScore[0].Earnings = 777;
    for (int cmd : {sceMcFuncNoOpen, sceMcFuncNoWrite, sceMcFuncNoClose, sceMcFuncNoRead}) {
        for (int op = 0; op < 3; ++op) {
            ASSERT_TRUE(g_careerSaver.IsSameCareer("ALICE"));
            hw::mc::FailNext(cmd, 5, sceMcResFailure);
            eMCStatus e = op == 0 ? g_careerSaver.OverwriteCareer("ALICE")
                          : op == 1 ? g_careerSaver.UpdateCareer("ALICE", LONDON_FILM)
                                    : g_configSaver.OverwriteConfig();
            EXPECT_NE(e, mcOK) << cmd << "/" << op;
            hw::mc::FailNext(cmd, 0);
            // Whatever failed, each file on the card is a whole one; one that was never written
            // over (open and write failures) is the previous one byte for byte.
            std::vector<uint8_t> c = CardBytes(kCareerFolder, "Career"), g = CardBytes(kConfigFolder, "Config");
            CCareer check;
            static ConfigFileContents configCheck;
            EXPECT_EQ(CareerFileParse(c.data(), c.size(), check, nullptr), mcOK) << cmd << "/" << op;
            EXPECT_EQ(ConfigFileParse(g.data(), g.size(), configCheck, nullptr), mcOK) << cmd << "/" << op;
            if (cmd == sceMcFuncNoOpen || cmd == sceMcFuncNoWrite) {
                EXPECT_EQ(c, career) << cmd << "/" << op;
                EXPECT_EQ(g, config) << cmd << "/" << op;
            }
            g_careerSaver.careerInfo.modification = FindFile(hw::mc::Contents(0), kCareerFolder, "Career")->modified;
        }
    }
    // The card pulled out in the middle of each save (an autosave writes London's trailer, then
    // the career file; in the filmography the career file alone): the files it held are whole.
    TrailerDouble::Give(kvsave::TrailerStream(6, 4000));
    for (int op = 0; op < 4; ++op) {
        const std::vector<uint8_t> careerBefore = CardBytes(kCareerFolder, "Career");
        const std::vector<uint8_t> configBefore = CardBytes(kConfigFolder, "Config");
        const std::vector<uint8_t> trailerBefore = CardBytes(kCareerFolder, "sLondon");
        g_careerSaver.careerInfo.modification = FindFile(hw::mc::Contents(0), kCareerFolder, "Career")->modified;
        CareerMode = op == 2 ? FILMOGRAPHY : CONTINUECAREER;
        hw::mc::RemoveDuring(sceMcFuncNoWrite);
        eMCStatus e = op == 0 ? g_careerSaver.OverwriteCareer("ALICE")
                      : op < 3 ? g_careerSaver.UpdateCareer("ALICE", LONDON_FILM)
                               : g_configSaver.OverwriteConfig();
        CareerMode = NOVALUE;
        EXPECT_NE(e, mcOK) << op;
        EXPECT_FALSE(hw::mc::Present(0)) << op << ": pulled during a write, not refused before";
        hw::mc::CardImage pulled = hw::mc::Pulled(0);
        auto c = FindFile(pulled, kCareerFolder, "Career");
        auto g = FindFile(pulled, kConfigFolder, "Config");
        auto t = FindFile(pulled, kCareerFolder, "sLondon");
        ASSERT_TRUE(c && g && t) << op;
        EXPECT_EQ(c->data, careerBefore) << op;
        EXPECT_EQ(g->data, configBefore) << op;
        EXPECT_EQ(t->data, trailerBefore) << op;
        hw::mc::Insert(0, pulled);
        Noticed();
    }
}

TEST_F(Savers, ConfigRoundTripAndDamage) {
    UserOptionsBytes()[0] = 1;
    SaveGameFiles.LondonHighScore[0].Earnings = 4321;
    std::strcpy(SaveGameFiles.LondonHighScore[0].Name, "ALICE");
    ASSERT_EQ(g_configSaver.CreateConfig(), mcOK);
    EXPECT_TRUE(g_configSaver.IsConfigPresent());
    UserOptionsBytes()[0] = 0;
    SaveGameFiles = CSaveGameFiles();
    ASSERT_EQ(g_configSaver.LoadConfig(), mcOK);
    EXPECT_EQ(UserOptionsBytes()[0], 1);
    EXPECT_EQ(SaveGameFiles.LondonHighScore[0].Earnings, 4321u);
    std::vector<uint8_t> bytes = CardBytes(kConfigFolder, "Config");
    bytes[100] ^= 1;
    PutCardFile(kConfigFolder, "Config", bytes);
    UserOptionsBytes()[0] = 0;
    EXPECT_EQ(g_configSaver.LoadConfig(), mcCorruptData);
    EXPECT_EQ(UserOptionsBytes()[0], 0);
    bytes.pop_back();
    PutCardFile(kConfigFolder, "Config", bytes);
    EXPECT_EQ(g_configSaver.LoadConfig(), mcCorruptData);
}

} // namespace

namespace {

u32 ReplayWord(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24;
}

TEST_F(Savers, CareerReplaysSavedListedLoadedAndReplaced) {
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    CMission* pMission = CMission::GetInstance();
    ForgetMissionReplay();
    pMission->Initialize(1); // a live run, recorded
    kvtest::PlayStunt(7, 1); // "stunt 11" of "Bangkok2", a level of two missions
    EXPECT_EQ(g_careerSaver.GetReplaySize(), 32u + 51200u);
    ASSERT_EQ(g_careerSaver.CreateReplay("ALICE", BANGKOK_FILM, "JUMP"), mcOK);
    // The saver had the mission write the run into its stream first: "RPLY" version 1 and the
    // place it was played.
    const std::vector<uint8_t> replay = MissionReplay();
    ASSERT_EQ(replay.size(), 51200u);
    EXPECT_EQ(ReplayWord(replay, 0), static_cast<u32>(REPLAY_IDENT));
    EXPECT_EQ(ReplayWord(replay, 4), 1u);
    EXPECT_EQ(ReplayWord(replay, 20), 7u);
    EXPECT_EQ(ReplayWord(replay, 24), 1u);
    EXPECT_EQ(CardBytes(kCareerFolder, "rBangkok - JUMP"), kvsave::ReplayFile(7, 1, replay));
    ASSERT_EQ(g_careerSaver.CreateReplay("ALICE", LONDON_FILM, "OTHER"), mcOK);
    MUEntry list[6];
    ASSERT_EQ(g_careerSaver.GetReplayListing("ALICE", BANGKOK_FILM, list, 6), 1);
    EXPECT_STREQ(list[0].filename, "JUMP");
    // Loaded: the level list moves to the replay's place and the mission holds it again.
    ForgetMissionReplay();
    kvtest::PlayStunt(0, 0);
    ASSERT_EQ(g_careerSaver.LoadReplay("ALICE", BANGKOK_FILM, "JUMP"), mcOK);
    EXPECT_EQ(MissionReplay(), replay);
    EXPECT_EQ(pMission->GetReplayLevel(), 7);
    EXPECT_EQ(pMission->GetReplayMission(), 1);
    EXPECT_EQ(gs_LevelList.GetLevelIndex(), 7);
    EXPECT_EQ(gs_LevelList.GetMissionIndex(), 1);
    // Replaced under a new name: the new one is there, the old one gone.
    ASSERT_EQ(g_careerSaver.OverwriteReplay("ALICE", BANGKOK_FILM, "JUMP2", "Bangkok - JUMP"), mcOK);
    ASSERT_EQ(g_careerSaver.GetReplayListing("ALICE", BANGKOK_FILM, list, 6), 1);
    EXPECT_STREQ(list[0].filename, "JUMP2");
    // A listing never writes past max.
    EXPECT_EQ(g_careerSaver.GetReplayListing("ALICE", LONDON_FILM, list, 0), 0);
    // Damaged replay files are refused before the mission sees them, and so is a sound file whose
    // replay is longer than the mission's stream.
    for (kvsave::ReplayDamage d : {kvsave::ReplayDamage::DataOverFile, kvsave::ReplayDamage::WithLayout, kvsave::ReplayDamage::Level58,
                                   kvsave::ReplayDamage::MissionOutOfRange, // 99 of 2
                                   kvsave::ReplayDamage::ChecksumOffByOne}) {
        PutCardFile(kCareerFolder, "rBangkok - JUMP2", kvsave::ReplayFile(7, 1, replay, d));
        ForgetMissionReplay();
        EXPECT_EQ(g_careerSaver.LoadReplay("ALICE", BANGKOK_FILM, "JUMP2"), mcCorruptData) << static_cast<int>(d);
        EXPECT_EQ(pMission->GetReplayLevel(), 0) << static_cast<int>(d);
        EXPECT_EQ(MissionReplay(), std::vector<uint8_t>(51200, 0)) << static_cast<int>(d);
    }
    std::vector<uint8_t> longer = replay;
    longer.push_back(0);
    PutCardFile(kCareerFolder, "rBangkok - JUMP2", kvsave::ReplayFile(7, 1, longer));
    ForgetMissionReplay();
    EXPECT_EQ(g_careerSaver.LoadReplay("ALICE", BANGKOK_FILM, "JUMP2"), mcCorruptData);
    EXPECT_EQ(pMission->GetReplayLevel(), 0);
    EXPECT_EQ(g_careerSaver.DeleteReplay("ALICE", "Bangkok - JUMP2"), mcOK);
    EXPECT_EQ(g_careerSaver.LoadReplay("ALICE", BANGKOK_FILM, "JUMP2"), mcCardRemoved);
}

} // namespace
