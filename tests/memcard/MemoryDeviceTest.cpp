// The memory-card device (CMemory) over the host card: card checks and changes, listings and the
// hidden system files, space arithmetic, file operations and their errors.
#include <cstring>

#include "CardFixture.h"

namespace {

using kvtest::kSaveFolder;

// The tests drive the device through the interface pointer g_IMemory, and read its fields through
// Mem() where the interface does not show enough. A test usually puts a card image into a host
// slot, calls Select() and then checks the listing, the free space or the error code. Opening,
// reading, writing, seeking, closing and formatting only start work: the bool they return says the
// request was accepted, and WaitForCompletion must run before GetResult or the data mean anything.
// Card changes are found by a check that Poll starts now and then, so tests about them poll eleven
// times and then wait. The host side supplies request counts, injected failures and the final card
// contents as independent evidence.
class MemoryDevice : public kvtest::MemoryCardTest {};

// Builds a card whose save folder already holds five entries: ".", "..", icon.sys, config.ico and
// a file named after the folder itself. The files passed in come on top of those, so one extra
// file gives a listing of six.
hw::mc::CardImage SaveCard(std::vector<hw::mc::CardFile> files = {}) {
    return kvmc::SaveFolderCard(kSaveFolder, "config.ico", std::move(files));
}

TEST_F(MemoryDevice, SelectingASlotFindsTheCardListsTheFolderAndReportsOneChange) {
    hw::mc::Insert(0, SaveCard({kvmc::File("Config", 5400)}));
    Select();
    EXPECT_TRUE(g_IMemory->IsDevicePresent());
    EXPECT_TRUE(g_IMemory->IsDeviceFormatted());
    EXPECT_FALSE(g_IMemory->IsDeviceBusy());
    EXPECT_TRUE(Mem().mc_dirvalid);
    EXPECT_EQ(Mem().mc_nFiles, 6) << ". .. icon.sys config.ico the folder file and Config";
    EXPECT_EQ(g_IMemory->GetNumFiles(), 1u);
    EXPECT_EQ(Mem().mc_type, sceMcTypePS2);
    // The argument true looks at the change flag without clearing it, so the next call still sees
    // the change. The argument false reports it and clears it, which is why the third call is
    // false.
    EXPECT_TRUE(g_IMemory->HasDeviceChanged(true)) << "peeking";
    EXPECT_TRUE(g_IMemory->HasDeviceChanged(false));
    EXPECT_FALSE(g_IMemory->HasDeviceChanged(false)) << "only once";

    MUEntry e;
    ASSERT_TRUE(g_IMemory->GetFileEntry(0u, &e));
    EXPECT_STREQ(e.filename, "Config");
    EXPECT_EQ(e.size, 5400u);
    // The index counts only the files the game may see. With one visible file, index 0 works and 6
    // is refused, although the raw listing holds six entries.
    EXPECT_FALSE(g_IMemory->GetFileEntry(6u, &e));
    EXPECT_TRUE(g_IMemory->GetFileEntry("CONFIG", &e)) << "names match without regard to case";
    EXPECT_FALSE(g_IMemory->GetFileEntry("icon.sys", &e)) << "system files are hidden from the game";
    EXPECT_TRUE(g_IMemory->FileExists("icon.sys", &e)) << "but exist";
    EXPECT_EQ(e.size, 964u);
    for (int i = 0; i < Mem().mc_nFiles; ++i) {
        const char* n = reinterpret_cast<const char*>(Mem().mc_dirlist[i].EntryName);
        // Reserve1 carries the hidden mark in the raw listing. GetNumFiles and GetFileEntry leave
        // marked entries out, while FileExists still finds them.
        EXPECT_EQ(Mem().mc_dirlist[i].Reserve1, std::strcmp(n, "Config") ? MC_HIDDEN_ENTRY : 0) << n;
    }
}

TEST_F(MemoryDevice, TheBackgroundCheckRunsOnEveryEleventhIdlePoll) {
    Select();
    EXPECT_EQ(g_IMemory->WaitForCompletion(), -1) << "nothing to wait for";
    // The baseline is taken after Select has finished its own requests, so the count that follows
    // belongs to polling alone. Ten idle polls leave it unchanged and the eleventh adds exactly
    // one.
    int before = hw::mc::RequestCount();
    for (int i = 0; i < 10; ++i) g_IMemory->Poll();
    EXPECT_EQ(hw::mc::RequestCount(), before);
    g_IMemory->Poll();
    EXPECT_EQ(hw::mc::RequestCount(), before + 1);
    EXPECT_TRUE(g_IMemory->IsDeviceBusy());
    EXPECT_EQ(g_IMemory->WaitForCompletion(), 10);
}

TEST_F(MemoryDevice, RemovingAndInsertingCardsIsSeenByTheCheck) {
    Select();
    // Selecting a card itself counts as a change. It is cleared here so that the change seen later
    // can only come from the removal.
    g_IMemory->HasDeviceChanged(false);
    hw::mc::Remove(0);
    for (int i = 0; i < 11; ++i) g_IMemory->Poll();
    g_IMemory->WaitForCompletion();
    EXPECT_FALSE(g_IMemory->IsDevicePresent());
    EXPECT_TRUE(Mem().mc_changed);
    EXPECT_TRUE(g_IMemory->HasDeviceChanged(false));
    EXPECT_FALSE(g_IMemory->HasDeviceChanged(false));
    EXPECT_EQ(g_IMemory->GetNumBlocksFree(), 0u);
    // With no card the usage is 0 and not 1, even though the free space is also 0. A caller cannot
    // take zero free blocks to mean a full card.
    EXPECT_EQ(g_IMemory->GetDeviceUsage(), 0.0f);

    hw::mc::Insert(0, kvmc::Unformatted());
    for (int i = 0; i < 11; ++i) g_IMemory->Poll();
    g_IMemory->WaitForCompletion();
    EXPECT_TRUE(g_IMemory->IsDevicePresent());
    EXPECT_FALSE(g_IMemory->IsDeviceFormatted());
    EXPECT_TRUE(g_IMemory->HasDeviceChanged(false));
    // On an unformatted card the open is refused at once, with no request to wait for, so the
    // error can be read straight away.
    EXPECT_FALSE(g_IMemory->Open("Config", ACCESS_READ));
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_UNFORMATTED);

