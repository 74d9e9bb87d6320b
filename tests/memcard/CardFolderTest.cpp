// A card kept as a PC folder: every change lands there, the folder reads back as the same card,
// a write the PC refuses part-way leaves the file that was there before whole, a file shows under
// its name only once it is closed, whole, and what a killed run leaves (staged files, an index that
// no longer matches) is cleared or rebuilt when the folder is opened, with a line saying so.
// Entries that are not regular files are never opened, and a folder bigger than a card is refused
// before anything is read.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CardFixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::RunMc;

// Reads the bytes unchanged. A file that cannot be opened gives an empty vector, just as an empty
// file does, so tests that care about the difference ask fs::exists as well.
std::vector<uint8_t> ReadPc(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a PC folder path of its own and a freshly reset console. The folder is not made
// here: a test either lets Attach create it or fills it first to play the part of an earlier run.
class CardFolder : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for tests within one process.
        dir = fs::temp_directory_path() / ("kv_card_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        kvtest::ResetCardConsole();
    }
    void TearDown() override {
        hw::mc::Reset();
        // Removing a path that does not exist is no error, so a test that never made the folder
        // also ends well.
        fs::remove_all(dir);
    }
    // Puts the folder in port 0, which the sceMc calls below address. A failed ASSERT here leaves
    // only this helper; the calling test carries on.
    void Attach() {
        std::string error;
        ASSERT_TRUE(hw::mc::AttachFolder(0, dir.string(), error)) << error;
    }
    // Creates or overwrites a file through the card calls, each run to its end. Returns the open
    // error if there is one, otherwise the write's result: the byte count, or a negative code. The
    // file is closed even after a failed write, so no descriptor stays open for the next attempt.
    int WriteFile(const char* path, const std::vector<uint8_t>& data) {
        int fd = RunMc([&] { return sceMcOpen(0, 0, path, SCE_MC_CREAT | SCE_MC_WRONLY); });
        if (fd < 0) return fd;
        int n = RunMc([&] { return sceMcWrite(fd, data.data(), static_cast<int>(data.size())); });
        RunMc([&] { return sceMcClose(fd); });
        return n;
    }
    // Finds staged copies by their "*kvtmp" ending, in the card folder and its save folders alike,
    // so a staged index counts too. The iterator throws if the folder does not exist, so attach or
    // create it first.
    std::vector<fs::path> Leftovers() {
        std::vector<fs::path> out;
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().string().ends_with("*kvtmp")) out.push_back(e.path());
        return out;
    }
    fs::path dir;
};

