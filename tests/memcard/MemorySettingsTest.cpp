// The save settings and the folder's system files: names, "icon.sys", Shift-JIS titles, parking in
// I/O-processor memory, the space they need and writing them.
#include <cstring>

#include "CardFixture.h"
#include "System/Heap/Heap.h"
#include "System/SJIS.h"
#include "mc/IconFiles.h"

namespace {

using kvtest::kSaveFolder;

// The tests follow the save folder's system files from preparation to the card. GenerateSysFile
// builds icon.sys with a Shift-JIS title, SetSystemFiles copies it and the icons into
// I/O-processor memory, CalcPS2DataSize tells what space is still missing, and SavePS2Data writes
// what the card lacks. The order matters: a card must be selected and the files parked before
// saving, and the listing must be current before a second calculation or save can see what is
// already there. Prepare() does the parking for most tests, and Saved() reads the result from the
// host card without going through the device.
class MemorySettings : public kvtest::MemoryCardTest {
protected:
    // The system files as a saver prepares them: icon.sys for the title and one icon of n bytes.
    void Prepare(unsigned iconBytes = 512, const char* title = "Kestrava : Options") {
        sceMcIconSys sys;
        GenerateSysFile(&sys, "config.ico", title);
        ICONDATA icon{};
        std::strcpy(icon.iconName, "config.ico");
        icon.iconBuffer = static_cast<char*>(HeapAllocate(iconBytes, 16));
        std::vector<uint8_t> bytes = kvmc::MakeIcon("config.ico", iconBytes);
        std::memcpy(icon.iconBuffer, bytes.data(), iconBytes);
        icon.iconSize = iconBytes;
        ASSERT_TRUE(g_IMemorySettings->SetSystemFiles(reinterpret_cast<const char*>(&sys), sizeof sys, 1, &icon));
        // The caller still owns its icon buffer after SetSystemFiles, which has made its own copy
        // by the time it returns. Freeing it here also means that a save cannot lean on the
        // original.
        HeapFree(icon.iconBuffer);
    }
    std::optional<hw::mc::CardFile> Saved(const char* name) { return FindFile(hw::mc::Contents(0), kSaveFolder, name); }
};

TEST_F(MemorySettings, NamesOfTheRightLengthOnly) {
    CMemorySettings s;
    s.Initialise();
    // A product code has exactly 12 characters: 11 and 13 are refused, and a refused code leaves
    // the stored one unset. A directory name has 1 to 8, so the empty name and the nine-character
    // one fail.
    EXPECT_FALSE(s.SetProductCode("BESLES-1234"));
    EXPECT_FALSE(s.SetProductCode("BESLES-123456"));
    EXPECT_FALSE(s.SetProductCode(nullptr));
    EXPECT_EQ(s.GetProductCode(), nullptr);
    EXPECT_TRUE(s.SetProductCode("BESLES-12345"));
    EXPECT_STREQ(s.GetProductCode(), "BESLES-12345");
    EXPECT_FALSE(s.SetDirectory(""));
    EXPECT_FALSE(s.SetDirectory("ZAREDE012"));
    EXPECT_EQ(s.GetDirectory(), nullptr);
    EXPECT_TRUE(s.SetDirectory("Z"));
    EXPECT_TRUE(s.SetDirectory("ZAREDE01"));
    EXPECT_STREQ(s.GetDirectory(), "ZAREDE01");
}

TEST_F(MemorySettings, StrToSjisWritesTwoBytesACharacterAndClearsTheField) {
    unsigned char dst[80];
    // The filler makes both edges visible. Five characters take 10 bytes, bytes 10 to 63 must be
    // cleared, and byte 64 must still hold 0xEE because the field ends before it.
    std::memset(dst, 0xEE, sizeof dst);
    strtosjis(reinterpret_cast<const unsigned char*>("Ab1 :"), dst);
    const unsigned char expected[] = {0x82, 0x60, 0x82, 0x82, 0x82, 0x50, 0x81, 0x40, 0x81, 0x46};
    EXPECT_EQ(std::memcmp(dst, expected, sizeof expected), 0);
    for (int i = 10; i < 64; ++i) EXPECT_EQ(dst[i], 0) << i;
    EXPECT_EQ(dst[64], 0xEE) << "64 bytes, no more";

    // Every printable character goes there and back.
    std::string all;
    for (int c = 0x20; c < 0x7F; ++c) all.push_back(static_cast<char>(c));
    // The field holds 32 characters of two bytes, so the 95 printable ones go through in pieces of
    // 32, 32 and 31.
    for (size_t at = 0; at < all.size(); at += 32) {
        std::string part = all.substr(at, 32);
        // A full piece fills all 64 bytes and leaves no terminator inside the field. The two extra
        // zero bytes end the string for the conversion back.
        unsigned char sjis[66] = {};
        strtosjis(reinterpret_cast<const unsigned char*>(part.c_str()), sjis);
        unsigned char back[40] = {};
        sjistostr(sjis, back);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back)), part);
    }
}

