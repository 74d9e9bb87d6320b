// Memory streams never read or write past their block; counting streams only measure.
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Exercises CMemoryStream over a caller's array, over blocks it allocates and in its counting
// mode. Reads, writes and copies start at the stream's current position and advance it, so the
// tests seek back before reusing a stream. The fixture sets up the game heap before each test,
// because owned blocks are drawn from it.
class MemoryStreamTest : public ::testing::Test {
protected:
    void SetUp() override { HeapInit(); }
};

TEST_F(MemoryStreamTest, ReadsAndWritesAreClippedToTheBlock) {
    uint8_t block[10];
    for (int i = 0; i < 10; ++i) block[i] = uint8_t(i);
    CMemoryStream s;
    ASSERT_TRUE(s.Open(block, sizeof block));
    struct Case { unsigned moveTo; unsigned n; unsigned done; unsigned after; } cases[] = {
        {0, 4, 4, 4}, {8, 4, 2, 10}, {10, 1, 0, 10}, {25, 4, 0, 10} /* a seek past the end stops at it */,
        {3, 0, 0, 3},
    };
    for (const Case& c : cases) {
        uint8_t buf[8] = {};
        s.MoveTo(c.moveTo);
        EXPECT_EQ(s.Read(buf, c.n), c.done) << "read at " << c.moveTo;
        EXPECT_EQ(s.GetPosition(), c.after);
        // With nothing read there is no byte to compare, and positions 10 and 25 would index past
        // the block.
        if (c.done) {
            EXPECT_EQ(buf[0], block[c.moveTo]);
        }
        s.MoveTo(c.moveTo);
        EXPECT_EQ(s.Write("abcdefgh", c.n), c.done) << "write at " << c.moveTo;
        EXPECT_EQ(s.GetPosition(), c.after);
    }
    s.MoveTo(2);
    s.Move(-5);
    EXPECT_EQ(s.GetPosition(), 0u);
    // Only two rows store bytes: four at 0, then two at 8, where the block ends after "ab". Bytes
    // 4 to 7 keep their first values.
    const uint8_t expect[10] = {'a', 'b', 'c', 'd', 4, 5, 6, 7, 'a', 'b'};
    EXPECT_EQ(std::memcmp(block, expect, 10), 0);
}

TEST_F(MemoryStreamTest, CountingStreamMeasuresWithoutStoring) {
    CMemoryStream s;
    ASSERT_TRUE(s.Open(MEMSTREAM_COUNT, 100));
    EXPECT_EQ(s.Write("abc", 3), 3u);
    EXPECT_EQ(s.Write("defgh", 5), 5u);
    // The length is what was written, 3 + 5, not the 100 given to Open.
    EXPECT_EQ(s.GetLength(), 8u);
    EXPECT_EQ(s.GetRawBuffer(), nullptr);
    CMemoryStream d;
    ASSERT_TRUE(d.Open(MEMSTREAM_DATA, 8));
    EXPECT_FALSE(s.CopyTo(&d)) << "a counting stream has no bytes to give";
    EXPECT_FALSE(s.Open(4, 10));
    EXPECT_FALSE(s.Open(0u, 10u));
}

TEST_F(MemoryStreamTest, CopiesRefuseToOverflowAndShortSourcesFail) {
    CMemoryStream src, dst;
    ASSERT_TRUE(src.Open(MEMSTREAM_DATA, 16));
    ASSERT_TRUE(dst.Open(MEMSTREAM_DATA, 12));
    std::memcpy(src.GetRawBuffer(), "0123456789ABCDEF", 16);
    EXPECT_FALSE(dst.CopyFrom(&src, 13)) << "would overflow the block";
    EXPECT_EQ(src.GetPosition(), 0u) << "nothing read from the source";
    EXPECT_TRUE(dst.CopyFrom(&src, 12));
    EXPECT_EQ(std::memcmp(dst.GetRawBuffer(), "0123456789AB", 12), 0);
    // Rewinding gives the target its 12 bytes of room back, so the refusal below can only come
    // from the source.
    dst.MoveTo(0);
    EXPECT_FALSE(dst.CopyFrom(&src, 8)) << "only four bytes left in the source";

    // Copying starts at the source's position: 16 - 10 leaves six bytes, just what the target
    // holds.
    src.MoveTo(10);
    CMemoryStream out;
    ASSERT_TRUE(out.Open(MEMSTREAM_DATA, 6));
    EXPECT_TRUE(src.CopyTo(&out));
    EXPECT_EQ(std::memcmp(out.GetRawBuffer(), "ABCDEF", 6), 0);
    src.MoveTo(16);
    EXPECT_FALSE(src.CopyTo(&out)) << "nothing from the end";
}

TEST_F(MemoryStreamTest, OwnedBlocksComeFromTheGameHeapAndGoBackOnClose) {
    unsigned before = totalUsed;
    auto* s = new CMemoryStream;
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(hw::InMainMemory(s));
    ASSERT_TRUE(s->Open(MEMSTREAM_DATA, 4096));
    EXPECT_TRUE(hw::InMainMemory(s->GetRawBuffer(), 4096));
    // A new stream already holds one reference, so this makes two. The second Release gives back
    // both the object and its block, and the pointer is dead after it.
    s->AddRef();
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(totalUsed, before);
}

} // namespace