    ASSERT_TRUE(g_IMemory->Format());
    g_IMemory->WaitForCompletion();
    EXPECT_TRUE(g_IMemory->GetResult());
    EXPECT_TRUE(g_IMemory->IsDeviceFormatted());
    // Formatting leaves the device without a current listing. The free block count is only checked
    // once polling has brought a new one in.
    PollUntilListed();
    EXPECT_EQ(g_IMemory->GetNumBlocksFree(), 7996u);
}

TEST_F(MemoryDevice, ASwapSeenMidOperationCountsAsAChange) {
    Select();
    g_IMemory->HasDeviceChanged(false);
    // A card is in the slot both before and after the check, so presence alone cannot reveal the
    // swap. The exchange is timed to fall inside the running check, and the device must still
    // report it.
    hw::mc::AtPoll(1, [] { hw::mc::Insert(0, kvmc::Empty()); });
    for (int i = 0; i < 11; ++i) g_IMemory->Poll();
    g_IMemory->WaitForCompletion();
    EXPECT_TRUE(g_IMemory->HasDeviceChanged(false));
    EXPECT_TRUE(g_IMemory->IsDevicePresent());
}

// Space is counted in clusters of 1024 bytes, and the byte count is the total for all files
// together. 1064 bytes take two clusters, 2048. Directory entries go two to a cluster, so a full
// folder needs one more cluster for one or two new files and two more for three. Three files of
// one byte in total therefore need 1 + 2 clusters, 3072. A missing save folder adds two clusters,
// or three when the root has no free entry either, giving 4096 and 5120.
TEST_F(MemoryDevice, SpaceArithmetic) {
    struct Case {
        const char* name;
        hw::mc::CardImage card;
        unsigned files, bytes, expected;
    };
    hw::mc::CardImage twoFolders = kvmc::Empty();
    twoFolders.folders = {kvmc::Folder("A"), kvmc::Folder("B")};
    hw::mc::CardImage fullFolder = kvmc::NumberedFiles(kSaveFolder, 2); // 4 entries: none free
    const Case cases[] = {
        {"no save folder, root entry free", kvmc::Empty(), 1, 1064, 4096},
        {"no save folder, no root entry free", twoFolders, 1, 1064, 5120},
        {"folder with free entries", SaveCard(), 1, 1064, 2048},
        {"folder full: one more cluster", fullFolder, 1, 1064, 3072},
        {"three files into a full folder", fullFolder, 3, 1, 3072},
        {"no bytes", SaveCard(), 1, 0, 0},
        {"huge request does not wrap", SaveCard(), 1, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    // Rounding 0xFFFFFFFF up to a whole cluster would overflow 32 bits and give a tiny number that
    // seems to fit. The last case expects the largest value instead, so such a request can never
    // look affordable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hw::mc::Insert(0, c.card);
        Select();
        EXPECT_EQ(g_IMemory->CalcSpaceRequired(c.files, c.bytes), c.expected);
    }
    EXPECT_EQ(g_IMemory->CalcFileSize(0), 0u);
    EXPECT_EQ(g_IMemory->CalcFileSize(1), 1024u);
    EXPECT_EQ(g_IMemory->CalcFileSize(1024), 1024u);
    EXPECT_EQ(g_IMemory->CalcFileSize(1025), 2048u);
}

TEST_F(MemoryDevice, TwoFreeClustersAreNoFreeSpace) {
    // Two clusters are held back and the result stops at zero: 10 free clusters give 8 blocks, 3
    // give 1, and 2 or 0 give none. mc_free keeps the raw number, while the block and byte counts
    // have the two taken off.
    const std::pair<int, unsigned> cases[] = {{0, 0}, {2, 0}, {3, 1}, {10, 8}};
    for (auto [free, blocks] : cases) {
        SCOPED_TRACE(free);
        hw::mc::Insert(0, kvmc::NearlyFull(free));
        Select();
        EXPECT_EQ(Mem().mc_free, free);
        EXPECT_EQ(g_IMemory->GetNumBlocksFree(), blocks);
        EXPECT_EQ(Mem().BytesFree(), blocks * 1024);
        // 8189952 is 7998 clusters of 1024 bytes and the factor is its reciprocal, so usage is the
        // used share from 0 to 1. With 8 blocks free it is 7990 / 7998, about 0.999.
        EXPECT_FLOAT_EQ(g_IMemory->GetDeviceUsage(), (8189952.0f - blocks * 1024) * 1.2210084e-7f);
    }
}

TEST_F(MemoryDevice, UniqueNamesTakeTheFirstGap) {
    hw::mc::CardImage card = SaveCard({kvmc::File("File1", 1), kvmc::File("File3", 1)});
    hw::mc::Insert(0, card);
    Select();
    char name[32] = {};
    ASSERT_TRUE(g_IMemory->GenerateUniqueFileName(name));
    EXPECT_STREQ(name, "File2");
    // This folder holds no system files, so 17 entries are the fifteen numbered files plus "." and
    // "..". With those numbers taken, the search gives up and returns false.
    hw::mc::Insert(0, kvmc::NumberedFiles(kSaveFolder, 15));
    Select();
    EXPECT_EQ(Mem().mc_nFiles, 17);
    EXPECT_FALSE(g_IMemory->GenerateUniqueFileName(name));
}

TEST_F(MemoryDevice, WritingAndReadingAFileThroughTheDevice) {
    // The folder is not on the card at this point. Writing the file has to create it first, which
    // the search in the host card's contents confirms.
    Select();
    std::vector<uint8_t> data = kvtest::Pattern(3000);
    ASSERT_TRUE(WriteFile("Config", data));
    std::optional<hw::mc::CardFile> f = FindFile(hw::mc::Contents(0), kSaveFolder, "Config");
    ASSERT_TRUE(f.has_value()) << "the save folder was made for the write";
    EXPECT_EQ(f->data, data);

    PollUntilListed();
    EXPECT_EQ(g_IMemory->GetNumFiles(), 1u);
    std::vector<uint8_t> back(3000);
    ASSERT_TRUE(g_IMemory->Open("Config", ACCESS_READ));
    g_IMemory->WaitForCompletion();
    // Reading starts at the seek position and stops at the end of the file. From offset 1000 of
    // 3000 bytes only 2000 are left, so a request for 3000 succeeds and mc_bytecount tells how
    // many arrived.
    ASSERT_TRUE(g_IMemory->Seek(1000));
    g_IMemory->WaitForCompletion();
    ASSERT_TRUE(g_IMemory->Read(back.data(), 3000));
    g_IMemory->WaitForCompletion();
    EXPECT_EQ(Mem().mc_bytecount, 2000);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 2000, data.begin() + 1000));
    ASSERT_TRUE(g_IMemory->Close());
    g_IMemory->WaitForCompletion();
}

