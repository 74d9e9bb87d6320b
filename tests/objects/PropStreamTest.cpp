// Property records read by name and type, and the mission string table they name.
#include <cstring>

#include "Mission/PropStream.h"
#include "Mission/PropStreamIn.h"
#include "ObjectFixture.h"

namespace {

using props::Bytes;

// Each test starts from one loaded string table. Property records carry an index into it as their
// name id, so a record with id 0 is the one found under "Speed".
class PropStreamTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // Name ids: 0 "Speed", 1 "Delay", 2 "Target", 3 "Flag", 4 "Pos", 5 "Clip", 6 "Icon",
        // 7 "Text", 8 "Stream", 9 "Label", 10 "Mode", 11 "Ref", 12 has no texts.
        LoadStrings({{"Speed"}, {"Delay"}, {"Target"}, {"Flag"}, {"Pos"}, {"Clip", "extra"}, {"Icon"},
                     {"Text"}, {"Stream"}, {"Label"}, {"Mode"}, {"Ref"}, {}});
    }

    // Puts the block into guest memory and opens the one member stream over it. The block's own
    // size is passed as the limit, which is what the corrupt blocks are tested against. Opening
    // again replaces what an earlier reader of m_Stream sees.
    CPropStream& Open(const Bytes& block)
    {
        m_pBlock = ToGuestBlock(block);
        m_Stream.OpenReadable(m_hNode, m_pBlock, static_cast<unsigned>(block.size()));
        return m_Stream;
    }

    // Handed to the stream by Open, so a test that needs an object behind the stream must set it
    // before calling Open.
    HOBJECT m_hNode = nullptr;
    void* m_pBlock = nullptr;
    CPropStream m_Stream;
};

TEST_F(PropStreamTest, StringTableLookups)
{
    // Entry 5 has two texts, so {5, 1} is its last and {5, 2} one past it. The table has 13
    // entries, 0 to 12: 12 exists but is empty, and 13 is the first index outside. Each miss must
    // give null.
    struct Case {
        int i, j;
        const char* text;
    } cases[] = {
        {0, 0, "Speed"}, {5, 1, "extra"}, {5, 2, nullptr}, {0, 1, nullptr}, {12, 0, nullptr},
        {-1, 0, nullptr}, {13, 0, nullptr}, {0, -1, nullptr},
    };
    for (const Case& c : cases) {
        const char* s = m_Strings.GetSubString(c.i, c.j);
        if (c.text == nullptr)
            EXPECT_EQ(s, nullptr) << c.i << "," << c.j;
        else
            EXPECT_STREQ(s, c.text) << c.i << "," << c.j;
    }
    // A table that was never initialised answers null, and a null block of size 0 is accepted
    // rather than reported as corrupt.
    CStringTable none;
    EXPECT_EQ(none.GetSubString(0, 0), nullptr);
    EXPECT_TRUE(none.Initialize(nullptr, 0));
}

TEST_F(PropStreamTest, StringTableRelocatesOnceIntoGuestAddresses)
{
    // The block starts with a 4-byte entry count, then one 4-byte offset for each entry. With two
    // entries the offsets are at 4 and 8, and entry 0 begins at 12.
    Bytes b = props::WriteStringTable({{"a", "bb"}, {"ccc"}});
    auto* t = static_cast<_tagSTRINGTABLE*>(ToGuestBlock(b));
    unsigned size = static_cast<unsigned>(b.size());
    CStringTable first, second;
    ASSERT_TRUE(first.Initialize(t, size));
    u32 slot;
    std::memcpy(&slot, reinterpret_cast<u8*>(t) + 4, 4);
    EXPECT_EQ(slot, hw::ToGuest(t) + 12); // entry 0 follows the two offsets
    // Taken after the first Initialize, when the offsets have already become addresses. Relocating
    // a second time would change these bytes, so the comparison below catches it.
    Bytes once(reinterpret_cast<u8*>(t), reinterpret_cast<u8*>(t) + size);
    ASSERT_TRUE(first.Initialize(t, size));   // the same table again
    ASSERT_TRUE(second.Initialize(t, size));  // another reader of the same table
    EXPECT_EQ(Bytes(reinterpret_cast<u8*>(t), reinterpret_cast<u8*>(t) + size), once);
    // The second reader did not do the relocation, yet must resolve texts through the addresses
    // the first one left in the block.
    EXPECT_STREQ(second.GetSubString(0, 1), "bb");
    EXPECT_STREQ(second.GetSubString(1, 0), "ccc");
}