TEST_F(CardFolder, AnAbsentFolderIsAnEmptyCardAndChangesLandThere) {
    Attach();
    EXPECT_TRUE(fs::is_directory(dir));
    hw::mc::CardImage card = hw::mc::Contents(0);
    EXPECT_EQ(card.state, hw::mc::CardState::Formatted);
    EXPECT_TRUE(card.folders.empty());

    ASSERT_EQ(RunMc([] { return sceMcMkdir(0, 0, "SAVE"); }), 0);
    EXPECT_EQ(WriteFile("SAVE/Config", {1, 2, 3}), 3);
    EXPECT_EQ(ReadPc(dir / "SAVE" / "Config"), (std::vector<uint8_t>{1, 2, 3}));
    // The old name carries its folder, the new one is bare: the file stays in SAVE.
    EXPECT_EQ(RunMc([] { return sceMcRename(0, 0, "SAVE/Config", "Options"); }), 0);
    EXPECT_FALSE(fs::exists(dir / "SAVE" / "Config"));
    EXPECT_EQ(ReadPc(dir / "SAVE" / "Options").size(), 3u);
    EXPECT_EQ(RunMc([] { return sceMcDelete(0, 0, "SAVE/Options"); }), 0);
    EXPECT_FALSE(fs::exists(dir / "SAVE" / "Options"));
    EXPECT_TRUE(fs::exists(dir / hw::mc::kIndexFileName));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(CardFolder, TheFolderReadsBackAsTheSameCard) {
    Attach();
    ASSERT_EQ(RunMc([] { return sceMcMkdir(0, 0, "SAVE"); }), 0);
    // The names are made out of alphabetical order, so a card read back in sorted order would fail
    // the checks below.
    for (const char* name : {"SAVE/Zed", "SAVE/Alpha", "SAVE/Mid"}) EXPECT_EQ(WriteFile(name, kvtest::Pattern(1500)), 1500);
    sceMcTblGetDir info{};
    info.AttrFile = 0x8417;
    ASSERT_EQ(RunMc([&] { return sceMcSetFileInfo(0, 0, "SAVE/Alpha", &info, sceMcFileInfoAttr); }), 0);
    hw::mc::CardImage before = hw::mc::Contents(0);

    // Reset followed by Attach plays the part of a new run: the card now has to come from the
    // folder and its index.
    hw::mc::Reset();
    Attach();
    hw::mc::CardImage after = hw::mc::Contents(0);
    ASSERT_EQ(after.folders.size(), 1u);
    ASSERT_EQ(after.folders[0].files.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto &a = before.folders[0].files[i], &b = after.folders[0].files[i];
        EXPECT_EQ(a.name, b.name) << "creation order kept";
        EXPECT_EQ(a.attr, b.attr);
        EXPECT_EQ(a.data, b.data);
        EXPECT_EQ(std::memcmp(&a.modified, &b.modified, sizeof a.modified), 0);
    }
    // Alpha was made second, so index 1 holds the attribute set above.
    EXPECT_EQ(after.folders[0].files[1].attr, 0x8417);
}

TEST_F(CardFolder, AWriteThePcRefusesAtAnyPointLeavesTheOldFileWhole) {
    Attach();
    ASSERT_EQ(RunMc([] { return sceMcMkdir(0, 0, "SAVE"); }), 0);
    const std::vector<uint8_t> old = kvtest::Pattern(3000, 1);
    ASSERT_EQ(WriteFile("SAVE/Config", old), 3000);
    const std::vector<uint8_t> fresh = kvtest::Pattern(5000, 9);
    // Each value is the number of bytes the PC takes before it refuses. 0 fails at once, 2999 and
    // 3000 lie on either side of the old file's length, and 4999 stops one byte short of the new
    // 5000.
    for (long after : {0L, 1L, 512L, 2999L, 3000L, 4095L, 4999L}) {
        SCOPED_TRACE(after);
        hw::mc::FailHostWriteAfter(after);
        EXPECT_EQ(WriteFile("SAVE/Config", fresh), sceMcResFailure);
        // Lifts the limit again, so that it does not reach the next round or the successful write
        // after the loop.
        hw::mc::FailHostWriteAfter(-1);
        EXPECT_EQ(ReadPc(dir / "SAVE" / "Config"), old) << "the PC copy is the old file";
        EXPECT_EQ(hw::mc::Contents(0).folders[0].files[0].data, old) << "and so is the card";
        EXPECT_TRUE(Leftovers().empty());
    }
    // The same write now goes through, which shows that the failed attempts left nothing behind
    // that blocks it.
    EXPECT_EQ(WriteFile("SAVE/Config", fresh), 5000);
    EXPECT_EQ(ReadPc(dir / "SAVE" / "Config"), fresh);
}

TEST_F(CardFolder, FilesThePlayerCopiedInAreTakenAndLeftoversIgnored) {
    fs::create_directories(dir / "SAVE");
    std::ofstream(dir / "SAVE" / "B", std::ios::binary) << "bb";
    std::ofstream(dir / "SAVE" / "A", std::ios::binary) << "a";
    std::ofstream(dir / "SAVE" / "A.kvtmp", std::ios::binary) << "half-written";
    // Forty characters cannot fit a card name, whose field in a card image is 32 bytes including
    // the terminator.
    std::ofstream(dir / "SAVE" / std::string(40, 'L'), std::ios::binary) << "name too long for a card";
    // The index knows B first and a file that is gone.
    std::ofstream(dir / hw::mc::kIndexFileName) << "KVCARD\t1\nstate\tformatted\n"
                                                << "folder\tSAVE\t33831\t2004-06-01 12:00:00\t2004-06-01 12:00:00\n"
                                                << "file\tSAVE\tB\t5\t2004-06-01 12:00:01\t2004-06-01 12:00:02\n"
                                                << "file\tSAVE\tGone\t5\t2004-06-01 12:00:01\t2004-06-01 12:00:02\n"
                                                << "garbage line\n";
    Attach();
    hw::mc::CardImage card = hw::mc::Contents(0);
    ASSERT_EQ(card.folders.size(), 1u);
    // Of the four files in SAVE two remain: A.kvtmp goes as an unlisted aside under a version 1
    // index, and the long name is passed over. Gone is listed but has no file, so it does not
    // appear.
    ASSERT_EQ(card.folders[0].files.size(), 2u);
    EXPECT_EQ(card.folders[0].files[0].name, "B");
    EXPECT_EQ(card.folders[0].files[0].attr, 5);
    EXPECT_EQ(card.folders[0].files[0].modified.Sec, 2);
    // A is not in the index, so it follows the listed B and gets the default attribute.
    EXPECT_EQ(card.folders[0].files[1].name, "A");
    EXPECT_EQ(card.folders[0].files[1].attr, sceMcFileAttrFileDefault);
}

// Returns the whole file as a string for searching and comparing. As with ReadPc, a file that
// cannot be opened reads as empty.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST_F(CardFolder, WritesAKilledRunLeftAsideAreRemovedWhenTheFolderIsOpened) {
    fs::create_directories(dir / "SAVE");
    std::ofstream(dir / "SAVE" / "Career", std::ios::binary) << "whole";
    std::ofstream(dir / "SAVE" / "Career*kvtmp", std::ios::binary) << "half";
    std::ofstream(dir / "SAVE" / "sLondon*kvtmp", std::ios::binary) << "half";
    // The index is staged the same way as a save file, but at the top of the card folder.
    std::ofstream(dir / "KVCARD.IDX*kvtmp", std::ios::binary) << "half";
    // The removal messages go to stderr while the folder is opened, so the capture encloses Attach
    // alone. It must be ended before another one starts, since the test library allows one at a
    // time.
    testing::internal::CaptureStderr();
    Attach();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Leftovers().empty());
    for (const char* name : {"SAVE/Career*kvtmp", "SAVE/sLondon*kvtmp", "KVCARD.IDX*kvtmp"})
        EXPECT_NE(log.find(std::string("memory card: removed ") + name + ", left by a write that did not finish"),
                  std::string::npos)
            << log;
    EXPECT_EQ(ReadText(dir / "SAVE" / "Career"), "whole");
    ASSERT_EQ(hw::mc::Contents(0).folders.size(), 1u);
    EXPECT_EQ(hw::mc::Contents(0).folders[0].files.size(), 1u);
}

