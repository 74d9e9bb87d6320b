// The arena savers on the host card: layouts ("a-"), arena replays ("r-") and training replays
// ("t-") in the folder "ARENA", written byte for byte as the save-file writers lay them out, read
// back into the arena's buffers and the mission's replay, refused whole when damaged, listed
// without their prefixes and never past the caller's array, and replaced without losing the file
// the player chose to replace when the card fails in between.
#include "career/SaverFixture.h"

#include <algorithm>
#include <string>

#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/ArenaSavers.h"
#include "Game/Career.h"
#include "Game/SaveFiles.h"
#include "Mission/Mission.h"
#include "System/MemoryStream.h"
#include "career/StuntFixture.h"
#include "layout/LayoutWriter.h"

namespace kvtest {
namespace {

constexpr const char* kArenaFolder = "BESLES-12345ARENA";

// A layout image of about n bytes (as many whole groups as fit, 1 to 40): crates, barrels and
// barriers placed from the seed, within the arena's limits.
std::vector<uint8_t> Layout(size_t n, uint8_t seed) {
    kvlayout::LayoutDesc desc;
    const size_t groups = std::clamp<size_t>(n > 12 ? (n - 12) / 48 : 1, 1, 40);
    for (size_t i = 0; i < groups; ++i)
        desc.groups.push_back({static_cast<uint32_t>(3 + (seed + i) % 3), float(seed) + i, 0.0f, -float(i), 0.0f, 0.25f});
    return kvlayout::Write(desc);
}

std::vector<uint8_t> Buffer(CArenaLayoutPack::EBuffer b) {
    const u8* p = g_pArenaLayoutPack->getBufferStart(b);
    return {p, p + g_pArenaLayoutPack->getSizeofBufferData(b)};
}

void SetBuffer(CArenaLayoutPack::EBuffer b, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), g_pArenaLayoutPack->getBufferStart(b));
    g_pArenaLayoutPack->setBufferDataSize(b, static_cast<unsigned>(bytes.size()));
}

// The layout's toys placed in the arena, as the savers write them.
void Place(const std::vector<uint8_t>& layout) {
    SetBuffer(CArenaLayoutPack::EBuffer_General, layout);
    ASSERT_TRUE(g_pArenaLayoutPack->VerifyGeneralBuffer());
    g_pArenaLayoutPack->GeneralBufferToObjects();
}

// The image of the arena's placed toys.
std::vector<uint8_t> Placed() {
    g_pArenaLayoutPack->ObjectsToEditBuffer();
    const u8* p = g_pArenaLayoutPack->getBufferStart(CArenaLayoutPack::EBuffer_Edit);
    return {p, p + g_pArenaLayoutPack->getSizeofBufferData(CArenaLayoutPack::EBuffer_Edit)};
}

class ArenaSavers : public Savers {
protected:
    void SetUp() override {
        Savers::SetUp();
        WriteIcons(true);
        for (auto b : {CArenaLayoutPack::EBuffer_General, CArenaLayoutPack::EBuffer_Play, CArenaLayoutPack::EBuffer_Edit})
            SetBuffer(b, {});
        // The arena open, as under its save and load menus: a loaded layout places its toys.
        g_pArenaObjects = new CArenaObjects;
        saArenaStartVars.startSeed = 0;
        saArenaCarType = 0;
        MemcardVehicleId = -1;
    }
    void TearDown() override {
        saDestroyArenaObjects();
        Savers::TearDown();
    }
    // A recorded run of "stunt 11" (level 7, mission 1) in the mission's replay stream.
    std::vector<uint8_t> RecordRun() {
        ForgetMissionReplay();
        CMission::GetInstance()->Initialize(1);
        PlayStunt(7, 1);
        CMission::GetInstance()->SaveReplay();
        return MissionReplay();
    }
    std::vector<std::string> Names(unsigned char (*list)(MUEntry*, unsigned char), unsigned char max = 6) {
        MUEntry entries[8] = {};
        std::vector<std::string> out;
        const unsigned char n = list(entries, max);
        for (unsigned char i = 0; i < n; ++i) out.emplace_back(entries[i].filename);
        return out;
    }
};

