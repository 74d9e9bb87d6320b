// The cassette recorder: run-length phrases, blocks shared by streams, the stored big-endian
// records, and libraries and streams from card or disc that must be refused.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "PadFixture.h"
#include "System/CassetteStream.h"
#include "System/MemoryStream.h"
#include "crdp/CrdpWriter.h"

namespace {

// A library of n blocks of `size` bytes in the game heap.
struct Library {
    // The member order matters: buffer is declared first, so its memory exists when the
    // initialiser list hands buffer.data() to lib.
    explicit Library(u16 n, u32 size = 128) : buffer(n * size), lib(buffer.data(), n, size) {}
    std::vector<u8> buffer;
    CCassetteLibrary lib;
};

// The stream's bytes in chain order, for as many bytes as its phrases take.
std::vector<u8> ChainBytes(const CCassetteLibrary& L, const CCassetteStream& s, size_t n) {
    // Walks a copy of the stream's start position through the library, so neither the recording
    // nor the playback position of the stream moves.
    std::vector<u8> out;
    CCassettePos p = s.streamStart;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(L.decodeUChar(&p));
        // The position moves on between bytes but not after the last one, where the chain may have
        // no further byte. A failed step ends the walk early, and the short result then fails the
        // caller's comparison.
        if (i + 1 < n && !const_cast<CCassetteLibrary&>(L).shiftCPosForward(&p, 1, 0)) break;
    }
    return out;
}

// Rewinds first, so the result holds the whole recording wherever an earlier playback stopped. The
// loop ends when playUChar returns false, and the value from that failed call is not added.
std::vector<u8> Play(CCassetteStream& s) {
    std::vector<u8> out;
    s.rewindPlayback();
    for (u8 v; s.playUChar(v);) out.push_back(v);
    return out;
}

// A phrase is either a count from 1 to 255 and one value to repeat, or a 0, a count and that many
// literal values. A lone value between runs is coded as a run of one, which takes two bytes where
// a literal phrase would take three. So 5 6 6 becomes 1 5, then 2 6, while 5 6 7 7 becomes 0 2 5
// 6, then 2 7.
TEST(Cassette, PhrasesOfShortSequences) {
    struct Case {
        std::vector<u8> values, phrases;
    } cases[] = {
        {{5, 5, 5}, {3, 5}},
        {{5, 6}, {0, 2, 5, 6}},
        {{5, 6, 6}, {1, 5, 2, 6}},
        {{5, 6, 7, 7}, {0, 2, 5, 6, 2, 7}},
        {{5, 6, 7, 8}, {0, 4, 5, 6, 7, 8}},
        {{5, 5, 6}, {2, 5, 1, 6}},
        {{5, 5, 6, 7}, {2, 5, 0, 2, 6, 7}},
        {{9}, {1, 9}},
    };
    for (const Case& c : cases) {
        Library L(8);
        int ok = 0;
        // The constructor reports through ok whether the stream got its first block. It has to be
        // 1 before anything can be recorded.
        CCassetteStream s(&L.lib, ok);
        ASSERT_EQ(ok, 1);
        for (u8 v : c.values) ASSERT_TRUE(s.recordUChar(v));
        // The raw phrases are compared as well as the played values, because a wrong but
        // self-consistent coding would still survive the round trip.
        EXPECT_EQ(ChainBytes(L.lib, s, c.phrases.size()), c.phrases);
        EXPECT_EQ(Play(s), c.values);
        EXPECT_EQ(kvcrdp::CodeRuns(c.values), c.phrases) << "the tools' coder agrees";
    }
}