TEST_F(MemorySettings, ALongTitleIsCutAtThirtyTwoCharacters) {
    sceMcIconSys sys;
    GenerateSysFile(&sys, "config.ico", "A title that is much longer than thirty-two characters");
    // Character 32 of this title is the n of "than", stored in bytes 62 and 63 with 0x82 as its
    // first byte. Byte 64 would be the start of the 33rd character and must be zero.
    EXPECT_EQ(sys.TitleName[62], 0x82) << "the 32nd character is there";
    EXPECT_EQ(sys.TitleName[64], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(sys.FnameView), "config.ico") << "the icon names are untouched";
}

// Throwing leaves strtosjis before it can end the program, so the test can observe the report and
// carry on.
void RecordBadCode(int code) { throw code; }

TEST_F(MemorySettings, ABadCharacterIsReported) {
    SJISABORTFN old = SetSJISAbortHook(&RecordBadCode);
    unsigned char dst[64];
    testing::internal::CaptureStdout();
    EXPECT_THROW(strtosjis(reinterpret_cast<const unsigned char*>("ok\t"), dst), int);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bad ASCII code 0x9\n");
    // The hook is shared by the whole program, so the earlier one goes back for the tests that
    // follow.
    SetSJISAbortHook(old);
}

using MemorySettingsDeathTest = MemorySettings;
// The default hook is in place here, so the bad character ends the process with exit code 1.
// EXPECT_EXIT runs the statement in a child process, and googletest runs suites whose names end in
// DeathTest before the others.
TEST_F(MemorySettingsDeathTest, ABadCharacterStopsTheProgram) {
    unsigned char dst[64];
    EXPECT_EXIT(strtosjis(reinterpret_cast<const unsigned char*>("\x80"), dst), testing::ExitedWithCode(1),
                "");
}

TEST_F(MemorySettings, IconSysHasTheBrowsersFields) {
    sceMcIconSys sys;
    // The structure starts out full of 0xEE, so a field that GenerateSysFile forgets to set cannot
    // pass for zero in the checks below.
    std::memset(&sys, 0xEE, sizeof sys);
    GenerateSysFile(&sys, "config.ico", "Kestrava");
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&sys);
    // Fields are read by byte offset and not by member name, because the layout in the saved file
    // is what counts. Copying with memcpy avoids any trouble with alignment or aliasing.
    auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, b + at, 4); return v; };
    auto f32 = [&](size_t at) { float v; std::memcpy(&v, b + at, 4); return v; };
    EXPECT_EQ(std::memcmp(b, "PS2D", 4), 0);
    EXPECT_EQ(b[6], 20);
    EXPECT_EQ(u32(12), 121u);
    const int32_t bg[16] = {100, 100, 100, 0, 0, 0, 0, 0, 100, 100, 100, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<int32_t>(u32(16 + 4 * i)), bg[i]);
    const float dir[12] = {0.5f, 0.5f, 0.5f, 0, 0, -0.4f, -0.1f, 0, -0.5f, -0.5f, 0.5f, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(f32(80 + 4 * i), dir[i]);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(f32(128 + 4 * i), i % 4 == 3 ? 0.0f : 0.2f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f32(176 + 4 * i), i == 3 ? 0.0f : 0.7f);
    EXPECT_EQ(b[192], 0x82);
    // Full-width capitals run on from 0x8260 for A. K is ten letters later, hence 0x6A.
    EXPECT_EQ(b[193], 0x6A) << "K";
    // The three icon names sit 64 bytes apart. The last one's field ends at 452, and from there to
    // the end of the 964 bytes all must be zero.
    for (size_t at : {260u, 324u, 388u}) EXPECT_STREQ(reinterpret_cast<const char*>(b + at), "config.ico");
    for (size_t at = 452; at < 964; ++at) ASSERT_EQ(b[at], 0) << at;
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(u32(8), 0u);
}