unsigned char Layouts(MUEntry* p, unsigned char max) { return g_arenaSaver.GetLayoutListing(p, max); }
unsigned char ArenaReplays(MUEntry* p, unsigned char max) { return g_arenaSaver.GetReplayListing(p, max); }
unsigned char TrainingReplays(MUEntry* p, unsigned char max) { return g_trainingSaver.GetReplayListing(p, max); }

TEST_F(ArenaSavers, LayoutsSavedLoadedAndRefusedWhole) {
    const std::vector<uint8_t> layout = Layout(300, 5);
    Place(layout);
    ASSERT_EQ(g_arenaSaver.CreateLayout("PARK"), mcOK);
    EXPECT_EQ(CardBytes(kArenaFolder, "a-PARK"), kvsave::LayoutFile(layout));
    EXPECT_TRUE(FindFile(hw::mc::Contents(0), kArenaFolder, "icon.sys"));
    EXPECT_TRUE(FindFile(hw::mc::Contents(0), kArenaFolder, "arena.ico"));

    SetBuffer(CArenaLayoutPack::EBuffer_General, {});
    ASSERT_EQ(g_arenaSaver.LoadLayout("PARK"), mcOK);
    EXPECT_EQ(Placed(), layout) << "the file's groups are placed in order";

    // Damaged files: nothing of the arena changes.
    Place(Layout(60, 9));
    const std::vector<uint8_t> placed = Placed();
    for (auto d : {kvsave::LayoutDamage::SizeWordOneLess, kvsave::LayoutDamage::SizeWordOneMore,
                   kvsave::LayoutDamage::LengthOverFile, kvsave::LayoutDamage::OverMaxSize,
                   kvsave::LayoutDamage::ChecksumOffByOne, kvsave::LayoutDamage::Short}) {
        SCOPED_TRACE(static_cast<int>(d));
        PutCardFile(kArenaFolder, "a-PARK", kvsave::LayoutFile(layout, d));
        SetBuffer(CArenaLayoutPack::EBuffer_General, {});
        EXPECT_EQ(g_arenaSaver.LoadLayout("PARK"), mcCorruptData);
        EXPECT_EQ(Placed(), placed);
        EXPECT_EQ(Buffer(CArenaLayoutPack::EBuffer_General), std::vector<uint8_t>{});
    }
    // A whole file whose layout the arena refuses (a reserved byte changed under its checksum):
    // the layout stays in the general buffer; the placed toys stay.
    std::vector<uint8_t> refused = layout;
    kvlayout::FlipByte(refused, kvlayout::RecordOffset(0) + 5);
    PutCardFile(kArenaFolder, "a-PARK", kvsave::LayoutFile(refused));
    EXPECT_EQ(g_arenaSaver.LoadLayout("PARK"), mcCorruptData);
    EXPECT_EQ(Buffer(CArenaLayoutPack::EBuffer_General), refused);
    EXPECT_EQ(Placed(), placed);

    EXPECT_EQ(g_arenaSaver.DeleteLayout("PARK"), mcOK);
    EXPECT_EQ(g_arenaSaver.LoadLayout("PARK"), mcCardRemoved);
    // Names that cannot be card file names are refused, not cut.
    EXPECT_NE(g_arenaSaver.CreateLayout(""), mcOK);
    EXPECT_NE(g_arenaSaver.CreateLayout(std::string(30, 'N').c_str()), mcOK);
}

