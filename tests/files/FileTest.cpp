// Files, the file cache and the front-end file calls over an archive written by the archive tool.
#include "DiscFixture.h"

#include "System/FEFile.h"
#include "System/File.h"
#include "System/FileCache.h"
#include "System/FileName.h"

#include <cstring>
#include <fstream>

namespace {

using kvtest::Bytes;
using kvtest::DiscTest;
using kvtest::Pattern;

class FileTest : public DiscTest {
protected:
    // The base set-up goes first: it makes the folder the archive is written to and clears the
    // file layer of what an earlier test left.
    void SetUp() override {
        DiscTest::SetUp();
        data = Pattern(3000, 4);
        WriteArchive({{"MEDIA/DATA.BIN", data}, {"TEXT.TXT", Bytes("AB")}, {"EMPTY.BIN", {}}});
    }
    std::vector<uint8_t> data;
};

// Names are formed without touching the disc, so this test does without the fixture. The prefix
// "cdrom0:\" and the suffix ";1" add ten characters to the name given.
TEST(FileName, FormsUpperCaseDiscNamesAndRefusesNamesThatDoNotFit) {
    struct Case { const char* name; const char* formed; } cases[] = {
        {"media\\taskicon.tsc", "cdrom0:\\MEDIA\\TASKICON.TSC;1"},
        {"System.cnf", "cdrom0:\\SYSTEM.CNF;1"},
        {"", "cdrom0:\\;1"},
        {"a123456789b123456789c123456789d123456789e123456789f1234", ""}, // 54 + 10 > 63
    };
    for (const Case& c : cases) {
        // The buffer starts as "x" so that the refused name shows it is emptied and not left as it
        // was.
        char out[FILENAME_SIZE] = "x";
        EXPECT_EQ(CreateFilename(out, c.name), *c.formed != 0) << c.name;
        EXPECT_STREQ(out, c.formed);
    }
    char small[12];
    // The full name, "cdrom0:\MEDIA\A.TSC;1", has 21 characters. It is refused whole, with an
    // empty string left behind, and not cut to the 12 bytes given.
    EXPECT_FALSE(CreateFilename(small, "media\\a.tsc", sizeof small));
    EXPECT_STREQ(small, "");

    SetFilePrefix("cdrom0:\\");
    // A prefix that is too long is ignored and the one before stays in force. The prefix is shared
    // by later name forming, so this also leaves the usual one in place.
    SetFilePrefix("a prefix of thirty-two characters");
    EXPECT_STREQ(GetFilePrefix(), "cdrom0:\\");
}

// Every way of opening a file for reading serves the same bytes, clips at the end and clamps
// its seeks to the file.
TEST_F(FileTest, EveryReadingModeClipsAtTheEndAndClampsSeeks) {
    struct Mode { const char* what; int flags; } modes[] = {
        {"archive", CFILE_READ},
        {"buffered", CFILE_READ | CFILE_BUFFERED},
        {"cached", CFILE_READ | CFILE_CACHED},
        {"background", CFILE_READ | CFILE_ASYNC},
        {"buffered in the background", CFILE_READ | CFILE_BUFFERED | CFILE_ASYNC},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.what);
        CFile f;
        ASSERT_TRUE(f.Open("media\\data.bin", m.flags));
        EXPECT_EQ(f.GetLength(), 3000u);
        std::vector<uint8_t> buf(3000);
        // A buffered file is waited for before its first read as well, so that in the background
        // round its contents are loaded before any are copied out.
        if (m.flags & CFILE_BUFFERED) f.WaitForCompletion();
        EXPECT_EQ(f.Read(buf.data(), 1000), 1000u);
        // In the background modes Read gives its count before the bytes have arrived, so the
        // buffer may be compared only after this wait.
        f.WaitForCompletion();
        EXPECT_EQ(0, std::memcmp(buf.data(), data.data(), 1000));

        f.MoveTo(2990);
        EXPECT_EQ(f.Read(buf.data(), 100), 10u);
        f.WaitForCompletion();
        EXPECT_EQ(0, std::memcmp(buf.data(), data.data() + 2990, 10));
        EXPECT_EQ(f.Read(buf.data(), 100), 0u);
        EXPECT_EQ(f.GetChar(), -1);

        // The moves build on each other: 5000 is held at the length, 3000; 4000 back from there
        // stops at 0; 7 on reaches byte 7, whose value is 7 * 7 + 4 = 53.
        f.MoveTo(5000);
        EXPECT_EQ(f.GetPosition(), 3000u);
        f.Move(-4000);
        EXPECT_EQ(f.GetPosition(), 0u);
        f.Move(7);
        EXPECT_EQ(f.GetChar(), static_cast<signed char>(data[7]));
        EXPECT_EQ(f.Read(nullptr, 4), 0u);
        EXPECT_EQ(f.Write("x", 1), 0u) << "a file opened for reading takes no writes";
        f.Close();
        // The flag belongs to the class and not to one file, so a close that left it set would
        // show up in the next mode.
        EXPECT_EQ(CFile::PerformingASync(), FALSE);
    }
}