TEST_F(MemoryDevice, MisusedOperationsFailWithTheirErrors) {
    Select();
    ASSERT_TRUE(g_IMemory->Open("Config", ACCESS_WRITE));
    g_IMemory->WaitForCompletion();
    // The device holds one open file at a time. The second open is refused and the first file
    // stays open, as the later Close shows.
    EXPECT_FALSE(g_IMemory->Open("Other", ACCESS_WRITE));
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_FILESOPEN);
    char byte = 0;
    // A write of zero bytes is an error even with a file open, so callers must skip empty writes
    // themselves.
    EXPECT_FALSE(g_IMemory->Write(&byte, 0));
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_WRITE);
    ASSERT_TRUE(g_IMemory->Close());
    g_IMemory->WaitForCompletion();
    EXPECT_FALSE(g_IMemory->Read(&byte, 1));
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_NOFILEOPENED);
    EXPECT_FALSE(g_IMemory->Close());
    EXPECT_FALSE(g_IMemory->Seek(1));

    // A missing file is not noticed when the request is made: Open returns true, and the failure
    // appears in GetResult after the wait.
    ASSERT_TRUE(g_IMemory->Open("Missing", ACCESS_READ));
    g_IMemory->WaitForCompletion();
    EXPECT_FALSE(g_IMemory->GetResult());
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_OPEN);
    EXPECT_EQ(Mem().mc_handle.fd, -1) << "a failed open leaves no file open";
}