TEST_F(ArenaSavers, ArenaReplaysCarryTheLayoutSeedAndCar) {
    RecordRun();
    const std::vector<uint8_t> layout = Layout(500, 1);
    Place(layout);
    saArenaCarType = 33; // the second wreck: vehicle 105
    saArenaStartVars.startSeed = 0xC0FFEE;
    ASSERT_EQ(g_arenaSaver.CreateReplay("LOOP"), mcOK);
    const std::vector<uint8_t> replay = MissionReplay();
    ASSERT_EQ(replay.size(), 51200u);
    kvsave::ArenaReplay r;
    r.level = 7;
    r.mission = 1;
    r.vehicle = 105;
    r.seed = 0xC0FFEE;
    r.stream = replay;
    r.layout = layout;
    EXPECT_EQ(CardBytes(kArenaFolder, "r-LOOP"), kvsave::ArenaReplayFile(r));
    EXPECT_EQ(g_arenaSaver.GetReplaySize(), 32u + 51200u + layout.size());

    ForgetMissionReplay();
    saArenaStartVars.startSeed = 0;
    SetBuffer(CArenaLayoutPack::EBuffer_General, {});
    ASSERT_EQ(g_arenaSaver.LoadReplay("LOOP"), mcOK);
    EXPECT_EQ(MissionReplay(), replay);
    EXPECT_EQ(CMission::GetInstance()->GetReplayLevel(), 7);
    EXPECT_EQ(CMission::GetInstance()->GetReplayMission(), 1);
    EXPECT_EQ(saArenaStartVars.startSeed, 0xC0FFEEu);
    EXPECT_EQ(MemcardVehicleId, 105);
    EXPECT_EQ(Buffer(CArenaLayoutPack::EBuffer_Play), layout);

    // Damaged files change no play: not the mission's replay, the seed, the car or the play buffer.
    for (auto d : {kvsave::ArenaReplayDamage::NoLayout, kvsave::ArenaReplayDamage::LayoutOverMax,
                   kvsave::ArenaReplayDamage::SizesWrap, kvsave::ArenaReplayDamage::TotalOffByOne,
                   kvsave::ArenaReplayDamage::ChecksumOffByOne, kvsave::ArenaReplayDamage::Level58,
                   kvsave::ArenaReplayDamage::MissionOutOfRange, kvsave::ArenaReplayDamage::NotAnArenaCar,
                   kvsave::ArenaReplayDamage::ReplayOverStream, kvsave::ArenaReplayDamage::Short}) {
        SCOPED_TRACE(static_cast<int>(d));
        PutCardFile(kArenaFolder, "r-LOOP", kvsave::ArenaReplayFile(r, d));
        ForgetMissionReplay();
        saArenaStartVars.startSeed = 1;
        MemcardVehicleId = -1;
        SetBuffer(CArenaLayoutPack::EBuffer_Play, {});
        EXPECT_EQ(g_arenaSaver.LoadReplay("LOOP"), mcCorruptData);
        EXPECT_EQ(CMission::GetInstance()->GetReplayLevel(), 0);
        EXPECT_EQ(MissionReplay(), std::vector<uint8_t>(51200, 0));
        EXPECT_EQ(saArenaStartVars.startSeed, 1u);
        EXPECT_EQ(MemcardVehicleId, -1);
        EXPECT_TRUE(Buffer(CArenaLayoutPack::EBuffer_Play).empty());
    }
}

TEST_F(ArenaSavers, TrainingReplaysAreCareerReplayFilesThatMoveTheCareer) {
    const std::vector<uint8_t> replay = RecordRun();
    ASSERT_EQ(g_trainingSaver.CreateReplay("LAP"), mcOK);
    EXPECT_EQ(CardBytes(kArenaFolder, "t-LAP"), kvsave::ReplayFile(7, 1, replay));
    EXPECT_EQ(g_trainingSaver.GetReplaySize(), 32u + 51200u);

    ForgetMissionReplay();
    PlayStunt(0, 0);
    Career.LevelNum = Career.MissionNum = 0;
    ASSERT_EQ(g_trainingSaver.LoadReplay("LAP"), mcOK);
    EXPECT_EQ(MissionReplay(), replay);
    EXPECT_EQ(Career.LevelNum, 7);
    EXPECT_EQ(Career.MissionNum, 1);
    EXPECT_EQ(gs_LevelList.GetLevelIndex(), 0) << "a training replay leaves the level list";

    for (auto d : {kvsave::ReplayDamage::DataOverFile, kvsave::ReplayDamage::Level58,
                   kvsave::ReplayDamage::MissionOutOfRange, kvsave::ReplayDamage::ChecksumOffByOne}) {
        SCOPED_TRACE(static_cast<int>(d));
        PutCardFile(kArenaFolder, "t-LAP", kvsave::ReplayFile(7, 1, replay, d));
        Career.LevelNum = Career.MissionNum = 3;
        EXPECT_EQ(g_trainingSaver.LoadReplay("LAP"), mcCorruptData);
        EXPECT_EQ(Career.LevelNum, 3);
        EXPECT_EQ(Career.MissionNum, 3);
    }
    // Overwriting keeps the old file: the training saver only replaces a file of the same name.
    ASSERT_EQ(g_trainingSaver.OverwriteReplay("LAP2", "LAP"), mcOK);
    EXPECT_EQ(Names(&TrainingReplays), (std::vector<std::string>{"LAP", "LAP2"}));
    ASSERT_EQ(g_trainingSaver.DeleteReplay("LAP"), mcOK);
    EXPECT_EQ(Names(&TrainingReplays), (std::vector<std::string>{"LAP2"}));
}

