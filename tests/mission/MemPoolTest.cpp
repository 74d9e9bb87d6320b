// The mission memory pool: its sizes looked up in "Media\\MemPool.mpf" (written by the mpf writer,
// read from the disc's archive), first-fit slots with a fall-back to the game heap, and shadow
// models in six capacity classes, recorded by capacity.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/DiscFixture.h"
#include "Mission/MemPool.h"
#include "System/ContentFault.h"
#include "System/File.h"
#include "System/Heap/Heap.h"
#include "mpf/MpfWriter.h"

namespace kvtest {
namespace {

// Shadow models stand in as distinct blocks whose capacity is remembered; every delete is noted.
struct ShadowRecorder {
    // Capacity by model, from creation until deletion. An empty map therefore means that every
    // model made has been deleted.
    std::map<ModifiableModel*, unsigned> live;
    std::vector<unsigned> deleted;
    // Blocks are kept even after their model is deleted, so no address comes back as a different
    // model within a test.
    std::vector<std::unique_ptr<char[]>> blocks;
};
// One shared recorder, because the pool takes plain function pointers, which cannot carry an
// object along.
ShadowRecorder& Shadows() {
    static ShadowRecorder s;
    return s;
}
// The model is only the address of a one-byte block. It can be stored and compared, but nothing
// may read or write through it.
ModifiableModel* RecordCreate(unsigned n) {
    Shadows().blocks.push_back(std::make_unique<char[]>(1));
    auto* m = reinterpret_cast<ModifiableModel*>(Shadows().blocks.back().get());
    Shadows().live[m] = n;
    return m;
}
void RecordDelete(ModifiableModel* m) {
    // at() throws for a model that is not live, so a second delete or a foreign pointer fails the
    // test.
    Shadows().deleted.push_back(Shadows().live.at(m));
    Shadows().live.erase(m);
}

// Has the pool make and delete its shadow models through the recorder, and puts the global pool,
// the content fault and the functions back after each test.
class MemPoolTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        Shadows() = {};
        // Must come before any pool is made, since the constructor creates the pooled shadow
        // models at once.
        CMemPool::SetShadowModelFunctions(&RecordCreate, &RecordDelete);
    }
    void TearDown() override {
        ContentFaultClear();
        CMemPool::SetShadowModelFunctions(nullptr, nullptr);
        g_pMemPool = nullptr;
        DiscTest::TearDown();
    }
    void PutPoolFile(const std::vector<uint8_t>& bytes) { WriteArchive({{"Media\\MemPool.mpf", bytes}}); }
    static unsigned Capacity(ModifiableModel* m) { return Shadows().live.at(m); }
};

using Counts = std::array<int32_t, 8>;
// Parts, props, then shadow models of capacity 4, 8, 16, 32, 64 and 96, the same order as in
// CountsOf and in the file's records.
constexpr Counts kDefaults{40, 20, 2, 2, 2, 2, 2, 2};

Counts CountsOf(const CMemPool& p) {
    return {p.m_npart, p.m_nprop, p.m_nshad4, p.m_nshad8, p.m_nshad16, p.m_nshad32, p.m_nshad64, p.m_nshad96};
}

