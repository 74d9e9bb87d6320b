// What start-up says when it cannot go on, or goes on without something: the module or file at
// fault and why, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SystemSupport.h"
#include "System/StartupFailure.h"
#include "hw/trace.h"
#include "sce/sif.h"
#include "tsc/TscWriter.h"

namespace {

using kvtest::BootFile;
using kvtest::TempDisc;

// Each test starts from a reset console and leaves no tick hook, game state or trace recording
// behind. Most drive the whole of Initialize and then compare its return code with
// StartupFailureText; the boot file test also calls SystemCNFData by itself.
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
    // The names stand in loading order, because FailModuleLoad counts loads from 1: k = 3 fails
    // the third load, and files[2], MCSERV.IRX, must be the one named.
    const char* files[] = {"SIO2MAN.IRX", "MCMAN.IRX", "MCSERV.IRX", "PADMAN.IRX",
                           "LIBSD.IRX",   "IOPHEAP.IRX", "SOUNDM.IRX", "XAVSTRM.IRX"};
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(files[k - 1]);
        kvtest::ResetConsole();
        hw::sif::FailModuleLoad(k, -200);
        // A start-up that succeeds goes straight on into the main loop, so the tick limit makes
        // Initialize return even if the expected failure doesn't come.
        kvtest::StopAfterTicks(1);
        ASSERT_EQ(g_pSystem->Initialize(0, nullptr), ERR_LIBFAIL);
        EXPECT_EQ(std::string(StartupFailureText()),
                  std::string("the I/O-processor module MODULES\\") + files[k - 1] + " could not be loaded");
    }
}

TEST_F(StartupFailureTest, ADamagedArchiveEndsStartUpBeforeAnyGameFileIsRead) {
    TempDisc disc;
    // The archive is still there but cut to 10 bytes, the number both expected messages quote, so
    // this is a refusal and not a missing file.
    std::filesystem::resize_file(disc.Path() / "KESTRAVA.IMG", 10);
    kvtest::StopAfterTicks(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(g_pSystem->Initialize(0, nullptr), ERR_NOFILE);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(StartupFailureText()),
              "the disc archive KESTRAVA.IMG was refused: 10 bytes is shorter than its header");
    // The file system prints its own line with the full device path, while the kept failure text
    // uses the short archive name; both give the same reason.
    EXPECT_EQ(out, "FileSystem: archive cdrom0:\\KESTRAVA.IMG;1 refused: 10 bytes is shorter than its header\n");
    std::vector<std::string> trace = kvtest::TakeTrace();
    ASSERT_FALSE(trace.empty());
    // In a start-up that goes on, the first LoadMaterialGroup follows FlushFileCache, so a trace
    // that ends here shows that not even the first texture set was tried.
    EXPECT_EQ(trace.back(), "FlushFileCache") << "no material group, font or card step ran";

    // A sound archive clears the reason of the failed start-up.
    TempDisc good;
    // The cut disc is still in scope, so this part also relies on the disc made last being the one
    // that start-up reads.
    kvtest::ResetConsole();
    kvtest::StopAfterTicks(1);
    EXPECT_EQ(g_pSystem->Initialize(0, nullptr), ERR_OK);
    EXPECT_STREQ(StartupFailureText(), "");
}

// A set of n materials over one small texture, as the writer makes them.
std::vector<uint8_t> TextureSet(uint32_t n) {
    tsc::SetDesc desc;
    tsc::TextureDesc texture;
    texture.image.width = texture.image.height = 8;
    // 64 pixels are 8 x 8, one 32-bit value each, so the image data matches the size set above.
    texture.image.pixels.assign(64, 0xFF808080u);
    desc.textures.push_back(texture);
    desc.substances.push_back({});
    desc.substances[0].texture = 0;
    // Every material shares the one substance, so n changes only the material count. That lets a
    // case fall below the 16 that the overlays need without altering anything else.
    for (uint32_t i = 0; i < n; ++i) desc.materials.push_back({0, 0, {0}});
    std::vector<uint8_t> bytes;
    std::string error;
    // This is EXPECT and not ASSERT because a fatal gtest assertion can only be used in a function
    // that returns void.
    EXPECT_TRUE(tsc::WriteTsc(desc, bytes, error)) << error;
    return bytes;
}

