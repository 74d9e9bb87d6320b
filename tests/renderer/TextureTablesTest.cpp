// A texture set's tables read from files of their own (partitions, textures, substances,
// materials, or materials as plain substance lists), one after the other from the disc: they
// relocate to what the same set relocates to in one block, and a damaged table is refused with
// its file named, never read past.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Substance.h"
#include "files/DiscFixture.h"
#include "hw/memory.h"
#include "tsc/TscWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Holds each number from 0 to 20 once, and only entry 5 equals its own index. The set's bin 3
// stands at 11 here, so an index and its entry cannot be mistaken for each other.
constexpr uint32_t kBinOrder[21] = {2, 6, 8, 11, 17, 5, 7, 12, 10, 13, 18, 19, 20, 3, 4, 0, 1, 16, 15, 14, 9};

// Fills the picture from a palette of at most `colours` values, stepping 7 entries per texel and
// one more per row, so that neighbouring texels and rows differ. In a 16-wide picture of 40
// colours, texel 1 takes entry 7, which is 0x80070E15. The largest entry used, 39, multiplies to
// 0x274E75, so no carry reaches the top byte and it stays 0x80.
tsc::Image Picture(uint32_t w, uint32_t h, uint32_t colours) {
    tsc::Image img{w, h, {}};
    for (uint32_t i = 0; i < w * h; ++i) img.pixels.push_back(0x80000000u | ((i * 7 + i / w) % colours) * 0x010203u);
    return img;
}

// Two partitions (one texture each, the 8-bit one with its colour table), a decal substance and
// one without a TEX1 word, and materials of types 0 and 2 (odd, so cut to one substance).
tsc::SetDesc Desc() {
    tsc::SetDesc d;
    d.bin = 3;
    d.texturesPerPartition = 1;
    d.textures = {{Picture(16, 16, 40), tsc::Format::CT32}, {Picture(32, 16, 20), tsc::Format::T8}};
    tsc::SubstanceDesc decal;
    decal.texture = 0;
    decal.tfx = 1;
    tsc::SubstanceDesc plain;
    plain.texture = 1;
    plain.tex1 = false;
    plain.noTex1Marker = 0xCDCDCDCDu;
    // The third substance keeps its default description. It gives the tables a highest valid
    // substance index of 2, which the damage cases step just past with 3.
    d.substances = {decal, plain, {}};
    // The first material lists substance 1 before substance 0, so a loader that sorted the list or
    // took the table's order would be caught.
    d.materials = {{0, 0, {1, 0}}, {2, 0, {0, 1, 2}}, {0, 0, {2}}};
    return d;
}

// Builds the same description twice, as separate table files and as one block, so a difference
// after relocation can only come from the way it was loaded. The written bytes stay untouched in
// the members; tests stage or relocate copies of them.
class TextureTablesTest : public kvtest::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        std::memcpy(renderer_m().binOrder, kBinOrder, sizeof kBinOrder);
        std::string error;
        // A failed assertion in SetUp keeps the test body from running, so the tests can rely on
        // both forms having been written.
        ASSERT_TRUE(tsc::WriteTables(Desc(), tables, error)) << error;
        ASSERT_TRUE(tsc::WriteTsc(Desc(), set, error)) << error;
    }
    // Takes the tables as an argument so that a damaged copy can be staged in place of the good
    // ones. The archive names are upper case with forward slashes, while the tests load by
    // mixed-case names with backslashes, so each load also depends on the file layer matching the
    // two.
    void Stage(const tsc::TableFiles& t) {
        WriteArchive({{"MEDIA/SET.TSP", t.tsp}, {"MEDIA/SET.TST", t.tst}, {"MEDIA/SET.TSS", t.tss},
                      {"MEDIA/SET.TSM", t.tsm}, {"MEDIA/LISTS.TSM", t.materialLists}});
    }
    // Relocates a heap copy, which leaves `set` as it was written. The result is null when the
    // block is refused, so the caller checks it before use.
    SCompiledTsdHeader* RelocatedSet() {
        auto* p = static_cast<SCompiledTsdHeader*>(HeapAllocate(static_cast<unsigned>(set.size()), 128));
        std::memcpy(p, set.data(), set.size());
        return resolvePointers(p, static_cast<unsigned>(set.size()));
    }
    tsc::TableFiles tables;
    Bytes set;
};