TEST_F(ArenaSavers, ListingsStripTheirPrefixAndKeepToTheCallersArray) {
    RecordRun();
    Place(Layout(20, 0));
    for (const char* name : {"L1", "L2", "L3"}) ASSERT_EQ(g_arenaSaver.CreateLayout(name), mcOK);
    for (const char* name : {"R1", "R2"}) ASSERT_EQ(g_arenaSaver.CreateReplay(name), mcOK);
    ASSERT_EQ(g_trainingSaver.CreateReplay("T1"), mcOK);
    EXPECT_EQ(Names(&Layouts), (std::vector<std::string>{"L1", "L2", "L3"}));
    EXPECT_EQ(Names(&ArenaReplays), (std::vector<std::string>{"R1", "R2"}));
    EXPECT_EQ(Names(&TrainingReplays), (std::vector<std::string>{"T1"}));
    // Eight layouts into an array of six: six are listed and nothing past them is written.
    for (const char* name : {"L4", "L5", "L6", "L7", "L8"}) ASSERT_EQ(g_arenaSaver.CreateLayout(name), mcOK);
    MUEntry entries[7] = {};
    std::strcpy(entries[6].filename, "GUARD");
    EXPECT_EQ(g_arenaSaver.GetLayoutListing(entries, 6), 6);
    EXPECT_STREQ(entries[6].filename, "GUARD");
    EXPECT_EQ(g_arenaSaver.GetLayoutListing(entries, 0), 0);
}

TEST_F(ArenaSavers, SpaceCountsTheFolderOnlyWhileItIsMissing) {
    Place(Layout(1932, 0));
    const unsigned layoutFirst = g_arenaSaver.CalcLayoutSpace();
    ASSERT_EQ(g_arenaSaver.CreateLayout("A"), mcOK);
    const unsigned layoutNext = g_arenaSaver.CalcLayoutSpace();
    EXPECT_GT(layoutFirst, layoutNext) << "the first save makes the folder and its system files";
    // A layout file of 1,944 bytes (40 groups) takes 1,024-byte clusters besides the folder's share.
    EXPECT_GE(layoutNext, 1024u);
    RecordRun();
    EXPECT_GT(g_arenaSaver.CalcReplaySpace(), g_trainingSaver.CalcReplaySpace()) << "the arena replay carries the layout";
    EXPECT_GE(g_trainingSaver.CalcReplaySpace(), 51232u);
}

