// Start-up, shutdown, the game's entry point and the boot file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "SystemSupport.h"
#include "Mission/Mission.h"
#include "System/Director/GameState.h"
#include "System/Main.h"
#include "hw/clock.h"
#include "hw/trace.h"
#include "sce/sif.h"

namespace {

using kvtest::TempDisc;

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { kvtest::ResetConsole(); }
    void TearDown() override {
        kvtest::ClearTickHook();
        kvtest::UnwindStates();
        hw::trace::Enable(false);
    }
};

TEST_F(StartupTest, RunsEveryStepInOrderThenTicksAndShutsDown) {
    TempDisc disc;
    kvtest::StopAfterTicks(2);
    ASSERT_EQ(g_pSystem->Initialize(0, nullptr), ERR_OK);

    const std::vector<std::string> expected = {
        "SetFilePrefix(cdrom0:\\)",
        "sceSifRebootIop(cdrom0:\\IOPRP243.IMG;1)",
        "LoadModule(cdrom0:\\MODULES\\SIO2MAN.IRX;1)",
        "LoadModule(cdrom0:\\MODULES\\MCMAN.IRX;1)",
        "LoadModule(cdrom0:\\MODULES\\MCSERV.IRX;1)",
        "LoadModule(cdrom0:\\MODULES\\PADMAN.IRX;1)",
        "LoadModule(cdrom0:\\MODULES\\LIBSD.IRX;1)",
        "LoadModule(cdrom0:\\MODULES\\IOPHEAP.IRX;1)",
        "LoadModule(cdrom0:\\MODULES\\SOUNDM.IRX;1)",
        "LoadModule(cdrom0:\\MODULES\\XAVSTRM.IRX;1)",
        "CreateDevice", "CreateGamepad", "CreateUSBDevice", "CreateUSBGamepad", "CreateMemory", "CreateMemorySettings",
        "maLoadVu0MicroCode",
        "ResetDma",
        "Renderer::Initialize",
        "CreateDisplay(512,256,32)",
        "OnPreLoadWorld",
        "FlushFileCache",
        "LoadMaterialGroup(4,Media\\TaskIcon.tsc)",
        "LoadMaterialGroup(0,Media\\Overlays.tsc)",
        "LoadMaterialGroup(6,Media\\WinFloor.tsc)",
        "CFontManager::Initialize", "CLevelList::Initialize", "CInput::Initialize",
        // The memory card: the first check of slot 1 finds a new formatted card without the save
        // folder, lists it and reads its free space.
        "sceMcGetInfo(0,0)", "sceMcGetDir(0,0,BESLES-12345ZAREDE01/*)",
        "sceMcGetEntSpace(0,0,BESLES-12345ZAREDE01)", "sceMcGetInfo(0,0)",
        "GameSpeed(2)",
        // The streamer asks the stream player its version and starts it for the DVD drive, then
        // switches pictures off.
        "XAVStr(2,3)", "sceSifCallRpc(0)", "sceSifCallRpc(1)", "XAVStr::set_vstate_cback", "XAVStr::video(0)",
        "sceSifCallRpc(4)",
        // The permanent banks' loader brings the sound driver up: the module's version, then its
        // start (the banks are not on this disc).
        "sceSifCallRpc(32768)", "sceSifCallRpc(33024)",
        "CMission::GetInstance",
        "saArenaReferenceHack",
        "SetGameState(1)",
        // Tick 1: the routing hub runs the game's initialisation and starts the card check (whose
        // project is not on this disc, so it shows nothing); switching the picture off at
        // start-up reports a change, which the first tick applies.
        "LoadPhysicsMaterials",
        // The sound tick sends the buses' volumes in the frame's packet.
        "setRenderingGame(1)",
        "XAVStr::update", "OnFrameBegin", "CMission::InternalUpdate", "CInput::FrameUpdate",
        "sceSifCallRpc(65535)", "tick",
        // Tick 2: the first frame is drawn after two ticks.
        "XAVStr::update", "OnFrameBegin", "CMission::InternalUpdate", "CInput::FrameUpdate",
        "CalculateProjectionMatrix(60.0)", "SetTransform(200)", "SetTransform(300)", "StartOfFrame",
        "OnEndOf3DRendering", "EndOfFrame", "tick",
        // Shutdown.
        "CloseDisplay", "OnExitWorld", "CMission::Unload", "CMission::Reset", "CLevel::DestroyLevel", "CInput::Shutdown",
    };
    // The heap server's client and the card device are set up once per process, so their first
    // calls are not always here.
    std::vector<std::string> trace = kvtest::TakeTrace({"sceSifCallRpc(256)", "sceMcInit"});
    // The card check's own card calls, once it runs, are its tests' business.
    auto hub = std::find(trace.begin(), trace.end(), "LoadPhysicsMaterials");
    if (hub != trace.end())
        trace.erase(std::remove_if(hub, trace.end(), [](const std::string& e) { return e.rfind("sceMc", 0) == 0; }), trace.end());
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(g_pSystem->GetGameSpeed(), 2);
    EXPECT_EQ(g_pSystem->m_pMission, CMission::GetInstance());
    ASSERT_NE(g_pCurrentState, nullptr);
    EXPECT_EQ(g_pCurrentState->m_dwID, 0x5112001u) << "the card check runs above the hub";
    ASSERT_NE(g_pCurrentState->GetPreviousState(), nullptr);
    EXPECT_EQ(g_pCurrentState->GetPreviousState()->m_dwID, 1u);
    EXPECT_EQ(hw::sif::LoadedModules().size(), 8u);
}

