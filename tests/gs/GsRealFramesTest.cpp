// The sample disc's real frames through the general per-pixel pipeline and through every shortcut
// (eight lanes, block passes, four drawing threads): the driven run is played twice, each in a
// process of its own, and all of local memory is kept at play ticks; the two must be the same
// byte for byte. The test runs this program again for each play (GsRealFrames.Play, which only
// plays when KV_GS_FRAMES_OUT names where its memory goes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GsTestUtil.h"
#include "Process.h"
#include "System/Heap/Heap.h"
#include "System/System.h"
#include "gs/GsDraw.h"
#include "hw/disc.h"
#include "hw/gs.h"
#include "hw/gslayout.h"
#include "hw/padfeed.h"
#include "hw/trace.h"

namespace {

namespace fs = std::filesystem;

// The car is handed to the pads at about tick 150: the world, its lights, shadows and passes are
// drawn on every second tick from then on.
const long kTicks[] = {156, 164, 173, 190};

std::string g_out;
long g_tick = 0;

void KeepMemory(CSystem* pSystem) {
    ++g_tick;
    for (long t : kTicks)
        if (g_tick == t) {
            const uint8_t* mem = hw::gs::LocalMemory();
            std::ofstream(fs::path(g_out) / ("tick-" + std::to_string(t)), std::ios::binary)
                .write(reinterpret_cast<const char*>(mem), gslayout::kLocalMemoryBytes);
        }
    if (g_tick == kTicks[std::size(kTicks) - 1]) pSystem->Exit(ERR_OK);
}

TEST(GsRealFrames, Play) {
    const char* out = std::getenv("KV_GS_FRAMES_OUT");
    if (!out) GTEST_SKIP() << "plays only for FastPathsDrawTheGeneralPipelinesFrames";
    g_out = out;
    const bool general = std::string(std::getenv("KV_GS_FRAMES_GENERAL") ? std::getenv("KV_GS_FRAMES_GENERAL") : "") == "1";
    hw::gs::detail::gGeneralPathOnly = general;
    hw::gs::SetDrawingThreads(general ? 1 : 4);
    HeapInit();
    hw::trace::Enable(false);
    hw::disc::SetRoot(KV_BUILD_DIR "/disc");
    hw::disc::SetOutputRoot((fs::path(out) / "disc-out").string());
    hw::pad::ScriptError error;
    ASSERT_TRUE(hw::pad::LoadScriptFile(KV_SOURCE_DIR "/data/scripts/MainMenuStuntDriven.txt", error)) << error.message;
    CSystem::SetTickHook(&KeepMemory);
    ASSERT_EQ(g_pSystem->Initialize(0, nullptr), ERR_OK);
    EXPECT_EQ(g_tick, kTicks[std::size(kTicks) - 1]);
}

std::vector<char> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GsRealFrames, FastPathsDrawTheGeneralPipelinesFrames) {
    const fs::path root = fs::temp_directory_path() / ("kv_gs_frames_" + std::to_string(::getpid()));
    for (const char* run : {"general", "fast"}) {
        fs::create_directories(root / run);
        ::setenv("KV_GS_FRAMES_OUT", (root / run).c_str(), 1);
        ::setenv("KV_GS_FRAMES_GENERAL", std::string(run) == "general" ? "1" : "0", 1);
        kvtest::Child play(fs::read_symlink("/proc/self/exe"), {"--gtest_filter=GsRealFrames.Play"}, root / run / "stdout.txt",
                           root / run / "stderr.txt");
        ::unsetenv("KV_GS_FRAMES_OUT");
        ::unsetenv("KV_GS_FRAMES_GENERAL");
        ASSERT_EQ(play.Wait(), 0) << run << ": " << kvtest::ReadText(root / run / "stdout.txt");
    }
    for (long t : kTicks) {
        const std::string name = "tick-" + std::to_string(t);
        const std::vector<char> general = Bytes(root / "general" / name), fast = Bytes(root / "fast" / name);
        ASSERT_EQ(general.size(), gslayout::kLocalMemoryBytes) << name;
        ASSERT_EQ(fast.size(), general.size()) << name;
        const std::ptrdiff_t diff = gstest::FirstDifference(general, fast);
        EXPECT_EQ(diff, -1) << name << ": first difference at byte 0x" << std::hex << diff;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