TEST_F(FileTest, OpensFailCleanly) {
    struct Case { const char* what; const char* name; int flags; } cases[] = {
        {"no direction", "media\\data.bin", 0},
        {"cache flag on a write", "media\\out.bin", CFILE_WRITE | CFILE_CACHED},
        {"not in the archive", "media\\none.bin", CFILE_READ},
        {"not in the archive, cached", "media\\none.bin", CFILE_READ | CFILE_CACHED},
        {"a name too long to form", "a123456789b123456789c123456789d123456789e123456789f1234", CFILE_READ},
    };
    for (const Case& c : cases) {
        CFile f;
        EXPECT_FALSE(f.Open(c.name, c.flags)) << c.what;
        // A failed open leaves the object usable as an empty file: its length can be asked for and
        // is 0.
        EXPECT_EQ(f.GetLength(), 0u) << c.what;
    }
    CFile open;
    ASSERT_TRUE(open.Open("TEXT.TXT", CFILE_READ));
    CFile second;
    EXPECT_FALSE(second.Open("media\\data.bin", CFILE_READ)) << "one archive file at a time";
    // GetFileLength has to open the file itself, so it gives 0 while another archive file is open.
    // The same 0 comes back for an empty file, so a caller cannot tell the two apart by the
    // result.
    EXPECT_EQ(GetFileLength("media\\data.bin"), 0u);
    open.Close();
    EXPECT_EQ(GetFileLength("media\\data.bin"), 3000u);
    EXPECT_EQ(GetFileLength("empty.bin"), 0u);
}

TEST_F(FileTest, TheCacheServesNamesInAnyCaseWhileTheArchiveIsBusy) {
    ASSERT_TRUE(AddCachedFile("Media\\Data.bin"));
    EXPECT_TRUE(AddCachedFile("MEDIA\\DATA.BIN")) << "already cached";

    CFile busy;
    ASSERT_TRUE(busy.Open("TEXT.TXT", CFILE_READ));
    CFile cached;
    // No cache flag is given: a plain read open looks in the cache first, which is why it succeeds
    // while TEXT.TXT holds the archive.
    ASSERT_TRUE(cached.Open("media\\DATA.BIN", CFILE_READ)) << "served from memory, not the archive";
    std::vector<uint8_t> buf(3000);
    EXPECT_EQ(cached.Read(buf.data(), 3000), 3000u);
    EXPECT_EQ(buf, data);
    // The stream comes back at its start even though all 3000 bytes were just read through the
    // other file.
    CMemoryStream* s = OpenCachedFile("MEDIA\\data.bin");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetPosition(), 0u) << "rewound";
    busy.Close();
    cached.Close();

    // The file served from this entry is closed before the entry is dropped.
    FlushFileFromCache("media\\data.bin");
    // OpenCachedFile only looks a name up; it does not load a missing file, although the archive
    // is free again by now.
    EXPECT_EQ(OpenCachedFile("media\\data.bin"), nullptr);

    std::string longName(FILE_CACHE_NAME_SIZE, 'a');
    EXPECT_FALSE(AddCachedFile(longName.c_str())) << "names of 64 characters are never cached";
}