TEST_F(MemorySettings, ParkingRefusesBadCountsAndBuffersWithoutLosingWhatIsParked) {
    Prepare();
    unsigned int parked = Settings().sysbuffer;
    ASSERT_NE(parked, 0u);
    // Parked sizes are rounded up to a multiple of 16: 964 becomes 61 * 16 = 976. maxIconSize
    // covers icon.sys too, so with a 512-byte icon it is also 976.
    EXPECT_EQ(Settings().sysbuffer_memsize, 976u);
    EXPECT_EQ(Settings().maxIconSize, 976u);
    ICONDATA icons[4] = {};
    char bytes[16] = {};
    // All four icons are made valid first, so each refusal below has a single cause: a count of 0,
    // a count of 4, an icon without a buffer, or no icon.sys data.
    for (ICONDATA& i : icons) i.iconBuffer = bytes, i.iconSize = 16;
    EXPECT_FALSE(g_IMemorySettings->SetSystemFiles(bytes, 16, 0, icons));
    EXPECT_FALSE(g_IMemorySettings->SetSystemFiles(bytes, 16, 4, icons));
    icons[0].iconBuffer = nullptr;
    EXPECT_FALSE(g_IMemorySettings->SetSystemFiles(bytes, 16, 1, icons)) << "an icon that did not load";
    EXPECT_FALSE(g_IMemorySettings->SetSystemFiles(nullptr, 16, 1, icons + 1));
    // The arguments are checked before the old buffers are given up. The same address and the same
    // two blocks, one for icon.sys and one for the icon, show that a refused call changes nothing.
    EXPECT_EQ(Settings().sysbuffer, parked) << "nothing freed";
    EXPECT_EQ(hw::sif::IopHeapBlocks(), 2);

    // What is parked is byte for byte what was given.
    sceMcIconSys sys;
    GenerateSysFile(&sys, "config.ico", "Kestrava : Options");
    EXPECT_EQ(std::memcmp(hw::sif::IopMemory(parked, 964), &sys, 964), 0);

    EXPECT_TRUE(g_IMemorySettings->Initialise());
    EXPECT_EQ(hw::sif::IopHeapBlocks(), 0) << "initialising again gives the parked buffers back";
    Prepare();
    EXPECT_TRUE(g_IMemorySettings->Release());
    EXPECT_EQ(hw::sif::IopHeapBlocks(), 0) << "release frees the parked buffers";
}

TEST_F(MemorySettings, AFailedAllocationKeepsWhatWasParkedSoFar) {
    // The heap just holds the first set, 976 + 32 = 1008 of 1024 bytes. The second icon.sys fits
    // only once that set has been freed, and the 4096-byte icon cannot fit at all.
    hw::sif::SetIopHeapSize(1024);
    Prepare(32);
    sceMcIconSys sys;
    GenerateSysFile(&sys, "config.ico", "Kestrava");
    std::vector<char> big(4096, 1);
    ICONDATA icon{};
    std::strcpy(icon.iconName, "big.ico");
    icon.iconBuffer = big.data();
    icon.iconSize = 4096;
    EXPECT_FALSE(g_IMemorySettings->SetSystemFiles(reinterpret_cast<const char*>(&sys), 964, 1, &icon));
    EXPECT_NE(Settings().sysbuffer, 0u);
    // Unlike a refusal for bad arguments, a failed allocation comes after the old set is gone. The
    // icon.sys buffer stays parked and the icon count is 0, so callers must not expect the
    // previous icons to survive.
    EXPECT_EQ(Settings().iconCount, 0u);
}

TEST_F(MemorySettings, LoadIconReadsTheDiscAndLeavesNothingWhenMissing) {
    std::vector<uint8_t> icon = kvmc::MakeIcon("config.ico", 640);
    WriteArchive({{"MEDIA/CONFIG.ICO", icon}});
    ICONDATA data;
    // Filling the structure with 0xEE shows that LoadIconIcoFile sets all the fields itself, on
    // failure as well as on success.
    std::memset(&data, 0xEE, sizeof data);
    LoadIconIcoFile("config.ico", data);
    EXPECT_STREQ(data.iconName, "config.ico");
    ASSERT_NE(data.iconBuffer, nullptr);
    ASSERT_EQ(data.iconSize, 640u);
    EXPECT_EQ(std::memcmp(data.iconBuffer, icon.data(), 640), 0);
    // The loaded buffer belongs to the caller, who has to free it.
    HeapFree(data.iconBuffer);

    std::memset(&data, 0xEE, sizeof data);
    LoadIconIcoFile("missing.ico", data);
    EXPECT_STREQ(data.iconName, "missing.ico");
    EXPECT_EQ(data.iconBuffer, nullptr);
    EXPECT_EQ(data.iconSize, 0u);
    sceMcIconSys sys;
    GenerateSysFile(&sys, "missing.ico", "Kestrava");
    // The null buffer is how a failed load reaches the next step: SetSystemFiles refuses it, so a
    // caller that ignored the missing icon is stopped here.
    EXPECT_FALSE(g_IMemorySettings->SetSystemFiles(reinterpret_cast<const char*>(&sys), 964, 1, &data));
}