// Versions before wrote a file aside as "NAME.kvtmp", a name a card file may have. Under an index
// of theirs (version 1), such a file the index does not list is one of their asides and goes; one
// it lists, or any under an index of this version, is the player's file and stays.
TEST_F(CardFolder, NamesEndingLikeOldAsidesAreCardFilesUnlessAnOldIndexLeftThem) {
    // The records list t-.kvtmp but not Career.kvtmp. Both rounds use the same records, so the
    // version in the header line alone decides what happens to the unlisted file.
    const std::string records = "state\tformatted\n"
                                "folder\tSAVE\t33831\t2004-06-01 12:00:00\t2004-06-01 12:00:00\n"
                                "file\tSAVE\tt-.kvtmp\t5\t2004-06-01 12:00:01\t2004-06-01 12:00:02\n";
    struct Case {
        const char* header;
        bool bAsideGoes; // the unlisted "Career.kvtmp"
    };
    for (const Case& c : {Case{"KVCARD\t1\n", true}, Case{"KVCARD\t2\n", false}}) {
        SCOPED_TRACE(c.header);
        fs::remove_all(dir);
        fs::create_directories(dir / "SAVE");
        std::ofstream(dir / "SAVE" / "t-.kvtmp", std::ios::binary) << "the player's training run";
        std::ofstream(dir / "SAVE" / "Career.kvtmp", std::ios::binary) << "half";
        std::ofstream(dir / "KVCARD.IDX.kvtmp", std::ios::binary) << "half";
        std::ofstream(dir / hw::mc::kIndexFileName, std::ios::binary) << c.header << records;
        // The folder was just rebuilt from nothing, so the card of the previous round is dropped
        // before the new one is attached.
        hw::mc::Reset();
        testing::internal::CaptureStderr();
        Attach();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadText(dir / "SAVE" / "t-.kvtmp"), "the player's training run");
        EXPECT_EQ(fs::exists(dir / "SAVE" / "Career.kvtmp"), !c.bAsideGoes);
        EXPECT_EQ(fs::exists(dir / "KVCARD.IDX.kvtmp"), !c.bAsideGoes);
        EXPECT_EQ(log.find("memory card: removed SAVE/t-.kvtmp"), std::string::npos) << log;
        const hw::mc::CardImage card = hw::mc::Contents(0);
        ASSERT_EQ(card.folders.size(), 1u);
        // At least one rather than exactly one: under version 2 Career.kvtmp stays in the folder
        // as a card file of its own. The listed file comes first in both rounds.
        ASSERT_GE(card.folders[0].files.size(), 1u);
        EXPECT_EQ(card.folders[0].files[0].name, "t-.kvtmp");
        EXPECT_EQ(card.folders[0].files[0].attr, 5) << "the index's record of it is kept";
        // The old index is written again as this version's, so no later opening takes the
        // player's file for an aside.
        EXPECT_TRUE(ReadText(dir / hw::mc::kIndexFileName).starts_with("KVCARD\t2\n"));
    }
}

