// The archive writer and reader: packing a folder, listing, checking and extracting.
#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"

#include "System/ImgFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// ArchiveName upper-cases, turns slashes into backslashes and drops a leading one. An empty result
// means the name is refused: it is empty, has a ".." part or is too long. The longest name is 47
// characters: four groups of ten with their separators make 44, so "abc" fits and "abcd" does not.
TEST(ArchiveTool, StoredNames) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"media/taskicon.tsc", "MEDIA\\TASKICON.TSC"},
        {"\\Frontend\\Card\\card.fep", "FRONTEND\\CARD\\CARD.FEP"},
        {"", ""},
        {"../escape.bin", ""},
        {"a/../b.bin", ""},
        {"abcdefghij/abcdefghij/abcdefghij/abcdefghij/abcd", ""}, // 48 characters
        {"abcdefghij/abcdefghij/abcdefghij/abcdefghij/abc", "ABCDEFGHIJ\\ABCDEFGHIJ\\ABCDEFGHIJ\\ABCDEFGHIJ\\ABC"},
    };
    for (const Case& c : cases) EXPECT_EQ(kvarchive::ArchiveName(c.in), c.out) << c.in;
}

TEST(ArchiveTool, PackedFoldersExtractToTheSameFilesOnSectorBoundaries) {
    fs::path root = fs::temp_directory_path() / ("kv_tool_" + std::to_string(::getpid()));
    fs::create_directories(root / "in" / "media" / "sub");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before the folder is packed.
    std::ofstream(root / "in" / "media" / "sub" / "a.bin") << std::string(5000, 'a');
    std::ofstream(root / "in" / "System.cnf") << "BOOT2 = cdrom0:\\SLES_123.45;1\r\n";
    std::ofstream(root / "in" / "empty.bin");
    for (bool scrambled : {true, false}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        std::string error;
        ASSERT_TRUE(kvarchive::PackFolder(root / "in", root / "A.IMG", {scrambled}, error)) << error;
        std::vector<uint8_t> image;
        ASSERT_TRUE(kvarchive::ReadImage(root / "A.IMG", image, error));
        EXPECT_EQ(image.size() % IMG_SECTOR_SIZE, 0u);
        kvarchive::Directory dir;
        ASSERT_TRUE(kvarchive::ReadDirectory(image.data(), image.size(), dir));
        EXPECT_EQ(dir.scrambled, scrambled);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(dir.problems.empty()) << dir.problems.front();
        std::vector<std::pair<std::string, uint32_t>> listing;
        for (auto& e : dir.entries) listing.emplace_back(e.name, e.size);
        // The order is compared too, and it is not alphabetical: SYSTEM.CNF comes before
        // EMPTY.BIN. Its 31 bytes are 29 characters and the line ending.
        EXPECT_EQ(listing, (std::vector<std::pair<std::string, uint32_t>>{
                               {"SYSTEM.CNF", 31}, {"EMPTY.BIN", 0}, {"MEDIA\\SUB\\A.BIN", 5000}}));
        // Without this the second round could pass on files the first one extracted.
        fs::remove_all(root / "out");
        ASSERT_TRUE(kvarchive::ExtractAll(image, dir, root / "out", error)) << error;
        EXPECT_EQ(fs::file_size(root / "out" / "MEDIA" / "SUB" / "A.BIN"), 5000u);
        EXPECT_EQ(fs::file_size(root / "out" / "SYSTEM.CNF"), 31u);
    }
    fs::remove_all(root);
}

TEST(ArchiveTool, CheckReportsWhatTheGameWouldRefuseAndWhatAWriterNeverMakes) {
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(kvarchive::BuildArchive({{"A.BIN", std::vector<uint8_t>(10, 1)}, {"B.BIN", std::vector<uint8_t>(10, 2)}},
                                        {false}, good, error));
    auto entry = [](int i) { return IMG_HEADER_SIZE + size_t(i) * sizeof(DISC_FILE); };
    struct Case {
        const char* what;
        // e1 is the offset of entry 1, B.BIN, where most of the patches go.
        void (*patch)(std::vector<uint8_t>&, size_t e1);
        const char* problem;
        // What ReadDirectory returns: a bad entry or magic is listed as a problem and the
        // directory still counts as read, while a count that does not fit makes it false.
        bool readable;
    } cases[] = {
        {"lower case", [](auto& v, size_t e1) { v[e1] = 'b'; }, "not a stored archive name", true},
        {"a duplicate", [](auto& v, size_t e1) { v[e1] = 'A'; }, "appears twice", true},
        {"overlapping files", [](auto& v, size_t e1) { std::memcpy(&v[e1 + 48], &v[IMG_HEADER_SIZE + 48], 4); }, "overlap", true},
        {"no terminator", [](auto& v, size_t e1) { std::memset(&v[e1], 'C', IMG_NAME_SIZE); }, "no terminator", true},
        {"outside", [](auto& v, size_t e1) { v[e1 + 51] = 0x7F; }, "outside the archive", true},
        {"bad magic", [](auto& v, size_t) { v[3] = '3'; }, "magic", true},
        {"too many files", [](auto& v, size_t) { v[7] = 0x10; }, "does not fit", false},
    };
    // Most patches change a single byte. 'A' over the first letter turns B.BIN into a second
    // A.BIN; 0x7F at 51 is the top byte of the little-endian start at 48; 0x10 at 7 is the top
    // byte of the count, raising 2 files to 268435458.
    for (const Case& c : cases) {
        auto image = good;
        c.patch(image, entry(1));
        kvarchive::Directory dir;
        EXPECT_EQ(kvarchive::ReadDirectory(image.data(), image.size(), dir), c.readable) << c.what;
        // This has to stop the test, because the message below calls front() on the list.
        ASSERT_FALSE(dir.problems.empty()) << c.what;
        bool found = false;
        // One patch may raise several problems, so the expected text may be in any of them.
        for (auto& p : dir.problems) found |= p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": " << dir.problems.front();
    }
}

} // namespace
