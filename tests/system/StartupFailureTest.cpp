// What start-up says when it cannot go on, or goes on without something: the module or file at
// fault and why, once.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "SystemSupport.h"
#include "System/StartupFailure.h"
#include "hw/trace.h"
#include "sce/sif.h"

namespace {

using kvtest::BootFile;
using kvtest::TempDisc;

class StartupFailureTest : public ::testing::Test {
protected:
    void SetUp() override { kvtest::ResetConsole(); }
    void TearDown() override {
        kvtest::ClearTickHook();
        kvtest::UnwindStates();
        hw::trace::Enable(false);
    }
};

TEST_F(StartupFailureTest, AFailedModuleIsNamed) {
    TempDisc disc;
    const char* files[] = {"SIO2MAN.IRX", "MCMAN.IRX", "MCSERV.IRX", "PADMAN.IRX",
                           "LIBSD.IRX",   "IOPHEAP.IRX", "SOUNDM.IRX", "XAVSTRM.IRX"};
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(files[k - 1]);
        kvtest::ResetConsole();
        hw::sif::FailModuleLoad(k, -200);
        kvtest::StopAfterTicks(1);
        ASSERT_EQ(g_pSystem->Initialize(0, nullptr), ERR_LIBFAIL);
        EXPECT_EQ(std::string(StartupFailureText()),
                  std::string("the I/O-processor module MODULES\\") + files[k - 1] + " could not be loaded");
    }
}

TEST_F(StartupFailureTest, ADamagedArchiveEndsStartUpBeforeAnyGameFileIsRead) {
    TempDisc disc;
    std::filesystem::resize_file(disc.Path() / "KESTRAVA.IMG", 10);
    kvtest::StopAfterTicks(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(g_pSystem->Initialize(0, nullptr), ERR_NOFILE);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(StartupFailureText()),
              "the disc archive KESTRAVA.IMG was refused: 10 bytes is shorter than its header");
    EXPECT_EQ(out, "FileSystem: archive cdrom0:\\KESTRAVA.IMG;1 refused: 10 bytes is shorter than its header\n");
    std::vector<std::string> trace = kvtest::TakeTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "FlushFileCache") << "no material group, font or card step ran";

    // A sound archive clears the reason of the failed start-up.
    TempDisc good;
    kvtest::ResetConsole();
    kvtest::StopAfterTicks(1);
    EXPECT_EQ(g_pSystem->Initialize(0, nullptr), ERR_OK);
    EXPECT_STREQ(StartupFailureText(), "");
}

TEST_F(StartupFailureTest, ABootFileWithoutACodeIsNamedOnceWithWhatIsWrong) {
    struct {
        const char* text;
        BootFile where;
        const char* line; // "" when the file is sound
    } cases[] = {
        {"BOOT2 = cdrom0:\\SLES_123.45;1\r\n", BootFile::LooseAndArchived, ""},
        {"BOOT2 = cdrom0:\\SLES_123.45;1\r\n", BootFile::LooseOnly,
         "CSystem::SystemCNFData: the boot file SYSTEM.CNF is not in the disc archive KESTRAVA.IMG; no product code\n"},
        {"", BootFile::LooseAndArchived, "CSystem::SystemCNFData: the boot file SYSTEM.CNF is empty; no product code\n"},
        {"VER = 1.00\r\nVMODE = PAL\r\n", BootFile::LooseAndArchived,
         "CSystem::SystemCNFData: the boot file SYSTEM.CNF holds no product code (no capital S); no product code\n"},
        {"BOOT2 = cdrom0:\\SLES_12", BootFile::LooseAndArchived,
         "CSystem::SystemCNFData: the boot file SYSTEM.CNF ends inside its product code; no product code\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempDisc disc(c.text, c.where);
        g_pSystem->PsxConfiguration = PSXCONFIGURATION{};
        testing::internal::CaptureStdout();
        g_pSystem->SystemCNFData();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
}

} // namespace