TEST_F(MemPoolTest, SizesComeFromTheFirstMatchingRecordOrTheDefaultsAndADamagedFileStopsTheRun) {
    // The counts in a all differ, so two fields read in the wrong order would show.
    const Counts a{1, 2, 3, 4, 5, 6, 7, 8}, b{9, 9, 9, 9, 9, 9, 9, 9};
    // A record is an id, a type and its counts. For 8, 1 the search passes over 7, 1, takes a and
    // never reaches the second 8, 1 record.
    const std::vector<uint8_t> file = mpf::WriteMpf({{7, 1, b}, {8, 1, a}, {8, 1, b}, {8, 2, b}});
    // A damaged file still gives the mission a pool (the defaults) while the run is stopped.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int id, type;
        Counts expected;
        const char* fault; // "" when the file is sound
    };
    // The text's length includes its ending zero, so 127 letters make the 128 bytes still allowed.
    // In the last case the -1 stands in the prop place and must end up as the default 20.
    const Case cases[] = {
        {"first of two records for the pair", file, 8, 1, a, ""},
        {"same id, other type", file, 8, 2, b, ""},
        {"no record", file, 8, 3, kDefaults, ""},
        {"date text of exactly 128 bytes", mpf::WriteMpf({{8, 1, a}}, std::string(127, 'd')), 8, 1, a, ""},
        {"wrong magic", mpf::BreakMpf(file, mpf::Break::WrongMagic), 8, 1, kDefaults,
         "Media\\MemPool.mpf: the file does not start with \"DOD!\""},
        {"date text of 129 bytes", mpf::BreakMpf(file, mpf::Break::DateTooLong), 8, 1, kDefaults,
         "Media\\MemPool.mpf: the date text is longer than 128 bytes"},
        {"empty file", mpf::BreakMpf(file, mpf::Break::Empty), 8, 1, kDefaults, "Media\\MemPool.mpf: the file is empty"},
        {"header cut short", mpf::BreakMpf(file, mpf::Break::ShortHeader), 8, 1, kDefaults,
         "Media\\MemPool.mpf: the header is cut short"},
        // What followed the cut is lost, so even a record before it is not trusted.
        {"record before a cut one", mpf::BreakMpf(file, mpf::Break::TruncatedRecord), 8, 1, kDefaults,
         "Media\\MemPool.mpf: the last record is cut short"},
        {"a negative count", mpf::WriteMpf({{8, 1, {40, -1, 2, 2, 2, 2, 2, 2}}}), 8, 1, kDefaults,
         "Media\\MemPool.mpf: the mission's record holds a negative count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fault text outlasts the pool that raised it, so it is cleared for each case;
        // otherwise a sound file would seem to have failed.
        ContentFaultClear();
        PutPoolFile(c.bytes);
        CMemPool pool(c.id, c.type);
        EXPECT_EQ(CountsOf(pool), c.expected);
        EXPECT_STREQ(ContentFaultText(), c.fault);
    }
    // Without the file every mission gets the defaults, and nothing is wrong.
    ContentFaultClear();
    // The archive holds some other file, so that only the pool file is absent and not the disc.
    WriteArchive({{"Media\\other.dat", {1, 2, 3}}});
    EXPECT_EQ(CountsOf(CMemPool(8, 1)), kDefaults);
    EXPECT_STREQ(ContentFaultText(), "");
}

TEST_F(MemPoolTest, TheHeaderIsMagicLengthAndDateText) {
    const std::vector<uint8_t> file = mpf::WriteMpf({}, "1 May 2001");
    // Nine bytes, then the date: ten characters and the ending zero make 11, so 20 in all.
    EXPECT_EQ(file.size(), 9u + 11u);
    char date[MEMPOOL_MAX_DATE];
    // With no records in the file, the null entry pointer has nothing to receive, and the date is
    // still copied out.
    EXPECT_EQ(MemPoolScanFile(file.data(), static_cast<u32>(file.size()), 0, 0, nullptr, date), MEMPOOL_NOT_LISTED);
    EXPECT_STREQ(date, "1 May 2001");
    const std::vector<uint8_t> tooLong = mpf::BreakMpf(file, mpf::Break::DateTooLong);
    EXPECT_EQ(MemPoolScanFile(tooLong.data(), static_cast<u32>(tooLong.size()), 0, 0, nullptr, date),
              MEMPOOL_DATE_TOO_LONG);

    PutPoolFile(file);
    CFile f;
    ASSERT_TRUE(f.Open("Media\\MemPool.mpf", CFILE_READ));
    // A good header returns its length in bytes, here the whole file, and a bad one returns 0.
    EXPECT_EQ(CMemPool::CheckHeader(&f), 20);
    f.Close();
    PutPoolFile(mpf::BreakMpf(file, mpf::Break::WrongMagic));
    ASSERT_TRUE(f.Open("Media\\MemPool.mpf", CFILE_READ));
    EXPECT_EQ(CMemPool::CheckHeader(&f), 0);
}

