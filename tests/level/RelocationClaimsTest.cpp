// The claims map the level, texture-set, geometry, prop and vehicle loaders refuse overlapping
// records with: claims of every size at every word position, across and along the map's 64-bit
// words, answer as a plain one-flag-per-word record of the same claims does.
#include "Renderer/RelocationClaims.h"
#include "System/Heap/Heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The reference: one flag per 32-bit word, marked whole on every claim.
struct Reference {
    std::vector<bool> words;
    explicit Reference(uint32_t length) : words((length + 3) / 4 + 1) {}
    bool Claim(uint64_t offset, uint64_t size)
    {
        bool free = true;
        for (uint64_t w = offset / 4; w < (offset + size + 3) / 4; ++w) {
            free = free && !words[w];
            words[w] = true;
        }
        return free;
    }
    uint64_t NextClaimed(uint64_t from, uint64_t end) const
    {
        for (uint64_t w = (from + 3) / 4; w * 4 < end; ++w)
            if (words[w])
                return w * 4;
        return end;
    }
};

class RelocationClaims : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool heap = [] { HeapInit(); return true; }();
        (void)heap;
    }

    // Every claimed word, every free word and the next claimed word from every offset agree.
    static void ExpectSame(const CRelocationClaims& claims, const Reference& ref, uint32_t length, const char* when)
    {
        for (uint32_t at = 0; at < length; at += 4)
            ASSERT_EQ(claims.IsClaimed(at), ref.words[at / 4]) << when << ": word at " << at;
        for (uint32_t from = 0; from <= length; ++from)
            ASSERT_EQ(claims.NextClaimed(from, length), ref.NextClaimed(from, length)) << when << ": from " << from;
    }
};

TEST_F(RelocationClaims, ClaimsOfEverySizeAnswerAsOneFlagPerWord)
{
    // Sizes around one and two map words (64 and 128 claimed words), at offsets on, just
    // before and just after a map word's edge, unaligned ones included.
    constexpr uint32_t kLength = 2048;
    const uint64_t sizes[] = {0, 1, 4, 5, 12, 96, 144, 252, 256, 260, 512, 516, 1000};
    const uint64_t offsets[] = {0, 2, 4, 248, 252, 254, 256, 260, 500, 508, 512, 1020};
    for (uint64_t size : sizes)
        for (uint64_t offset : offsets) {
            if (offset + size > kLength)
                continue;
            CRelocationClaims claims(kLength);
            ASSERT_TRUE(claims.Ready());
            Reference ref(kLength);
            // A record already standing in the middle of the map, so some claims meet it.
            EXPECT_EQ(claims.Claim(1024, 8), ref.Claim(1024, 8));
            EXPECT_EQ(claims.Claim(offset, size), ref.Claim(offset, size)) << offset << " + " << size;
            // The same range again is taken, unless it claimed no word.
            EXPECT_EQ(claims.Claim(offset, size), ref.Claim(offset, size)) << offset << " + " << size << " twice";
            ExpectSame(claims, ref, kLength, "after one claim");
        }
}

TEST_F(RelocationClaims, ManyRecordsInAnyOrderAnswerAsOneFlagPerWord)
{
    // A body whose length is not a whole number of map words, so the last word of the map is
    // partly past its end.
    for (uint32_t length : {1000u, 4096u, 4100u}) {
        CRelocationClaims claims(length);
        ASSERT_TRUE(claims.Ready());
        Reference ref(length);
        std::mt19937 rng(length);
        for (int i = 0; i < 300; ++i) {
            const uint64_t offset = (rng() % (length / 4)) * 4;
            const uint64_t size = std::min<uint64_t>(rng() % 300, length - offset);
            ASSERT_EQ(claims.Claim(offset, size), ref.Claim(offset, size)) << length << ": " << offset << " + " << size;
        }
        ExpectSame(claims, ref, length, "after many claims");
    }
}

// The fixed-size claims a tree walk makes per node (node, instance, a shadow instance's tail) and
// the largest one the map allows, at every word of bodies that end inside a map word and on its
// edge, beside a record already standing: they answer as the reference and as Claim does.
template <unsigned kWords>
void ExpectFixedClaimsAsTheReference(uint32_t length)
{
    for (uint64_t offset = 0; offset + 4 * kWords <= length; offset += 4) {
        CRelocationClaims claims(length), plain(length);
        ASSERT_TRUE(claims.Ready() && plain.Ready());
        Reference ref(length);
        const uint64_t standing = length / 2 & ~3u;
        claims.Claim(standing, 8);
        plain.Claim(standing, 8);
        ref.Claim(standing, 8);
        const bool expected = ref.Claim(offset, 4 * kWords);
        ASSERT_EQ(claims.template ClaimWords<kWords>(offset), expected) << kWords << " words at " << offset;
        ASSERT_EQ(plain.Claim(offset, 4 * kWords), expected) << kWords << " words at " << offset;
        ASSERT_FALSE(claims.template ClaimWords<kWords>(offset)) << kWords << " words at " << offset << " twice";
        for (uint32_t at = 0; at < length; at += 4)
            ASSERT_EQ(claims.IsClaimed(at), ref.words[at / 4]) << kWords << " words at " << offset << ": word at " << at;
    }
}

TEST_F(RelocationClaims, FixedSizeClaimsAnswerAsOneFlagPerWordUpToTheBodysEnd)
{
    for (uint32_t length : {1000u, 1024u, 1028u}) {
        SCOPED_TRACE(length);
        ExpectFixedClaimsAsTheReference<1>(length);
        ExpectFixedClaimsAsTheReference<3>(length);
        ExpectFixedClaimsAsTheReference<12>(length);
        ExpectFixedClaimsAsTheReference<24>(length);
        ExpectFixedClaimsAsTheReference<57>(length);
    }
}

TEST_F(RelocationClaims, NextClaimedStopsAtTheEndItIsGiven)
{
    CRelocationClaims claims(1024);
    ASSERT_TRUE(claims.Ready());
    claims.Claim(512, 4);
    EXPECT_EQ(claims.NextClaimed(0, 510), 510u); // the claimed word starts past the end
    EXPECT_EQ(claims.NextClaimed(0, 513), 512u);
    EXPECT_EQ(claims.NextClaimed(509, 1024), 512u);
    EXPECT_EQ(claims.NextClaimed(513, 1024), 1024u); // a word is found from its start only
    EXPECT_EQ(claims.NextClaimed(0, 0), 0u);
}

} // namespace