// Same substance, as far as drawing can tell: its packet after relocation, its TEX1 word's place
// in the packet, and each reference's texture (by index, TEX0, texels and the clump's partition
// bin) and patched word.
void ExpectSameSubstance(const Substance* a, const Tst* ta, const Substance* b, const Tst* tb) {
    // The two sizes must agree before the bytes are compared, since one length serves both
    // packets. A failed ASSERT leaves only this helper; the calling test goes on with its next
    // substance.
    ASSERT_EQ(a->gifPacket.sizeInQuadWords, b->gifPacket.sizeInQuadWords);
    const unsigned char *pa = a->gifPacket.packet.get(), *pb = b->gifPacket.packet.get();
    // The packets can be equal only if they hold nothing that depends on where either copy lies in
    // memory.
    EXPECT_EQ(0, std::memcmp(pa, pb, 16 * a->gifPacket.sizeInQuadWords));
    EXPECT_EQ(a->alwaysLit, b->alwaysLit);
    // The negations compare only presence: both words exist or neither does. After that, testing
    // one side is enough to dereference both.
    ASSERT_EQ(!a->gifPacketTEX1, !b->gifPacketTEX1);
    if (a->gifPacketTEX1) {
        // The two packets lie at different addresses, so the word's distance from its own packet's
        // start is compared instead of the pointer.
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(a->gifPacketTEX1.get()) - pa,
                  reinterpret_cast<const unsigned char*>(b->gifPacketTEX1.get()) - pb);
    }
    ASSERT_EQ(a->numTextureReferences, b->numTextureReferences);
    for (int r = 0; r < a->numTextureReferences; ++r) {
        const Texture *x = a->texture[r].texture.get(), *y = b->texture[r].texture.get();
        ASSERT_EQ(!x, !y);
        if (!x) continue;
        // Subtracting each table's first texture turns the pointers into indices, which are
        // comparable across the two copies.
        EXPECT_EQ(x - ta->texture, y - tb->texture);
        EXPECT_EQ(x->TEX0, y->TEX0);
        EXPECT_EQ(x->clump->partition->bin.bin, y->clump->partition->bin.bin);
        const u32 n = textureDataBytes(x->TEX0, x->transferFormat);
        EXPECT_EQ(0, std::memcmp(x->rawTexture.get(), y->rawTexture.get(), n));
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(a->texture[r].textureAddressDestination.destination.get()) - pa,
                  reinterpret_cast<const unsigned char*>(b->texture[r].textureAddressDestination.destination.get()) - pb);
    }
}

