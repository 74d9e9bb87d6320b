// The game's archive reader over archives written by the archive tool.
#include "DiscFixture.h"

#include "System/IMG.h"

#include <cstring>

namespace {

using kvtest::Bytes;
using kvtest::DiscTest;
using kvtest::Pattern;

class ArchiveTest : public DiscTest {};

// The archive is written once with a scrambled directory and once plain, and both must give the
// same answers to the same lookups. The names go in as "media/a.bin" and are looked up as
// "MEDIA\A.BIN", so upper-casing is the writer's work and the reader compares exactly.
TEST_F(ArchiveTest, ScrambledAndPlainDirectoriesFindTheSameExactCaseNames) {
    for (bool scrambled : {true, false}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        auto image = WriteArchive({{"media/a.bin", Pattern(3000)}, {"SYSTEM.CNF", Bytes("BOOT2")}}, scrambled);
        // Stored plain, the first name is readable in the file; scrambled, it is not.
        bool plainName = std::memcmp(image.data() + IMG_HEADER_SIZE, "MEDIA\\A.BIN", 11) == 0;
        EXPECT_EQ(plainName, !scrambled);

        struct Case { const char* name; bool found; } cases[] = {
            {"cdrom0:\\MEDIA\\A.BIN;1", true},
            {"cdrom0:\\SYSTEM.CNF;1", true},
            {"cdrom0:\\media\\a.bin;1", false}, // the directory is searched with case
            {"cdrom0:\\MEDIA\\B.BIN;1", false},
            {"cdrom0:\\;1", false},             // nothing left once the prefix and suffix go
            {"A.BIN", false},                   // too short to strip
        };
        for (const Case& c : cases) {
            int h = IMGOpenFile(c.name, IMG_MODE_READ);
            EXPECT_EQ(h, c.found ? IMG_FILE_HANDLE : -1) << c.name;
            // The close matters to the rows that follow: the reader allows one open archive file,
            // so a handle left open would make the next good name return -1.
            if (h >= 0) IMGCloseFile(h);
        }
        IMGShutdown();
    }
}

TEST_F(ArchiveTest, ReadsClipAndSeeksClampToTheFile) {
    // Seed 3 sets these bytes apart from the neighbours' seed 0, so a read that strayed into
    // FIRST.BIN or LAST.BIN would not match.
    auto data = Pattern(200, 3);
    WriteArchive({{"FIRST.BIN", Pattern(5000)}, {"F.BIN", data}, {"LAST.BIN", Pattern(10)}});
    int h = IMGOpenFile("cdrom0:\\F.BIN;1", IMG_MODE_READ);
    ASSERT_EQ(h, IMG_FILE_HANDLE);
    EXPECT_EQ(IMGGetLength(h), 200);

    // The rows run in order on one handle and build on each other: 170 from the start, then 10 on
    // from there is 180, then 300 back stops at 0. Whence 2 subtracts the offset from the end, so
    // 4 gives 200 - 4 = 196, and -4 would give 204 and is held at 200. An unknown whence returns
    // -1.
    struct Case { int offset, whence, position; } seeks[] = {
        {-5, 0, 0}, {500, 0, 200}, {170, 0, 170}, {10, 1, 180}, {-300, 1, 0},
        {4, 2, 196}, // back from the end
        {-4, 2, 200}, {7, 3, -1},
    };
    for (const Case& c : seeks) EXPECT_EQ(IMGSeekFile(h, c.offset, c.whence), c.position) << c.offset << "," << c.whence;

    IMGSeekFile(h, 170, 0);
    uint8_t buf[100] = {};
    // From 170 only 200 - 170 = 30 bytes are left, so a request for 100 returns 30 and leaves the
    // position at the end.
    EXPECT_EQ(IMGReadFile(h, buf, 100), 30);
    EXPECT_EQ(0, std::memcmp(buf, data.data() + 170, 30));
    EXPECT_EQ(IMGGetPosition(h), 200);
    // At the end of an open file a read returns 0; the -1 further down is kept for a handle that
    // is closed.
    EXPECT_EQ(IMGReadFile(h, buf, 100), 0);

    EXPECT_EQ(IMGOpenFile("cdrom0:\\LAST.BIN;1", IMG_MODE_READ), -1) << "one archive file at a time";
    IMGCloseFile(h);
    EXPECT_EQ(IMGGetPosition(h), -1);
    EXPECT_EQ(IMGGetLength(h), -1);
    EXPECT_EQ(IMGReadFile(h, buf, 10), -1);
    ASSERT_EQ(IMGOpenFile("cdrom0:\\LAST.BIN;1", IMG_MODE_READ), IMG_FILE_HANDLE);
    // h was not reassigned, but the handle is the same constant for whichever file is open, so it
    // now reaches LAST.BIN and gets its 10 bytes.
    EXPECT_EQ(IMGReadFile(h, buf, 100), 10);
    EXPECT_EQ(0, std::memcmp(buf, Pattern(10).data(), 10));
}

// Patches a plain archive's stored bytes; a plain directory keeps its bytes as stored, so each
// patch reaches the reader unchanged.
struct BadCase {
    const char* what;
    // The lambdas in the table capture nothing, which is what lets them convert to this plain
    // function pointer.
    void (*patch)(std::vector<uint8_t>&);
    const char* message; // printed by the reader; empty when none is expected
    bool goodStillOpens; // "GOOD.BIN", entry 1, can still be read
};

// Copies the value in the host's byte order and works at an unaligned offset. It does not check
// the range, so at + 4 must lie within the vector.
void PutU32(std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); }
// The directory is an array of DISC_FILE records straight after the header, so entry 0 starts at
// IMG_HEADER_SIZE.
size_t EntryAt(int i) { return IMG_HEADER_SIZE + size_t(i) * sizeof(DISC_FILE); }

