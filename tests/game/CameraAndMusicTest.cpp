// The camera manager before its cameras are made and the
// in-play music: which file and stream a mission plays, the loop by restart, trailers left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <string>

#include "Game/CameraManager.h"
#include "Game/GameStateSound.h"
#include "Game/LevelList.h"
#include "sound/SoundProbe.h"
#include "Mission/Mission.h"
#include "System/MemoryStream.h"
#include "Frontend/UserOptions.h"
#include "SystemSupport.h"
#include "hw/trace.h"
#include "iop/xavstrm/StreamPlayer.h"
#include "stream/StreamFixtures.h"
#include "xavstr/ee/XAVStr.h"

namespace {

// Checks the static camera table and how switches are refused, then which music a play picks, how
// loud it is and how it loops. The camera tests make no camera, so they read static members and
// see refusals. The music tests follow the path from the mission or its replay, through the level
// list, to a file name and stream number, and then through the streamer's update and the sound's
// own Update to what the player was told. The level list, mission, options and streamer are
// globals shared between tests, so set-up or clean-up renews them.
class CameraManagerTest : public ::testing::Test {
protected:
    void SetUp() override { kvtest::ResetConsole(); }
    // The manager keeps its cameras in static members, so one made by a test would outlive the
    // fixture.
    void TearDown() override { CCameraManager::DeleteAllCameras(); }
};

TEST_F(CameraManagerTest, TheTableNamesEachCameraAndTheCarRigMounts) {
    const char* names[13] = {"CVelCamera",    "CCarRigCamera", "CCarRigCamera",   "CCarRigCamera", "CCarRigCamera",
                             "CCarRigCamera", "CCarRigCamera", "CCarRigCamera",   "CChaseCamera",  "CDropCamera",
                             "CDropZoomCamera", "CTrackCamera", "CDollyCamera"};
    // Row 0, the velocity camera, is the one row that does not target the player: i != 0 is false
    // there and true for rows 1 to 12.
    for (int i = 0; i < 13; ++i) {
        EXPECT_STREQ(CCameraManager::m_aCameraStats[i].szCameraString, names[i]) << i;
        EXPECT_EQ(CCameraManager::m_aCameraStats[i].bTargetPlayer, i != 0) << i;
    }
    // Rows 1 to 7 hold the address of one shared handle, and the seven cosmetic ids below match
    // them in number.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(CCameraManager::m_aCameraStats[i].pHObj, &CCameraManager::m_hCarRigCamera);
    const unsigned mounts[7] = {15, 21, 14, 18, 19, 20, 27};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(CCameraManager::m_carRigCosmeticIds[i], mounts[i]);
}

TEST_F(CameraManagerTest, WithoutCamerasEverySwitchIsRefusedAndTheSystemCameraCleared) {
    // No camera made (a play without a player car makes only the velocity camera): a switch to
    // any other is refused.
    EXPECT_EQ(CCameraManager::m_hVelCamera, nullptr);
    EXPECT_EQ(CCameraManager::GetCurrentCameraId(), ECamId__Invalid);
    // The table's rows run from 0 to 12, so 13 and -1 lie just past either end, while the other
    // ids are real rows whose cameras have not been made.
    for (int id : {0, 2, 8, 9, 12, 13, -1}) EXPECT_FALSE(CCameraManager::SetCamera(static_cast<ECamId>(id))) << id;
    EXPECT_EQ(g_pSystem->GetCamera(), nullptr);
    {
        // The inner scope destroys the manager before the count is read again: 1 inside, 0 after.
        CCameraManager manager;
        EXPECT_EQ(CCameraManager::m_instanceCount, 1);
    }
    EXPECT_EQ(CCameraManager::m_instanceCount, 0);
    EXPECT_EQ(CCameraManager::GetCurrentCameraId(), ECamId__Invalid);
}

class GameStateSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        m_pSound = std::make_unique<kvtest::SoundProbe>();
        // A fresh streamer for each test keeps a file or playing state from carrying over.
        // TearDown leaves it for the next SetUp to delete, and deleting a null pointer does
        // nothing.
        delete gs_pXAVStr;
        gs_pXAVStr = new XAVStr(2, 3);
    }
    void TearDown() override {
        m_pSound.reset();
        // The cases move the level list and change the options, both global, so they go back to
        // their starting values for the next test.
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(0);
        userOptions = InitialUserOptions();
        hw::trace::Enable(false);
    }
    // Held by pointer so that the probe is made after the console reset and destroyed first in
    // TearDown.
    std::unique_ptr<kvtest::SoundProbe> m_pSound;
};