TEST_F(TextureTablesTest, TablesFromTheirOwnFilesRelocateAsTheSetDoes) {
    Stage(tables);
    // The single block is relocated first to record its warnings. That text is then the expected
    // output of the four separate loads.
    testing::internal::CaptureStdout();
    SCompiledTsdHeader* h = RelocatedSet();
    const std::string setLog = testing::internal::GetCapturedStdout();
    ASSERT_NE(h, nullptr) << tscLastError();

    testing::internal::CaptureStdout();
    // The loads run in order of dependence: textures are given the partitions, substances the
    // textures, and materials the substances.
    Tsp* p = loadTsp("Media\\Set.tsp");
    Tst* t = loadTst("Media\\Set.tst", p);
    Tss* s = loadTss("Media\\Set.tss", t);
    Tsm* m = loadTsm("Media\\Set.tsm", s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), setLog) << "the same warnings, once each";
    ASSERT_TRUE(p && t && s && m) << tscLastError();
    EXPECT_EQ(hw::ToGuest(p) % 4, 0u);
    EXPECT_EQ(hw::ToGuest(t) % 128, 0u);

    ASSERT_EQ(p->numClumps, tsp(h)->numClumps);
    for (u32 i = 0; i < p->numClumps; ++i) {
        EXPECT_EQ(p->clump[i]->partition->bin.bin, tsp(h)->clump[i]->partition->bin.bin);
        EXPECT_EQ(p->clump[i]->partition->numClumps, 1u);
    }
    ASSERT_EQ(t->numTextures, tst(h)->numTextures);
    for (u32 i = 0; i < t->numTextures; ++i)
        EXPECT_EQ(t->texture[i].clump.get() - p->clump[0].get(), tst(h)->texture[i].clump.get() - tsp(h)->clump[0].get());
    ASSERT_EQ(s->numSubstances, tss(h)->numSubstances);
    for (u32 i = 0; i < s->numSubstances; ++i) {
        // Adds the index to failures reported inside the helper, which does not know which
        // substance it was given.
        SCOPED_TRACE("substance " + std::to_string(i));
        ExpectSameSubstance(tss(h)->substance[i].get(), tst(h), s->substance[i].get(), t);
    }
    ASSERT_EQ(m->numMaterials, tsm(h)->numMaterials);
    for (u32 i = 0; i < m->numMaterials; ++i) {
        const Material *a = tsm(h)->material[i].get(), *b = m->material[i].get();
        ASSERT_EQ(a->numSubstances, b->numSubstances) << "material " << i;
        EXPECT_EQ(a->materialType, b->materialType);
        for (u32 k = 0; k < a->numSubstances; ++k) {
            // The list runs on past the element named here, so it is indexed from that element's
            // address, with numSubstances as its bound.
            const Substance* x = (&a->substance[0])[k].get();
            const Substance* y = (&b->substance[0])[k].get();
            EXPECT_EQ(x - tss(h)->substance[0].get(), y - s->substance[0].get()) << "material " << i << ", " << k;
        }
    }
    // Material 0 lists substances 1 and 0. Its first one draws with texture 1, so the expected
    // clump is that texture's and not texture 0's.
    EXPECT_EQ(textureClump(m->material[0].get()), t->texture[1].clump.get());

    // The same materials as plain lists: built on the heap, each of type 0 with every substance
    // listed (so the type 2 material keeps its three).
    testing::internal::CaptureStdout();
    Tsm* lists = _loadTsm("Media\\Lists.tsm", s);
    // No warning is due here, because a plain list makes type 0 materials and none of them is cut
    // down.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(lists, nullptr) << tscLastError();
    const std::vector<std::vector<uint32_t>> expected = {{1, 0}, {0, 1, 2}, {2}};
    ASSERT_EQ(lists->numMaterials, expected.size());
    for (u32 i = 0; i < lists->numMaterials; ++i) {
        const Material* x = lists->material[i].get();
        const auto* block = reinterpret_cast<const uint8_t*>(lists);
        const auto* at = reinterpret_cast<const uint8_t*>(x);
        EXPECT_TRUE(at < block || at >= block + tables.materialLists.size()) << "material " << i << " is built apart";
        EXPECT_EQ(x->materialType, 0);
        ASSERT_EQ(x->numSubstances, expected[i].size());
        for (u32 k = 0; k < x->numSubstances; ++k)
            EXPECT_EQ((&x->substance[0])[k].get(), s->substance[expected[i][k]].get()) << i << ", " << k;
    }
}

// Copies bytes, so `at` need not be aligned, but all four bytes from `at` on must lie inside the
// vector.
void PutU32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

