// The host card library: the request-and-sync protocol, its command numbers and results, the
// space accounting of an 8 MB card, and the test hooks (failures, cards pulled mid-request).
#include <cstring>

#include "CardFixture.h"

namespace {

using kvtest::RunMc;

// The helpers run a whole request on port 0 and return its result: a descriptor, a byte count or
// an error code. The tests of the protocol itself poll with sceMcSync instead, because a helper
// returns only after its request has been collected.
class HostCard : public ::testing::Test {
protected:
    void SetUp() override { kvtest::ResetCardConsole(); }

    int Mkdir(const char* name) { return RunMc([&] { return sceMcMkdir(0, 0, name); }); }
    int Open(const char* name, int mode) { return RunMc([&] { return sceMcOpen(0, 0, name, mode); }); }
    int Write(int fd, const std::vector<uint8_t>& data) {
        return RunMc([&] { return sceMcWrite(fd, data.data(), static_cast<int>(data.size())); });
    }
    int Close(int fd) { return RunMc([&] { return sceMcClose(fd); }); }
    // Asks for the free count alone. The -1 remains if the query writes no count, so it cannot
    // pass for a full card.
    int Free() {
        int free = -1;
        RunMc([&] { return sceMcGetInfo(0, 0, nullptr, &free, nullptr); });
        return free;
    }
    // Returns the whole file, up to the 64 KB of the buffer. A file that cannot be opened, a
    // failed read and an empty file all give an empty vector, so a test that must tell them apart
    // has to use Open itself.
    std::vector<uint8_t> Read(const char* name) {
        int fd = Open(name, SCE_MC_RDONLY);
        if (fd < 0) return {};
        std::vector<uint8_t> data(64 * 1024);
        int n = RunMc([&] { return sceMcRead(fd, data.data(), static_cast<int>(data.size())); });
        Close(fd);
        data.resize(n > 0 ? n : 0);
        return data;
    }
};

TEST_F(HostCard, ARequestRunsForTheSetPollsAndIsCollectedOnce) {
    // With 3 set, three polls answer that the request runs, the fourth that it has finished, and
    // the fifth finds nothing to report.
    hw::mc::SetSyncPolls(3);
    int cmd = 0, result = 0;
    EXPECT_EQ(sceMcSync(sceMcSyncNoWait, &cmd, &result), sceMcExecIdle);
    ASSERT_EQ(sceMcMkdir(0, 0, "SAVE"), 0);
    // A second request is refused until the first has been collected.
    EXPECT_NE(sceMcGetInfo(0, 0, nullptr, nullptr, nullptr), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sceMcSync(sceMcSyncNoWait, &cmd, &result), sceMcExecRun);
    // This poll is the one that collects: it hands over the command number and the result and
    // frees the library for the next request.
    ASSERT_EQ(sceMcSync(sceMcSyncNoWait, &cmd, &result), sceMcExecFinish);
    EXPECT_EQ(cmd, sceMcFuncNoMkdir);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sceMcSync(sceMcSyncNoWait, &cmd, &result), sceMcExecIdle);
    EXPECT_EQ(sceMcGetInfo(0, 0, nullptr, nullptr, nullptr), 0) << "accepted once collected";
}

// The cases run in table order and lean on each other: the descriptor is used before its close,
// the rename makes the DATA2 that the delete names, and the format comes last because it wipes the
// card. Only the command numbers are compared, not the results.
TEST_F(HostCard, EveryOperationReportsItsCommandNumber) {
    ASSERT_EQ(Mkdir("SAVE"), 0);
    int fd = Open("SAVE/DATA", SCE_MC_CREAT | SCE_MC_WRONLY);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> bytes(10, 1);
    sceMcTblGetDir table[4];
    sceMcTblGetDir info{};
    struct Case {
        // The calls capture the locals above by reference, so those must outlive the loop that
        // runs them.
        std::function<int()> start;
        int cmd;
    } cases[] = {
        {[&] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }, 1},
        {[&] { return sceMcWrite(fd, bytes.data(), 10); }, 6},
        {[&] { return sceMcSeek(fd, 0, 0); }, 4},
        {[&] { return sceMcFlush(fd); }, 10},
        {[&] { return sceMcClose(fd); }, 3},
        {[&] { return sceMcOpen(0, 0, "SAVE/DATA", SCE_MC_RDONLY); }, 2},
        {[&] { return sceMcRead(0, bytes.data(), 10); }, 5},
        {[&] { return sceMcGetDir(0, 0, "SAVE/*", 0, 4, table); }, 13},
        {[&] { return sceMcSetFileInfo(0, 0, "SAVE/DATA", &info, sceMcFileInfoAttr); }, 14},
        {[&] { return sceMcGetEntSpace(0, 0, "SAVE"); }, 18},
        {[&] { return sceMcRename(0, 0, "SAVE/DATA", "DATA2"); }, 19},
        {[&] { return sceMcDelete(0, 0, "SAVE/DATA2"); }, 15},
        {[&] { return sceMcMkdir(0, 0, "OTHER"); }, 11},
        {[&] { return sceMcFormat(0, 0); }, 16},
    };
    for (auto& c : cases) {
        // Cleared for each case, so a number left by the case before cannot match by accident.
        int cmd = 0;
        RunMc(c.start, &cmd);
        EXPECT_EQ(cmd, c.cmd);
    }
}