TEST_F(MemorySettings, SavingWritesTheSystemFilesOnceAndTheSpaceAddsUp) {
    Select();
    Prepare(500);
    unsigned int nNew = 99;
    // Three new files of one cluster each: 964 bytes of icon.sys, 500 of icon and 1024 of folder
    // file. nNew starts at 99 to prove that it is written.
    EXPECT_EQ(g_IMemorySettings->CalcPS2DataSize(&nNew), 1024u * 3);
    EXPECT_EQ(nNew, 3u);

    ASSERT_TRUE(g_IMemorySettings->SavePS2Data());
    ASSERT_TRUE(Saved("icon.sys").has_value());
    EXPECT_EQ(Saved("icon.sys")->data.size(), 964u);
    EXPECT_EQ(std::memcmp(Saved("icon.sys")->data.data(), "PS2D", 4), 0);
    ASSERT_TRUE(Saved("config.ico").has_value());
    std::vector<uint8_t> icon = kvmc::MakeIcon("config.ico", 500);
    icon.resize(500);
    EXPECT_EQ(Saved("config.ico")->data, icon);
    ASSERT_TRUE(Saved(kSaveFolder).has_value());
    // Written from the transfer buffer as it stands: past the largest parked file it is zeros, not
    // whatever follows a buffer of that file's size.
    const std::vector<uint8_t> folderFile = Saved(kSaveFolder)->data;
    ASSERT_EQ(folderFile.size(), 1024u);
    // The largest parked file takes 976 bytes of the 1024 written, which leaves 48 that must be
    // zero.
    EXPECT_EQ(std::vector<uint8_t>(folderFile.begin() + 976, folderFile.end()), std::vector<uint8_t>(48, 0));
    EXPECT_EQ(hw::mc::OpenDescriptors(), 0);

    // The device has to list the folder again before it can know that the files are there. After
    // that both the size and the number of new files drop to zero.
    PollUntilListed();
    EXPECT_EQ(g_IMemorySettings->CalcPS2DataSize(&nNew), 0u);
    EXPECT_EQ(nNew, 0u);
    int before = hw::mc::RequestCount();
    ASSERT_TRUE(g_IMemorySettings->SavePS2Data());
    EXPECT_EQ(hw::mc::RequestCount(), before) << "a second save writes nothing";
}

TEST_F(MemorySettings, OnlyTheMissingFolderFileIsNeeded) {
    hw::mc::CardImage card = kvmc::SaveFolderCard(kSaveFolder, "config.ico");
    // The folder file is the last of the three, so removing it leaves the icon at index 1. The
    // next line gives the icon the same 512 bytes that Prepare parks, so it needs no replacement.
    std::erase_if(card.folders[0].files, [](auto& f) { return f.name == kSaveFolder; });
    card.folders[0].files[1].data = kvmc::MakeIcon("config.ico", 512);
    hw::mc::Insert(0, card);
    Select();
    Prepare(512);
    unsigned int nNew = 0;
    EXPECT_EQ(g_IMemorySettings->CalcPS2DataSize(&nNew), 1024u);
    EXPECT_EQ(nNew, 1u);
    ASSERT_TRUE(g_IMemorySettings->SavePS2Data());
    EXPECT_TRUE(Saved(kSaveFolder).has_value());
}