// Offset 4 of the header holds the file count; in an entry, 48 is where the start is kept and 52
// the size. The size 0xFFFFFFF0 is chosen for wrap-around: added to a start in 32 bits it gives 16
// less than the start, which would look like an end inside the archive.
const BadCase kBadCases[] = {
    {"a wrong magic is still read", [](auto& v) { std::memcpy(v.data(), "XXXX", 4); }, "", true},
    {"a directory larger than the file", [](auto& v) { PutU32(v, 4, 1000); }, "does not fit", false},
    {"a directory whose size overflows", [](auto& v) { PutU32(v, 4, 0xFFFFFFFFu); }, "does not fit", false},
    {"a name without its terminator", [](auto& v) { std::memset(v.data() + EntryAt(0), 'A', IMG_NAME_SIZE); },
     "has no terminator", true},
    {"an entry that starts outside the archive", [](auto& v) { PutU32(v, EntryAt(0) + 48, 100000); },
     "outside the archive", true},
    {"an entry that runs past the end", [](auto& v) { PutU32(v, EntryAt(0) + 52, 0xFFFFFFF0u); },
     "outside the archive", true},
    {"a file shorter than its header", [](auto& v) { v.resize(8); }, "shorter than its header", false},
};

TEST_F(ArchiveTest, BadDirectoriesAreRefusedWithAMessageNeverReadThrough) {
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image;
        std::string error;
        // The image is built in memory instead of through WriteArchive because the patch has to go
        // in before the file is written.
        ASSERT_TRUE(kvarchive::BuildArchive({{"BAD.BIN", Pattern(100)}, {"GOOD.BIN", Pattern(64, 9)}}, {false}, image, error));
        c.patch(image);
        // WriteImage also shuts the reader down, so the open below reads this row's directory and
        // not the one left from the row before.
        WriteImage(image);

        testing::internal::CaptureStdout();
        int h = IMGOpenFile("cdrom0:\\GOOD.BIN;1", IMG_MODE_READ);
        std::string out = testing::internal::GetCapturedStdout();
        if (*c.message) EXPECT_NE(out.find(c.message), std::string::npos) << out;
        else EXPECT_EQ(out, "");
        // One bad entry costs only that entry, and GOOD.BIN still opens; a bad count or a cut-off
        // header costs the whole directory.
        ASSERT_EQ(h >= 0, c.goodStillOpens);
        if (h >= 0) {
            uint8_t buf[64];
            EXPECT_EQ(IMGReadFile(h, buf, 64), 64);
            EXPECT_EQ(0, std::memcmp(buf, Pattern(64, 9).data(), 64));
            IMGCloseFile(h);
            // BAD.BIN opens only in the row that expects no message, the wrong magic. GOOD.BIN had
            // to be closed first, or this open would fail for being the second.
            EXPECT_EQ(IMGOpenFile("cdrom0:\\BAD.BIN;1", IMG_MODE_READ) >= 0, *c.message == 0);
        }
    }
}