TEST_F(TextureTablesTest, ADamagedTableIsRefusedWithItsFileNamed) {
    struct Case {
        const char* what;
        std::function<void(tsc::TableFiles&)> damage;
        int refused; // 0 partitions, 1 textures, 2 substances, 3 materials, 4 material lists
        const char* line;
    };
    // Each case damages one table and leaves those before it good, so the refusal comes from the
    // table named in `refused`. Several values are the first invalid ones: clump 2 of two clumps,
    // substance 3 of three.
    const Case cases[] = {
        {"the partition table cut inside its clump list", [](tsc::TableFiles& f) { f.tsp.resize(6); }, 0,
         "Media\\Set.tsp: 2 entries run past the block\n"},
        {"a texture naming a clump the partition table has not", [](tsc::TableFiles& f) { PutU32(f.tst, 8 + 24 + 12, 2); },
         1, "Media\\Set.tst: texture 1 names clump 2, past the table\n"},
        {"texels past the end of the texture file", [](tsc::TableFiles& f) { f.tst.resize(f.tst.size() - 16); }, 1,
         "Media\\Set.tst: the texels of texture 2 lie outside the block\n"},
        {"a substance naming a texture past the table",
         [](tsc::TableFiles& f) {
             // The word at 4 follows the table's count and gives the offset of substance 0. The
             // texture index to damage lies 56 bytes into that record.
             uint32_t s0;
             std::memcpy(&s0, &f.tss[4], 4);
             PutU32(f.tss, s0 + 40 + 16, 9);
         },
         2, "Media\\Set.tss: substance 0 names texture 9, past the table\n"},
        {"a material naming a substance past the table",
         [](tsc::TableFiles& f) {
             uint32_t m0;
             std::memcpy(&m0, &f.tsm[4], 4);
             PutU32(f.tsm, m0 + 4, 3);
         },
         3, "Media\\Set.tsm: material 0 names substance 3, past the table\n"},
        {"a list naming a substance past the table",
         [](tsc::TableFiles& f) {
             // The offsets follow the count, four bytes each, so that of material 2 is at 4 + 4 *
             // 2 = 12. Its list starts with a count, which puts its first substance index at m2 +
             // 4.
             uint32_t m2;
             std::memcpy(&m2, &f.materialLists[12], 4);
             PutU32(f.materialLists, m2 + 4, 3);
         },
         4, "Media\\Lists.tsm: material 2 names substance 3, past the table\n"},
        {"a list longer than its file",
         [](tsc::TableFiles& f) {
             uint32_t m1;
             std::memcpy(&m1, &f.materialLists[8], 4);
             // Four bytes for each of 0x40000000 entries come to 2^32, which is 0 in 32 bits. A
             // bounds check that multiplied in 32 bits would let this count pass.
             PutU32(f.materialLists, m1, 0x40000000u);
         },
         4, "Media\\Lists.tsm: material 1 runs past the block\n"},
        {"a list offset outside its file", [](tsc::TableFiles& f) { PutU32(f.materialLists, 4, 0xFFFFFFF0u); }, 4,
         "Media\\Lists.tsm: material 0 lies outside the block\n"},
        {"the list table's count past its file", [](tsc::TableFiles& f) { PutU32(f.materialLists, 0, 0x20000000u); }, 4,
         "Media\\Lists.tsm: 536870912 entries run past the block\n"},
        {"an empty material file", [](tsc::TableFiles& f) { f.tsm.clear(); }, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the good tables each time, so damage does not pile up from case to case.
        tsc::TableFiles damaged = tables;
        c.damage(damaged);
        Stage(damaged);
        testing::internal::CaptureStdout();
        // A loader runs only if the table it needs was loaded, so the log ends with the first
        // refusal. The two material forms both depend on the substances alone, and both are tried.
        Tsp* p = loadTsp("Media\\Set.tsp");
        Tst* t = p ? loadTst("Media\\Set.tst", p) : nullptr;
        Tss* s = t ? loadTss("Media\\Set.tss", t) : nullptr;
        const bool materials = s && loadTsm("Media\\Set.tsm", s);
        const bool lists = s && _loadTsm("Media\\Lists.tsm", s);
        std::string log = testing::internal::GetCapturedStdout();
        // A material table that loads warns of its odd crunched material, as it always does.
        const std::string warning = "WARNING: Crunched damage material with odd number of substances\n";
        if (materials) {
            // The material table is loaded before the lists, so its warning must open the log.
            // Once it is removed, only the refusal under test is left.
            ASSERT_EQ(log.find(warning), 0u);
            log.erase(0, warning.size());
        }
        // With refused = 1 only the partitions load. With refused = 3 the first three tables and
        // the plain lists load, and with refused = 4 everything but the lists does.
        const bool loaded[] = {p != nullptr, t != nullptr, s != nullptr, materials, lists};
        // Each table needs the one before it; the two material forms are each other's alternative.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(loaded[i], i < c.refused || (c.refused >= 3 && i >= 3 && i != c.refused)) << "table " << i;
        // The whole remaining log is compared, so a second message fails too. The empty material
        // file is refused without a line.
        EXPECT_EQ(log, c.line);
    }
    // A file that is not on the disc gives null; the file layer reports it.
    EXPECT_EQ(loadTsp("Media\\None.tsp"), nullptr);
}

} // namespace