TEST_F(MemorySettings, ASmallerReplacementNeedsNoSpaceInsteadOfFourGigabytes) {
    hw::mc::CardImage card = kvmc::SaveFolderCard(kSaveFolder, "config.ico");
    card.folders[0].files[1].data.assign(20 * 1024, 1); // the icon on the card is 20 clusters
    hw::mc::Insert(0, card);
    Select();
    Prepare(512);
    unsigned int nNew = 9;
    // The new icon needs one cluster and the old one has 20. In unsigned arithmetic 1024 - 20480
    // would wrap to 4294947840, so the difference must stop at zero. A replaced file is not
    // counted as new either.
    EXPECT_EQ(g_IMemorySettings->CalcPS2DataSize(&nNew), 0u);
    EXPECT_EQ(nNew, 0u);
    ASSERT_TRUE(g_IMemorySettings->SavePS2Data());
    EXPECT_EQ(Saved("config.ico")->data.size(), 512u) << "the old, longer icon is replaced, not overlaid";
}

// The write or the close of the first file (icon.sys) fails: nothing of it stays on the card.
class MemorySettingsFailure : public MemorySettings, public ::testing::WithParamInterface<int> {};

// Runs once with a failing write and once with a failing close, since data can still be lost at
// the close. SavePS2Data must stop at the first file, remove it and close the device, and a later
// save must then work in full.
TEST_P(MemorySettingsFailure, RemovesThePartFileAndLeavesTheDeviceUsable) {
    Select();
    Prepare();
    hw::mc::FailNext(GetParam(), 1);
    EXPECT_FALSE(g_IMemorySettings->SavePS2Data());
    EXPECT_FALSE(Saved("icon.sys").has_value()) << "the part-written file is gone";
    EXPECT_FALSE(Saved("config.ico").has_value()) << "and nothing after it was written";
    EXPECT_EQ(Mem().mc_handle.fd, -1) << "and closed";
    EXPECT_EQ(hw::mc::OpenDescriptors(), 0);
    // The removal has changed the folder, so the next save waits for a current listing to decide
    // what is missing.
    PollUntilListed();
    EXPECT_TRUE(g_IMemorySettings->SavePS2Data()) << "the next try works";
    EXPECT_EQ(Saved("icon.sys")->data.size(), 964u);
    EXPECT_TRUE(Saved(kSaveFolder).has_value());
}

INSTANTIATE_TEST_SUITE_P(WriteOrClose, MemorySettingsFailure, ::testing::Values(sceMcFuncNoWrite, sceMcFuncNoClose),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The suffix becomes part of the test's name, where googletest
                             // expects letters, digits and underscores only.
                             return info.param == sceMcFuncNoWrite ? std::string("Write") : std::string("Close");
                         });

TEST_F(MemorySettings, ASaveOnACardKeptAsAFolderLandsOnThePc) {
    std::filesystem::path folder = root / "card";
    std::string error;
    ASSERT_TRUE(hw::mc::AttachFolder(0, folder.string(), error)) << error;
    Select();
    Prepare(500);
    ASSERT_TRUE(g_IMemorySettings->SavePS2Data());
    std::filesystem::path save = folder / kSaveFolder;
    EXPECT_EQ(std::filesystem::file_size(save / "icon.sys"), 964u);
    // Files on the PC keep their exact length: the icon is 500 bytes and not a whole cluster of
    // 1024.
    EXPECT_EQ(std::filesystem::file_size(save / "config.ico"), 500u);
    EXPECT_EQ(std::filesystem::file_size(save / kSaveFolder), 1024u);
    // Resetting the host forgets the card held in memory, so the three files found afterwards must
    // have been read back from the folder on disk.
    hw::mc::Reset();
    ASSERT_TRUE(hw::mc::AttachFolder(0, folder.string(), error)) << error;
    EXPECT_EQ(FindFolder(hw::mc::Contents(0), kSaveFolder)->files.size(), 3u) << "and reads back as the card";
}

TEST_F(MemorySettings, NothingWithoutADeviceOrInitialisation) {
    CMemorySettings s;
    unsigned int nNew = 5;
    // Zero bytes is also the answer when all files are already on the card, so the size alone does
    // not tell the cases apart. The false from SavePS2Data does.
    EXPECT_EQ(s.CalcPS2DataSize(&nNew), 0u);
    EXPECT_FALSE(s.SavePS2Data());
    IMemory* device = g_IMemory;
    g_IMemory = nullptr;
    EXPECT_EQ(g_IMemorySettings->CalcPS2DataSize(&nNew), 0u);
    EXPECT_FALSE(g_IMemorySettings->SavePS2Data());
    // The device pointer was only set aside, and goes back so that the code running after this
    // test finds it again.
    g_IMemory = device;
}

} // namespace