TEST_F(ArchiveTest, BackgroundReadCompletesAfterPollsAndIsReissuedWhenTheTrayOpens) {
    auto data = Pattern(4096, 5);
    WriteArchive({{"MOVIE.BIN", data}});
    // A background read now finishes on its third poll. The setting holds for both rounds of the
    // loop.
    hw::fileio::SetBackgroundPolls(3);
    for (bool trayOpened : {false, true}) {
        SCOPED_TRACE(trayOpened ? "tray opened" : "undisturbed");
        int h = IMGOpenFile("cdrom0:\\MOVIE.BIN;1", IMG_MODE_READ | IMG_MODE_NOWAIT);
        ASSERT_EQ(h, IMG_FILE_HANDLE);
        // The buffer starts as zeros so that the check after the read can tell data that has not
        // arrived from the pattern. It must outlive the transfer, which is why the handle is
        // closed before the round ends.
        std::vector<uint8_t> buf(4096, 0);
        EXPECT_EQ(IMGReadFile(h, buf.data(), 4096), 4096) << "returns at once with the length";
        EXPECT_NE(buf, data) << "the data arrives only when the drive is done";
        if (trayOpened) hw::cdvd::OpenTray(4);

        testing::internal::CaptureStdout();
        // The limit of 100 polls turns a read that never completes into a failed count instead of
        // an endless loop.
        int polls = 0;
        while (IMGIsLoading(h) && polls < 100) ++polls;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(buf, data);
        if (trayOpened) {
            EXPECT_EQ(out, "FileSystem: Disc tray opened!\n"
                           "FileSystem: Waiting for disc to become ready!\n"
                           "FileSystem: Disc error during asynchronous read, retrying...\n");
            EXPECT_EQ(polls, 5) << "two polls to the first completion, the re-issue, then its three";
        } else {
            EXPECT_EQ(out, "");
            // The third poll finds the read done and returns false, so only the two before it are
            // counted. With the tray opened, the third poll re-issues the read and counts as well,
            // and two more follow before the sixth returns false: 5.
            EXPECT_EQ(polls, 2);
        }
        IMGCloseFile(h);
    }
}

// Without IMG_MODE_NOWAIT the read returns only once the data is in the buffer, so the open tray
// and the two failed attempts are both dealt with inside the one call.
TEST_F(ArchiveTest, SynchronousReadsWaitOutTheTrayAndDriveErrors) {
    auto data = Pattern(700, 1);
    WriteArchive({{"A.BIN", data}});
    int h = IMGOpenFile("cdrom0:\\A.BIN;1", IMG_MODE_READ);
    ASSERT_EQ(h, IMG_FILE_HANDLE);
    hw::cdvd::OpenTray(2);
    hw::fileio::FailNext(2);
    std::vector<uint8_t> buf(700);
    testing::internal::CaptureStdout();
    EXPECT_EQ(IMGReadFile(h, buf.data(), 700), 700);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(buf, data);
    // Only the tray is reported: the two failed attempts are retried without a line of their own.
    EXPECT_EQ(out, "FileSystem: Disc tray opened!\nFileSystem: Waiting for disc to become ready!\n");
}

// No archive is written here, so the open keeps retrying until the cap of 50 set by the fixture
// ends it with an exception. The message that names the archive goes to stderr, unlike the
// reader's other messages.
TEST_F(ArchiveTest, AMissingArchiveIsAnErrorNotAHang) {
    testing::internal::CaptureStderr();
    EXPECT_THROW(IMGOpenFile("cdrom0:\\A.BIN;1", IMG_MODE_READ), hw::RetryLimitExceeded);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("KESTRAVA.IMG"), std::string::npos) << err;
}

TEST_F(ArchiveTest, MovieInformationNamesTheArchiveSectorAndSize) {
    // The 5000 bytes of A.BIN come first, so the movie does not start where the file data begins
    // and a sector that ignored earlier files would point at the wrong bytes.
    auto image = WriteArchive({{"A.BIN", Pattern(5000)}, {"MOVIES\\INTRO.PSS", Pattern(3000)}});
    char archive[IMG_DISC_NAME_SIZE];
    unsigned sector = 0, size = 0;
    ASSERT_TRUE(IMGGetXAVFileInformation("MOVIES\\INTRO.PSS", archive, &sector, &size));
    EXPECT_STREQ(archive, "cdrom0:\\KESTRAVA.IMG;1");
    EXPECT_EQ(size, 3000u);
    // The sector counts from the start of the archive file, so multiplied by the sector size it is
    // a byte offset into the image.
    EXPECT_EQ(0, std::memcmp(image.data() + size_t(sector) * IMG_SECTOR_SIZE, Pattern(3000).data(), 3000));
    EXPECT_FALSE(IMGGetXAVFileInformation("movies\\intro.pss", archive, &sector, &size));
}

} // namespace
