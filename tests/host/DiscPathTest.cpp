/*
 * Checks how disc names such as cdrom0:\NAME;1 map to host files and how the sce file calls behave
 * on them. The fixture builds a small tree in the temporary directory and points the disc root and
 * output root at it, so reads meet known files and writes can be inspected. Poll counts and
 * failures are set through hw::fileio before the calls they affect.
 */
#include "hw/disc.h"
#include "sce/fileio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class DiscFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kv_disc_" + std::to_string(::getpid()));
        fs::create_directories(root / "Modules");
        std::ofstream(root / "Modules" / "sio2man.irx") << "module";
        // 31 bytes with CR and LF, the size the seek test expects. The temporary stream closes as
        // the statement ends, so the text is written out before a test opens the file.
        std::ofstream(root / "SYSTEM.CNF") << "BOOT2 = cdrom0:\\SLES_123.45;1\r\n";
        hw::disc::SetRoot(root.string());
        hw::disc::SetOutputRoot((root / "out").string());
        hw::fileio::Reset();
    }
    void TearDown() override {
        hw::fileio::Reset();
        fs::remove_all(root);
    }
    fs::path root;
};

TEST(DiscPath, RelativeNames) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"cdrom0:\\MODULES\\SIO2MAN.IRX;1", "MODULES/SIO2MAN.IRX"},
        {"cdrom0:\\SYSTEM.CNF;1", "SYSTEM.CNF"},
        {"host0:screens\\scrn0001.bmp", "screens/scrn0001.bmp"},
        {"plain.txt", "plain.txt"},
    };
    for (auto& c : cases) EXPECT_EQ(hw::disc::RelativeName(c.in), c.out) << c.in;
}

TEST_F(DiscFolder, FindsNamesWithoutRegardToCase) {
    std::string path;
    EXPECT_TRUE(hw::disc::Find("cdrom0:\\MODULES\\SIO2MAN.IRX;1", path));
    // The path carries the spelling on disk, not the upper case asked for.
    EXPECT_EQ(fs::path(path).filename(), "sio2man.irx");
    EXPECT_TRUE(hw::disc::Find("cdrom0:\\system.cnf;1", path));
    EXPECT_FALSE(hw::disc::Find("cdrom0:\\MODULES\\PADMAN.IRX;1", path));
    EXPECT_FALSE(hw::disc::Find("cdrom0:\\..\\etc\\passwd;1", path));
    EXPECT_FALSE(hw::disc::Find("cdrom0:\\MODULES;1", path)) << "a folder is not a file";
}

TEST_F(DiscFolder, BackgroundReadArrivesOnlyAfterItsPolls) {
    hw::fileio::SetBackgroundPolls(3);
    int fd = sceOpen("cdrom0:\\SYSTEM.CNF;1", SCE_RDONLY | SCE_NOWAIT);
    ASSERT_GT(fd, 0);
    char buf[6] = {};
    EXPECT_EQ(sceRead(fd, buf, 5), 5);
    EXPECT_STREQ(buf, "") << "data must not be there before completion";
    // With three polls set, the first two answer 1 for still running and the third answers 0, with
    // the bytes then in buf.
    EXPECT_EQ(sceIoctl(fd, SCE_FS_EXECUTING, nullptr), 1);
    EXPECT_EQ(sceIoctl(fd, SCE_FS_EXECUTING, nullptr), 1);
    EXPECT_EQ(sceIoctl(fd, SCE_FS_EXECUTING, nullptr), 0);
    EXPECT_STREQ(buf, "BOOT2");
    EXPECT_EQ(sceClose(fd), 0);
}

TEST_F(DiscFolder, ReadsClipAtTheEndAndSeeksReportPositions) {
    int fd = sceOpen("cdrom0:\\SYSTEM.CNF;1", SCE_RDONLY);
    ASSERT_GT(fd, 0);
    int size = sceLseek(fd, 0, SCE_SEEK_END);
    EXPECT_EQ(size, 31);
    EXPECT_EQ(sceLseek(fd, size - 4, SCE_SEEK_SET), size - 4);
    char buf[16];
    // From position 27 only 4 of the 31 bytes remain, so asking for 16 gives 4, then 0.
    EXPECT_EQ(sceRead(fd, buf, 16), 4);
    EXPECT_EQ(sceRead(fd, buf, 16), 0);
    EXPECT_EQ(sceClose(fd), 0);
    EXPECT_EQ(sceClose(fd), SCE_EBADF);
}

TEST_F(DiscFolder, WritesLandInTheOutputFolder) {
    int fd = sceOpen("cdrom0:\\screens\\scrn0000.bmp;1", SCE_WRONLY | SCE_CREAT | SCE_TRUNC);
    ASSERT_GT(fd, 0);
    EXPECT_EQ(sceWrite(fd, "BM", 2), 2);
    EXPECT_EQ(sceClose(fd), 0);
    // SetUp makes neither out nor screens, so the creating open has to make the folders too.
    EXPECT_EQ(fs::file_size(root / "out" / "screens" / "scrn0000.bmp"), 2u);
    EXPECT_EQ(sceOpen("cdrom0:\\NOPE.BIN;1", SCE_RDONLY), SCE_ENOENT);
}

TEST_F(DiscFolder, InjectedFailuresAreReportedThenClear) {
    hw::fileio::FailNext(1);
    // This open uses up the count of 1, so the same call succeeds next.
    EXPECT_EQ(sceOpen("cdrom0:\\SYSTEM.CNF;1", SCE_RDONLY), SCE_EIO);
    int fd = sceOpen("cdrom0:\\SYSTEM.CNF;1", SCE_RDONLY);
    EXPECT_GT(fd, 0);
}

} // namespace