TEST_F(MemPoolTest, PropsAreTakenFirstFitAndTheHeapServesWhatIsLeft) {
    CMemPool pool;
    g_pMemPool = &pool;
    std::vector<CProp*> props;
    for (int i = 0; i < 20; ++i) props.push_back(pool.NewProp());
    // Request i must get slot i, as the search starts from the lowest slot each time.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(props[i], &pool.props[i]);
    const unsigned usedBefore = totalUsed;
    CProp* heap = pool.NewProp();
    ASSERT_NE(heap, nullptr);
    EXPECT_TRUE(heap < pool.props || heap >= pool.props + 20) << "the 21st comes from the heap";
    EXPECT_GT(totalUsed, usedBefore);
    pool.DeleteProp(heap);
    EXPECT_EQ(totalUsed, usedBefore) << "a heap prop given back is freed";

    // Per-use fields are reset on the next hand-out; the rest keeps its last use.
    props[3]->FramesToMakeShadowsFor = -7;
    props[3]->frames_until_crash = 9;
    props[3]->m_isGeo = 1;
    props[3]->m_nFlags = 2;
    props[3]->PlayerClose = 1;
    // Slot 7 goes back before slot 3. A pool that reused the slot freed longest ago would give 7
    // next, while first fit gives 3 and then 7.
    pool.DeleteProp(props[7]);
    pool.DeleteProp(props[3]);
    CProp* again = pool.NewProp();
    EXPECT_EQ(again, props[3]) << "the lowest free slot is handed out first";
    // This field starts again at 3, not 0. PlayerClose is not among the fields reset, so its old 1
    // survives and callers cannot count on a blank prop.
    EXPECT_EQ(again->FramesToMakeShadowsFor, 3);
    EXPECT_EQ(again->frames_until_crash, 0);
    EXPECT_EQ(again->m_isGeo, 0);
    EXPECT_EQ(again->m_nFlags, 0u);
    EXPECT_EQ(again->PlayerClose, 1);
    EXPECT_EQ(pool.NewProp(), props[7]);
    pool.DeleteProp(nullptr);
}

TEST_F(MemPoolTest, ThirtyTwoSlotsTakeTwoBitmapWordsAndTheThirtyThirdIsFromTheHeap) {
    // Room for 32 parts and nothing else, which exactly fills one 32-bit word of flags.
    CMemPool pool(MemFileEntry{32, 0, 0, 0, 0, 0, 0, 0});
    g_pMemPool = &pool;
    std::vector<CPart*> parts;
    for (int i = 0; i < 32; ++i) parts.push_back(pool.NewPart());
    // The flag words are signed, so the full word is cast before it is compared with all bits set.
    EXPECT_EQ(static_cast<u32>(pool.PartFlags[0]), 0xFFFFFFFFu);
    EXPECT_EQ(pool.PartFlags[1], 0) << "the spare word stays clear";
    CPart* extra = pool.NewPart();
    EXPECT_TRUE(extra < pool.parts || extra >= pool.parts + 32);
    pool.DeletePart(extra);
    // No prop slots at all: every prop comes from the heap.
    CProp* prop = pool.NewProp();
    ASSERT_NE(prop, nullptr);
    pool.DeleteProp(prop);
    // Each part clears its own bit, so the word is 0 only if all 32 slots were found again from
    // their pointers.
    for (CPart* p : parts) pool.DeletePart(p);
    EXPECT_EQ(pool.PartFlags[0], 0);
}

TEST_F(MemPoolTest, APartGivenBackGivesBackItsChildSiblingAndShadows) {
    CMemPool pool;
    g_pMemPool = &pool;
    CPart* root = pool.NewPart();
    CPart* child = pool.NewPart();
    CPart* sibling = pool.NewPart();
    root->m_pChild = child;
    root->m_pSibling = sibling;
    // Takes both slots of class 4, so its flag word must be clear again once root is deleted.
    root->shadowVolumes[0] = pool.NewShadow(4);
    root->shadowVolumes[1] = pool.NewShadow(4);
    child->damage = 0.25f;
    // Only root is given back by the caller; the pool follows its child, sibling and shadow
    // pointers to free the rest.
    pool.DeletePart(root);
    EXPECT_EQ(pool.PartFlags[0], 0) << "all three slots are free";
    EXPECT_EQ(pool.Shad4Flags[0], 0);
    EXPECT_TRUE(Shadows().deleted.empty()) << "pooled shadow models are kept";
    CPart* reused = pool.NewPart();
    EXPECT_EQ(reused, root);
    // Links must be cleared on hand-out: a stale child pointer would make a later DeletePart give
    // back a slot that may be in use by then.
    EXPECT_EQ(reused->m_pChild, nullptr);
    // This is slot 1, the former child, still holding the damage of its last use.
    EXPECT_EQ(pool.NewPart()->damage, 0.25f) << "only the per-use fields are reset";

    // A pointer inside the array but off a slot's start is foreign and never freed.
    const unsigned used = totalUsed;
    // The pointer is neither a slot nor a heap block. Handing it to the heap because it matches no
    // slot would be wrong, so the heap's total must not change.
    pool.DeletePart(reinterpret_cast<CPart*>(reinterpret_cast<char*>(&pool.parts[5]) + 4));
    EXPECT_EQ(totalUsed, used);
}

