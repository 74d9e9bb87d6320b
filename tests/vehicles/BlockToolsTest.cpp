// The block utilities every loader of this area builds on: the checked block reader, the
// explicit-width snapshot fields and the fixture builder's labels and patched offsets.
#include "System/BlockView.h"
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"
#include "System/SerialiseFields.h"
#include "props/PropsWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void EnsureHeap()
{
    static const bool heap = [] { HeapInit(); return true; }();
    (void)heap;
}

struct HeapBlock {
    explicit HeapBlock(u32 n) : size(n)
    {
        EnsureHeap();
        p = static_cast<u8*>(HeapAllocate(n, 16, __LINE__, "test"));
        std::memset(p, 0xAB, n);
    }
    ~HeapBlock() { HeapFree(p); }
    u8* p;
    u32 size;
};

TEST(BlockView, ReadsInsideTheBlockOnly)
{
    HeapBlock b(64);
    BlockView v(b.p, b.size);
    struct Case {
        u32 off, count;
        bool ok;
    } cases[] = {
        {0, 16, true},          // the whole block
        {60, 1, true},          // the last word
        {60, 2, false},         // one word past the end
        {64, 1, false},         // at the end
        {64, 0, true},          // nothing at the end
        {0xFFFFFFFCu, 2, false},// wraps around in 32 bits
        {2, 1, false},          // misaligned for a u32
        {0, 0x40000001u, false} // count * size wraps in 32 bits
    };
    for (const Case& c : cases) {
        u32* p = v.at<u32>(c.off, c.count);
        EXPECT_EQ(p != nullptr, c.ok) << c.off << " x " << c.count;
        if (p) {
            EXPECT_EQ(reinterpret_cast<u8*>(p), b.p + c.off);
        }
    }
    EXPECT_NE(v.at<u8>(63), nullptr);
    EXPECT_EQ(BlockView().at<u8>(0), nullptr);
}

TEST(BlockView, TextNeedsItsTerminatorInside)
{
    HeapBlock b(16);
    std::memcpy(b.p, "abc\0defghijklmno", 16); // the second text runs to the end unterminated
    BlockView v(b.p, b.size);
    EXPECT_STREQ(v.str(0), "abc");
    EXPECT_STREQ(v.str(3), "");
    EXPECT_EQ(v.str(4), nullptr);
    EXPECT_EQ(v.str(16), nullptr);
    EXPECT_EQ(v.str(0xFFFFFFFFu), nullptr);
}

TEST(BlockView, RelocationChecksBeforeWriting)
{
    HeapBlock b(64);
    BlockView v(b.p, b.size);
    u32* field = v.at<u32>(0);
    struct Case {
        u32 stored, record, align;
        bool allowZero, ok;
    } cases[] = {
        {16, 48, 4, false, true},  // record ends exactly at the block's end
        {20, 48, 4, false, false}, // runs 4 bytes past it
        {18, 4, 4, false, false},  // misaligned
        {0, 4, 4, false, false},   // required but absent
        {0, 4, 4, true, true},     // optional and absent: stays 0
        {0xFFFFFFF0u, 32, 4, false, false},
    };
    for (const Case& c : cases) {
        *field = c.stored;
        EXPECT_EQ(v.Relocate(field, c.record, c.align, c.allowZero), c.ok) << c.stored;
        if (!c.ok || c.stored == 0) {
            EXPECT_EQ(*field, c.stored) << "a refused field is untouched";
        } else {
            EXPECT_EQ(hw::ToHost<u8>(*field), b.p + c.stored);
            u32 off = 0;
            EXPECT_TRUE(v.OffsetOfGuest(*field, &off));
            EXPECT_EQ(off, c.stored);
        }
    }
}

// Writes with one serialiser, reads back with another over the same bytes.
struct RoundTrip {
    CMemoryStream out;
    RoundTrip() { EnsureHeap(); EXPECT_TRUE(out.Open(MEMSTREAM_DATA, 256)); }
    SerialiseOut Writer() { return SerialiseOut(&out); }
    SerialiseIn Reader()
    {
        out.MoveTo(0);
        return SerialiseIn(&out);
    }
};

TEST(SerialiseFields, WidthsAreFixedWhateverTheHostType)
{
    RoundTrip rt;
    SerialiseOut w = rt.Writer();
    bool b = true;
    BOOL B = 7;
    MAv3 v(1.0f, 2.0f, 3.0f);
    MAm4 m = MAm4::CreateIdentity();
    m[3] = MAv4(4.0f, 5.0f, 6.0f, 1.0f);
    s16 h = -2;
    EXPECT_EQ(Serialise(w, b), 4u);
    EXPECT_EQ(SerialiseBOOL(w, B), 4u);
    EXPECT_EQ(Serialise(w, v), 16u);
    EXPECT_EQ(Serialise(w, m), 64u);
    EXPECT_EQ(Serialise(w, h), 2u);
    EXPECT_EQ(SerialisePad(w, 6), 6u);
    EXPECT_EQ(rt.out.GetPosition(), 4u + 4 + 16 + 64 + 2 + 6);

    const u8* raw = rt.out.GetRawBuffer();
    const u8 expectBool[4] = {1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(raw, expectBool, 4), 0);
    float f;
    std::memcpy(&f, raw + 24 + 48, 4); // row 3 of the matrix holds the translation
    EXPECT_EQ(f, 4.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(raw[90 + i], 0);

    SerialiseIn r = rt.Reader();
    bool b2 = false;
    BOOL B2 = 0;
    MAv3 v2(0.0f, 0.0f, 0.0f);
    MAm4 m2 = MAm4::CreateIdentity();
    s16 h2 = 0;
    Serialise(r, b2);
    SerialiseBOOL(r, B2);
    Serialise(r, v2);
    Serialise(r, m2);
    Serialise(r, h2);
    EXPECT_TRUE(b2);
    EXPECT_EQ(B2, 7);
    EXPECT_EQ(v2.y(), 2.0f);
    EXPECT_EQ(m2[3][1], 5.0f);
    EXPECT_EQ(h2, -2);
}

TEST(SerialiseFields, ShortReadLeavesTheFieldAlone)
{
    CMemoryStream in;
    u8 two[2] = {9, 9};
    ASSERT_TRUE(in.Open(two, 2));
    SerialiseIn r(&in);
    u32 u = 0x12345678u;
    EXPECT_EQ(Serialise(r, u), 2u);
    EXPECT_EQ(u, 0x12345678u);
}

TEST(ByteWriter, LabelsAndPatchedOffsets)
{
    props::ByteWriter w;
    w.U32(0xDEADBEEFu).Label("body").Ref("rec", "body").Ref("rec").Align(16).Label("rec").U32(5);
    const props::Bytes& bytes = w.Finish();
    ASSERT_EQ(bytes.size(), 20u);
    auto word = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24; };
    EXPECT_EQ(word(4), 12u); // from the body's start
    EXPECT_EQ(word(8), 16u); // from the bytes' start
    w.PatchU32(16, 99).PatchU8(0, 1);
    EXPECT_EQ(word(16), 99u);
    EXPECT_EQ(bytes[0], 1);

    props::ByteWriter dangling;
    dangling.Ref("nowhere");
    EXPECT_THROW(dangling.Finish(), std::out_of_range);
    EXPECT_THROW(w.PatchU32(18, 0), std::out_of_range);
    EXPECT_THROW(w.Label("rec"), std::logic_error);
}

} // namespace
