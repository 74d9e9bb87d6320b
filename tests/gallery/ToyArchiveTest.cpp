// The toy archive as the won-toy gallery reads it: the writer's archives load entry by entry, and
// every damaged header, entry, block and prop table is refused with its reason before anything is
// allocated or relocated, leaving the heap as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Game/WinToy/ToyArchive.h"
#include "Loaders.h"
#include "SystemSupport.h"
#include "System/Heap/Heap.h"
#include "toyarc/ToyArcWriter.h"

namespace {

struct Bytes {
    std::vector<uint8_t> data;
};

BOOL ReadBytes(void* pUser, u32 uOffset, void* pData, u32 uBytes) {
    const auto& b = static_cast<Bytes*>(pUser)->data;
    if (uOffset > b.size() || uBytes > b.size() - uOffset) return 0;
    std::memcpy(pData, b.data() + uOffset, uBytes);
    return 1;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class ToyArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        kvtoyarc::ArchiveDesc desc;
        desc.toys = {kvtoyarc::Toy(kvtoyarc::ColouredCrate(1.0f, 0x800000FFu)), kvtoyarc::Toy(kvprop::Fence(2.0f, 1.0f))};
        std::string error;
        ASSERT_TRUE(kvtoyarc::WriteToyArchive(desc, m_archive, error, &m_layout)) << error;
    }
    // Loads entry index from bytes; the block (if any) is freed. The reason on failure.
    std::string Load(const std::vector<uint8_t>& bytes, int index, _tagPROP** ppProp = nullptr, bool* pbAllocated = nullptr) {
        Bytes b{bytes};
        const ToyArchiveReader reader{&b, static_cast<u32>(bytes.size()), &ReadBytes};
        void* pBlock = nullptr;
        u32 uBytes = 0;
        std::string result;
        if (!ToyArchiveReadBlock(reader, index, &pBlock, &uBytes))
            result = ToyArchiveLastError();
        else if (_tagPROP* p = ToyBlockResolve(pBlock, uBytes)) {
            if (ppProp) *ppProp = p;
        } else
            result = ToyArchiveLastError();
        if (pbAllocated) *pbAllocated = pBlock != nullptr;
        if (pBlock) HeapFree(pBlock);
        return result;
    }
    std::vector<uint8_t> m_archive;
    kvtoyarc::Layout m_layout;
};

TEST_F(ToyArchiveTest, TheIndexTableHidesTheFirstNineGroupsAndMapsTheRestOntoTheArchive) {
    std::memset(gs_ToyIndexList, 0x55, sizeof gs_ToyIndexList);
    BuildToyIndexList();
    for (int i = 0; i < NUM_TOY_INDICES; ++i) EXPECT_EQ(gs_ToyIndexList[i], i < 9 ? -1 : i - 9) << "group " << i;
}

TEST_F(ToyArchiveTest, EveryEntryOfTheSampleArchiveLoadsAndBuildsItsModel) {
    std::vector<uint8_t> sample;
    std::string error;
    ASSERT_TRUE(kvtoyarc::WriteToyArchive(kvtoyarc::SampleArchive(), sample, error)) << error;
    for (int i = 0; i < kvtoyarc::kSampleEntries; ++i) {
        std::string line;
        EXPECT_TRUE(kvcheck::LoadToyArchiveEntry(sample.data(), sample.size(), i, line, error)) << "toy " << i << ": " << error;
    }
    // Entry 0 is the 1.2 crate: its record's radius is the one the gallery scales by.
    _tagPROP* p = nullptr;
    ASSERT_EQ(Load(sample, 0, &p), "");
    EXPECT_FLOAT_EQ(p->fBoundingSphere[3], 0.87f * 1.2f);
}

TEST_F(ToyArchiveTest, DamagedArchivesAreRefusedWithTheirReasonAndTheHeapIsLeftAsItWas) {
    const uint32_t block0 = m_layout.offsets[0], size0 = m_layout.sizes[0];
    const uint32_t prop0 = block0 + 16; // the table's first prop-record offset
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        int index;
        const char* reason; // a part of the refusal
        bool allocates;     // refused only once the block is read
    };
    const Case cases[] = {
        {"shorter than the header", [](auto& b) { b.resize(12); }, 0, "shorter than its 16-byte header", false},
        {"foreign magic", [](auto& b) { b[0] = 'X'; }, 0, "not \"ARCH\"", false},
        {"version 2", [](auto& b) { Put32(b, 4, 2); }, 0, "version is 2", false},
        {"index past the count", [](auto&) {}, 2, "not among the archive's 2", false},
        {"negative index", [](auto&) {}, -1, "not among", false},
        {"count past the file", [](auto& b) { Put32(b, 12, 0x10000000); }, 0x0FFFFFFF, "entry lies past the end", false},
        {"block past the file", [&](auto& b) { Put32(b, 16, static_cast<uint32_t>(b.size()) - 8); }, 0, "past the end of the archive", false},
        {"size wraps the offset", [&](auto& b) { Put32(b, 20, 0xFFFFFFF0u); }, 0, "past the end of the archive", false},
        {"block smaller than its head", [&](auto& b) { Put32(b, 20, 8); }, 0, "smaller than its header", false},
        {"block magic", [&](auto& b) { b[block0] = 'Q'; }, 0, "not \"PROP\"", true},
        {"block version 2", [&](auto& b) { Put32(b, block0 + 4, 2); }, 0, "version is 2, not 3", true},
        {"texture set past the block", [&](auto& b) { Put32(b, block0 + 8, size0 + 64); }, 0, "refused", true},
        {"record offset past the block", [&](auto& b) { Put32(b, prop0, size0 - 4); }, 0, "refused", true},
        {"count past the block", [&](auto& b) { Put32(b, block0 + 12, size0); }, 0, "refused", true},
        {"no record", [&](auto& b) { Put32(b, block0 + 12, 0); }, 0, "no prop record", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = m_archive;
        c.damage(bytes);
        bool allocated = false;
        const std::string reason = Load(bytes, c.index, nullptr, &allocated);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(allocated, c.allocates) << "a block the file cannot hold is refused before it is allocated";
        // A second, undamaged load still works: nothing the refusal left behind is in the way.
        EXPECT_EQ(Load(m_archive, 0), "");
    }
}

TEST_F(ToyArchiveTest, KvcheckReportsEachToyOrTheFirstRefusedOne) {
    std::string line, error;
    ASSERT_TRUE(kvcheck::LoadToyArchiveEntry(m_archive.data(), m_archive.size(), 1, line, error)) << error;
    EXPECT_NE(line.find("part(s)"), std::string::npos) << line;
    // A burning toy's tree is built without its fire, whose files a check has no disc for.
    kvtoyarc::ArchiveDesc burning;
    burning.toys = {kvtoyarc::Toy(kvprop::Hoop(1.5f))};
    std::vector<uint8_t> hoop;
    ASSERT_TRUE(kvtoyarc::WriteToyArchive(burning, hoop, error)) << error;
    EXPECT_TRUE(kvcheck::LoadToyArchiveEntry(hoop.data(), hoop.size(), 0, line, error)) << error;
    std::vector<uint8_t> bad = m_archive;
    Put32(bad, 20, 0xFFFF);
    EXPECT_FALSE(kvcheck::LoadToyArchiveEntry(bad.data(), bad.size(), 0, line, error));
    EXPECT_NE(error.find("past the end"), std::string::npos) << error;
}

} // namespace