TEST_F(HostCard, GetInfoTellsTheSameCardANewCardAndNoCard) {
    int type = -1, free = -1, format = -1;
    // Writes into the three locals above, so the checks after a call see the latest answer.
    auto info = [&](int port) { return RunMc([&] { return sceMcGetInfo(port, 0, &type, &free, &format); }); };
    // The first query after a card arrives reports it as new and takes note of it; the second then
    // answers 0.
    EXPECT_EQ(info(0), sceMcResNewFormatted);
    EXPECT_EQ(type, sceMcTypePS2);
    EXPECT_EQ(free, kMcCardClusters);
    EXPECT_EQ(format, 1);
    EXPECT_EQ(info(0), 0) << "the same card";
    hw::mc::Insert(0, kvmc::Unformatted());
    EXPECT_EQ(info(0), sceMcResNewUnformatted);
    EXPECT_EQ(format, 0);
    EXPECT_EQ(free, 0);
    EXPECT_EQ(info(1), sceMcResChangedCard) << "slot 2 is empty";
    hw::mc::Remove(0);
    EXPECT_EQ(info(0), sceMcResChangedCard);
    hw::mc::Insert(0, kvmc::Empty());
    EXPECT_EQ(info(0), sceMcResNewFormatted) << "a card put back counts as new";
    // The card never leaves the slot here, yet a format done behind the library's back makes it
    // count as new too.
    hw::mc::FormatExternally(0);
    EXPECT_EQ(info(0), sceMcResNewFormatted);

    // Only the pointers given are written.
    int untouched = 1234;
    // The query before this one has already taken the change, hence 0 rather than another new
    // card.
    EXPECT_EQ(RunMc([&] { return sceMcGetInfo(0, 0, nullptr, &untouched, nullptr); }), 0);
    EXPECT_EQ(untouched, kMcCardClusters);
}

TEST_F(HostCard, ListingsPutDotsFirstThenFilesInCreationOrderWithinMaxent) {
    hw::mc::Insert(0, kvmc::NumberedFiles("SAVE", 20));
    sceMcTblGetDir table[30];
    // 20 files and the two dot entries make 22, so the last file sits at index 21.
    EXPECT_EQ(RunMc([&] { return sceMcGetDir(0, 0, "SAVE/*", 0, 30, table); }), 22);
    EXPECT_STREQ(reinterpret_cast<char*>(table[0].EntryName), ".");
    EXPECT_STREQ(reinterpret_cast<char*>(table[1].EntryName), "..");
    EXPECT_STREQ(reinterpret_cast<char*>(table[2].EntryName), "File1");
    EXPECT_STREQ(reinterpret_cast<char*>(table[21].EntryName), "File20");
    EXPECT_EQ(table[2].FileSizeByte, 1u);
    // The dot entries count towards maxent, so only 18 of the files fit.
    EXPECT_EQ(RunMc([&] { return sceMcGetDir(0, 0, "SAVE/*", 0, 20, table); }), 20) << "maxent is honoured";
    EXPECT_EQ(RunMc([&] { return sceMcGetDir(0, 0, "NONE/*", 0, 20, table); }), sceMcResNoEntry);

    // A root pattern lists the folders whose names start with the prefix.
    hw::mc::CardImage card = kvmc::Empty();
    for (const char* n : {"BESLES-12345Career1", "BESLES-12345ZAREDE01", "OTHERGAME", "BESLES-12345Career2"})
        card.folders.push_back(kvmc::Folder(n));
    hw::mc::Insert(0, card);
    // Three of the four folders match and the count is exactly 3: a root pattern with a prefix
    // brings no dot entries. Index 2 is the last folder added, since OTHERGAME is skipped and the
    // order of creation kept.
    EXPECT_EQ(RunMc([&] { return sceMcGetDir(0, 0, "BESLES-12345*", 0, 20, table); }), 3);
    EXPECT_STREQ(reinterpret_cast<char*>(table[2].EntryName), "BESLES-12345Career2");
}