// A count is one byte, so 256 equal values need two phrases: 255 7, then 1 7. The 256 alternating
// values become 0 255, the 255 literals at indices 2 to 256, and a run of one at 257 and 258,
// which makes 2 + 255 + 2 = 259 bytes.
TEST(Cassette, LongRunsAndLiteralsSplitAt255) {
    std::vector<u8> equal(256, 7), alternating;
    for (int i = 0; i < 256; ++i) alternating.push_back(static_cast<u8>(i & 1 ? 3 : 4));
    Library L(20);
    int ok = 0;
    CCassetteStream a(&L.lib, ok), b(&L.lib, ok);
    for (u8 v : equal) ASSERT_TRUE(a.recordUChar(v));
    for (u8 v : alternating) ASSERT_TRUE(b.recordUChar(v));
    EXPECT_EQ(ChainBytes(L.lib, a, 4), (std::vector<u8>{255, 7, 1, 7}));
    std::vector<u8> bb = ChainBytes(L.lib, b, 259);
    EXPECT_EQ(bb[0], 0);
    EXPECT_EQ(bb[1], 255);
    EXPECT_EQ(bb[257], 1);
    EXPECT_EQ(bb[258], alternating.back());
    EXPECT_EQ(Play(a), equal);
    EXPECT_EQ(Play(b), alternating);
}

TEST(Cassette, RandomSequencesRoundTripAndMatchTheToolsCoder) {
    // The fixed seed gives the same sequences on every run, so a reported round number can be
    // reproduced.
    std::mt19937 rng(12);
    for (int round = 0; round < 40; ++round) {
        std::vector<u8> values;
        // Lengths run from 1 to 1500, so the empty recording is not covered here.
        int n = 1 + static_cast<int>(rng() % 1500);
        u8 v = 0;
        for (int i = 0; i < n; ++i) {
            // Runs of varying length and stretches of noise.
            if (rng() % (round % 3 == 0 ? 2 : 40) == 0) v = static_cast<u8>(rng() % 4);
            // Every third round redraws the value with chance 1/2, the others with 1/40. The first
            // kind stresses literals and short runs, the second long runs. A redraw can also hit
            // the same value again, so a run may continue across it.
            values.push_back(v);
        }
        // Even at two coded bytes per value, 1500 values take 3000 bytes, far less than 200 blocks
        // of 128, so no recording here can fail for want of room.
        Library L(200);
        int ok = 0;
        CCassetteStream s(&L.lib, ok);
        for (u8 x : values) ASSERT_TRUE(s.recordUChar(x));
        std::vector<u8> coded = kvcrdp::CodeRuns(values);
        EXPECT_EQ(ChainBytes(L.lib, s, coded.size()), coded) << "round " << round;
        EXPECT_EQ(Play(s), values) << "round " << round;
    }
}

TEST(Cassette, PhrasesCrossBlocksAndInterleavedStreamsLinkTheirOwnBlocks) {
    // Four of the eight bytes in a block go to its previous and next links, two bytes each.
    Library L(4, 8); // 4 data bytes per block
    int ok = 0;
    CCassetteStream a(&L.lib, ok), b(&L.lib, ok);
    // Each stream fills its first block and takes a second one, alternately: blocks 0,1 then 2,3.
    for (u8 v : {1, 2, 3}) ASSERT_TRUE(a.recordUChar(v)); // 0 3 1 2 | 3
    for (u8 v : {4, 5, 6}) ASSERT_TRUE(b.recordUChar(v));
    // Both streams draw from the same counter, so 4 means that the library of four blocks is used
    // up.
    EXPECT_EQ(L.lib.nextBlock, 4);
    EXPECT_EQ(L.lib.getNextBlock(0), 2);
    EXPECT_EQ(L.lib.getNextBlock(1), 3);
    // 0xFFFF marks the end of a chain, so it can never serve as a block number.
    EXPECT_EQ(L.lib.getNextBlock(2), 0xFFFF);
    EXPECT_EQ(L.lib.getNextBlock(3), 0xFFFF);
    EXPECT_EQ(L.lib.getPrevBlock(2), 0);
    EXPECT_EQ(Play(a), (std::vector<u8>{1, 2, 3}));
    EXPECT_EQ(Play(b), (std::vector<u8>{4, 5, 6}));

    CMemoryStream ms;
    ASSERT_TRUE(ms.Open(MEMSTREAM_DATA, 256));
    ASSERT_TRUE(L.lib.save(&ms));
    const u8* raw = ms.GetRawBuffer();
    const std::vector<u8> header = {'J', 'C'};
    EXPECT_EQ(std::vector<u8>(raw, raw + 2), header);
    // The bytes are put together by hand, which keeps the check independent of the host's byte
    // order.
    EXPECT_EQ(raw[4] << 24 | raw[5] << 16 | raw[6] << 8 | raw[7], 4) << "data bytes per block, big-endian";
    EXPECT_EQ(raw[8] << 8 | raw[9], 4);
    // Next links of blocks 0..3 at 16 + 4b + 2.
    for (auto [block, next] : {std::pair{0, 2}, {1, 3}, {2, 0xFFFF}, {3, 0xFFFF}})
        EXPECT_EQ(raw[16 + 4 * block + 2] << 8 | raw[16 + 4 * block + 3], next) << block;
}