// Until the card closes a file, the PC has it only staged: a new file is not under its name, nor in
// the index, and a file written over keeps its old bytes there. Closing puts it in place whole.
TEST_F(CardFolder, AFileTakesItsNameOnThePcOnlyWhenItIsClosedWhole) {
    Attach();
    ASSERT_EQ(RunMc([] { return sceMcMkdir(0, 0, "SAVE"); }), 0);
    ASSERT_EQ(WriteFile("SAVE/Old", kvtest::Pattern(700, 1)), 700);
    const std::vector<uint8_t> fresh = kvtest::Pattern(2000, 5);
    // SAVE/New has no earlier copy and SAVE/Old has 700 bytes, so one loop covers both creating a
    // file and writing over one.
    for (const char* path : {"SAVE/New", "SAVE/Old"}) {
        SCOPED_TRACE(path);
        const fs::path pc = dir / path;
        // An empty vector also serves below as the sign that the file is new. That holds because
        // Old is not empty.
        const std::vector<uint8_t> before = fs::exists(pc) ? ReadPc(pc) : std::vector<uint8_t>{};
        const int fd = RunMc([&] { return sceMcOpen(0, 0, path, SCE_MC_CREAT | SCE_MC_WRONLY); });
        ASSERT_GE(fd, 0);
        ASSERT_EQ(RunMc([&] { return sceMcWrite(fd, fresh.data(), 1000); }), 1000);
        // The data goes in two halves, so the checks that follow see a file with all its bytes
        // written but not yet closed.
        ASSERT_EQ(RunMc([&] { return sceMcWrite(fd, fresh.data() + 1000, 1000); }), 1000);
        EXPECT_EQ(fs::exists(pc), !before.empty());
        if (!before.empty()) {
            EXPECT_EQ(ReadPc(pc), before);
        }
        if (before.empty()) {
            // An index record reads "file", folder, name, attribute, with tabs between. The tabs
            // on both sides make this match the whole name and not part of a longer one.
            EXPECT_EQ(ReadText(dir / hw::mc::kIndexFileName).find("\tSAVE\tNew\t"), std::string::npos);
        }
        EXPECT_EQ(Leftovers().size(), 1u) << "the staged copy";
        ASSERT_EQ(RunMc([&] { return sceMcClose(fd); }), 0);
        EXPECT_EQ(ReadPc(pc), fresh);
        EXPECT_TRUE(Leftovers().empty());
        // path + 5 skips "SAVE/", so "SAVE/New" is looked up as "New".
        EXPECT_NE(ReadText(dir / hw::mc::kIndexFileName).find(std::string("\tSAVE\t") + (path + 5) + "\t"), std::string::npos);
    }
    // A new file deleted before it was closed never reaches the PC.
    const int fd = RunMc([] { return sceMcOpen(0, 0, "SAVE/Gone", SCE_MC_CREAT | SCE_MC_WRONLY); });
    ASSERT_GE(fd, 0);
    ASSERT_EQ(RunMc([&] { return sceMcWrite(fd, fresh.data(), 10); }), 10);
    ASSERT_EQ(RunMc([] { return sceMcDelete(0, 0, "SAVE/Gone"); }), 0);
    // The result is not checked, since the file is already deleted. What counts is that closing
    // does not bring it back.
    RunMc([&] { return sceMcClose(fd); });
    EXPECT_FALSE(fs::exists(dir / "SAVE" / "Gone"));
    EXPECT_TRUE(Leftovers().empty());
}

struct IndexDamage {
    const char* name;
    const char* index; // nullptr: no index file
    const char* why;   // "": nothing to rebuild
};

