// Sample banks from the disc's block files to the sound module: the upload record and its two
// parts, the play times, the cache, the user data handed to the caller, and the banks the loader
// refuses before anything is allocated or uploaded. Every fixture is made by the bank writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SoundFixture.h"
#include "Sound/ee/CVFDecoder.h"
#include "SoundObj/SoundLoader.h"
#include "blk/BlkWriter.h"
#include "BlkLoader.h"

namespace {

using kvtest::SoundTest;

// What the loader handed the callback.
struct UserData {
    int calls = 0;
    int size = -1;
    std::string name;
    // The caller's prm carries the UserData to fill. A name may take all 16 bytes without a
    // terminator, hence the bounded length. Null data is noted as "<null>" to keep it apart from
    // an empty name.
    static void Take(int size, const char* data, void* prm) {
        UserData& u = *static_cast<UserData*>(prm);
        ++u.calls;
        u.size = size;
        u.name = data ? std::string(data, strnlen(data, 16)) : "<null>";
    }
};

// A silent sample that takes up the given number of bytes in the bank. Two pcm values go in for
// each stored byte, so Bytes(1000) has 2000 values.
kvblk::SampleDesc Bytes(uint32_t bytes, uint16_t freq = 22050, bool loop = false) {
    kvblk::SampleDesc s;
    s.pcm.assign(2 * bytes, 0);
    s.freq = freq;
    s.loop = loop;
    return s;
}

// memcpy avoids reading the bytes through a misaligned pointer, and the division drops a tail
// shorter than four bytes: 64 bytes give the 16 words of an upload record.
std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> w(bytes.size() / 4);
    std::memcpy(w.data(), bytes.data(), 4 * w.size());
    return w;
}

TEST_F(SoundTest, ABankGoesUpInOnePartUpTo409600BytesAndInTwoBeyond) {
    struct Case {
        uint32_t pad;
        int parts;
    };
    for (const Case& c : {Case{0, 1}, Case{16, 2}}) {
        kvblk::BankDesc bank;
        // 408600 + 1000 bytes make exactly 409600. A pad of 0 stays at the limit; a pad of 16
        // leaves 16 bytes for the second part.
        bank.samples = {Bytes(409600 - 1000), Bytes(1000, 8000)};
        bank.padData = c.pad;
        Start(Block(2, bank));
        const int first = hw::sif::RpcCalls(RPC_UPLOAD_SAMPLE + 7), second = hw::sif::RpcCalls(RPC_UPLOAD_SAMPLE_EX + 7);
        ASSERT_TRUE(Snd().bank_load(7, BLK_FILE_COMMON, 2, nullptr, nullptr)) << c.pad;
        EXPECT_EQ(hw::sif::RpcCalls(RPC_UPLOAD_SAMPLE + 7), first + 1);
        EXPECT_EQ(hw::sif::RpcCalls(RPC_UPLOAD_SAMPLE_EX + 7), second + c.parts - 1);
        const std::vector<uint32_t> record = Words(hw::sif::LastRequest(RPC_UPLOAD_SAMPLE + 7));
        ASSERT_EQ(record.size(), 16u);
        // Word 0 is the sample count, words 1 and 3 are the addresses of the entries and the data,
        // word 2 is the size of the entries and word 4 the data bytes in this part. Both addresses
        // must be non-zero multiples of 16.
        EXPECT_EQ(record[0], 2u);
        EXPECT_EQ(record[2], 32u) << "two entries, raised to a multiple of 16";
        EXPECT_EQ(record[4], 409600u);
        EXPECT_TRUE(record[1] && record[1] % 16 == 0 && record[3] && record[3] % 16 == 0);
        for (int i = 5; i < 16; ++i) EXPECT_EQ(record[i], 0u) << i;
        if (c.parts == 2) {
            // The second request sends only the rest, 409616 - 409600 = 16 bytes, through the
            // buffer the first part used, so that one buffer serves both parts.
            const std::vector<uint32_t> second = Words(hw::sif::LastRequest(RPC_UPLOAD_SAMPLE_EX + 7));
            EXPECT_EQ(second[4], 16u);
            EXPECT_EQ(second[3], record[3]) << "the same data area";
        }
        EXPECT_EQ(hw::sound::Bank(7).dataBytes, 409600u + c.pad);
        EXPECT_EQ(hw::sif::IopHeapBlocks(), 0) << "the module keeps its own copy";
        m_pHold.reset();
    }
}