TEST_F(StartupFailureTest, APermanentTextureSetMissingOrRefusedStopsStartUp) {
    // The set has the full 16 materials before its last 100 bytes go, so the material count can't
    // be the reason for the refusal.
    std::vector<uint8_t> cut = TextureSet(16);
    cut.resize(cut.size() - 100);
    struct Case {
        const char* what;
        // Archive names are in capitals with forward slashes, while the failure texts keep the
        // game's own spelling, such as Media\Overlays.tsc.
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        const char* failure; // "" when start-up goes on
        std::vector<std::string> leftOut = {};
    };
    // A case lists only the sets it changes and relies on the disc's own copies of the rest.
    // Leaving a set out needs leftOut, since an empty byte list makes an empty file, which fails
    // with another reason.
    const Case cases[] = {
        {"overlays missing", {}, "Media\\Overlays.tsc: the file is not in the disc archive", {"MEDIA/OVERLAYS.TSC"}},
        {"task icons missing", {}, "Media\\TaskIcon.tsc: the file is not in the disc archive", {"MEDIA/TASKICON.TSC"}},
        {"won-toy floor missing", {}, "Media\\WinFloor.tsc: the file is not in the disc archive", {"MEDIA/WINFLOOR.TSC"}},
        {"every overlay image", {{"MEDIA/OVERLAYS.TSC", TextureSet(16)}, {"MEDIA/TASKICON.TSC", TextureSet(2)}}, ""},
        {"overlays cut short", {{"MEDIA/OVERLAYS.TSC", cut}}, "Media\\Overlays.tsc was refused: "},
        {"overlays empty", {{"MEDIA/OVERLAYS.TSC", {}}}, "Media\\Overlays.tsc was refused: the file is empty"},
        {"overlays without the head-up display's images", {{"MEDIA/OVERLAYS.TSC", TextureSet(8)}},
         "Media\\Overlays.tsc was refused: it holds 8 materials; the debug font, the menus and the head-up display "
         "draw 16"},
        {"task icons cut short", {{"MEDIA/TASKICON.TSC", cut}}, "Media\\TaskIcon.tsc was refused: "},
        {"won-toy floor cut short", {{"MEDIA/WINFLOOR.TSC", cut}}, "Media\\WinFloor.tsc was refused: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDisc disc(c.files, c.leftOut);
        kvtest::ResetConsole();
        kvtest::StopAfterTicks(1);
        testing::internal::CaptureStdout();
        const ERROR result = g_pSystem->Initialize(0, nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.failure[0] ? ERR_NOFILE : ERR_OK);
        // rfind from position 0 tests whether the text starts with the expected words. Any text
        // starts with "", so for the case that goes on it is the return code above that decides.
        EXPECT_EQ(std::string(StartupFailureText()).rfind(c.failure, 0), 0u) << StartupFailureText();
        if (c.failure[0]) {
            // Where the case gives only the file, the relocation's own reason follows it.
            if (c.failure[std::strlen(c.failure) - 1] == ' ') {
                EXPECT_GT(std::strlen(StartupFailureText()), std::strlen(c.failure));
            }
            std::vector<std::string> trace = kvtest::TakeTrace();
            // The font manager comes after all three texture sets in a full start-up, so its
            // absence shows the stop whichever set was at fault.
            EXPECT_EQ(std::find(trace.begin(), trace.end(), "CFontManager::Initialize"), trace.end())
                << "start-up stops at the set";
        }
        // The case that starts up leaves game states on the stack, and TearDown runs only after
        // the whole loop, so they are unwound here before the next disc.
        kvtest::UnwindStates();
    }
}

// Without a product code the card's save folder has no name: start-up stops and says what is
// wrong with the boot file, rather than every card screen saying that there is no card.
TEST_F(StartupFailureTest, ABootFileWithoutACodeStopsStartUpSayingWhatIsWrong) {
    const char kNeeds[] = "; the memory card's save folder needs its product code";
    struct {
        const char* text;
        BootFile where;
        const char* failure; // "" when the file is sound
    } cases[] = {
        {"BOOT2 = cdrom0:\\SLES_123.45;1\r\n", BootFile::LooseAndArchived, ""},
        // A region letter the game does not know still names a folder.
        {"BOOT2 = cdrom0:\\SLXS_123.45;1\r\n", BootFile::LooseAndArchived, ""},
        {"BOOT2 = cdrom0:\\SLES_123.45;1\r\n", BootFile::LooseOnly, "SYSTEM.CNF: the boot file is not in the disc archive"},
        {"", BootFile::LooseAndArchived, "SYSTEM.CNF: the boot file is empty"},
        {"VER = 1.00\r\nVMODE = PAL\r\n", BootFile::LooseAndArchived,
         "SYSTEM.CNF: the boot file holds no product code (no capital S)"},
        {"BOOT2 = cdrom0:\\SLES_12", BootFile::LooseAndArchived, "SYSTEM.CNF: the boot file ends inside its product code"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempDisc disc(c.text, c.where);
        // The system object outlives each case, so a product code read by an earlier case would
        // otherwise still be there when a later one expects none.
        g_pSystem->PsxConfiguration = PSXCONFIGURATION{};
        // SystemCNFData is called directly here, without the rest of start-up, so an old reason
        // has to be cleared by hand or it could show in a case that expects no text.
        StartupFailureClear();
        testing::internal::CaptureStdout();
        g_pSystem->SystemCNFData();
        // The code must be non-empty exactly when the case expects no failure: SLES_123.45 gives
        // one, the cut SLES_12 leaves it empty.
        EXPECT_EQ(*g_pSystem->GetProductCode() != 0, !*c.failure);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "main prints the failure, once";
        EXPECT_EQ(StartupFailureText(), *c.failure ? std::string(c.failure) + kNeeds : std::string());
    }
    // The whole start-up stops there, before the card layer is set up.
    TempDisc disc("BOOT2 = cdrom0:\\SLES_123.45;1\r\n", BootFile::LooseOnly);
    kvtest::ResetConsole();
    kvtest::StopAfterTicks(1);
    testing::internal::CaptureStdout();
    // The boot file's text is the one that passes as the first case above; only its place outside
    // the archive makes start-up fail.
    EXPECT_EQ(g_pSystem->Initialize(0, nullptr), ERR_NOFILE);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(StartupFailureText()), std::string("SYSTEM.CNF: the boot file is not in the disc archive") + kNeeds);
}

} // namespace