TEST_F(HostCard, SpaceAccountingOfFoldersFilesAndEntries) {
    EXPECT_EQ(Free(), 7998);
    EXPECT_EQ(RunMc([] { return sceMcGetEntSpace(0, 0, "SAVE"); }), 2) << "a missing folder: the root's entries";
    ASSERT_EQ(Mkdir("SAVE"), 0);
    EXPECT_EQ(Mkdir("SAVE"), sceMcResNoEntry) << "it exists";
    EXPECT_EQ(Free(), 7996) << "a folder costs 2 clusters";
    EXPECT_EQ(RunMc([] { return sceMcGetEntSpace(0, 0, "SAVE"); }), 2);
    EXPECT_EQ(RunMc([] { return sceMcGetEntSpace(0, 0, "NEWFOLDER"); }), 1) << "the root has used one more";

    // Both numbers are what is left after the step, and the steps add up, so their order matters.
    // From 7996, A and B take one cluster each, down to 7994; C takes 2 for data and 1 for
    // entries, down to 7991.
    struct Step {
        const char* name;
        size_t size;
        int free;
        int entries;
    } steps[] = {
        {"SAVE/A", 1, 7995, 1},       // one cluster of data
        {"SAVE/B", 1024, 7994, 0},    // exactly one cluster
        {"SAVE/C", 1025, 7991, 1},    // two clusters, and the entry needs a new folder cluster
        {"SAVE/D", 0, 7991, 0},       // an empty file costs only its entry
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        int fd = Open(s.name, SCE_MC_CREAT | SCE_MC_WRONLY);
        ASSERT_GE(fd, 0);
        // A size of 0 skips the write, so D is made by the open alone.
        if (s.size) { EXPECT_EQ(Write(fd, std::vector<uint8_t>(s.size, 7)), static_cast<int>(s.size)); }
        EXPECT_EQ(Close(fd), 0);
        EXPECT_EQ(Free(), s.free);
        EXPECT_EQ(RunMc([] { return sceMcGetEntSpace(0, 0, "SAVE"); }), s.entries);
    }
}

TEST_F(HostCard, AFullCardRefusesAndKeepsWhatWasThere) {
    hw::mc::Insert(0, kvmc::NearlyFull(2));
    EXPECT_EQ(Free(), 2);
    // This takes the last 2 clusters, so every request below meets a card with none free.
    EXPECT_EQ(Mkdir("SAVE"), 0) << "a folder fits in 2 clusters";
    EXPECT_EQ(Mkdir("MORE"), sceMcResFullDevice);
    // Creating the file still works on the full card, because its entry goes into one of the 2
    // free entries the new folder came with.
    int fd = Open("SAVE/A", SCE_MC_CREAT | SCE_MC_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Write(fd, std::vector<uint8_t>(100, 1)), sceMcResFullDevice);
    EXPECT_EQ(Close(fd), 0);
    EXPECT_TRUE(Read("SAVE/A").empty()) << "a write that does not fit writes nothing";
    // Of the 7998 clusters, the filler had left 2 free and its folder costs 2, which leaves 7994
    // of 1024 bytes for its file.
    EXPECT_EQ(hw::mc::Contents(0).folders[0].files[0].data.size(), 7994u * 1024u);
}

