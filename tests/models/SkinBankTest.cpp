// Skin banks: resolution in place (shared records, tagging with the entry's index, refusal of
// damaged banks with the bank left as it was), the look-up by index and the loader's renumbering.
#include <gtest/gtest.h>

#include <cstring>

#include "Animation/Skin.h"
#include "ModelsFixture.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Geometry.h"
#include "System/Heap/Heap.h"
#include "files/DiscFixture.h"
#include "skin/SkinWriter.h"

namespace {

// Three entries over two records: entries 0 and 2 share the long arm.
skin::BankDesc ThreeEntries() {
    skin::BankDesc b;
    b.skins = {skin::Arm(40.0f, 8.0f), skin::Arm(25.0f, 6.0f)};
    b.textures = skin::FlatMaterials({0x800000C0u, 0x8000C000u, 0x80C00000u}, 3);
    // In each entry the first number is the index that resolution stores in old_index and the
    // second picks the record, so indices 5 and 9 lead to record 0 and index 7 to record 1.
    b.entries = {{5, 0, 0}, {7, 1, 1}, {9, 0, 2}};
    return b;
}

std::vector<uint8_t> Write(const skin::BankDesc& desc, skin::Layout* layout = nullptr) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(skin::WriteSkinBank(desc, out, error, layout)) << error;
    return out;
}

// The copy goes through memcpy, so the word may start at any byte offset, but four bytes must
// exist from `at` on.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// The geometry starts AS_SKIN_RECORD_HEADER bytes into the record. Call this only after the bank
// has been resolved, since it follows the geometry's model pointer.
const RendererModel* FirstModel(const s_ASSkinBankEntry& e) {
    return reinterpret_cast<const ConvertedGeometry*>(e.skin + AS_SKIN_RECORD_HEADER)->model[0].get();
}

class SkinBankTest : public kvtest::ModelsTest {};

TEST_F(SkinBankTest, EntriesSharingARecordShareItsGeometryTaggedWithTheFirstEntrysIndex) {
    skin::Layout layout;
    std::vector<uint8_t> bytes = Write(ThreeEntries(), &layout);
    uint8_t* file = Copy(bytes);
    a_ASSkinBank bank{};
    ASSERT_EQ(asResolveSkinPointers(&bank, file, unsigned(bytes.size())), &bank) << asSkinBankLastError();
    ASSERT_EQ(bank.skinCount, 3u);
    EXPECT_EQ(bank.entries[0].skin, file + layout.records[0]);
    EXPECT_EQ(bank.entries[1].skin, file + layout.records[1]);
    // Sharing means the same address, not an equal copy: both entries point into the one record in
    // the file block.
    EXPECT_EQ(bank.entries[2].skin, bank.entries[0].skin);
    const auto* set = reinterpret_cast<SCompiledTsdHeader*>(file + layout.textureOffset);
    for (const s_ASSkinBankEntry& e : bank.entries) {
        // The entries array has room for more than the three skins in use. The bank was zeroed, so
        // the first null skin marks the end of the filled entries.
        if (!e.skin) break;
        EXPECT_EQ(e.tsd, set);
    }
    EXPECT_EQ(bank.entries[0].old_index, 5u);
    EXPECT_EQ(bank.entries[2].old_index, 9u);
    // Skin i draws with material i; the shared record keeps its first entry's material.
    const Tsm* materials = tsm(set);
    EXPECT_EQ(FirstModel(bank.entries[0])->buffer[0].material.get(), materials->material[0].get());
    EXPECT_EQ(FirstModel(bank.entries[1])->buffer[0].material.get(), materials->material[1].get());
    EXPECT_EQ(FirstModel(bank.entries[2])->buffer[0].material.get(), materials->material[0].get());
}

TEST_F(SkinBankTest, GetSkinTakesTheFirstEntryWithTheIndexOrFallsBackToEntryZero) {
    std::vector<uint8_t> bytes = Write(ThreeEntries());
    uint8_t* file = Copy(bytes);
    a_ASSkinBank bank{};
    ASSERT_NE(asResolveSkinPointers(&bank, file, unsigned(bytes.size())), nullptr);
    struct Case {
        unsigned index;
        unsigned entry;
    } cases[] = {{5, 0}, {7, 1}, {9, 2}, {6, 0}, {1000, 0}};
    for (const Case& c : cases) {
        s_ASSkin* s = asGetSkin(&bank, c.index);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->character, FirstModel(bank.entries[c.entry])) << c.index;
        EXPECT_EQ(s->tscHeader, bank.entries[c.entry].tsd);
        // asGetSkin allocates a new s_ASSkin for each call and the caller frees it; the geometry
        // and the texture set it points to belong to the bank.
        HeapFree(s);
    }
    a_ASSkinBank empty{};
    // The fallback needs an entry 0 to exist, so an empty bank gives null for index 0 too.
    EXPECT_EQ(asGetSkin(&empty, 0), nullptr);
}