TEST_F(SoundTest, PlayTimesComeFromSizeAndRateAndLoopsRunForEver) {
    kvblk::BankDesc bank;
    bank.samples = {Bytes(22050), Bytes(1000, 8000), Bytes(500, 11025, true)};
    Start(Block(0, bank));
    ASSERT_TRUE(Snd().bank_load(3, BLK_FILE_COMMON, 0, nullptr, nullptr));
    // The expected times are size * 1600 / rate: 22050 * 1600 / 22050 = 1600 and 1000 * 1600 /
    // 8000 = 200.
    EXPECT_EQ(Snd().sample_query_time(3, 0), 1600);
    EXPECT_EQ(Snd().sample_query_time(3, 1), 200);
    EXPECT_EQ(Snd().sample_query_time(3, 2), -1);
    EXPECT_TRUE(Snd().sample_query_loop(3, 2));
    EXPECT_EQ(Snd().sample_query_time(3, 3), -2) << "no sample in that slot";
    // Cleared, the bank's samples are gone from the module and the driver.
    ASSERT_TRUE(Snd().bank_clear(3));
    EXPECT_FALSE(hw::sound::Bank(3).loaded);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(Snd().sample_query_time(3, s), -2);
}

TEST_F(SoundTest, TheCallbackGetsTheUserDataOrNothingWhetherOrNotTheLoadWorked) {
    struct Case {
        const char* what;
        int offset;
        int size; // -1: as written
        const char* name;
        bool loads;
    };
    kvblk::BankDesc with, without, broken, cut, nameOnly;
    with.samples = without.samples = {Bytes(64)};
    // The copy is taken before with gets its name and records, so cut holds just the 64-byte
    // sample; its claim to user data comes from the size set below.
    cut = with;
    cut.size = 1u << 20; // its user data runs past the file
    with.name = "CRASHES";
    // A record is a count byte, a type byte and the floats: two floats take 2 + 8 = 10 bytes and
    // none take 2, so with the 16-byte name the user data is 28 bytes long.
    with.records = {{1, {1.0f, 2.0f}, {}}, {7, {}, {}}};
    broken.samples = {Bytes(64, 0)};
    nameOnly = without;
    nameOnly.name = "SKIDS";
    kvblk::BlockDesc block;
    // The position in this list is the offset passed to bank_load. The empty optional at 4 is a
    // table entry with no bank, and with six entries the offset 6 is the first one past the table.
    block.banks = {with, without, broken, cut, std::nullopt, nameOnly};
    Start(block);
    const Case cases[] = {{"user data", 0, 16 + 10 + 2, "CRASHES", true},
                          {"no user data", 1, 0, "<null>", true},
                          {"a refused bank", 2, 0, "<null>", false},
                          {"user data cut short: only it is dropped", 3, 0, "<null>", true},
                          {"no bank stored", 4, 0, "<null>", false},
                          {"the 16-byte name alone", 5, 16, "SKIDS", true},
                          {"a bank past the table", 6, 0, "<null>", false}};
    for (const Case& c : cases) {
        UserData u;
        EXPECT_EQ(Snd().bank_load(4, BLK_FILE_COMMON, c.offset, &UserData::Take, &u), c.loads) << c.what;
        EXPECT_EQ(u.calls, 1) << c.what;
        EXPECT_EQ(u.size, c.size) << c.what;
        EXPECT_EQ(u.name, c.name) << c.what;
    }
}

// Start-up's four banks go into the slots the game plays them from; the answer is the last load's,
// and a bank missing from the disc leaves only its own slot empty.
TEST_F(SoundTest, StartUpLoadsTheFourPermanentBanksIntoTheirSlots) {
    struct Slot {
        int offset, bank, samples;
    };
    // The sample counts 1, 3, 4 and 2 all differ, so a bank that lands in another bank's slot
    // shows up as a wrong count.
    const Slot slots[] = {{OFFB_FRONTEND, IDB_FRONTEND, 1},
                          {OFFB_SUSPENSION, IDB_SUSPENSION, 3},
                          {OFFB_EXPLOSION, IDB_EXPLOSION, 4},
                          {OFFB_ARENA_FX, IDB_FIRESOUND, 2}};
    struct Case {
        const char* what;
        int missing; // the offset left out of the block, or -1
        bool result;
    };
    for (const Case& c : {Case{"all four", -1, true}, Case{"no fire bank", OFFB_ARENA_FX, false},
                          Case{"no suspension bank", OFFB_SUSPENSION, true}}) {
        kvblk::BlockDesc block;
        block.banks.resize(OFFB_ARENA_FX + 1);
        for (const Slot& s : slots) {
            if (s.offset == c.missing) continue;
            kvblk::BankDesc bank;
            bank.samples.assign(static_cast<size_t>(s.samples), Bytes(64));
            block.banks[static_cast<size_t>(s.offset)] = bank;
        }
        Start(block);
        EXPECT_EQ(LoadPermanentSamples(), c.result) << c.what;
        for (const Slot& s : slots) {
            const bool there = s.offset != c.missing;
            EXPECT_EQ(hw::sound::Bank(s.bank).samples, there ? s.samples : 0) << c.what << ", bank " << s.bank;
            EXPECT_EQ(Snd().sample_query_time(s.bank, s.samples - 1) != -2, there) << c.what << ", bank " << s.bank;
        }
        // Each case must start with no bank left over: a slot still filled from the case before
        // would hide a load that failed.
        ReleasePermanentSamples();
        m_pHold.reset();
        hw::sif::Reset();
        ForgetBanks();
    }
}

