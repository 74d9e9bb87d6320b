// The arena layout image ("JRAL"): the bytes the arena writes for its placed toys, pinned by hand;
// verification of sizes, counts, record values (bounds, non-finite floats, negative headings) and
// the checksum over every byte; the general buffer's copies that never run past a buffer; and a
// layout loaded back into the arena building the same groups in the same order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/Arena/ArenaObjects.h"
#include "System/Heap/Heap.h"
#include "layout/LayoutWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

class LayoutPack : public ::testing::Test {
protected:
    void SetUp() override {
        if (!heap) HeapInit();
        saCreateArenaObjects();
    }
    void TearDown() override { saDestroyArenaObjects(); }

    // Copies as many bytes as the recorded size says, not the buffer's capacity, so it must not be
    // called while a test has recorded a size above the buffer.
    static Bytes General() {
        const u8* p = g_pArenaLayoutPack->getBufferStart(CArenaLayoutPack::EBuffer_General);
        return {p, p + g_pArenaLayoutPack->getSizeofBufferData(CArenaLayoutPack::EBuffer_General)};
    }
    // More than a check: an accepted image stays in the general buffer, and the tests go on to
    // copy or build from it.
    static bool Verify(const Bytes& image) {
        return g_pArenaLayoutPack->LoadGeneralBuffer(image.data(), static_cast<unsigned>(image.size()));
    }
};

// The values stay within the arena's limits even at 41 groups, where the last has x 290, z -140
// and heading 1.0, so an image of 41 can be refused only for its count.
kvlayout::LayoutDesc Groups(unsigned n) {
    kvlayout::LayoutDesc d;
    for (unsigned i = 0; i < n; ++i)
        d.groups.push_back({3 + i % 3, -290.0f + 14.5f * i, float(i % 5), 140.0f - 7.0f * i, 0.0f, 0.025f * i});
    return d;
}