TEST_F(GameStateSoundTest, TheMissionsMusicNamesItsFileAndStream) {
    struct Case {
        int level, mission;
        const char* file;
        int stream;
    };
    const Case cases[] = {
        {16, 1, "cdrom0:\\AUDIO\\MONACO.XAV;1", 1},
        {2, 0, "cdrom0:\\AUDIO\\LOUISIAN.XAV;1", 0},
        {1, 0, "cdrom0:\\AUDIO\\PLACEHLD.XAV;1", 0}, // an arena show has no music
        {0, 5, "cdrom0:\\AUDIO\\PLACEHLD.XAV;1", 0}, // the empty position
    };
    CMission* pMission = CMission::GetInstance();
    CMemoryStream replay;
    // An empty stream is enough, because the recorded level and mission are passed to LoadReplay
    // as arguments.
    replay.Open(nullptr, 0);
    for (const Case& c : cases) {
        // Live, the stunt the level list stands on; as a replay, the stunt the replay recorded
        // wherever the list stands.
        pMission->Initialize(1);
        gs_LevelList.SetLevel(c.level);
        gs_LevelList.SetMission(c.mission);
        CGameStateSound sound;
        sound.SelectMusicTrack();
        EXPECT_STREQ(sound.m_szMusicFilename, c.file) << c.level;
        EXPECT_EQ(sound.m_iMusicStream, c.stream) << c.level;
        pMission->Initialize(0);
        pMission->LoadReplay(&replay, c.level, c.mission);
        // Moves the list off the case's own level, so the right name can come only from the
        // replay. Level 2 moves to 16 and must still give LOUISIAN.XAV; the others move to 2.
        gs_LevelList.SetLevel(c.level == 2 ? 16 : 2);
        CGameStateSound replayed;
        replayed.SelectMusicTrack();
        EXPECT_STREQ(replayed.m_szMusicFilename, c.file) << c.level << " replayed";
        EXPECT_EQ(replayed.m_iMusicStream, c.stream) << c.level << " replayed";
    }
    // The mission is a single shared object, so the recorded position is cleared and the mission
    // made live again.
    pMission->LoadReplay(&replay, -1, -1);
    pMission->Initialize(1);
}

TEST_F(GameStateSoundTest, TheOptionsSetTheBusesAndTheMusicLoopsByRestart) {
    // Three different values, so that volumes swapped between buses would show.
    userOptions.m_fEffectsVolume = 0.25f;
    userOptions.m_fVoiceVolume = 0.5f;
    userOptions.m_fMusicVolume = 0.75f;
    gs_LevelList.SetLevel(16);
    gs_LevelList.SetMission(1);
    const kvtest::TempDisc disc({{"AUDIO/MONACO.XAV", kvtest::MusicStream(5, 2)}}); // 0.2 s on two streams
    CGameStateSound sound;
    sound.Initialise(false);
    EXPECT_FLOAT_EQ(kvtest::SoundProbe::BusVolume(2), 0.25f);
    EXPECT_FLOAT_EQ(kvtest::SoundProbe::BusVolume(1), 0.5f);
    // The full level is 16383, and 0.75 of it is 12287.25, held as the whole number 12287.
    EXPECT_EQ(hw::xav::View().volume, 12287) << "0.75 of the player's full level";
    EXPECT_EQ(hw::xav::View().soundStream, 1) << "the stream after the caret";
    EXPECT_FALSE(gs_pXAVStr->playing(nullptr)) << "the first update starts it";
    // Drops what Initialise traced, so the count below covers the frame loop alone.
    hw::trace::Clear();
    int restarts = 0;
    for (int frame = 0; frame < 60; ++frame) { // one second at 60 Hz
        kvtest::WaitVBlank();
        // The streamer runs before the sound, so Update sees a stream that has just ended and can
        // restart it in the same frame.
        gs_pXAVStr->update();
        sound.Update();
    }
    for (const std::string& e : kvtest::TakeTrace()) restarts += e == "XAVStr::play";
    // One second holds five 0.2-second passes: the first start and four restarts.
    EXPECT_EQ(restarts, 5) << "started, then restarted at each end of the 0.2-second stream";
    EXPECT_EQ(hw::xav::View().soundStream, 1) << "every restart selects the stream again";
    sound.Shutdown();
    EXPECT_FALSE(gs_pXAVStr->playing(nullptr));
}

TEST_F(GameStateSoundTest, ATrailerKeepsItsOwnStream) {
    // A name the archive does not know is opened as a file of its own.
    const kvtest::TempDisc disc;
    std::filesystem::create_directories(disc.Path() / "Movies/trailers");
    const auto movie = kvtest::MovieStream(5);
    // The temporary file object closes at the end of this statement, so the whole movie is written
    // before set_file names it.
    std::ofstream(disc.Path() / "Movies/trailers/londo_tr.xav", std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
    gs_pXAVStr->set_file("Movies\\trailers\\londo_tr.xav", false, 12288);
    gs_pXAVStr->play();
    CGameStateSound sound;
    sound.Initialise(true);
    EXPECT_EQ(hw::xav::View().name, "Movies\\trailers\\londo_tr.xav");
    // Eight updates are enough for this short stream to run out, and Update must then leave it
    // stopped.
    for (int i = 0; i < 8; ++i) {
        gs_pXAVStr->update();
        sound.Update();
    }
    EXPECT_FALSE(gs_pXAVStr->playing(nullptr)) << "never restarted";
    // The trailer has ended by now, so it is started again to give Shutdown a running stream that
    // it must not stop.
    gs_pXAVStr->set_file("Movies\\trailers\\londo_tr.xav", false, 12288);
    gs_pXAVStr->play();
    sound.Shutdown();
    EXPECT_TRUE(gs_pXAVStr->playing(nullptr)) << "left running";
}

} // namespace