// The folder SAVE holds B and A (B made first, with its own attribute and date) and OTHER holds X.
TEST_F(CardFolder, ADamagedIndexIsRebuiltAtOnceAndTheLogSaysWhy) {
    const std::string header = "KVCARD\t2\nstate\tformatted\n";
    const std::string save = "folder\tSAVE\t33831\t2004-06-01 12:00:00\t2004-06-01 12:00:00\n";
    const std::string other = "folder\tOTHER\t33831\t2004-06-01 12:00:00\t2004-06-01 12:00:00\n";
    const std::string b = "file\tSAVE\tB\t5\t2004-06-01 12:00:01\t2004-06-01 12:00:02\n";
    const std::string a = "file\tSAVE\tA\t7\t2004-06-01 12:00:03\t2004-06-01 12:00:04\n";
    const std::string x = "file\tOTHER\tX\t7\t2004-06-01 12:00:03\t2004-06-01 12:00:04\n";
    const std::string whole = header + save + b + a + other + x;
    const std::string gone = "file\tSAVE\tGone\t5\t2004-06-01 12:00:01\t2004-06-01 12:00:02\n";
    // Each case is a name, the index text and the reason expected in the log, where an empty
    // reason means nothing is rebuilt. For "another header", substr(9) cuts off the nine
    // characters of "KVCARD\t2\n" and puts a version 3 line in their place, leaving the records
    // intact.
    const std::string cases[][3] = {
        {"whole", whole, ""},
        {"missing", "", "it is missing"},
        {"another header", "KVCARD\t3\n" + whole.substr(9), "its first line is not \"KVCARD 2\""},
        {"a garbled line", header + save + b + "file\tSAVE\tA\t7\t2004-06-01\n" + other + x, "line 5 is not a record of it"},
        {"cut short", header + save + b + "fi", "line 5 is not a record of it"},
        {"a file it does not list", header + save + b + other + x, "it does not list SAVE/A"},
        {"a folder it does not list", header + save + b + a, "it does not list the folder OTHER"},
        {"a file that is gone", header + save + b + gone + a + other + x, "it lists SAVE/Gone, which is not in the card folder"},
    };
    for (const auto& [name, index, why] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(dir);
        fs::create_directories(dir / "SAVE");
        fs::create_directories(dir / "OTHER");
        std::ofstream(dir / "SAVE" / "B", std::ios::binary) << "bb";
        std::ofstream(dir / "SAVE" / "A", std::ios::binary) << "a";
        std::ofstream(dir / "OTHER" / "X", std::ios::binary) << "x";
        // The "missing" case writes no file at all, which is not the same as an empty index.
        if (name != "missing") std::ofstream(dir / hw::mc::kIndexFileName, std::ios::binary) << index;
        hw::mc::Reset();
        testing::internal::CaptureStderr();
        Attach();
        const std::string log = testing::internal::GetCapturedStderr();
        const hw::mc::CardImage card = hw::mc::Contents(0);
        ASSERT_EQ(card.folders.size(), 2u);
        // The position of SAVE is not fixed, because OTHER may come first when the index could not
        // give the order. The size check above makes both positions valid.
        const hw::mc::CardFolder& saveFolder = card.folders[card.folders[0].name == "SAVE" ? 0 : 1];
        ASSERT_EQ(saveFolder.name, "SAVE");
        ASSERT_EQ(saveFolder.files.size(), 2u);
        if (why.empty()) {
            EXPECT_EQ(log, "");
            EXPECT_EQ(ReadText(dir / hw::mc::kIndexFileName), index) << "a whole index is left as it is";
            continue;
        }
        EXPECT_NE(log.find("memory card: rebuilt KVCARD.IDX in " + dir.string() + " from the card folder (" + why + ")"),
                  std::string::npos)
            << log;
        // B's record, where the index still had it whole, keeps its attribute and dates.
        if (index.find(b) != std::string::npos) {
            // Among the damaged cases only "missing" lacks B's record, so this also covers the
            // unknown header: the records beneath it are still used.
            EXPECT_EQ(saveFolder.files[0].name, "B");
            EXPECT_EQ(saveFolder.files[0].attr, 5);
            EXPECT_EQ(saveFolder.files[0].modified.Sec, 2);
        }
        // The rebuilt index is whole: the next opening reads the same card and says nothing.
        const std::string rebuilt = ReadText(dir / hw::mc::kIndexFileName);
        hw::mc::Reset();
        testing::internal::CaptureStderr();
        Attach();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(ReadText(dir / hw::mc::kIndexFileName), rebuilt);
        // Comparing the written images checks names, order, attributes, dates and contents in one
        // step.
        EXPECT_EQ(kvmc::WriteCardImage(hw::mc::Contents(0)), kvmc::WriteCardImage(card));
    }
}