TEST_F(SoundTest, ACachedBankLoadsWithoutTheDisc) {
    kvblk::BankDesc bank;
    bank.samples = {Bytes(320)};
    bank.name = "CACHED";
    Start(Block(5, bank));
    CSoundLoader* loader = CSoundLoader::get();
    ASSERT_TRUE(loader->bank_cache(BLK_FILE_COMMON, 5));
    EXPECT_TRUE(loader->bank_cache(BLK_FILE_COMMON, 5));
    EXPECT_EQ(loader->bank_cached(BLK_FILE_COMMON, 5), 0);
    // The disc no longer holds the block file: only the cache can give the bank.
    WriteArchive({{"MEDIA/NOTHING.BIN", {1}}});
    for (int i = 0; i < 2; ++i) {
        UserData u;
        EXPECT_TRUE(Snd().bank_load(6, BLK_FILE_COMMON, 5, &UserData::Take, &u));
        EXPECT_EQ(u.name, "CACHED");
    }
    loader->flush_cache();
    EXPECT_EQ(loader->bank_cached(BLK_FILE_COMMON, 5), -1);
    // With the bank gone from both the cache and the disc the load must fail, which shows that the
    // two loads above came from the cache.
    EXPECT_FALSE(Snd().bank_load(6, BLK_FILE_COMMON, 5, nullptr, nullptr));
}

TEST_F(SoundTest, ABlockFileOpensOnceByNameAndAnUnreadableOneLeavesItsSlotFree) {
    kvblk::BankDesc one;
    one.samples = {Bytes(16)};
    Start(Block(0, one));
    CSoundLoader* loader = CSoundLoader::get();
    ASSERT_TRUE(loader->blocks[BLK_FILE_COMMON].bInUse);
    EXPECT_EQ(loader->blocks[BLK_FILE_COMMON].nOffsets, 1);
    WriteArchive({{"AUDIO/OTHER.BLK", {0, 0}}});
    // The archive now holds no stunts.blk, so this can succeed only because the slot is already
    // open.
    EXPECT_TRUE(Snd().block_init(BLK_FILE_COMMON, "audio\\stunts.blk")) << "already open: not read again";
    EXPECT_FALSE(Snd().block_init(5, "audio\\missing.blk"));
    EXPECT_FALSE(loader->blocks[5].bInUse);
    EXPECT_FALSE(Snd().block_init(6, "audio\\other.blk")) << "shorter than its size word";
    EXPECT_FALSE(loader->blocks[6].bInUse);
}