TEST_F(MemoryDevice, DeletingTheFolderItselfTouchesNothing) {
    hw::mc::Insert(0, SaveCard());
    Select();
    int before = hw::mc::RequestCount();
    // The save folder contains a file with the folder's own name, so this name could mean either.
    // The device refuses it before any request goes out, and the unchanged count proves that the
    // card was not touched.
    EXPECT_FALSE(g_IMemory->Delete(kSaveFolder));
    EXPECT_EQ(hw::mc::RequestCount(), before);
    EXPECT_TRUE(FindFile(hw::mc::Contents(0), kSaveFolder, kSaveFolder).has_value());
}

TEST_F(MemoryDevice, DeleteRenameAndAttributes) {
    hw::mc::Insert(0, SaveCard({kvmc::File("Config", 2048), kvmc::File("Replay", 10)}));
    Select();
    EXPECT_EQ(Mem().mc_free, hw::mc::FreeClusters(hw::mc::Contents(0)));
    EXPECT_FALSE(g_IMemory->Rename("Config", "Replay")) << "the new name exists";
    EXPECT_TRUE(g_IMemory->Rename("Config", "Options"));
    // Rename brings the listing up to date before it returns, so the new name is found here
    // without polling.
    EXPECT_TRUE(g_IMemory->FileExists("Options", nullptr)) << "listed again";
    // The new listing after a rename is a request of its own and may succeed when the rename did
    // not. The device must keep the rename's error and not the later success.
    hw::mc::FailNext(sceMcFuncNoRename, 1);
    EXPECT_FALSE(g_IMemory->Rename("Options", "Other")) << "a failed rename is not hidden by the new listing";
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_RENAME);

    EXPECT_TRUE(g_IMemory->SetFileAttributes("Options", 0x8417));
    EXPECT_EQ(FindFile(hw::mc::Contents(0), kSaveFolder, "Options")->attr, 0x8417);

    EXPECT_TRUE(g_IMemory->Delete("Options"));
    EXPECT_EQ(Mem().mc_free, hw::mc::FreeClusters(hw::mc::Contents(0))) << "the free space is read again";
    EXPECT_EQ(Mem().mc_free, 7991);
    EXPECT_FALSE(g_IMemory->Delete("Options"));
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_DELETE);
}