TEST_F(HostCard, OpenModesAndDescriptors) {
    ASSERT_EQ(Mkdir("SAVE"), 0);
    EXPECT_EQ(Open("SAVE/NONE", SCE_MC_RDONLY), sceMcResNoEntry);
    // The create flag makes a missing file, never the missing folder in front of it.
    EXPECT_EQ(Open("NONE/A", SCE_MC_CREAT | SCE_MC_WRONLY), sceMcResNoEntry);
    int fd = Open("SAVE/A", SCE_MC_CREAT | SCE_MC_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(Write(fd, {1, 2, 3, 4, 5, 6}), 6);
    // Origin 1 counts from the current position: after six bytes, 6 - 4 = 2. The next write
    // therefore replaces the third byte, the 3, with 9.
    EXPECT_EQ(RunMc([&] { return sceMcSeek(fd, -4, 1); }), 2);
    ASSERT_EQ(Write(fd, {9}), 1);
    EXPECT_EQ(Close(fd), 0);
    // Closing gives the descriptor up, so a second close no longer finds it.
    EXPECT_EQ(Close(fd), sceMcResNoDescriptor);
    EXPECT_EQ(Read("SAVE/A"), (std::vector<uint8_t>{1, 2, 9, 4, 5, 6}));

    // Create and write without truncation keeps the tail; with truncation it goes.
    fd = Open("SAVE/A", SCE_MC_CREAT | SCE_MC_WRONLY);
    ASSERT_EQ(Write(fd, {7}), 1);
    Close(fd);
    EXPECT_EQ(Read("SAVE/A"), (std::vector<uint8_t>{7, 2, 9, 4, 5, 6}));
    fd = Open("SAVE/A", SCE_MC_CREAT | SCE_MC_WRONLY | SCE_MC_TRUNC);
    ASSERT_EQ(Write(fd, {8}), 1);
    Close(fd);
    EXPECT_EQ(Read("SAVE/A"), (std::vector<uint8_t>{8}));

    // A read descriptor does not write.
    fd = Open("SAVE/A", SCE_MC_RDONLY);
    EXPECT_EQ(Write(fd, {1}), sceMcResDeniedPermit);
    Close(fd);
    // Counts the descriptors that Read opened as well, so it also shows that the helper closes
    // what it opens.
    EXPECT_EQ(hw::mc::OpenDescriptors(), 0);
}

TEST_F(HostCard, DeleteRenameAndAttributes) {
    hw::mc::Insert(0, kvmc::NumberedFiles("SAVE", 2));
    EXPECT_EQ(RunMc([] { return sceMcDelete(0, 0, "SAVE"); }), sceMcResNotEmpty);
    // The new name is given without its folder, and one that is already taken is refused instead
    // of replacing File2.
    EXPECT_EQ(RunMc([] { return sceMcRename(0, 0, "SAVE/File1", "File2"); }), sceMcResDeniedPermit);
    EXPECT_EQ(RunMc([] { return sceMcRename(0, 0, "SAVE/File1", "Renamed"); }), 0);
    sceMcTblGetDir info{};
    info.AttrFile = 0x1234;
    // The flag picks the attribute alone. The rest of info is zero, so a call that copied every
    // field would turn the year checked below into 0.
    EXPECT_EQ(RunMc([&] { return sceMcSetFileInfo(0, 0, "SAVE/Renamed", &info, sceMcFileInfoAttr); }), 0);
    // A snapshot taken before the deletes; the last check has to ask for the contents again.
    hw::mc::CardImage c = hw::mc::Contents(0);
    ASSERT_EQ(c.folders[0].files.size(), 2u);
    EXPECT_EQ(c.folders[0].files[0].name, "Renamed");
    EXPECT_EQ(c.folders[0].files[0].attr, 0x1234);
    EXPECT_EQ(c.folders[0].files[0].created.Year, 2004) << "other fields stay";
    EXPECT_EQ(RunMc([] { return sceMcDelete(0, 0, "SAVE/Renamed"); }), 0);
    EXPECT_EQ(RunMc([] { return sceMcDelete(0, 0, "SAVE/Renamed"); }), sceMcResNoEntry);
    EXPECT_EQ(RunMc([] { return sceMcDelete(0, 0, "SAVE/File2"); }), 0);
    // The same request was refused at the start; it succeeds now that both files are gone.
    EXPECT_EQ(RunMc([] { return sceMcDelete(0, 0, "SAVE"); }), 0);
    EXPECT_TRUE(hw::mc::Contents(0).folders.empty());
}

TEST_F(HostCard, UnformattedAndMissingCardsAnswerTheirErrors) {
    hw::mc::Insert(0, kvmc::Unformatted());
    EXPECT_EQ(Mkdir("SAVE"), sceMcResNoFormat);
    // Format is the one request here that an unformatted card accepts, but it still needs a card
    // in the slot, as the last check shows.
    EXPECT_EQ(RunMc([] { return sceMcFormat(0, 0); }), 0);
    EXPECT_EQ(Mkdir("SAVE"), 0);
    hw::mc::Remove(0);
    EXPECT_EQ(Mkdir("SAVE"), sceMcResChangedCard);
    EXPECT_EQ(RunMc([] { return sceMcFormat(0, 0); }), sceMcResChangedCard);
}

TEST_F(HostCard, InjectedFailuresHitOnlyTheirCommand) {
    ASSERT_EQ(Mkdir("SAVE"), 0);
    // Arms two failures with result -5. The open that follows does not use one up, so the first
    // two writes fail and the third goes through.
    hw::mc::FailNext(sceMcFuncNoWrite, 2, -5);
    int fd = Open("SAVE/A", SCE_MC_CREAT | SCE_MC_WRONLY);
    ASSERT_GE(fd, 0) << "other commands run";
    EXPECT_EQ(Write(fd, {1}), -5);
    EXPECT_EQ(Write(fd, {1}), -5);
    EXPECT_EQ(Write(fd, {1}), 1);
    Close(fd);
}

TEST_F(HostCard, ACardPulledMidWriteLosesNothingAlreadySaved) {
    hw::mc::Insert(0, kvmc::SaveFolderCard(kvtest::kSaveFolder, "config.ico", {kvmc::File("Config", 3000, 0x11)}));
    std::string path = std::string(kvtest::kSaveFolder) + "/Config";
    // Opened without SCE_MC_TRUNC, so the old 3000 bytes are still in the file when the write
    // starts.
    int fd = Open(path.c_str(), SCE_MC_CREAT | SCE_MC_WRONLY);
    ASSERT_GE(fd, 0);
    // Arms the pull for the next write: the request is accepted with the card present and the card
    // goes while it is under way.
    hw::mc::RemoveDuring(sceMcFuncNoWrite);
    EXPECT_EQ(Write(fd, std::vector<uint8_t>(5000, 0x22)), sceMcResChangedCard);
    EXPECT_FALSE(hw::mc::Present(0));
    EXPECT_EQ(Write(fd, {1}), sceMcResNoDescriptor) << "the descriptor died with the card";
    EXPECT_EQ(hw::mc::OpenDescriptors(), 0);
    // Put back, the card holds the save as it was before the write.
    hw::mc::Insert(0, hw::mc::Pulled(0));
    // Length and fill both count: a partly done write would show as 0x22 bytes or as a file longer
    // than 3000.
    EXPECT_EQ(Read(path.c_str()), std::vector<uint8_t>(3000, 0x11));
    EXPECT_EQ(Read((std::string(kvtest::kSaveFolder) + "/icon.sys").c_str()).size(), 964u);
}

TEST_F(HostCard, AWriteThatFailsLeavesTheFileAsItWas) {
    hw::mc::Insert(0, kvmc::SaveFolderCard(kvtest::kSaveFolder, "config.ico", {kvmc::File("Config", 3000, 0x11)}));
    std::string path = std::string(kvtest::kSaveFolder) + "/Config";
    int fd = Open(path.c_str(), SCE_MC_CREAT | SCE_MC_WRONLY);
    // With no result given, the failure answers sceMcResFailure. The card stays in the slot this
    // time, so the file can be read back directly.
    hw::mc::FailNext(sceMcFuncNoWrite, 1);
    EXPECT_EQ(Write(fd, std::vector<uint8_t>(5000, 0x22)), sceMcResFailure);
    Close(fd);
    EXPECT_EQ(Read(path.c_str()), std::vector<uint8_t>(3000, 0x11));
}

TEST_F(HostCard, CardEventsRunAtTheRequestedPoll) {
    ASSERT_EQ(sceMcMkdir(0, 0, "SAVE"), 0);
    // Set after the request was accepted, so the card is there when mkdir starts and gone when it
    // is carried out.
    hw::mc::AtPoll(1, [] { hw::mc::Remove(0); });
    int cmd, result;
    // The hook runs before this poll looks at the request, which then finds no card.
    EXPECT_EQ(sceMcSync(sceMcSyncNoWait, &cmd, &result), sceMcExecRun);
    EXPECT_EQ(sceMcSync(sceMcSyncNoWait, &cmd, &result), sceMcExecFinish);
    // The request still runs to its finish and is collected as usual; the missing card shows only
    // in the result.
    EXPECT_EQ(result, sceMcResChangedCard);
}

// The date expected is a fixed one, which holds on any day the test runs because the stamp does
// not come from the host's clock.
TEST_F(HostCard, StampsComeFromTheVirtualClock) {
    ASSERT_EQ(Mkdir("SAVE"), 0);
    hw::mc::CardImage c = hw::mc::Contents(0);
    EXPECT_EQ(c.folders[0].created.Year, 2004);
    EXPECT_EQ(c.folders[0].created.Month, 6);
    EXPECT_EQ(c.folders[0].created.Day, 1);
    EXPECT_EQ(c.folders[0].created.Hour, 12);
}

} // namespace
