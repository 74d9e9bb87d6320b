// The mission file's check and relocation on files from the mission writer: good files load with
// every section where the writer put it; each corruption is refused with its reason and leaves the
// block exactly as read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Animation/Skin.h"
#include "Mission/MissionFile.h"
#include "Mission/PropStream.h"
#include "Mission/PropTable.h"
#include "Renderer/CompiledTextureSet.h"
#include "System/Heap/Heap.h"
#include "System/StringTable.h"
#include "hw/memory.h"
#include "mps/MpsText.h"
#include "mps/MpsWriter.h"
#include "props/PropsWriter.h"
#include "van/VanWriter.h"
#include "DescriptionErrors.h"

namespace {

u32 Word(const u8* p, u32 off) {
    u32 v;
    std::memcpy(&v, p + off, 4);
    return v;
}

// The bytes in a game-heap block, as the completed read leaves them.
struct Block {
    u8* p = nullptr;
    unsigned n = 0;
    explicit Block(const mps::Bytes& b) : n(static_cast<unsigned>(b.size())) {
        p = static_cast<u8*>(HeapAllocate(n ? n : 16, 16));
        std::memcpy(p, b.data(), n);
    }
    ~Block() { HeapFree(p); }
};

class MissionFileTest : public ::testing::Test {
protected:
    void SetUp() override { HeapInit(); }
};

TEST_F(MissionFileTest, GoodFilesLoadWithEverySectionRelocated) {
    const mps::Mission m = mps::Everything();
    const mps::Written w = mps::WriteLabelled(m);
    Block b(w.bytes);
    MissionLayout L;
    const char* why = nullptr;
    ASSERT_TRUE(MissionLoadImage(b.p, b.n, &L, &why)) << why;
    EXPECT_STREQ(why, "");
    EXPECT_EQ(L.nScore, 2);
    EXPECT_EQ(L.nStreams, 4);
    EXPECT_EQ(L.nNPC, 1);
    EXPECT_EQ(L.nObjects, 1);
    EXPECT_EQ(L.nInstances, 2);
    EXPECT_EQ(L.nNodes, 3);
    EXPECT_EQ(L.nSets, 1);
    EXPECT_EQ(L.nClips, 1);
    EXPECT_EQ(L.uChain, 80u);
    const u32 base = hw::ToGuest(b.p);
    // The settings' size is made whole; offsets become guest addresses of the same records.
    EXPECT_EQ(Word(b.p, 28), 36u);
    for (s32 i = 0; i < L.nInstances; ++i) {
        const u32 stored = Word(w.bytes.data(), L.uInstances + 4 * i);
        EXPECT_EQ(Word(b.p, L.uInstances + 4 * i), base + stored);
        EXPECT_EQ(Word(b.p, L.uInstances + 4 * (L.nInstances + i)), 0u) << "handle slot " << i;
    }
    for (s32 i = 0; i < L.nNodes; ++i)
        EXPECT_EQ(Word(b.p, L.uNodes + 4 * i), base + Word(w.bytes.data(), L.uNodes + 4 * i));
    for (s32 i = 0; i < L.nStreams; ++i) EXPECT_EQ(Word(b.p, L.uStreams + 32 * i + 8), 0u);
    // A type-1 object's offsets: collision from the data, the others from 16 past it (all 0 here: none).
    EXPECT_EQ(Word(b.p, L.uObjects), base + Word(w.bytes.data(), L.uObjects));
    EXPECT_EQ(Word(b.p, Word(w.bytes.data(), L.uObjects) + 20), 0u);
    // The string table is relocated: a table over the block reads its texts.
    CStringTable t;
    const u32 st = Word(w.bytes.data(), 20);
    ASSERT_TRUE(t.Initialize(reinterpret_cast<_tagSTRINGTABLE*>(b.p + st), b.n - st));
    EXPECT_STREQ(t.GetSubString(4, 1), "jump the gap");
}

TEST_F(MissionFileTest, TheCanonicalFixturesLoad) {
    for (const mps::Mission& m : {mps::EmptyCareer(), mps::Drive(), mps::Everything(), mps::Scenery(), mps::TrailerFixture()}) {
        const mps::Bytes bytes = mps::Write(m);
        MissionLayout L;
        const char* why = nullptr;
        EXPECT_TRUE(MissionCheckImage(bytes.data(), static_cast<unsigned>(bytes.size()), &L, &why)) << why;
    }
}

TEST_F(MissionFileTest, VehicleTablesAtOffsetZeroAreEmpty) {
    mps::Written w = mps::WriteLabelled(mps::Drive());
    std::memset(w.bytes.data() + w.at["vehicles.player"], 0, 8);
    Block b(w.bytes);
    MissionLayout L;
    const char* why = nullptr;
    ASSERT_TRUE(MissionLoadImage(b.p, b.n, &L, &why)) << why;
    EXPECT_EQ(Word(b.p, L.uVehicleWords), 0u);
    EXPECT_EQ(Word(b.p, L.uVehicleWords + 4), 0u);
}

TEST_F(MissionFileTest, TheHeadersBlocksLoadEachWithinItsOwnExtent) {
    const mps::Written w = mps::WriteLabelled(mps::WithBlocks());
    const u8* file = w.bytes.data();
    const u32 strings = Word(file, 20), set = Word(file, 8), skins = Word(file, 12), props = Word(file, 16);
    ASSERT_TRUE(strings < set && set < skins && skins < props) << "the writer's order";
    Block b(w.bytes);
    MissionLayout L;
    a_ASSkinBank bank{};
    const char* why = nullptr;
    ASSERT_TRUE(MissionLoadImage(b.p, b.n, &L, &why, &bank)) << why;
    EXPECT_EQ(L.uStringBytes, b.n - strings) << "the string table may read up to the file's end";
    EXPECT_EQ(L.uTsdBytes, skins - set);
    EXPECT_EQ(L.uSkinBytes, props - skins);
    EXPECT_EQ(L.uPropBytes, b.n - props);

    // The texture set is relocated where it lies.
    EXPECT_EQ(reinterpret_cast<const SCompiledTsdHeader*>(b.p + set)->lengthPartitions, -1);
    // The skin bank: three entries over two records, asked for by their stored indices.
    ASSERT_EQ(bank.skinCount, 3u);
    const u32 record0 = Word(file, skins + 12), record1 = Word(file, skins + 24);
    EXPECT_EQ(bank.entries[0].skin, b.p + skins + record0);
    EXPECT_EQ(bank.entries[1].skin, b.p + skins + record1);
    EXPECT_EQ(bank.entries[2].skin, bank.entries[0].skin) << "entries sharing a record share it";
    EXPECT_EQ(bank.entries[1].old_index, 7u);
    EXPECT_EQ(bank.entries[0].tsd, reinterpret_cast<SCompiledTsdHeader*>(b.p + skins + Word(file, skins + 4)));
    // The prop table: relocated, its empty slot empty, every prop inside its own extent.
    ASSERT_EQ(L.iPropTable, 1);
    const auto* table = reinterpret_cast<const _tagPROPTABLE*>(b.p + props);
    for (int i : {0, 2}) {
        const u8* prop = reinterpret_cast<const u8*>(PropTableGetProp(table, i));
        ASSERT_NE(prop, nullptr) << i;
        EXPECT_TRUE(prop > b.p + props && prop < b.p + b.n) << i;
    }
    EXPECT_EQ(PropTableGetProp(table, 1), nullptr);
}

TEST_F(MissionFileTest, APropTableReachingIntoTheNextBlockRefusesTheMission) {
    mps::Mission m = mps::WithBlocks();
    m.npcs.push_back(mps::NPCCar{5, van::Write(van::CanonicalCar())});
    mps::Written w = mps::WriteLabelled(m);
    const u32 props = Word(w.bytes.data(), 16), car = static_cast<u32>(w.at["npc0.version"] - 4);
    ASSERT_GT(car, props) << "the car follows the prop table";
    // The crate's record is said to be the car's image.
    const u32 toCar = car - props;
    std::memcpy(w.bytes.data() + props + 16, &toCar, 4);
    Block b(w.bytes);
    MissionLayout L;
    const char* why = nullptr;
    ASSERT_FALSE(MissionLoadImage(b.p, b.n, &L, &why));
    EXPECT_EQ(std::string(why), std::string("the prop table is refused: a prop record at table offset ") + std::to_string(toCar) +
                                     " lies outside its block");
    EXPECT_EQ(PropTableGetProp(reinterpret_cast<const _tagPROPTABLE*>(b.p + props), 2), nullptr) << "no props at all";
    // Nothing of the refused table reached the car: its words are those of the same file with a
    // good table, but for the relocated ones, which differ by the two blocks' distance.
    const mps::Bytes good = mps::Write(m);
    Block reference(good);
    MissionLayout R;
    ASSERT_TRUE(MissionLoadImage(reference.p, reference.n, &R, &why)) << why;
    const u32 carBytes = b.n - car;
    for (u32 i = 0; i < carBytes; i += 4) {
        const u32 got = Word(b.p, car + i), want = Word(reference.p, car + i);
        if (got != want) {
            EXPECT_EQ(got - hw::ToGuest(b.p), want - hw::ToGuest(reference.p)) << "word " << i;
        }
    }
}

// What the game reads of each record is where it lies, whatever else the file holds: records past
// their stated sizes, records after the string table, wires to no node, any number of cars.
TEST_F(MissionFileTest, RecordsLoadWhereverTheFileLaysThemOut) {
    // The settings and info records' sizes place the info record and the chain.
    struct Sizes {
        int32_t settings, info;
    };
    for (Sizes sz : {Sizes{32, 16}, Sizes{16, 8}, Sizes{24, 16}, Sizes{48, 20}, Sizes{0, 4}}) {
        SCOPED_TRACE(std::to_string(sz.settings) + "/" + std::to_string(sz.info));
        mps::Mission m = mps::Drive();
        m.settingsSize = sz.settings;
        m.infoSize = sz.info;
        m.nPhysicsVolumes = 7;
        const mps::Bytes bytes = mps::Write(m);
        Block b(bytes);
        MissionLayout L;
        const char* why = nullptr;
        ASSERT_TRUE(MissionLoadImage(b.p, b.n, &L, &why)) << why;
        EXPECT_EQ(L.uChain, static_cast<u32>(32 + sz.settings + sz.info));
        EXPECT_EQ(static_cast<s32>(Word(b.p, 28)), sz.settings + 4) << "the settings' size made whole";
        EXPECT_EQ(Word(b.p, 32 + sz.settings), static_cast<u32>(sz.info)) << "the info record where the settings' size puts it";
        EXPECT_EQ(L.nNodes, 3);
        EXPECT_EQ(L.nInstances, 1);
    }

    // Wires to no node, 300 cars, a property block off a 4-byte boundary (its records on the
    // file's), the string table before the records.
    mps::Mission m = mps::Drive();
    m.nodes[0].wires.push_back({1, 99});
    m.nodes[2].wires.push_back({11, 0xFFFFFFFFu});
    for (int i = 0; i < 300; ++i) m.npcs.push_back(mps::NPCCar{3, {}});
    mps::Instance odd;
    odd.classId = 4;
    odd.creation = {1, 2, 3, 4, 5};
    odd.padCreation = false;
    odd.properties = props::WritePropertyBlock({props::PropFloat(2, 2.5f), props::PropBool(3, true), props::PropInt(4, 77)}, {},
                                               odd.creation.size());
    m.instances.push_back(odd);
    m.stringsFirst = true;
    const mps::Written w = mps::WriteLabelled(m);
    Block b(w.bytes);
    MissionLayout L;
    const char* why = nullptr;
    ASSERT_TRUE(MissionLoadImage(b.p, b.n, &L, &why)) << why;
    EXPECT_EQ(L.nNPC, 300);
    EXPECT_EQ(L.nNodes, 3);
    const u32 strings = Word(w.bytes.data(), 20);
    EXPECT_LT(strings, Word(w.bytes.data(), L.uInstances)) << "the records follow the string table";
    EXPECT_EQ(L.uStringBytes, b.n - strings);
    CStringTable table;
    ASSERT_TRUE(table.Initialize(reinterpret_cast<_tagSTRINGTABLE*>(b.p + strings), L.uStringBytes));
    EXPECT_STREQ(table.GetSubString(4, 1), "jump the gap");
    const size_t block = w.at.at("instance1.properties");
    ASSERT_EQ(block % 4, 1u);
    CPropStream stream;
    stream.OpenReadable(nullptr, b.p + block, static_cast<unsigned>(b.n - block));
    ASSERT_EQ(stream.GetPropertyCount(), 3);
    u64 cursor = 0;
    const s32 expected[3][3] = {{2, 4, 0x40200000}, {3, 1, 1}, {4, 4, 77}}; // name, length, first data bytes
    for (int k = 0; k < 3; ++k) {
        const _tagPROPERTY* r = stream.NextProperty(k, &cursor);
        ASSERT_NE(r, nullptr) << k;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 4, 0u) << "record " << k << " on a 4-byte boundary";
        EXPECT_EQ(r->NameID, expected[k][0]);
        EXPECT_EQ(r->iLength, expected[k][1]);
        s32 data = 0;
        std::memcpy(&data, r + 1, static_cast<size_t>(r->iLength));
        EXPECT_EQ(data, expected[k][2]) << k;
    }
}