TEST_F(MemoryDevice, AFullCardFailsTheWriteAndKeepsTheOldSave) {
    hw::mc::CardImage card = SaveCard({kvmc::File("Config", 1024, 0x11)});
    // The filler's size is worked out before the folder is added to the card. It takes all but two
    // of the free clusters, and the folder's own entries can only reduce what is left, so no
    // usable block remains.
    card.folders.push_back(kvmc::Folder("FILLER", {kvmc::File("FILL", (hw::mc::FreeClusters(card) - 2) * 1024u)}));
    hw::mc::Insert(0, card);
    Select();
    EXPECT_EQ(g_IMemory->GetNumBlocksFree(), 0u);
    EXPECT_FALSE(WriteFile("Config", std::vector<uint8_t>(8000, 0x22)));
    // The old save is 1024 bytes of 0x11 and the new one 8000 bytes of 0x22, so a cut, lengthened
    // or partly overwritten file would show up in this comparison.
    EXPECT_EQ(FindFile(hw::mc::Contents(0), kSaveFolder, "Config")->data, std::vector<uint8_t>(1024, 0x11));
}

TEST_F(MemoryDevice, ACardPulledMidWriteLeavesTheDeviceClosedAndTheSaveIntact) {
    hw::mc::Insert(0, SaveCard({kvmc::File("Config", 1024, 0x11)}));
    Select();
    // The change from selecting the card is cleared first, so the one reported after the write can
    // only come from the pull.
    g_IMemory->HasDeviceChanged(false);
    ASSERT_TRUE(g_IMemory->Open("Config", ACCESS_WRITE));
    g_IMemory->WaitForCompletion();
    hw::mc::RemoveDuring(sceMcFuncNoWrite);
    std::vector<uint8_t> data(4000, 0x22);
    ASSERT_TRUE(g_IMemory->Write(data.data(), 4000));
    g_IMemory->WaitForCompletion();
    EXPECT_FALSE(g_IMemory->GetResult());
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_WRITE);
    EXPECT_FALSE(g_IMemory->IsDevicePresent());
    EXPECT_EQ(Mem().mc_handle.fd, -1);
    EXPECT_TRUE(g_IMemory->HasDeviceChanged(false));
    EXPECT_FALSE(g_IMemory->Close()) << "nothing left open";
    // The card is no longer in the slot, so its contents are looked up among the pulled cards.
    EXPECT_EQ(FindFile(hw::mc::Pulled(0), kSaveFolder, "Config")->data, std::vector<uint8_t>(1024, 0x11));
}