TEST_F(FileTest, AFullCacheRefusesNewFiles) {
    std::vector<kvarchive::Entry> entries;
    // The loop runs to FILE_CACHE_ENTRIES inclusive, one file more than the cache holds: F0 to F31
    // fill it and F32 is left over. The name F32.BIN below depends on that constant being 32.
    for (int i = 0; i <= FILE_CACHE_ENTRIES; ++i) entries.push_back({"F" + std::to_string(i) + ".BIN", Pattern(10, uint8_t(i))});
    WriteArchive(entries);
    for (int i = 0; i < FILE_CACHE_ENTRIES; ++i) ASSERT_TRUE(AddCachedFile(("f" + std::to_string(i) + ".bin").c_str())) << i;
    EXPECT_FALSE(AddCachedFile("F32.BIN"));
    CFile f;
    // Asking for the cache when it is full fails the open; it does not fall back to the archive.
    EXPECT_FALSE(f.Open("F32.BIN", CFILE_READ | CFILE_CACHED));
    EXPECT_TRUE(f.Open("F32.BIN", CFILE_READ)) << "still readable straight from the archive";
    f.Close();
    FlushFileCache();
    EXPECT_TRUE(AddCachedFile("F32.BIN"));
}

TEST_F(FileTest, FrontEndCallsShareOneFile) {
    char name[] = "media\\data.bin";
    char other[] = "text.txt";
    EXPECT_EQ(FEOpen(name, 0), -1) << "no read bit: nothing would be open";
    int h = FEOpen(name, FE_MODE_READ);
    ASSERT_EQ(h, FE_FILE_HANDLE);
    EXPECT_EQ(FEOpen(other, FE_MODE_READ), -1);

    // The same rules as the archive's own seeks, each row starting where the last one ended: 4
    // back from the end is 2996, 50 back from 100 is 50, and -10 from the end would be 3010 and is
    // held at 3000.
    struct Case { int offset, whence, position; } seeks[] = {
        {4, 2, 2996}, {100, 0, 100}, {-50, 1, 50}, {-10, 0, 0}, {-10, 2, 3000}, {1, 3, -1},
    };
    for (const Case& c : seeks) EXPECT_EQ(FESeek(h, c.offset, c.whence), c.position) << c.offset << "," << c.whence;
    FESeek(h, 2996, 0);
    uint8_t buf[16];
    // Four bytes are left from 2996, so the request for 16 is cut to 4.
    EXPECT_EQ(FERead(h, buf, 16), 4);
    EXPECT_EQ(0, std::memcmp(buf, data.data() + 2996, 4));
    EXPECT_FALSE(FEIsLoading(h));
    FEClose(h);

    // Four polls to completion: three return true and are counted, and the fourth finds the read
    // done, which gives the 3 below.
    hw::fileio::SetBackgroundPolls(4);
    h = FEOpen(other, FE_MODE_READ | FE_MODE_NOWAIT);
    ASSERT_EQ(h, FE_FILE_HANDLE);
    // The flag is set by the open itself, before anything is read, and stays set until the close.
    EXPECT_TRUE(CFile::PerformingASync());
    EXPECT_EQ(FERead(h, buf, 16), 2);
    int polls = 0;
    while (FEIsLoading(h)) ++polls;
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(0, std::memcmp(buf, "AB", 2));
    FEClose(h);
    EXPECT_FALSE(CFile::PerformingASync());
}