TEST_F(MissionFileTest, EachCorruptionIsRefusedWithItsReasonAndNothingWritten) {
    struct Case {
        const char* name;
        const char* reason;
        bool blocks = false;    // broken in the fixture with every block the header names
        u32 refusedWord = 0; // refused by a block relocated after others: its header word
        bool scenery = false; // broken in the fixture with geometry actors
    };
    const Case cases[] = {
        {"truncated", "the file"}, // whichever record the cut reaches first
        {"header-only", "settings record is cut short"},
        {"version", "version is not 21"},
        {"settings-huge", "info record lies outside the file"},
        {"info-before-file", "info record lies outside the file"},
        {"chain-before-file", "section chain starts outside the file"},
        {"chain-unaligned", "section chain is not on a 4-byte boundary"},
        {"score-count-negative", "score block count"},
        {"score-count-huge", "score block count"},
        {"stream-count-huge", "input stream count"},
        {"npc-type-over-124", "above 124"},
        {"npc-image-version", "bad header"},
        {"npc-image-no-parts", "non-player car 0 is refused: the vehicle has no parts"},
        {"object-count-negative", "actor object count"},
        {"object-offset-past-end", "actor object lies outside"},
        {"instance-count-huge", "actor instance count"},
        {"instance-offset-past-end", "actor instance lies outside"},
        {"instance-size-past-end", "creation data runs past"},
        {"node-count-negative", "logic node count"},
        {"node-offset-past-end", "logic node lies outside"},
        {"property-past-block", "property record runs past"},
        {"set-member", "set's member is not an actor instance"},
        {"clip-member", "clip's actor is not an actor instance"},
        {"stream-actor", "iActorID is not an actor instance"},
        {"disc-name-unterminated", "name has no terminator"},
        {"inline-length", "inline recording lies outside"},
        {"string-table-offset", "string table lies outside"},
        {"string-text-over-relocated-word", "a string's text lies on a word that loading rewrites"},
        {"trailer-offset", "trailer slots lie outside"},
        {"vehicle-table-offset", "vehicle id table lies outside"},
        // The string table rewrites its own offset words, which no record may hold; each other
        // block runs only to the next one's start: claims beyond it are refused.
        {"block-over-record", "the string table lies over another record", true},
        {"blocks-same-start", "two blocks of the file start at the same offset", true},
        {"strings-past-extent", "the texture set lies over another record", true},
        {"textures-past-extent", "the texture set is refused", true, 8},
        {"skins-past-extent", "the skin bank is refused: a skin record", true, 12},
        // A version-3 "PROP" table whose records do not lie in it: a damaged mission.
        {"prop-slot-past-table", "the prop table is refused: a prop record", true, 16},
        // An actor object's geometry and collision blocks run only to the next block or record.
        {"geometry-offset-past-end", "a geometry actor's offset lies outside the file", false, 0, true},
        {"geometry-without-textures", "has geometry but the mission has no texture set", false, 0, true},
        {"geometry-damaged", "geometry is damaged or runs past its extent", false, 0, true},
        {"inline-geometry-damaged", "geometry is damaged or runs past its extent", false, 0, true},
        {"collision-cut-short", "collision block is damaged or runs past its extent", false, 0, true},
        {"collision-is-geometry", "a geometry block is also a collision block", false, 0, true},
        {"fragment-geometry-over-record", "starts inside another record", false, 0, true},
    };
    ASSERT_EQ(std::size(cases), mps::CorruptionNames().size());
    const mps::Mission everything = mps::Everything(), blocks = mps::WithBlocks(), scenery = mps::Scenery();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mps::Bytes bytes;
        ASSERT_TRUE(mps::Corrupt(c.scenery ? scenery : c.blocks ? blocks : everything, c.name, bytes));
        Block b(bytes);
        MissionLayout L;
        const char* why = nullptr;
        EXPECT_FALSE(MissionLoadImage(b.p, b.n, &L, &why));
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
        if (c.refusedWord == 0) {
            EXPECT_EQ(std::memcmp(b.p, bytes.data(), bytes.size()), 0) << "the refused block was written to";
            continue;
        }
        // The blocks before the refused one (from the string table on) were relocated, each within
        // its own extent; nothing else was written, least of all the refused block.
        const u32 strings = Word(bytes.data(), 20), next = Word(bytes.data(), c.refusedWord);
        EXPECT_EQ(std::memcmp(b.p, bytes.data(), strings), 0);
        EXPECT_EQ(std::memcmp(b.p + next, bytes.data() + next, bytes.size() - next), 0) << "written past the blocks relocated";
    }
}