TEST_F(PropStreamTest, CorruptStringTablesAreRefusedUntouched)
{
    Bytes good = props::WriteStringTable({{"a", "bb"}, {"ccc"}});
    // Returns a copy of the good table with one 32-bit word replaced. Byte 0 is the entry count, 4
    // the offset of entry 0, 12 that entry's substring count and 16 its first text offset.
    auto patch = [&](size_t at, u32 v) {
        Bytes b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // A size of 0 means that the whole block is passed. The last two cases leave the bytes good
    // and pass a smaller size instead; 3 is one byte less than the count itself needs.
    struct Case {
        const char* what;
        Bytes bytes;
        unsigned size;
    } cases[] = {
        {"count past the block", patch(0, 1000), 0},
        {"negative count", patch(0, 0xFFFFFFFF), 0},
        {"entry offset past the end", patch(4, 4096), 0},
        {"substring count past the end", patch(12, 200), 0},
        {"text offset past the end", patch(16, 4096), 0},
        {"text without its NUL", good, static_cast<unsigned>(good.size() - 5)},
        {"too short for a count", good, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* p = ToGuestBlock(c.bytes);
        unsigned size = c.size != 0 ? c.size : static_cast<unsigned>(c.bytes.size());
        // Copied before Initialize, so that a table refused halfway through relocation would show
        // up as changed bytes.
        Bytes before(static_cast<u8*>(p), static_cast<u8*>(p) + c.bytes.size());
        CStringTable t;
        EXPECT_FALSE(t.Initialize(static_cast<_tagSTRINGTABLE*>(p), size));
        // A refused table must behave like an empty one, with no pointer kept into the bad block.
        EXPECT_EQ(t.GetSubString(0, 0), nullptr);
        EXPECT_EQ(Bytes(static_cast<u8*>(p), static_cast<u8*>(p) + c.bytes.size()), before);
    }
    // The bytes are valid here and only their place is wrong: relocation stores guest addresses,
    // and a host vector has none.
    std::vector<u8> host(good.begin(), good.end()); // outside main memory
    CStringTable t;
    EXPECT_FALSE(t.Initialize(reinterpret_cast<_tagSTRINGTABLE*>(host.data()), static_cast<unsigned>(host.size())));
}

TEST_F(PropStreamTest, ReadersTakeTheirTypeAndLeaveOutputsOnRefusal)
{
    // PropWords takes the type first and then the name id, while the other builders take the name
    // id first. PropInt has an optional last argument for the type, so "Mode" is an integer value
    // stored as type 6 and read back by ReadPropEnum.
    Bytes block = props::WritePropertyBlock({
        props::PropInt(0, 42),
        props::PropInt(1, 7, 9),                  // type 9 is an int too
        props::PropFloat(2, 2.5f),
        props::PropBool(3, true),                  // one data byte: filler follows
        props::PropVector(4, 1, 2, 3, 4),
        props::PropWords(11, 5, {1, 2, 3}),
        props::PropWords(14, 6, {3, 99}),
        props::PropWords(8, 7, {0x00050004}),
        props::PropWords(13, 8, {6}),
        props::PropString(9, 12),
        props::PropInt(10, 3, 6),
        props::PropInt(0, 1000),                   // a second "Speed": the first one wins
    });
    CPropStreamIn in(&Open(block));

    int i = -1;
    EXPECT_TRUE(in.ReadPropInt("Speed", i));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(in.ReadPropInt("Delay", i));
    EXPECT_EQ(i, 7);
    float f = 0;
    EXPECT_TRUE(in.ReadPropFloat("Target", f));
    EXPECT_EQ(f, 2.5f);
    unsigned b = 0;
    EXPECT_TRUE(in.ReadPropBool("Flag", b));
    EXPECT_EQ(b, 1u);
    MAv4 v4;
    EXPECT_TRUE(in.ReadPropVector("Pos", v4));
    EXPECT_EQ(v4[3], 4.0f);
    // The same four-component record also serves the three-component reader, which takes the first
    // three values.
    MAv3 v3;
    EXPECT_TRUE(in.ReadPropVector("Pos", v3));
    EXPECT_EQ(v3[2], 3.0f);
    // The clip's words are {1, 2, 3} and sampleIndex is the third; the icon's are {3, 99} and
    // uIdent is the second.
    _tagAUDIOCLIP clip{};
    EXPECT_TRUE(in.ReadPropAudioClip("Clip", clip));
    EXPECT_EQ(clip.sampleIndex, 3);
    _tagIMAGEITEM icon{};
    EXPECT_TRUE(in.ReadPropImageItem("Icon", icon));
    EXPECT_EQ(icon.uIdent, 99u);
    // One word holds both fields: in 0x00050004 the low half gives StringID 4 and the high half
    // iIndex 5.
    _tagTEXTITEM text{};
    EXPECT_TRUE(in.ReadPropTextItem("Text", text));
    EXPECT_EQ(text.StringID, 4);
    EXPECT_EQ(text.iIndex, 5);
    EXPECT_TRUE(in.ReadPropInputStreamRef("Stream", i));
    EXPECT_EQ(i, 6);
    // A string property is read as a number, here 12, and not as text.
    EXPECT_TRUE(in.ReadPropString("Label", i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(in.ReadPropEnum("Mode", i));
    EXPECT_EQ(i, 3);

    // Right name, wrong type; or no such name: 0 and the output keeps its value.
    i = -5;
    // Neither start value occurs in the block, so a refused read that still wrote its output would
    // be noticed. Names are matched by case: "speed" does not find "Speed".
    f = -5;
    EXPECT_FALSE(in.ReadPropInt("Target", i));
    EXPECT_FALSE(in.ReadPropEnum("Speed", i));
    EXPECT_FALSE(in.ReadPropInt("speed", i));
    EXPECT_FALSE(in.ReadPropInt("Missing", i));
    EXPECT_FALSE(in.ReadPropFloat("Speed", f));
    EXPECT_EQ(i, -5);
    EXPECT_EQ(f, -5.0f);
}

TEST_F(PropStreamTest, ActorReferencesAndInputStreams)
{
    HOBJECT actor = MakeActor();
    // A reference is an index into this list. Of the three below, 1 gives the actor, -1 lies
    // before the list and 2 is one past its two entries.
    m_Instances = {nullptr, actor};
    Bytes block = props::WritePropertyBlock({
        props::PropWords(7, 0, {1}), props::PropWords(7, 1, {-1}), props::PropWords(7, 2, {2}),
        props::PropWords(12, 8, {4}),
    });
    CPropStreamIn in(&Open(block));
    struct Case {
        const char* name;
        BOOL result;
        HOBJECT value;
    } cases[] = {{"Speed", 1, actor}, {"Delay", 0, HOBJ_BROADCAST}, {"Target", 0, HOBJ_BROADCAST}};
    for (const Case& c : cases) {
        // Reset for each case, so the handle from a successful read cannot be mistaken for the
        // result of the next one.
        HOBJECT h = HOBJ_BROADCAST;
        EXPECT_EQ(in.ReadPropActorRef(c.name, h), c.result) << c.name;
        EXPECT_EQ(h, c.value) << c.name;
    }
    // Any pointer that is not null will do, as it is only compared: finding null afterwards proves
    // that the read wrote to it.
    IInputStream* s = reinterpret_cast<IInputStream*>(&m_nActors);
    EXPECT_TRUE(in.ReadPropInputStream("Stream", &s)); // found, even with no stream behind it
    EXPECT_EQ(s, nullptr);
}

TEST_F(PropStreamTest, CorruptBlocksEndTheWalkInsideTheBlock)
{
    std::vector<props::PropRecord> records = {props::PropInt(0, 1), props::PropInt(1, 2)};
    // Changes the stored length of the first record only; the walk needs that length to reach the
    // second.
    auto withLength = [&](int32_t len) {
        auto r = records;
        r[0].lengthOverride = len;
        return props::WritePropertyBlock(r);
    };
    // A count that is too large is harmless, because the walk stops at the end of the block with
    // both records found. A length of 12 still fits in the block, so "Speed" is found, but the
    // next step lands inside the second record and "Delay" is lost. Records whose name id has no
    // text, such as 12 or 40000, are passed over and the one after them is still found.
    struct Case {
        const char* what;
        Bytes block;
        BOOL speedFound, delayFound;
    } cases[] = {
        {"huge count", props::WritePropertyBlock(records, 0x7FFFFFFF), 1, 1},
        {"negative count", props::WritePropertyBlock(records, -3), 0, 0},
        {"length past the block", withLength(4096), 0, 0},
        {"negative length", withLength(-8), 0, 0},
        {"length into the next record", withLength(12), 1, 0},
        {"name id without a text", props::WritePropertyBlock({props::PropInt(12, 5), props::PropInt(40000, 5), props::PropInt(1, 2)}), 0, 1},
        {"block cut short", Bytes(4, 0xFF), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPropStream& s = Open(c.block);
        EXPECT_EQ(s.FindProperty("Speed") != nullptr, bool(c.speedFound));
        EXPECT_EQ(s.FindProperty("Delay") != nullptr, bool(c.delayFound));
        // A name that is in no record makes the walk go on until something stops it, which is
        // where a missing bound would read outside the block.
        EXPECT_EQ(s.FindProperty("Nothing"), nullptr);
    }
}

TEST_F(PropStreamTest, ProcessingSendsReadPropertiesToTheObject)
{
    // The node must exist before Open, which hands m_hNode to the stream as the object to receive
    // the properties.
    m_hNode = m_pHandles->CreateLogicNode("CTestNode", 0, nullptr);
    Open(props::WritePropertyBlock({props::PropInt(0, 5)}));
    // The value is static, shared by every CTestNode, so it is cleared to prove that the 5 comes
    // from this stream.
    CTestNode::s_iSpeed = 0;
    int streamer = m_iStreamerCalls;
    m_Stream.ProcessPropertyStream();
    EXPECT_EQ(m_iStreamerCalls, streamer + 1);
    EXPECT_EQ(CTestNode::s_iSpeed, 5);
    // Only the last log entry is checked, so messages logged earlier do not matter.
    EXPECT_EQ(Log().back().id, 4u);
}

} // namespace