TEST_F(StartupTest, AFailedModuleEndsStartUpAndLaterModulesAreNotTried) {
    TempDisc disc;
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        kvtest::ResetConsole();
        hw::sif::FailModuleLoad(k, -200);
        kvtest::StopAfterTicks(1);
        EXPECT_EQ(g_pSystem->Initialize(0, nullptr), ERR_LIBFAIL);
        std::vector<std::string> trace = kvtest::TakeTrace();
        long tried = std::count_if(trace.begin(), trace.end(), [](auto& e) { return e.rfind("LoadModule(", 0) == 0; });
        EXPECT_EQ(tried, k);
        EXPECT_EQ(trace.back().rfind("LoadModule(", 0), 0u) << "nothing runs after the failed module";
    }
}

TEST_F(StartupTest, GameMainPrintsProgramCompletedOnlyAfterACleanRun) {
    TempDisc disc;
    kvtest::StopAfterTicks(1);
    ::testing::internal::CaptureStdout();
    int ok = GameMain(0, nullptr);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(GameLastError(), ERR_OK);
    ASSERT_GE(out.size(), std::strlen("Program completed\n"));
    EXPECT_EQ(out.substr(out.size() - 18), "Program completed\n");

    kvtest::ResetConsole();
    hw::sif::FailModuleLoad(3, -1);
    ::testing::internal::CaptureStdout();
    int failed = GameMain(0, nullptr);
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(GameLastError(), ERR_LIBFAIL);
    EXPECT_EQ(out.find("Program completed"), std::string::npos);
}

TEST_F(StartupTest, RebootIsRetriedUntilAcceptedButNeverHangsATest) {
    TempDisc disc;
    hw::sif::RefuseReboots(5);
    kvtest::StopAfterTicks(1);
    EXPECT_EQ(g_pSystem->Initialize(0, nullptr), ERR_OK);

    kvtest::ResetConsole();
    hw::SetRetryCap(10);
    hw::sif::RefuseReboots(1000);
    EXPECT_THROW(g_pSystem->Initialize(0, nullptr), hw::RetryLimitExceeded);
}

// ---- The boot file ---------------------------------------------------------------------------

struct CnfCase {
    const char* text;
    const char* product;
    const char* full;
    eRegion region;
    u32 screenMode;
};

TEST(SystemCnfTest, ProductCodeRegionAndScreenModeFromTheBootFile) {
    // Screen mode starts at a value no case sets, to show which cases leave region and mode alone.
    const CnfCase cases[] = {
        {"BOOT2 = cdrom0:\\SLES_123.45;1\r\nVER = 1.00\r\nVMODE = PAL\r\n", "SLES-12345", "BESLES-12345", EUROPEAN, 2},
        {"BOOT2 = cdrom0:\\SLUS_204.11;1\r\n", "SLUS-20411", "BASLUS-20411", AMERICAN, 1},
        {"BOOT2 = cdrom0:\\SLPS_250.01;1\r\n", "SLPS-25001", "BISLPS-25001", JAPANESE, 1},
        // Another region letter: no prefix, region and screen mode unchanged.
        {"BOOT2 = cdrom0:\\SCKA_200.01;1\r\n", "SCKA-20001", "SCKA-20001", AMERICAN, 9},
        // The first capital S starts the code, wherever it is.
        {"VER = 1.00\nBOOT2 = cdrom0:\\SLES_555.66", "SLES-55566", "BESLES-55566", EUROPEAN, 2},
        // Cut short: no code at all.
        {"BOOT2 = cdrom0:\\SLES_123.4", "", "", AMERICAN, 9},
        {"BOOT2 = cdrom0:\\S", "", "", AMERICAN, 9},
        {"BOOT2 = cdrom0:\\slus_123.45;1", "", "", AMERICAN, 9},
        {"", "", "", AMERICAN, 9},
    };
    for (const CnfCase& c : cases) {
        SCOPED_TRACE(c.text);
        PSXCONFIGURATION config{};
        config.Region = AMERICAN;
        config.ScreenMode = 9;
        std::strcpy(config.sProductCode, "stale");
        std::strcpy(config.sFullCode, "stale");
        BOOL found = ParseSystemCNF(c.text, static_cast<int>(std::strlen(c.text)), &config);
        EXPECT_EQ(found, c.product[0] != 0);
        EXPECT_STREQ(config.sProductCode, c.product);
        EXPECT_STREQ(config.sFullCode, c.full);
        EXPECT_EQ(config.Region, c.region);
        EXPECT_EQ(config.ScreenMode, c.screenMode);
    }
}

TEST(SystemCnfTest, TheDiscsBootFileSetsTheConsolesVideoTiming) {
    using kvtest::BootFile;
    struct {
        const char* text;
        BootFile where;
        const char* full;
        bool pal;
    } cases[] = {
        {"BOOT2 = cdrom0:\\SLES_123.45;1\r\n", BootFile::LooseAndArchived, "BESLES-12345", true},
        {"BOOT2 = cdrom0:\\SLUS_123.45;1\r\n", BootFile::LooseAndArchived, "BASLUS-12345", false},
        // The game reads the boot file out of the archive only.
        {"BOOT2 = cdrom0:\\SLES_123.45;1\r\n", BootFile::LooseOnly, "", false},
        {"", BootFile::None, "", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        hw::ResetClock();
        hw::SetPalMode(!c.pal);
        TempDisc disc(c.text, c.where);
        g_pSystem->PsxConfiguration = PSXCONFIGURATION{};
        g_pSystem->SystemCNFData();
        EXPECT_STREQ(g_pSystem->GetFullCode(), c.full);
        EXPECT_EQ(g_pSystem->IsPAL(), c.pal);
        EXPECT_EQ(hw::IsPalMode(), c.pal);
    }
}

} // namespace