TEST_F(MissionFileTest, ARecordingNameIsFormattedOnlyWithOneIntegerConversion) {
    struct Case {
        const char* name;
        int count, variant;
        const char* expected; // null: refused
    };
    const Case cases[] = {
        {"chase.rec", 0, 5, "Recorded\\chase.rec"},
        {"chase%d.rec", 3, 2, "Recorded\\chase2.rec"},
        {"chase%02u.rec", 3, 1, "Recorded\\chase01.rec"},
        {"100%%_%i", 2, 1, "Recorded\\100%_1"},
        {"chase%s.rec", 3, 1, nullptr},
        {"chase%n", 3, 1, nullptr},
        {"%d%d", 3, 1, nullptr},
        {"plain", 3, 1, nullptr},
        {"%999d", 3, 1, nullptr},
        {"%d", 3, 1, "Recorded\\1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[96];
        const BOOL ok = MissionRecordingName(c.name, c.count, c.variant, buffer, sizeof buffer);
        EXPECT_EQ(ok != 0, c.expected != nullptr);
        if (c.expected) {
            EXPECT_STREQ(buffer, c.expected);
        }
    }
    char small[12];
    EXPECT_FALSE(MissionRecordingName("a-very-long-name.rec", 0, 0, small, sizeof small));
}

} // namespace