TEST_F(MemPoolTest, ShadowModelsMoveUpAClassWhenFullThenComeFromTheHeap) {
    {
        CMemPool pool;
        EXPECT_EQ(Shadows().live.size(), 12u) << "two of each class, made at once";
        // A request takes the smallest class that holds it, so 8 and 6 use up both models of class
        // 8.
        ModifiableModel* eights[2] = {pool.NewShadow(8), pool.NewShadow(6)};
        EXPECT_EQ(Capacity(eights[0]), 8u);
        EXPECT_EQ(Capacity(eights[1]), 8u);
        ModifiableModel* five = pool.NewShadow(5);
        EXPECT_EQ(Capacity(five), 16u) << "class 8 full, class 16 free";
        EXPECT_EQ(Capacity(pool.NewShadow(1)), 4u);
        ModifiableModel* big = pool.NewShadow(97);
        EXPECT_EQ(Capacity(big), 97u) << "beyond the largest class: a heap model of the size asked";
        // Fill everything from 16 up; the next request of 16 goes to the heap at its own size.
        for (int i = 0; i < 1 + 2 + 2 + 2; ++i) pool.NewShadow(16);
        // Class 16 had one model left and 32, 64 and 96 two each, so the seven requests above
        // emptied them. Smaller classes are never tried, as they could not hold 16.
        ModifiableModel* overflow = pool.NewShadow(16);
        EXPECT_EQ(Capacity(overflow), 16u);
        // The 12 pooled models plus the two from the heap, of 97 and 16.
        EXPECT_EQ(Shadows().live.size(), 14u);

        pool.DeleteShadow(five);
        EXPECT_TRUE(Shadows().deleted.empty()) << "a pooled model is kept";
        // 9 needs class 16, where the slot just given back is the only one free.
        EXPECT_EQ(pool.NewShadow(9), five) << "and handed out again";
        pool.DeleteShadow(big);
        pool.DeleteShadow(overflow);
        EXPECT_EQ(Shadows().deleted, (std::vector<unsigned>{97, 16}));
        pool.DeleteShadow(nullptr);
    }
    EXPECT_TRUE(Shadows().live.empty()) << "the pool deletes its own models";
    // The two heap models deleted above and the pool's own 12, each deleted once.
    EXPECT_EQ(Shadows().deleted.size(), 2u + 12u);
}

TEST_F(MemPoolTest, DestroyingThePoolReleasesNoLinkedPartTwice) {
    // Taken before the pool exists, so the final comparison covers everything the pool allocates.
    const unsigned used = totalUsed;
    {
        CMemPool pool;
        g_pMemPool = &pool;
        CPart* a = pool.NewPart();
        CPart* b = pool.NewPart();
        a->m_pChild = b;
        b->m_pSibling = a; // a loop would recurse for ever if destruction followed links
        a->shadowVolumes[0] = pool.NewShadow(4);
        CProp* p = pool.NewProp();
        // The prop points at a part that the pool also owns as a slot, so releasing parts through
        // their props would release it twice.
        p->m_pRoot = a;
        // The global is cleared first, so the pool is destroyed while no global pool is set.
        g_pMemPool = nullptr;
    }
    EXPECT_EQ(totalUsed, used) << "arrays, bitmaps and pointer tables are all freed";
    EXPECT_TRUE(Shadows().live.empty());
}

} // namespace
} // namespace kvtest