TEST_F(FileTest, WritesLandInTheOutputFolder) {
    // The rows write to one file and depend on their order: each append adds to what the row
    // before left, and the last, without the append flag, starts the file again.
    struct Case { int flags; const char* text; const char* expect; } cases[] = {
        {CFILE_WRITE, "first", "first"},
        {CFILE_WRITE | CFILE_APPEND, "+more", "first+more"},
        {CFILE_WRITE | CFILE_APPEND | CFILE_ASYNC, "+async", "first+more+async"},
        {CFILE_WRITE, "new", "new"},
    };
    // The fixture does not create the SCREENS folder, so the first write has to. The name is
    // upper-cased here just as it is for the disc.
    auto path = root / "out" / "SCREENS" / "SCRN0000.BMP";
    for (const Case& c : cases) {
        CFile f;
        ASSERT_TRUE(f.Open("screens\\scrn0000.bmp", c.flags));
        EXPECT_EQ(CFile::PerformingASync(), (c.flags & CFILE_ASYNC) != 0);
        EXPECT_EQ(f.Write(c.text, unsigned(std::strlen(c.text))), std::strlen(c.text));
        // For an append the length counts what was already there: "first" and "+more" make 10.
        EXPECT_EQ(f.GetLength(), std::strlen(c.expect));
        // The file is read back only after the close, when the write in the background row must
        // have landed too.
        f.Close();
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses round the first argument keep this from being parsed as a function
        // declaration.
        std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, c.expect) << c.text;
    }
    CFile f;
    ASSERT_TRUE(f.Open("screens\\scrn0000.bmp", CFILE_WRITE));
    // The typed writes return the number of values written, not bytes. Two values of 4 bytes make
    // the 8 checked below, and the "new" from before is gone.
    EXPECT_EQ(f.WriteInt(0x01020304), 1);
    EXPECT_EQ(f.WriteFloat(2.0f), 1);
    f.Close();
    EXPECT_EQ(std::filesystem::file_size(path), 8u);
}

TEST_F(FileTest, CopiesBetweenFilesAndMemoryKeepThePosition) {
    CFile f;
    ASSERT_TRUE(f.Open("media\\data.bin", CFILE_READ));
    f.MoveTo(123);
    CMemoryStream m;
    ASSERT_TRUE(m.Open(MEMSTREAM_DATA, 3000));
    // CopyTo takes the whole file from its first byte, wherever the position is, and then puts the
    // position back at 123.
    EXPECT_TRUE(f.CopyTo(&m));
    EXPECT_EQ(f.GetPosition(), 123u);
    EXPECT_EQ(0, std::memcmp(m.GetRawBuffer(), data.data(), 3000));
    CMemoryStream small;
    ASSERT_TRUE(small.Open(MEMSTREAM_DATA, 100));
    EXPECT_FALSE(f.CopyTo(&small)) << "a short write is a failed copy";
    EXPECT_FALSE(f.CopyTo(nullptr));
    f.Close();

    CFile out;
    ASSERT_TRUE(out.Open("copy.bin", CFILE_WRITE));
    // CopyFrom, in contrast, starts at the source's current position. From 2990 the 10 bytes asked
    // for are the last of the 3000, so the second call finds none, fails and adds nothing to the
    // file.
    m.MoveTo(2990);
    EXPECT_TRUE(out.CopyFrom(&m, 10));
    EXPECT_FALSE(out.CopyFrom(&m, 10)) << "the source has nothing left";
    out.Close();
    EXPECT_EQ(std::filesystem::file_size(root / "out" / "COPY.BIN"), 10u);
}

TEST_F(FileTest, TypedReadsAndStrings) {
    // The record is a length of 5 in 4 bytes, the 5 characters without a terminator, then a float
    // at offset 9, which is not aligned.
    std::vector<uint8_t> rec(16);
    int len = 5;
    float f = 1.5f;
    std::memcpy(rec.data(), &len, 4);
    std::memcpy(rec.data() + 4, "hello", 5);
    std::memcpy(rec.data() + 9, &f, 4);
    rec.resize(15); // two bytes past the float: not a whole int
    WriteArchive({{"REC.BIN", rec}});
    CFile file;
    ASSERT_TRUE(file.Open("rec.bin", CFILE_READ | CFILE_BUFFERED));
    // SkipString reads the length and steps over that many characters: 4 + 5 = 9, exactly where
    // the float starts.
    file.SkipString();
    float got = 0;
    EXPECT_EQ(file.ReadFloat(got), 1);
    EXPECT_EQ(got, 1.5f);
    int rest = 0;
    // The float ended at 13 of 15 bytes. A typed read needs its whole value and returns 0 when it
    // cannot have it, where Read would return the shorter count.
    EXPECT_EQ(file.ReadInt(rest), 0) << "only two bytes remain";
}

} // namespace