void PutLE(Bytes& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void PutFloat(Bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutLE(b, v);
}

TEST_F(LayoutPack, TheArenaWritesItsToysAsTheImageLaidOutByHand) {
    MAv3 pos(1.5f, -2.0f, 100.25f);
    pos[3] = 7.0f; // the fourth lane goes with the group
    ASSERT_NE(g_pArenaObjects->createToyGroup(SA_ETG_Hoop, pos, 0.375f, 0), nullptr);
    // Leftovers of an earlier image must not reach the reserved bytes.
    std::memset(g_pArenaLayoutPack->getBufferStart(CArenaLayoutPack::EBuffer_General), 0xEE, CArenaLayoutPack::kMaxSize);
    g_pArenaLayoutPack->ObjectsToGeneralBuffer();

    // The head is 8 bytes: the letters JRAL and the count 1. The record after it takes 48: the
    // type in 4, 12 zero bytes, five floats in 20 and 12 more zero bytes. That makes 56 before the
    // checksum and 60 with it.
    Bytes expected = {0x4A, 0x52, 0x41, 0x4C, 0x01, 0x00, 0x00, 0x00};
    PutLE(expected, 17);
    expected.resize(expected.size() + 12, 0);
    for (float f : {1.5f, -2.0f, 100.25f, 7.0f, 0.375f}) PutFloat(expected, f);
    expected.resize(expected.size() + 12, 0);
    ASSERT_EQ(expected.size(), 56u);
    // The sum starts from a fixed value rather than 0 and adds each byte before it, head and zero
    // bytes included. It is appended last, so it does not count itself.
    uint32_t sum = 0x49269701u;
    for (uint8_t b : expected) sum += b;
    PutLE(expected, sum);

    EXPECT_EQ(General(), expected);
    EXPECT_TRUE(g_pArenaLayoutPack->VerifyGeneralBuffer());
    kvlayout::LayoutDesc d;
    d.groups = {{17, 1.5f, -2.0f, 100.25f, 7.0f, 0.375f}};
    EXPECT_EQ(kvlayout::Write(d), expected) << "the tools' writer lays out the same bytes";

    // An empty arena writes 12 bytes that no one can load.
    g_pArenaObjects->deleteAllToyGroups();
    g_pArenaLayoutPack->ObjectsToGeneralBuffer();
    EXPECT_EQ(General().size(), 12u);
    EXPECT_FALSE(g_pArenaLayoutPack->VerifyGeneralBuffer());
}

TEST_F(LayoutPack, VerificationTakesOnlyWholeImagesWithinTheArena) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    using Edit = std::function<void(Bytes&)>;
    // Resealing after the edit makes the checksum right again, so a refusal comes from the value
    // itself. The edit goes to record 1, so the image needs more than one group.
    const auto field = [](size_t at, float v) { return Edit([=](Bytes& b) { kvlayout::PutFloat(b, kvlayout::RecordOffset(1) + at, v), kvlayout::Reseal(b); }); };
    const auto type = [](uint32_t t) { return Edit([=](Bytes& b) { kvlayout::PutU32(b, kvlayout::RecordOffset(1), t), kvlayout::Reseal(b); }); };
    struct Case {
        const char* what;
        unsigned groups;
        Edit edit;
        bool ok;
    };
    // The limits count as inside: x 300 passes and 300.5 does not. NaN has rows of its own because
    // it compares false with both limits, so a test for being outside them would let it through.
    // Three groups take 156 bytes, so the two rows that only change the length have 160 and 155.
    const Case cases[] = {
        {"one group", 1, nullptr, true},
        {"forty groups, 1,932 bytes", 40, nullptr, true},
        {"no group: 12 bytes", 0, nullptr, false},
        {"41 groups", 41, nullptr, false},
        {"size 48n + 16, zero tail", 3, [](Bytes& b) { b.resize(b.size() + 4, 0); }, false},
        {"one byte short", 3, [](Bytes& b) { b.pop_back(); }, false},
        {"count one more than the records", 3, [](Bytes& b) { kvlayout::PutU32(b, 4, 4), kvlayout::Reseal(b); }, false},
        {"another magic", 3, [](Bytes& b) { b[3] = 'X', kvlayout::Reseal(b); }, false},
        {"type 39", 3, type(39), true},
        {"type 40", 3, type(40), false},
        {"heading 1.0", 3, field(kvlayout::kOrientAt, 1.0f), true},
        {"heading 1.0001", 3, field(kvlayout::kOrientAt, 1.0001f), false},
        {"heading -0.5", 3, field(kvlayout::kOrientAt, -0.5f), true},
        {"heading NaN", 3, field(kvlayout::kOrientAt, nan), false},
        {"x 300", 3, field(kvlayout::kXAt, 300.0f), true},
        {"x -300", 3, field(kvlayout::kXAt, -300.0f), true},
        {"x 300.5", 3, field(kvlayout::kXAt, 300.5f), false},
        {"x NaN", 3, field(kvlayout::kXAt, nan), false},
        {"y -20", 3, field(kvlayout::kYAt, -20.0f), true},
        {"y -20.5", 3, field(kvlayout::kYAt, -20.5f), false},
        {"y 100", 3, field(kvlayout::kYAt, 100.0f), true},
        {"y 100.5", 3, field(kvlayout::kYAt, 100.5f), false},
        {"z 150", 3, field(kvlayout::kZAt, 150.0f), true},
        {"z -150.5", 3, field(kvlayout::kZAt, -150.5f), false},
        {"z infinite", 3, field(kvlayout::kZAt, inf), false},
        {"fourth lane NaN", 3, field(kvlayout::kWAt, nan), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = kvlayout::Write(Groups(c.groups));
        // An empty function would throw if called, so a row without an edit leaves the image as
        // written.
        if (c.edit) c.edit(image);
        EXPECT_EQ(Verify(image), c.ok);
        EXPECT_EQ(saVerifyLayoutImage(image.data(), static_cast<unsigned>(image.size())), c.ok);
    }
    EXPECT_EQ(kvlayout::Write(Groups(40)).size(), 1932u);
}

TEST_F(LayoutPack, AnyChangedByteFailsTheChecksumReservedBytesIncluded) {
    const Bytes image = kvlayout::Write(Groups(3));
    // The untouched image has to pass first, or the refusals below would prove nothing.
    ASSERT_TRUE(Verify(image));
    for (size_t at = 0; at < image.size(); ++at) {
        Bytes changed = image;
        // No reseal here. One changed byte moves the sum by at most 255 either way, which cannot
        // wrap round to the same 32-bit value, and a byte changed in the stored checksum no longer
        // matches the sum.
        kvlayout::FlipByte(changed, at);
        EXPECT_FALSE(Verify(changed)) << "byte " << at;
    }
}

TEST_F(LayoutPack, NoCopyRunsPastALayoutBuffer) {
    CArenaLayoutPack& pack = *g_pArenaLayoutPack;
    const Bytes good = kvlayout::Write(Groups(2));
    ASSERT_TRUE(Verify(good));
    u8* edit = pack.getBufferStart(CArenaLayoutPack::EBuffer_Edit);
    // The marker byte shows a stray write: no step before the loop that reads it back is meant to
    // touch the edit buffer.
    std::memset(edit, 0x5A, CArenaLayoutPack::kMaxSize);

    // Bytes from outside longer than a layout are refused before any is copied.
    const Bytes tooLong(CArenaLayoutPack::kMaxSize + 1, 0x11);
    EXPECT_FALSE(pack.LoadGeneralBuffer(tooLong.data(), static_cast<unsigned>(tooLong.size())));
    EXPECT_EQ(General(), good);

    // A size recorded above the buffer (a saver's slip) is never copied into the play buffer: the
    // play buffer is emptied instead, and the buffer beside it keeps its bytes.
    pack.setBufferDataSize(CArenaLayoutPack::EBuffer_General, 5000);
    EXPECT_FALSE(pack.VerifyGeneralBuffer());
    EXPECT_FALSE(pack.GeneralBufferToPlayBuffer());
    EXPECT_EQ(pack.getSizeofBufferData(CArenaLayoutPack::EBuffer_Play), 0u);
    EXPECT_FALSE(pack.VerifyPlayBuffer());
    for (unsigned i = 0; i < CArenaLayoutPack::kMaxSize; ++i) ASSERT_EQ(edit[i], 0x5A) << i;
    // Building from such a buffer builds nothing and keeps the toys.
    ASSERT_NE(g_pArenaObjects->createToyGroup(SA_ETG_Crate, MAv3(0, 0, 0), 0.0f, 0), nullptr);
    EXPECT_FALSE(pack.GeneralBufferToObjects());
    EXPECT_EQ(g_pArenaObjects->GetGroupCount(), 1u);

    // Loading again records a true size in place of 5000, and the copy works once more.
    ASSERT_TRUE(Verify(good));
    EXPECT_TRUE(pack.GeneralBufferToPlayBuffer());
    EXPECT_TRUE(pack.VerifyPlayBuffer());
}

TEST_F(LayoutPack, ALayoutLoadedBackBuildsTheSameGroupsInTheSameOrder) {
    kvlayout::LayoutDesc d;
    d.groups = {{0, 11, 0, 16, 0, 0.75f}, {1, 45, 0, 16, 0, 0.75f}, {17, 60, 0, 16, 0, 0.75f},
                {27, 90, 0, -40, 0, 0.1f}, {26, -12, 0, 3, 0, 0.9f}, {7, 0, 0, 0, 0, 0.0f}};
    const Bytes image = kvlayout::Write(d);
    for (auto mode : {CArenaLayoutPack::EReadMode_Edit, CArenaLayoutPack::EReadMode_Play}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(Verify(image));
        ASSERT_TRUE(g_pArenaLayoutPack->GeneralBufferToPlayBuffer());
        ASSERT_TRUE(g_pArenaLayoutPack->readLayout(mode, mode == CArenaLayoutPack::EReadMode_Play ? CArenaLayoutPack::EBuffer_Play
                                                                                                 : CArenaLayoutPack::EBuffer_General));
        // On the second pass the groups of the first are still placed beforehand, so an equal
        // count also shows that reading a layout clears them.
        ASSERT_EQ(g_pArenaObjects->GetGroupCount(), d.groups.size());
        for (unsigned i = 0; i < d.groups.size(); ++i)
            EXPECT_EQ(static_cast<uint32_t>(g_pArenaObjects->GetGroup(i)->getToyGroupType()), d.groups[i].type) << i;
        // Written to the edit buffer, which neither mode reads from, so the loaded bytes
        // themselves cannot satisfy the comparison.
        g_pArenaLayoutPack->ObjectsToEditBuffer();
        const u8* p = g_pArenaLayoutPack->getBufferStart(CArenaLayoutPack::EBuffer_Edit);
        EXPECT_EQ(Bytes(p, p + g_pArenaLayoutPack->getSizeofBufferData(CArenaLayoutPack::EBuffer_Edit)), image);
    }
    // Loading replaces what was placed; groups past the arena's limits are left out, in order.
    kvlayout::LayoutDesc many;
    // Forty groups is the most an image may hold, so this one passes verification, and the arena's
    // limit on toy models is what cuts the list.
    for (int i = 0; i < 40; ++i) many.groups.push_back({6, float(i), 0, 0, 0, 0}); // crate stacks
    ASSERT_TRUE(Verify(kvlayout::Write(many)));
    ASSERT_TRUE(g_pArenaLayoutPack->GeneralBufferToObjects());
    const unsigned each = saToyGroups[SA_ETG_Crate_Stack].nToyModelInstances;
    ASSERT_GT(each, 1u);
    // Whole-number division: a stack that would fit only in part is not built. Group 0 still at x
    // 0 shows that the stacks left out come from the end.
    EXPECT_EQ(g_pArenaObjects->GetGroupCount(), CArenaObjects::MAX_WORLD_INSTANCES / each);
    EXPECT_EQ(g_pArenaObjects->GetGroup(0)->GetPosition().x(), 0.0f);
}

TEST(LayoutText, DescriptionsNameGroupsAndRefuseWhatIsNotALayout) {
    // A line gives the type by name or number, then x, y, z and heading, with the fourth lane as
    // an optional w=.
    const kvlayout::LayoutDesc d = kvlayout::ParseText("# a ramp\nRamp_Low 1 2 3 0.5\n17 -4 0 5.5 0.25 w=1\n");
    ASSERT_EQ(d.groups.size(), 2u);
    EXPECT_EQ(d.groups[0].type, 1u);
    EXPECT_EQ(d.groups[1].type, 17u);
    EXPECT_EQ(d.groups[1].w, 1.0f);
    EXPECT_EQ(d.groups[1].z, 5.5f);
    // In turn: an unknown name, a missing number, a letter in place of a number, and an unknown
    // key.
    for (const char* bad : {"Ramp_Lo 1 2 3 0", "Ramp_Low 1 2 3", "Ramp_Low 1 x 3 0", "Ramp_Low 1 2 3 0 v=1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(kvlayout::ParseText(bad), std::runtime_error);
    }
}

} // namespace