TEST_F(CardFolder, AFolderBiggerThanACardIsRefused) {
    fs::create_directories(dir / "SAVE");
    { std::ofstream(dir / "SAVE" / "HUGE") << ""; }
    // Sets the length without writing 9 MB of data. The size alone must be enough for the refusal.
    fs::resize_file(dir / "SAVE" / "HUGE", 9u * 1024u * 1024u);
    std::string error;
    EXPECT_FALSE(hw::mc::AttachFolder(0, dir.string(), error));
    EXPECT_NE(error.find("8 MB"), std::string::npos) << error;
}

// A card folder, or a save folder in it, that the PC will not list: refused with the path and the
// PC's reason, never an exception. Tried in a child process without root's rights, which read
// any folder.
TEST_F(CardFolder, AFolderThePcWillNotListIsRefusedWithThePathAndTheReason) {
    // The first round locks the card folder itself, the second only the save folder inside it. The
    // error must name whichever one was locked.
    for (const fs::path& locked : {dir, dir / "SAVE"}) {
        SCOPED_TRACE(locked);
        fs::remove_all(dir);
        fs::create_directories(dir / "SAVE");
        std::ofstream(dir / "SAVE" / "Career", std::ios::binary) << "whole";
        fs::permissions(locked, fs::perms::none);
        // Flushes buffered output before the fork, as the child would otherwise hold a copy that
        // could be printed twice.
        std::fflush(nullptr);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            // The group is changed first, because once the user is no longer root the process may
            // not change it. The child reports through its exit status: 0 refused as wanted, 1
            // attached, 2 could not give up root, 3 an exception. _exit keeps it from running the
            // parent's test cleanup.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
            std::string error;
            bool bAttached = true;
            try {
                bAttached = hw::mc::AttachFolder(0, dir.string(), error);
            } catch (...) {
                ::_exit(3);
            }
            (void)!::write(pipeFds[1], error.data(), error.size());
            ::_exit(bAttached ? 1 : 0);
        }
        ::close(pipeFds[1]);
        std::string error;
        char buffer[512];
        // Reads until the child's end of the pipe is closed. This relies on the parent having
        // closed its own write end above; with that still open, read would wait forever.
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, static_cast<size_t>(n));
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Gives the rights back before the checks that may leave the test early, so that TearDown
        // or the next round can delete the folder.
        fs::permissions(locked, fs::perms::owner_all);
        // The exit status has a meaning only if the child ended by itself and not by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 3) << "an exception escaped";
        ASSERT_NE(WEXITSTATUS(status), 2) << "no user without rights to run as";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the folder was taken";
        EXPECT_NE(error.find("cannot read the card folder " + locked.string() + ": Permission denied"), std::string::npos)
            << error;
    }
}

TEST_F(CardFolder, FormatRemovesTheCardsFoldersOnly) {
    Attach();
    ASSERT_EQ(RunMc([] { return sceMcMkdir(0, 0, "SAVE"); }), 0);
    ASSERT_EQ(WriteFile("SAVE/Config", {1}), 1);
    // A file beside the save folders is not part of the card, so formatting must leave it alone.
    std::ofstream(dir / "README.txt") << "the player's own note";
    ASSERT_EQ(RunMc([] { return sceMcFormat(0, 0); }), 0);
    EXPECT_FALSE(fs::exists(dir / "SAVE"));
    EXPECT_TRUE(fs::exists(dir / "README.txt"));
    hw::mc::Reset();
    Attach();
    EXPECT_TRUE(hw::mc::Contents(0).folders.empty());
}

TEST_F(CardFolder, ACardWrittenAsAFolderReadsBackTheSame) {
    hw::mc::CardImage card = kvmc::SaveFolderCard(kvtest::kSaveFolder, "config.ico", {kvmc::File("Config", 5400)});
    // Z comes before A, so the folder has to keep the order of the files as well as their
    // contents.
    card.folders.push_back(kvmc::Folder("OTHER", {kvmc::File("Z", 1), kvmc::File("A", 2)}));
    std::string error;
    ASSERT_TRUE(hw::mc::WriteCardFolder(dir.string(), card, error)) << error;
    // The first call has already filled the folder, so the same call is now refused. The
    // comparison at the end shows that the card from the first call is still readable.
    EXPECT_FALSE(hw::mc::WriteCardFolder(dir.string(), card, error)) << "never over a card already there";
    Attach();
    hw::mc::CardImage back = hw::mc::Contents(0);
    EXPECT_EQ(kvmc::WriteCardImage(back), kvmc::WriteCardImage(card));
}

} // namespace