namespace {

TEST(MissionText, ADescriptionBecomesTheMissionItNames) {
    const mps::Mission m = mps::ParseText(
        "settings type=2 level=7 timelimit=45 missionid=12\n"
        "string Title|Sub\n"
        "stream type=3 key=5,6 recording=2:chase%d.rec\n"
        "instance class=6 key=5,6 pos=1,2,3\n"
        "prop stream pInputStream 0   # the car's stream\n"
        "node class=6 key=9,0 wire=1:1 wire=11:0\n"
        "prop float pTimeInterval 2.5\n"
        "node class=9 key=10,0\n"
        "player-vehicles 3 4\n"
        "soundbank 0 14\n"
        "soundbank 3 16\n");
    EXPECT_EQ(m.settings.type, 2);
    EXPECT_EQ(m.settings.level, 7);
    EXPECT_EQ(m.settings.timeLimit, 45u);
    ASSERT_EQ(m.strings.size(), 3u);
    EXPECT_EQ(m.strings[0], (std::vector<std::string>{"Title", "Sub"}));
    EXPECT_EQ(m.strings[1][0], "pInputStream");
    ASSERT_EQ(m.instances.size(), 1u);
    EXPECT_EQ(m.instances[0].matrix[13], 2.0f);
    ASSERT_EQ(m.nodes.size(), 2u);
    ASSERT_EQ(m.nodes[0].wires.size(), 2u);
    EXPECT_EQ(m.nodes[0].wires[1].type, 11);
    EXPECT_EQ(m.playerVehicles, (std::vector<int32_t>{3, 4}));
    const mps::Bytes bytes = mps::Write(m);
    const char* why = nullptr;
    MissionLayout layout{};
    ASSERT_TRUE(MissionCheckImage(bytes.data(), static_cast<unsigned>(bytes.size()), &layout, &why)) << why;
    // The requests as the mission's sound reads them: the two given, then the list's end.
    std::vector<int32_t> requests(8);
    std::memcpy(requests.data(), bytes.data() + layout.uChain, 32);
    EXPECT_EQ(requests, (std::vector<int32_t>{0, 14, 3, 16, -1, -1, -1, -1}));
}

TEST(MissionText, BlocksAreEmbeddedWholeFromFilesBesideTheDescription) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kv_mission_text_blocks";
    std::filesystem::create_directories(folder);
    const mps::Mission blocks = mps::WithBlocks();
    const std::pair<const char*, const mps::Bytes*> files[] = {
        {"set.tsc", &blocks.tsc}, {"bank.db", &blocks.skins}, {"table.prop", &blocks.props}};
    for (auto [name, bytes] : files) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
    const mps::Mission m = mps::ParseText("textures set.tsc\nskins bank.db\nprops table.prop\n", folder.string());
    EXPECT_EQ(m.tsc, blocks.tsc);
    EXPECT_EQ(m.skins, blocks.skins);
    EXPECT_EQ(m.props, blocks.props);
    std::filesystem::remove_all(folder);
}