TEST(Cassette, RecordingStopsForGoodWhenBlocksRunOutAndStaysPlayable) {
    // Two blocks give 8 data bytes. The counting values form one literal phrase with a two-byte
    // head, so at most six of them fit.
    Library L(2, 8);
    int ok = 0;
    CCassetteStream s(&L.lib, ok);
    std::vector<u8> kept;
    u8 v = 0;
    while (s.recordUChar(v)) kept.push_back(v++);
    // Argument 1 asks about the recording side and 0 about playback. The second is asked below,
    // after Play has run the stream to its end.
    EXPECT_TRUE(s.AtEnd(1));
    EXPECT_FALSE(s.recordUChar(0)) << "locked for good";
    // The refused value must not show up in playback, nor may it spoil the phrase that was open
    // when the blocks ran out.
    EXPECT_EQ(Play(s), kept);
    EXPECT_TRUE(s.AtEnd(0));

    // Starts at 1 so that the check proves the constructor wrote the 0 itself.
    int second = 1;
    CCassetteStream none(&L.lib, second);
    EXPECT_EQ(second, 0) << "no block left for a new stream";
    EXPECT_FALSE(none.recordUChar(1));
}

// A stored library and stream with the stream's values, for the refusal cases.
struct Stored {
    std::vector<u8> library, stream;
};
Stored Store(const std::vector<u8>& values) {
    Library L(4, 8);
    int ok = 0;
    CCassetteStream s(&L.lib, ok);
    for (u8 v : values) s.recordUChar(v);
    CMemoryStream a, b;
    a.Open(MEMSTREAM_DATA, 256);
    // A stream record is 16 bytes, which this buffer matches exactly.
    b.Open(MEMSTREAM_DATA, 16);
    L.lib.save(&a);
    s.save(&b);
    EXPECT_TRUE(s.AtEnd(1)) << "a saved stream records no more";
    return {std::vector<u8>(a.GetRawBuffer(), a.GetRawBuffer() + a.GetLength()),
            std::vector<u8>(b.GetRawBuffer(), b.GetRawBuffer() + 16)};
}

// The library's sum covers the bytes after the 16-byte header, modulo 65536, and is stored
// big-endian in bytes 2 and 3. Damage cases renew it so that the loader gets past the checksum and
// must refuse for the reason under test.
void FixLibrarySum(std::vector<u8>& lib) {
    u16 sum = 0;
    for (size_t i = 16; i < lib.size(); ++i) sum = static_cast<u16>(sum + lib[i]);
    lib[2] = static_cast<u8>(sum >> 8);
    lib[3] = static_cast<u8>(sum);
}
// Here the sum lies in bytes 0 and 1 and covers the remaining 14, tag included. The tag case below
// leaves the sum stale and still expects the tag reason, so the loader has to look at the tag
// first.
void FixStreamSum(std::vector<u8>& rec) {
    u16 sum = 0;
    for (size_t i = 2; i < 16; ++i) sum = static_cast<u16>(sum + rec[i]);
    rec[0] = static_cast<u8>(sum >> 8);
    rec[1] = static_cast<u8>(sum);
}

// Loads a stored library then stream into a fresh library of 4 blocks.
std::pair<ECassetteLoad, std::vector<u8>> Load(std::vector<u8> lib, std::vector<u8> rec) {
    Library L(4, 8);
    CMemoryStream a, b;
    a.Open(lib.data(), static_cast<unsigned>(lib.size()));
    b.Open(rec.data(), static_cast<unsigned>(rec.size()));
    ECassetteLoad why = CASSETTE_LOAD_OK;
    int ok = 0;
    CCassetteStream s(&L.lib, ok); // made before the load, as a cassette makes its streams
    // The library goes first, because the stream's start is checked against the blocks that were
    // stored. Either failure returns its reason with no values.
    if (!L.lib.load(&a, &why)) return {why, {}};
    if (!s.load(&b, &why)) return {why, {}};
    return {why, Play(s)};
}