TEST_F(SkinBankTest, ADamagedBankIsRefusedAndTheBankLeftAsItWas) {
    skin::Layout layout;
    const std::vector<uint8_t> good = Write(ThreeEntries(), &layout);
    // The offsets follow the file header: the entry count at 0, the texture set's offset at 4,
    // then 12 bytes per entry from 8. An entry's record offset is its second word, which puts
    // entry 0's at 12 and entry 1's at 24.
    struct Case {
        const char* what;
        size_t at;     // word to overwrite (SIZE_MAX: truncate to `value` bytes)
        uint32_t value;
    } cases[] = {
        {"25 entries", 0, 25},
        {"a count past the file", 0, 24},
        {"the texture set past the file", 4, uint32_t(good.size() + 64)},
        {"the texture set on the header", 4, 16},
        {"a record past the file", 12, uint32_t(good.size())},
        {"a record off its alignment", 12, layout.records[0] + 4},
        {"a record that is the texture set", 24, layout.textureOffset},
        {"a record on the header", 12, 0},
        {"a file cut in its header", SIZE_MAX, 6},
        {"a file cut in the texture set", SIZE_MAX, layout.textureOffset + 40},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so one fault cannot hide behind the one before it.
        std::vector<uint8_t> bytes = good;
        if (c.at == SIZE_MAX) bytes.resize(c.value);
        else Put32(bytes, c.at, c.value);
        // 24 entries need 296 bytes of header: past a file cut short.
        if (std::string(c.what) == "a count past the file") bytes.resize(200);
        a_ASSkinBank bank{};
        // The 77 is a marker: a refused bank must not be written to, not even its count.
        bank.skinCount = 77;
        EXPECT_EQ(asResolveSkinPointers(&bank, Copy(bytes), unsigned(bytes.size())), nullptr) << c.what;
        EXPECT_STRNE(asSkinBankLastError(), "") << c.what;
        EXPECT_EQ(bank.skinCount, 77u) << c.what;
    }
}

TEST_F(SkinBankTest, AnEmptyBankResolvesAndHandsOutNoSkin) {
    skin::BankDesc desc = ThreeEntries();
    // Only the entries are removed; the skins and textures stay in the description, so the bank
    // still has a texture set to resolve.
    desc.entries.clear();
    std::vector<uint8_t> bytes = Write(desc);
    a_ASSkinBank bank{};
    ASSERT_NE(asResolveSkinPointers(&bank, Copy(bytes), unsigned(bytes.size())), nullptr) << asSkinBankLastError();
    EXPECT_EQ(bank.skinCount, 0u);
    EXPECT_EQ(asGetSkin(&bank, 0), nullptr);
}

// This fixture builds on DiscTest for its archive and so does not run ModelsTest::SetUp, which is
// why the bin order is set here as well.
class SkinFileTest : public kvtest::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        std::memcpy(renderer_m().binOrder, kvtest::kBinOrder, sizeof kvtest::kBinOrder);
    }
};

TEST_F(SkinFileTest, TheLoaderNumbersTheSkinsByPositionAndReleasesItsBlock) {
    std::vector<uint8_t> bytes = Write(ThreeEntries());
    skin::BankDesc many = ThreeEntries();
    // The resize adds 22 entries to the three, giving 25, one more than a bank may hold.
    many.entries.resize(25, {0, 0, 0});
    WriteArchive({{"media/figures.skb", bytes}, {"media/many.skb", Write(many)}});
    a_ASSkinBank bank{};
    ASSERT_EQ(asLoadSkinBank(&bank, "media\\figures.skb"), &bank);
    ASSERT_NE(bank.buffer, nullptr);
    // The file's indices 5, 7 and 9 are replaced by 0, 1 and 2, so look-ups after loading go by
    // position. Without the renumbering, index 1 would match nothing below and fall back to entry
    // 0.
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(bank.entries[i].old_index, i);
    s_ASSkin* s = asGetSkin(&bank, 1);
    EXPECT_EQ(s->character, FirstModel(bank.entries[1]));
    // The skin is a block of its own and is freed separately; releasing the bank gives back only
    // the file's block.
    HeapFree(s);
    asReleaseSkinBank(&bank);
    EXPECT_EQ(bank.buffer, nullptr);

    a_ASSkinBank untouched{};
    // The count serves as a marker: a bank with too many entries and a missing file must both
    // leave it at 3 and the buffer null.
    untouched.skinCount = 3;
    EXPECT_EQ(asLoadSkinBank(&untouched, "media\\many.skb"), nullptr);
    EXPECT_EQ(asLoadSkinBank(&untouched, "media\\missing.skb"), nullptr);
    EXPECT_EQ(untouched.skinCount, 3u);
    EXPECT_EQ(untouched.buffer, nullptr);
}

} // namespace