TEST(MissionText, ABadLineIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"settings level=x\n", "line 1: \"x\" is not a number"},
        {"\nprop int pA 1\n", "line 2: a prop line belongs to an instance or a node"},
        {"node wire=1\n", "line 1: a wire is TYPE:NODE"},
        {"frobnicate\n", "line 1: unknown line \"frobnicate\""},
        {"node class=29\nprop audio pSound 1 2\n", "line 2: prop audio NAME BLOCK BANK SAMPLE"},
        {"node class=13\nprop image pTaskIcon 4\n", "line 2: prop image NAME GROUP IDENT"},
        {"settings level=1\nprops no-such-table.prop\n", "line 2: cannot read no-such-table.prop"},
        {"skins\n", "line 1: skins FILE"},
        {"soundbank 3\n", "line 1: soundbank BLOCK BANK"},
        {"soundbank 5 1\n", "line 1: a sound block is 0 to 4"},
        {"soundbank 0 -1\n", "line 1: a sound bank is 0 or more"},
        {"soundbank 0 1\nsoundbank 0 2\nsoundbank 0 3\nsoundbank 1 4\n",
         "line 4: four sound banks leave no slot for the director's general bank (block 3, bank 0 to 3)"},
        {"soundbank 3 0\nsoundbank 0 2\nsoundbank 0 3\nsoundbank 1 4\nsoundbank 1 5\n",
         "line 5: a mission asks for four sound banks at most"},
    };
    kvtest::ExpectDescriptionErrors(cases);
}

} // namespace