// A bank beyond the formats' limits is refused before anything is allocated or uploaded, and
// nothing of it plays.
TEST_F(SoundTest, ABankBeyondTheFormatsLimitsIsRefusedBeforeAnythingIsUploaded) {
    struct Case {
        const char* what;
        kvblk::BankDesc bank;
    };
    // Starts from a good bank of two 64-byte samples and applies one change, so the refusal has a
    // single cause. The pad of 819200, for example, brings the data to 819328 bytes, more than two
    // uploads of 409600 can carry.
    auto bank = [](auto change) {
        kvblk::BankDesc b;
        b.samples = {Bytes(64), Bytes(64)};
        change(b);
        return b;
    };
    const Case cases[] = {
        {"25 samples", bank([](kvblk::BankDesc& b) { b.samples.assign(25, Bytes(16)); })},
        {"no samples", bank([](kvblk::BankDesc& b) { b.cnt = 0; })},
        {"user data before the entries end", bank([](kvblk::BankDesc& b) { b.offs = 20; })},
        {"user data past the bank's end", bank([](kvblk::BankDesc& b) { b.offs = 1000; })},
        {"sample data over 819,200 bytes", bank([](kvblk::BankDesc& b) { b.padData = 819200; })},
        {"a one-shot at the rate 0", bank([](kvblk::BankDesc& b) { b.samples[1].freq = 0; })},
        {"a sample past the data", bank([](kvblk::BankDesc& b) { b.samples[1].size = 4096; })},
    };
    // kvcheck reads the file the same way and says what is wrong (first: it readies the game heap
    // once for the whole program).
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = kvblk::WriteBlock(Block(1, c.bank));
        std::vector<kvcheck::BlkBank> banks;
        std::string error;
        EXPECT_FALSE(kvcheck::LoadBlk(file.data(), file.size(), banks, error)) << c.what;
        // Block(1, bank) puts the bank at offset 1, so the table has two entries and the message
        // belongs to banks[1].
        ASSERT_EQ(banks.size(), 2u) << c.what;
        EXPECT_FALSE(banks[1].error.empty()) << c.what;
    }
    for (const Case& c : cases) {
        Start(Block(1, c.bank));
        const int uploads = hw::sif::RpcCalls(RPC_UPLOAD_SAMPLE + 9);
        UserData u;
        EXPECT_FALSE(Snd().bank_load(9, BLK_FILE_COMMON, 1, &UserData::Take, &u)) << c.what;
        // UserData starts with the size -1, so 0 shows that the callback was told of the refusal
        // and given no data.
        EXPECT_EQ(u.size, 0) << c.what;
        EXPECT_EQ(hw::sif::RpcCalls(RPC_UPLOAD_SAMPLE + 9), uploads) << c.what;
        EXPECT_EQ(hw::sif::IopHeapBlocks(), 0) << c.what;
        EXPECT_FALSE(hw::sound::Bank(9).loaded) << c.what;
        EXPECT_EQ(Snd().sample_query_time(9, 0), -2) << c.what;
        m_pHold.reset();
    }
}

TEST(SoundUserData, RecordsAreReadUpToTheFirstOneThatCannotBeTrusted) {
    struct Case {
        const char* what;
        std::vector<uint8_t> records; // after the 16-byte name
        std::vector<int> floats;      // per record read
    };
    auto f = [](float v) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Ten bytes: the count 2, the type 5 and two floats. It goes in front of the bad records to
    // show that a good one before them is still read.
    const std::vector<uint8_t> two = cat({{2, 5}, f(1.5f), f(-2.0f)});
    // The byte 0x90 is -112 as a signed char, so that record is two bytes long and the next
    // follows at once. The count 17 comes with all its 68 bytes of floats, so it is the limit of
    // 16 that ends the reading, not a lack of data. The count 3 comes with 4 of the 12 bytes it
    // needs.
    const Case cases[] = {
        {"the name alone", {}, {}},
        {"two records", cat({two, {0, 9}}), {2, 0}},
        {"a negative count carries no floats", cat({{0x90, 3}, two}), {0, 2}},
        {"a count over 16 ends it", cat({two, {17, 1}, std::vector<uint8_t>(68, 0)}), {2}},
        {"a record cut short ends it", cat({two, {3, 1}, f(1.0f)}), {2}},
        {"a lone count byte ends it", cat({two, {1}}), {2}},
    };
    HeapInit();
    for (const Case& c : cases) {
        std::vector<uint8_t> block(16, 0);
        // All 16 bytes are taken and none is a terminator, so hdr can hold only the first 15 and
        // its own closing zero.
        std::memcpy(block.data(), "SIXTEEN BYTES!!!", 16);
        block.insert(block.end(), c.records.begin(), c.records.end());
        CVFDecoder decode(static_cast<int>(block.size()), reinterpret_cast<const char*>(block.data()));
        CVFParam p;
        std::vector<int> got;
        while (decode(&p)) {
            got.push_back(p.args > 0 ? p.args : 0);
            EXPECT_STREQ(p.hdr, "SIXTEEN BYTES!!") << c.what;
        }
        EXPECT_EQ(got, c.floats) << c.what;
        // The copy is made from a decoder that has already run to its end, so a copied position
        // would yield no record at all.
        CVFDecoder again(decode);
        CVFParam q;
        if (!c.floats.empty()) {
            ASSERT_TRUE(again(&q)) << c.what << ": a copy starts again";
            if (c.floats[0] == 2) {
                EXPECT_EQ(q.type, 5);
                EXPECT_EQ(q.arg[0], 1.5f);
                EXPECT_EQ(q.arg[1], -2.0f);
            }
        }
    }
}

} // namespace