TEST(Cassette, StoredRecordsLoadBackAndDamagedOnesAreRefused) {
    kvtest::EnsureHeap();
    const std::vector<u8> values = {1, 1, 1, 2, 3, 4, 4, 9};
    const Stored good = Store(values);
    // The undamaged pair has to load first, or the refusals below would prove nothing about the
    // damage. These eight values code to ten bytes, 3 1 0 2 2 3 2 4 1 9, and so fill three blocks
    // of four.
    EXPECT_EQ(Load(good.library, good.stream), std::make_pair(CASSETTE_LOAD_OK, values));

    struct Case {
        const char* name;
        void (*damage)(Stored&);
        ECassetteLoad why;
    } cases[] = {
        {"library tag", [](Stored& s) { s.library[1] = 'X'; }, CASSETTE_LOAD_TAG},
        {"library data", [](Stored& s) { s.library[30] ^= 1; }, CASSETTE_LOAD_CHECKSUM},
        {"library cut short", [](Stored& s) { s.library.resize(20); }, CASSETTE_LOAD_SHORT},
        {"more blocks than the library",
         [](Stored& s) {
             // Byte 9 is the low byte of the block count, now one more than the four blocks of the
             // receiving library. The record is also lengthened, so it cannot be refused as cut
             // short instead.
             s.library[9] = 5;
             s.library.resize(16 + 5 * 12);
             FixLibrarySum(s.library);
         },
         CASSETTE_LOAD_TOOMANYBLOCKS},
        {"link past the stored blocks",
         [](Stored& s) {
             s.library[16 + 3] = 3; // block 0's next = 3, with 3 blocks stored
             FixLibrarySum(s.library);
         },
         CASSETTE_LOAD_BADLINK},
        {"stream byte 12 changed", [](Stored& s) { s.stream[12] ^= 4; }, CASSETTE_LOAD_CHECKSUM},
        {"stream tag", [](Stored& s) { s.stream[3] = 'Z'; }, CASSETTE_LOAD_TAG},
        {"stream starts in a block not stored",
         [](Stored& s) {
             // Blocks 0 to 2 are stored. Block 3 exists in the receiving library but holds nothing
             // from the record, so it is no valid start.
             s.stream[5] = 3;
             FixStreamSum(s.stream);
         },
         CASSETTE_LOAD_BADSTART},
        {"stream starts past its block's data",
         [](Stored& s) {
             // The offsets inside a block's data run from 0 to 3 here, so 4 is the first one
             // outside.
             s.stream[9] = 4;
             FixStreamSum(s.stream);
         },
         CASSETTE_LOAD_BADSTART},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so the changes do not add up.
        Stored s = good;
        c.damage(s);
        EXPECT_EQ(Load(s.library, s.stream).first, c.why) << c.name;
    }
}

TEST(Cassette, PlaybackStopsWhereTheChainEndsWhateverTheCountSays) {
    Stored s = Store({1, 2, 3, 4, 5});
    // Claim far more values than the blocks hold.
    s.stream[10] = 0x7F;
    FixStreamSum(s.stream);
    auto [why, played] = Load(s.library, s.stream);
    ASSERT_EQ(why, CASSETTE_LOAD_OK);
    // More than five values may come out. The phrase 0 5 1 2 3 4 5 leaves one byte of the second
    // block over, and the inflated count lets playback read on into it.
    ASSERT_GE(played.size(), 5u);
    // Four blocks of four data bytes at no more than 255 values a byte give 4080, well below the
    // count that was claimed.
    EXPECT_LT(played.size(), 4u * 4u * 255u) << "bounded by what the blocks can code";
    EXPECT_EQ(std::vector<u8>(played.begin(), played.begin() + 5), (std::vector<u8>{1, 2, 3, 4, 5}));
}

} // namespace