TEST_F(MemoryDevice, DirectoryListsOfFolders) {
    hw::mc::CardImage card = SaveCard();
    for (int i = 1; i <= 7; ++i) card.folders.push_back(kvmc::Folder("BESLES-12345Career" + std::to_string(i)));
    card.folders.push_back(kvmc::Folder("ANOTHERGAME"));
    hw::mc::Insert(0, card);
    Select();
    MUDirectory dirs[21];
    int before = hw::mc::RequestCount();
    // The array has room for 21 entries, so it is the count itself that is refused: 20 is accepted
    // below, 21 is not. The refusal comes before any request is sent.
    EXPECT_EQ(g_IMemory->GetDirectoryList("BESLES-12345", dirs, 21), 0u);
    EXPECT_EQ(hw::mc::RequestCount(), before) << "refused at once";
    EXPECT_EQ(g_IMemory->GetDirectoryList("BESLES-12345Career", dirs, 6), 6u);
    EXPECT_STREQ(dirs[5].dirName, "BESLES-12345Career6");
    // Names are matched by their beginning. The seven career folders and the save folder share
    // this prefix and ANOTHERGAME does not, which makes 8. The call before it had seven matches
    // and stopped at the 6 it was allowed.
    EXPECT_EQ(g_IMemory->GetDirectoryList("BESLES-12345", dirs, 20), 8u);
    EXPECT_FALSE(Mem().mc_dirvalid) << "the save folder is listed again afterwards";
    PollUntilListed();
    EXPECT_EQ(Mem().mc_nFiles, 5);
}

// Walks through the states in which several errors could apply, and fixes which one is reported:
// first not initialised, then no card selected, then no card present, and busy only once a card is
// known to be there.
TEST_F(MemoryDevice, ErrorPrecedence) {
    CMemory fresh;
    EXPECT_TRUE(fresh.Error());
    EXPECT_EQ(fresh.GetLastError(), MCERR_NOTINITIALISED);
    EXPECT_EQ(fresh.BytesFree(), 0u);

    EXPECT_TRUE(Mem().Error());
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_CARDNOTSET);
    EXPECT_FALSE(g_IMemory->Poll());
    EXPECT_EQ(g_IMemory->WaitForCompletion(), -1);

    hw::mc::Remove(0);
    Select();
    EXPECT_TRUE(Mem().Error());
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_NOCARD);

    hw::mc::Insert(0, kvmc::Empty());
    // The check is now running, so the device is busy as well, but the missing card from the last
    // finished check is still the error reported. The same eleven polls further down give
    // MCERR_BUSY, because by then a card is known.
    for (int i = 0; i < 11; ++i) g_IMemory->Poll();
    EXPECT_TRUE(Mem().Error());
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_NOCARD) << "not seen until the check finishes";
    g_IMemory->WaitForCompletion();
    EXPECT_FALSE(Mem().Error());
    EXPECT_EQ(g_IMemory->GetLastError(), MCOK);
    for (int i = 0; i < 11; ++i) g_IMemory->Poll();
    EXPECT_TRUE(Mem().Error());
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_BUSY);
}

TEST_F(MemoryDevice, SlotSelectionNeedsTheSettings) {
    EXPECT_FALSE(g_IMemory->SetDevice(1));
    EXPECT_FALSE(g_IMemory->SetDevice(3));
    hw::mc::Insert(1, kvmc::NumberedFiles(kSaveFolder, 3));
    // Slot 2 of the helper ends up as port 1, since ports count from zero. The three files prove
    // that the card in the second slot was read.
    Select(2);
    EXPECT_EQ(Mem().mc_port, 1);
    EXPECT_EQ(g_IMemory->GetNumFiles(), 3u);
    EXPECT_STREQ(Mem().mc_path, kSaveFolder);

    IMemorySettings* settings = g_IMemorySettings;
    g_IMemorySettings = nullptr;
    EXPECT_FALSE(g_IMemory->SetDevice(0));
    // The pointer has to be back before the settings are initialised again through it on the next
    // step. That call drops the product code, so the following SetDevice fails for a different
    // reason than the one before.
    g_IMemorySettings = settings;
    // Without a product code (a boot file that had none) no card is chosen.
    g_IMemorySettings->Initialise();
    EXPECT_FALSE(g_IMemory->SetDevice(0));
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_INVALIDPRODUCTCODE);
    EXPECT_EQ(g_IMemory->WaitForCompletion(), -1);
    EXPECT_FALSE(g_IMemory->Initialise()) << "already initialised";
    EXPECT_EQ(g_IMemory->GetLastError(), MCERR_ALREADYINITIALISED);
}

} // namespace