// Replacing a file under another name saves the new file before the old one goes: a card that
// fails in between leaves the old file loadable.
TEST_F(ArenaSavers, OverwritesKeepTheOldFileUntilTheNewOneIsSaved) {
    RecordRun();
    const std::vector<uint8_t> oldLayout = Layout(64, 7), newLayout = Layout(80, 9);
    Place(oldLayout);
    ASSERT_EQ(g_arenaSaver.CreateLayout("OLD"), mcOK);
    ASSERT_EQ(g_arenaSaver.CreateReplay("OLD"), mcOK);
    const std::vector<uint8_t> oldLayoutFile = CardBytes(kArenaFolder, "a-OLD");
    const std::vector<uint8_t> oldReplayFile = CardBytes(kArenaFolder, "r-OLD");
    Place(newLayout);
    for (int cmd : {sceMcFuncNoOpen, sceMcFuncNoWrite, sceMcFuncNoClose}) {
        for (bool bReplay : {false, true}) {
            SCOPED_TRACE(std::to_string(cmd) + (bReplay ? " replay" : " layout"));
            hw::mc::FailNext(cmd, 5, sceMcResFailure);
            const eMCStatus e = bReplay ? g_arenaSaver.OverwriteReplay("NEW", "OLD") : g_arenaSaver.OverwriteLayout("NEW", "OLD");
            EXPECT_NE(e, mcOK);
            EXPECT_EQ(CardBytes(kArenaFolder, bReplay ? "r-OLD" : "a-OLD"), bReplay ? oldReplayFile : oldLayoutFile);
            SetBuffer(CArenaLayoutPack::EBuffer_General, {});
            EXPECT_EQ(bReplay ? g_arenaSaver.LoadReplay("OLD") : g_arenaSaver.LoadLayout("OLD"), mcOK);
            Place(newLayout);
        }
    }
    ASSERT_EQ(g_arenaSaver.OverwriteLayout("NEW", "OLD"), mcOK);
    EXPECT_EQ(Names(&Layouts), (std::vector<std::string>{"NEW"}));
    EXPECT_EQ(CardBytes(kArenaFolder, "a-NEW"), kvsave::LayoutFile(newLayout));
    ASSERT_EQ(g_arenaSaver.OverwriteReplay("NEW", "OLD"), mcOK);
    EXPECT_EQ(Names(&ArenaReplays), (std::vector<std::string>{"NEW"}));
}

// Saving under the name of a file of another size: the card would keep a longer file's tail, so
// the new file is written whole beside the old one first. A card failing at any step leaves one
// whole file, the old or the new, under the name; no stray file is listed.
TEST_F(ArenaSavers, ASaveOverAFileOfAnotherSizeLeavesOneWholeFile) {
    const std::vector<uint8_t> longer = Layout(200, 3), shorter = Layout(50, 4);
    Place(longer);
    ASSERT_EQ(g_arenaSaver.CreateLayout("SAME"), mcOK);
    Place(shorter);
    ASSERT_EQ(g_arenaSaver.OverwriteLayout("SAME", "SAME"), mcOK);
    EXPECT_EQ(CardBytes(kArenaFolder, "a-SAME"), kvsave::LayoutFile(shorter));
    const auto files = [] {
        std::vector<std::string> names;
        const hw::mc::CardImage card = hw::mc::Contents(0);
        for (const auto& f : FindFolder(card, kArenaFolder)->files) names.push_back(f.name);
        return names;
    };
    const std::vector<std::string> before = files();
    // Transfers are tried again by the saver (five failures make one fail), renames and deletes not.
    const std::pair<int, int> failures[] = {
        {sceMcFuncNoOpen, 5}, {sceMcFuncNoWrite, 5}, {sceMcFuncNoClose, 5}, {sceMcFuncNoRename, 1}, {sceMcFuncNoDelete, 1}};
    for (const auto& [cmd, times] : failures) {
        SCOPED_TRACE(cmd);
        const std::vector<uint8_t> held = CardBytes(kArenaFolder, "a-SAME");
        const bool bShortHeld = held == kvsave::LayoutFile(shorter);
        Place(bShortHeld ? longer : shorter);
        hw::mc::FailNext(cmd, times, sceMcResFailure);
        const eMCStatus e = g_arenaSaver.CreateLayout("SAME");
        const std::vector<uint8_t> now = CardBytes(kArenaFolder, "a-SAME");
        EXPECT_TRUE(now == kvsave::LayoutFile(longer) || now == kvsave::LayoutFile(shorter));
        if (e != mcOK) {
            EXPECT_EQ(now, held);
        }
        SetBuffer(CArenaLayoutPack::EBuffer_General, {});
        EXPECT_EQ(g_arenaSaver.LoadLayout("SAME"), mcOK);
        // A backup the card refused to delete is cleared by the next save of that name.
        if (cmd != sceMcFuncNoDelete) {
            EXPECT_EQ(files(), before);
        }
    }
    Place(CardBytes(kArenaFolder, "a-SAME") == kvsave::LayoutFile(longer) ? shorter : longer);
    ASSERT_EQ(g_arenaSaver.CreateLayout("SAME"), mcOK);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(Names(&Layouts), (std::vector<std::string>{"SAME"}));
}

} // namespace
} // namespace kvtest
