#include "hw/clock.h"
#include "hw/disc.h"
#include "sce/sif.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kStartupModules[] = {
    "sio2man.irx", "mcman.irx", "mcserv.irx", "padman.irx",
    "libsd.irx",   "iopheap.irx", "soundm.irx", "xavstrm.irx",
};
const char* const kRebootImage = "cdrom0:\\IOPRP243.IMG;1";

// Turns "padman.irx" into "cdrom0:\MODULES\PADMAN.IRX;1". The files are stored in lower case, so
// loading through these paths also needs a lookup that ignores case. The unsigned char cast keeps
// toupper defined for negative char values.
std::string ModulePath(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "cdrom0:\\MODULES\\" + upper + ";1";
}

// A disc folder with the reboot image, the start-up modules (stored in lower case, as a PC
// copy of a disc may be) and one module file that no stand-in plays.
class Sif : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        root = fs::temp_directory_path() / ("kv_hostkernel_" + std::to_string(::getpid()));
        fs::create_directories(root / "modules");
        for (const char* m : kStartupModules) std::ofstream(root / "modules" / m) << "module";
        std::ofstream(root / "modules" / "FOO.IRX") << "module";
        std::ofstream(root / "IOPRP243.IMG") << "image";
        hw::disc::SetRoot(root.string());
        hw::ResetClock();
        hw::sif::Reset();
    }
    void TearDown() override {
        hw::sif::Reset();
        hw::ResetClock();
        hw::disc::SetRoot("");
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(Sif, AModuleLoadsOnlyWhenOnTheDiscAndPlayed) {
    struct Case { const char* path; int result; } cases[] = {
        {"cdrom0:\\MODULES\\SIO2MAN.IRX;1", 0},
        {"cdrom0:\\modules\\padman.irx;1", 0},
        {"cdrom0:\\MODULES\\MISSING.IRX;1", SIF_MODULE_NO_FILE},
        {"cdrom0:\\MODULES\\FOO.IRX;1", SIF_MODULE_UNKNOWN},
        {"cdrom0:\\FOO.IRX;1", SIF_MODULE_NO_FILE},
        {"cdrom0:\\MODULES\\;1", SIF_MODULE_NO_FILE},
        {nullptr, SIF_MODULE_NO_FILE},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        int r = sceSifLoadModule(c.path, 0, nullptr);
        const char* what = c.path ? c.path : "(null)";
        if (c.result == 0) {
            EXPECT_GE(r, 0) << what;
            // The path is kept exactly as passed, so the lower-case one must come back in lower
            // case.
            expected.push_back(c.path);
        } else {
            EXPECT_EQ(r, c.result) << what;
        }
    }
    EXPECT_EQ(hw::sif::LoadedModules(), expected);

    hw::sif::RegisterModule("foo.irx");
    hw::sif::RegisterModule("MISSING.IRX");
    EXPECT_GE(sceSifLoadModule("cdrom0:\\MODULES\\FOO.IRX;1", 0, nullptr), 0);
    EXPECT_EQ(sceSifLoadModule("cdrom0:\\MODULES\\MISSING.IRX;1", 0, nullptr), SIF_MODULE_NO_FILE);

    // Drops the registrations as well as the list, so FOO.IRX is unknown again.
    hw::sif::Reset();
    EXPECT_TRUE(hw::sif::LoadedModules().empty());
    EXPECT_EQ(sceSifLoadModule("cdrom0:\\MODULES\\FOO.IRX;1", 0, nullptr), SIF_MODULE_UNKNOWN);
}

// Loads the start-up modules in order, stopping at the first failure, as start-up does.
int LoadStartupModules() {
    for (const char* m : kStartupModules) {
        int r = sceSifLoadModule(ModulePath(m).c_str(), 0, nullptr);
        if (r < 0) return r;
    }
    return 0;
}

TEST_F(Sif, TheKthLoadFailsWhenInjected) {
    // Zero is the run without an injection. With k = 3 the first two modules load, the third
    // returns -9 and the loop stops, leaving k - 1 = 2 in the list.
    for (int k = 0; k <= 8; ++k) {
        hw::sif::Reset();
        if (k > 0) hw::sif::FailModuleLoad(k, -9);
        EXPECT_EQ(LoadStartupModules(), k > 0 ? -9 : 0) << k;
        std::vector<std::string> expected;
        int loaded = k > 0 ? k - 1 : 8;
        for (int i = 0; i < loaded; ++i) expected.push_back(ModulePath(kStartupModules[i]));
        EXPECT_EQ(hw::sif::LoadedModules(), expected) << k;
    }
    // Two injections at once, and Reset clears a pending one.
    hw::sif::Reset();
    // Queued out of order to show that the position decides. The load that fails with -10 still
    // counts as the first, so the next one is the second and gets -20.
    hw::sif::FailModuleLoad(2, -20);
    hw::sif::FailModuleLoad(1, -10);
    EXPECT_EQ(sceSifLoadModule(ModulePath("padman.irx").c_str(), 0, nullptr), -10);
    EXPECT_EQ(sceSifLoadModule(ModulePath("padman.irx").c_str(), 0, nullptr), -20);
    EXPECT_GE(sceSifLoadModule(ModulePath("padman.irx").c_str(), 0, nullptr), 0);
    hw::sif::FailModuleLoad(1, -10);
    hw::sif::Reset();
    EXPECT_EQ(LoadStartupModules(), 0);
}

TEST_F(Sif, RebootRetriesUntilAcceptedThenSyncsAfterPolls) {
    struct Case { int refusals, polls; } cases[] = {{0, 0}, {0, 2}, {3, 1}, {1, 5}};
    for (const Case& c : cases) {
        hw::ResetClock();
        // Must come before the injections below, which it would clear; it also brings RebootCount
        // back to zero for each case.
        hw::sif::Reset();
        hw::sif::RefuseReboots(c.refusals);
        hw::sif::SyncAfterPolls(c.polls);
        sceSifInitRpc(0);
        // Starts at 1 because the loop body runs only after a refusal, so the accepted call is
        // never counted there. With {3, 1} this gives 4 attempts and then 2 polls.
        int attempts = 1;
        hw::RetryGuard rebootGuard("reboot");
        while (!sceSifRebootIop(kRebootImage)) {
            rebootGuard.Failed();
            ++attempts;
        }
        int polls = 1;
        hw::RetryGuard syncGuard("sync");
        while (!sceSifSyncIop()) {
            syncGuard.Failed();
            ++polls;
        }
        SCOPED_TRACE(std::to_string(c.refusals) + " refusals, " + std::to_string(c.polls) + " polls");
        EXPECT_EQ(attempts, c.refusals + 1);
        EXPECT_EQ(hw::sif::RebootCount(), 1);
        EXPECT_EQ(polls, c.polls + 1);
        // The clock was reset at the top of the case, so refused reboots add no blanks: {3, 1}
        // ends at 2.
        EXPECT_EQ(hw::VBlankCount(), uint64_t(polls)) << "each poll lets the console run";
        EXPECT_EQ(sceSifInitIopHeap(), 0);
    }
}

TEST_F(Sif, AMissingRebootImageIsRefusedUntilTheCap) {
    fs::remove(root / "IOPRP243.IMG");
    // The image never comes back, so only the cap ends the loop; a low one keeps it short.
    hw::SetRetryCap(20);
    hw::RetryGuard guard("reboot");
    EXPECT_THROW(
        {
            while (!sceSifRebootIop(kRebootImage)) guard.Failed();
        },
        hw::RetryLimitExceeded);
    // Refused attempts are not counted as reboots.
    EXPECT_EQ(hw::sif::RebootCount(), 0);
    EXPECT_EQ(sceSifRebootIop(nullptr), 0);
}

} // namespace
