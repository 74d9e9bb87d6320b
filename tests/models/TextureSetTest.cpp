// Relocation of compiled texture sets made by the .tsc writer: pointers, the always-lit and
// TEX1 rules, material checks, bins, material groups, and refusal of damaged sets (nothing of a
// refused set is changed; a set relocated twice stays as it was).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ModelsFixture.h"
#include "Renderer/MaterialGroup.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"

using namespace kvtest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Relocation happens in place: on success the result is the block's own address, on refusal it is
// null. The size is the limit the set is checked against, so a test can pass less than the block
// really holds.
SCompiledTsdHeader* Relocate(uint8_t* block, size_t size) {
    return resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(block), static_cast<unsigned>(size));
}

// Copies byte by byte, so the offset need not be aligned for T. T sets how many bytes are
// overwritten, which is why callers spell it out instead of letting a literal decide. Nothing
// checks the offset against the block.
template <class T> void Poke(uint8_t* block, uint32_t at, T v) { std::memcpy(block + at, &v, sizeof v); }
// T appears only in the result, so it cannot be deduced and must be named at each call.
template <class T> T Peek(const uint8_t* block, uint32_t at) {
    T v;
    std::memcpy(&v, block + at, sizeof v);
    return v;
}

} // namespace

TEST_F(ModelsTest, RelocatedSetLinksMaterialsSubstancesTexturesAndPartitions) {
    tsc::SetDesc desc = OneTextureSet(tsc::Format::T8, 32, 32);
    desc.bin = 3;
    tsc::Layout L;
    // The writer reports where it put each record. Expected addresses below are the block's start
    // plus these offsets, independent of the pointers under test.
    auto bytes = Write(desc, &L);
    uint8_t* b = Copy(bytes);
    CaptureStdout();
    SCompiledTsdHeader* h = Relocate(b, bytes.size());
    EXPECT_EQ(GetCapturedStdout(), "");
    ASSERT_EQ(h, reinterpret_cast<SCompiledTsdHeader*>(b));
    // Both lengths turn to -1 as the mark of a relocated set. The mark alone does not suffice: a
    // set that merely carries a -1 is refused in DamagedSetsAreRefusedWhole.
    EXPECT_EQ(h->lengthPartitions, -1);
    EXPECT_EQ(h->lengthTextures, -1);

    Material* m = materialFromTsc(h, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, reinterpret_cast<Material*>(b + L.materials[0]));
    Substance* s = m->substance[0].get();
    EXPECT_EQ(s, reinterpret_cast<Substance*>(b + L.substances[0]));
    EXPECT_EQ(s->gifPacket.packet.get(), b + L.packets[0]);
    ASSERT_EQ(s->numTextureReferences, 2); // texels and colour table
    Texture* t = s->texture[0].texture.get();
    EXPECT_EQ(t, &tst(h)->texture[L.textureOf[0]]);
    EXPECT_EQ(s->texture[1].texture.get(), &tst(h)->texture[L.paletteOf[0]]);
    EXPECT_EQ(s->compressedClut.texture.get(), nullptr);
    // The patched words are the packet's TEX0_1 data word.
    EXPECT_EQ(s->texture[0].textureAddressDestination.destination.get(),
              reinterpret_cast<u64*>(b + L.packets[0] + 32));
    // Bit 37 is where TEX0 keeps the colour table's base (CBP), so the second reference patches
    // the palette address there, while the texel base sits at bit 0.
    EXPECT_EQ(s->texture[1].textureAddressDestination.shift, 37);
    EXPECT_EQ(t->clump.get(), tsp(h)->clump[0].get());
    TexturePartition* p = t->clump->partition.get();
    EXPECT_EQ(p, reinterpret_cast<TexturePartition*>(b + L.partitions[0]));
    // One clump means one pass through the bin order: stored bin 3 becomes 11.
    EXPECT_EQ(p->bin.bin, kBinOrder[3]);
    // The stored texel offset counts from the texture table, not from the block's start. It is
    // read from the untouched source bytes because relocation has already replaced it in the block
    // with a pointer.
    EXPECT_EQ(t->rawTexture.get(), b + L.tst + Peek<uint32_t>(bytes.data(), L.textureRecords[0] + 8));
    EXPECT_EQ(textureClump(m), t->clump.get());
}

TEST_F(ModelsTest, OldVersionWarnsOnceAndLoadsTheSame) {
    tsc::SetDesc desc = OneTextureSet();
    auto v3 = Write(desc);
    // The version is the one difference between the two sets, so the warning can come from nothing
    // else. Each relocation gets its own capture to show which of them printed it.
    desc.version = 2;
    auto v2 = Write(desc);
    uint8_t* a = Copy(v3);
    uint8_t* b = Copy(v2);
    CaptureStdout();
    ASSERT_NE(Relocate(a, v3.size()), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "");
    CaptureStdout();
    ASSERT_NE(Relocate(b, v2.size()), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "Warning: Old TSC version\n");
    // Same records, relative to their own blocks.
    auto* ha = reinterpret_cast<SCompiledTsdHeader*>(a);
    auto* hb = reinterpret_cast<SCompiledTsdHeader*>(b);
    // The blocks lie at different addresses, so the offsets from each block's start are compared,
    // not the pointers.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(materialFromTsc(ha, 0)) - a, reinterpret_cast<uint8_t*>(materialFromTsc(hb, 0)) - b);
}

TEST_F(ModelsTest, DecalSubstancesAreAlwaysLitAndDrawnModulated) {
    tsc::SetDesc desc = OneTextureSet();
    desc.substances.push_back(desc.substances[0]);
    desc.substances[1].tfx = 1; // DECAL
    // Substance 0 was never altered, so this copy starts out modulated and not as the decal made
    // just above.
    desc.substances.push_back(desc.substances[0]);
    desc.substances[2].tfx = 2; // HIGHLIGHT stays
    tsc::Layout L;
    auto bytes = Write(desc, &L);
    uint8_t* b = Copy(bytes);
    SCompiledTsdHeader* h = Relocate(b, bytes.size());
    ASSERT_NE(h, nullptr);
    const int expectLit[3] = {0, 1, 0};
    const uint64_t expectTfx[3] = {0, 0, 2};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tss(h)->substance[i]->alwaysLit, expectLit[i]);
        // Read from the relocated block, since the draw mode is rewritten inside the packet
        // itself. In TEX0 the texture function is the two bits from 35: the decal's stored 1 must
        // read back as 0, with alwaysLit carrying the difference.
        uint64_t tex0 = Peek<uint64_t>(b, L.packets[i] + 32);
        EXPECT_EQ((tex0 >> 35) & 3, expectTfx[i]);
    }
}

TEST_F(ModelsTest, Tex1MarkersBecomeNullAndAnOffsetPointsAtTheWord) {
    const uint32_t markers[] = {0xFFFFFFFFu, 0x99999999u, 0xCDCDCDCDu};
    for (uint32_t marker : markers) {
        SCOPED_TRACE(marker);
        tsc::SetDesc desc = OneTextureSet();
        // Without a TEX1 register the writer stores the marker where the offset would go. Each of
        // the three values must be recognised before the offset check, which refuses an offset
        // past the block.
        desc.substances[0].tex1 = false;
        desc.substances[0].noTex1Marker = marker;
        auto bytes = Write(desc);
        uint8_t* b = Copy(bytes);
        SCompiledTsdHeader* h = Relocate(b, bytes.size());
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(tss(h)->substance[0]->gifPacketTEX1);
    }
    tsc::Layout L;
    auto bytes = Write(OneTextureSet(), &L);
    uint8_t* b = Copy(bytes);
    SCompiledTsdHeader* h = Relocate(b, bytes.size());
    ASSERT_NE(h, nullptr);
    u64* tex1 = tss(h)->substance[0]->gifPacketTEX1.get();
    ASSERT_NE(tex1, nullptr);
    EXPECT_EQ(tex1[1], 0x14u); // the address word after it names TEX1_1
}

TEST_F(ModelsTest, CrunchedDamageMaterialsNeedAnEvenCount) {
    tsc::SetDesc desc = OneTextureSet();
    // Makes four substances, so that indices 0 to 3 used by the materials below are all in range.
    for (int i = 0; i < 3; ++i) desc.substances.push_back(desc.substances[0]);
    // The first number is the material's type, the list its substance indices. The first material
    // is type 2 with three substances and is cut to one with a warning; the second has four and
    // keeps them; the third is odd too, but of type 1.
    desc.materials = {{2, 0, {0, 1, 2}}, {2, 0, {0, 1, 2, 3}}, {1, 0, {3, 2, 1}}};
    auto bytes = Write(desc);
    uint8_t* b = Copy(bytes);
    CaptureStdout();
    SCompiledTsdHeader* h = Relocate(b, bytes.size());
    EXPECT_EQ(GetCapturedStdout(), "WARNING: Crunched damage material with odd number of substances\n");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(materialFromTsc(h, 0)->numSubstances, 1);
    EXPECT_EQ(materialFromTsc(h, 1)->numSubstances, 4);
    EXPECT_EQ(materialFromTsc(h, 2)->numSubstances, 3); // only type 2 is checked
    // The indices 3, 2, 1 keep their order, so slot 0 holds substance 3.
    EXPECT_EQ(materialFromTsc(h, 2)->substance[0].get(), tss(h)->substance[3].get());
}

TEST_F(ModelsTest, PartitionBinsGoThroughTheBinOrder) {
    // Bin 20 is the last one tested that still maps to a nonzero entry (9). The values 21, 25 and
    // 255 lie beyond that and must give 0 rather than whatever follows the table in memory.
    const struct {
        uint8_t stored, expected;
    } cases[] = {{0, 2}, {3, 11}, {20, 9}, {21, 0}, {25, 0}, {255, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(int(c.stored));
        tsc::SetDesc desc = OneTextureSet();
        desc.bin = c.stored;
        auto bytes = Write(desc);
        uint8_t* b = Copy(bytes);
        SCompiledTsdHeader* h = Relocate(b, bytes.size());
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(tsp(h)->clump[0]->partition->bin.bin, c.expected);
    }
    // Every clump entry remaps its partition's bin: with two clumps, stored bin 0 goes to entry 0
    // (2) and then to entry 2 (8); stored bin 25 to 0 and then to 2. Both clumps share it.
    const struct {
        // The middle case takes the same path as the other two: 3 goes to 11, and entry 11 then
        // gives 19.
        uint8_t stored, expected;
    } twice[] = {{0, 8}, {3, 19}, {25, 2}};
    for (auto c : twice) {
        SCOPED_TRACE(int(c.stored));
        tsc::SetDesc desc = OneTextureSet();
        desc.bin = c.stored;
        desc.clumpsPerPartition = 2;
        auto bytes = Write(desc);
        SCompiledTsdHeader* h = Relocate(Copy(bytes), bytes.size());
        ASSERT_NE(h, nullptr) << tscLastError();
        ASSERT_EQ(tsp(h)->numClumps, 2u);
        // The shared partition is what makes the second mapping land on an already mapped bin.
        // With a partition each, both bins would be mapped once.
        EXPECT_EQ(tsp(h)->clump[0]->partition.get(), tsp(h)->clump[1]->partition.get());
        EXPECT_EQ(tsp(h)->clump[1]->partition->bin.bin, c.expected);
    }
}

TEST_F(ModelsTest, MissingMaterialsGiveNull) {
    auto bytes = Write(OneTextureSet());
    uint8_t* b = Copy(bytes);
    SCompiledTsdHeader* h = Relocate(b, bytes.size());
    ASSERT_NE(h, nullptr);
    CaptureStdout();
    EXPECT_EQ(materialFromTsc(h, 1), nullptr);
    // The largest index catches a bounds check that adds one and wraps to 0, or that treats the
    // index as signed.
    EXPECT_EQ(materialFromTsc(h, 0xFFFFFFFFu), nullptr);
    // The space after each newline is part of the message, so the second warning starts with it.
    EXPECT_EQ(GetCapturedStdout(), "WARNING: missing material\n WARNING: missing material\n ");

    CMaterialGroup::GetMaterialGroup(MAT_MISSION)->SetGroup(h);
    CaptureStdout();
    // Looking up through a group stays silent when the group is invalid or has no set, unlike
    // materialFromTsc with a missing index. The capture around these calls checks that.
    EXPECT_EQ(GetMaterial(MAT_INVALID, 0), nullptr);
    EXPECT_EQ(GetMaterial(MAT_LEVEL, 0), nullptr);
    EXPECT_EQ(GetMaterial(MATERIAL_GROUPS, 0), nullptr);
    EXPECT_EQ(GetMaterial(MAT_MISSION, 0), materialFromTsc(h, 0));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(CMaterialGroup::GetMaterialGroup(MATERIAL_GROUPS), nullptr);
    EXPECT_FALSE(LoadMaterialGroup(MAT_INVALID, "Media\\TaskIcon.tsc"));
    CMaterialGroup::GetMaterialGroup(MAT_MISSION)->Release();
    // After the release the lookup must give null, so no caller can reach the set through this
    // group any more.
    EXPECT_EQ(GetMaterialGroup(MAT_MISSION), nullptr);
}

TEST_F(ModelsTest, ASetRelocatedTwiceIsUnchanged) {
    auto bytes = Write(OneTextureSet(tsc::Format::T4, 16, 16));
    uint8_t* b = Copy(bytes);
    ASSERT_NE(Relocate(b, bytes.size()), nullptr);
    std::vector<uint8_t> once(b, b + bytes.size());
    // The second call succeeds and returns the same block. Were the work repeated, the block's
    // address would be added to finished pointers and the bin mapped again, which the byte
    // comparison would show.
    EXPECT_EQ(Relocate(b, bytes.size()), reinterpret_cast<SCompiledTsdHeader*>(b));
    EXPECT_EQ(std::vector<uint8_t>(b, b + bytes.size()), once);
}

// A relocated set's -1 marks and absolute addresses are easy to write for a known load address:
// a file that copies them only counts as relocated while this program's own relocation of that
// block stands, so once the block went back to the heap the same bytes are refused.
TEST_F(ModelsTest, RelocatedBytesCountOnlyWhileTheirBlockStands) {
    auto bytes = Write(OneTextureSet(tsc::Format::T4, 16, 16));
    uint8_t* b = Copy(bytes);
    ASSERT_NE(Relocate(b, bytes.size()), nullptr);
    const std::vector<uint8_t> relocated(b, b + bytes.size());
    // The block just copied is the last entry. It leaves the fixture's list before being freed by
    // hand, so the list does not keep a pointer to freed memory.
    m_blocks.pop_back();
    HeapFree(b);
    uint8_t* again = Copy(relocated);
    // The copied bytes hold absolute addresses that fit this one address. In another block they
    // would be wrong anyway, and the refusal would prove nothing about the relocation record.
    ASSERT_EQ(again, b) << "the heap hands the same block out again";
    EXPECT_EQ(Relocate(again, relocated.size()), nullptr);
    EXPECT_NE(std::string(tscLastError()).find("relocated"), std::string::npos) << tscLastError();
}

// Every damage is refused before anything is changed.
TEST_F(ModelsTest, DamagedSetsAreRefusedWhole) {
    tsc::SetDesc desc = OneTextureSet(tsc::Format::T8, 32, 32);
    // A second substance gives the table a second entry for the "substance twice" case to
    // overwrite, and makes index 2 the first invalid one.
    desc.substances.push_back(desc.substances[0]);
    desc.materials.push_back({3, 2, {0, 1}});
    tsc::Layout L;
    const auto good = Write(desc, &L);
    const uint32_t size = static_cast<uint32_t>(good.size());
    const uint32_t s0 = L.substances[0], m0 = L.materials[0], t0 = L.textureRecords[0];
    // Each case damages a copy and names the length to pass; the first two leave the bytes alone
    // and shorten the length. Large counts aim at 32-bit wrap: 0x40000000 four-byte entries come
    // to 0 bytes. "Texels past the block" starts 16 bytes before the end, where a 32 x 32 T8 image
    // needs 1024.
    const struct {
        const char* name;
        std::function<void(uint8_t*)> damage;
        uint32_t length;
    } cases[] = {
        {"short header", [](uint8_t*) {}, 71},
        {"cut in the texels", [](uint8_t*) {}, size - 16},
        {"claims to be relocated", [&](uint8_t* b) { Poke<int32_t>(b, 28, -1); }, size},
        {"partition table past the block", [&](uint8_t* b) { Poke<uint32_t>(b, 24, size); }, size},
        {"clump count", [&](uint8_t* b) { Poke<uint32_t>(b, L.tsp, 0x40000000u); }, size},
        {"clump offset", [&](uint8_t* b) { Poke<uint32_t>(b, L.tsp + 4, size); }, size},
        {"clump partition", [&](uint8_t* b) { Poke<uint32_t>(b, L.partitions[0] + 32, size - 8); }, size},
        {"partition clump count", [&](uint8_t* b) { Poke<uint32_t>(b, L.partitions[0] + 16, 0x10000000u); }, size},
        {"texture count", [&](uint8_t* b) { Poke<uint32_t>(b, L.tst, 0x0AAAAAAAu); }, size},
        {"texture clump index", [&](uint8_t* b) { Poke<uint32_t>(b, t0 + 12, 1); }, size},
        {"texels past the block", [&](uint8_t* b) { Poke<uint32_t>(b, t0 + 8, size - L.tst - 16); }, size},
        {"texture size", [&](uint8_t* b) { Poke<uint64_t>(b, t0, Peek<uint64_t>(b, t0) | 0xFull << 26); }, size},
        {"substance table", [&](uint8_t* b) { Poke<uint32_t>(b, 40, 0xFFFFFFF0u); }, size},
        {"substance offset", [&](uint8_t* b) { Poke<uint32_t>(b, L.tss + 4, size); }, size},
        {"substance twice", [&](uint8_t* b) { Poke<uint32_t>(b, L.tss + 8, Peek<uint32_t>(b, L.tss + 4)); }, size},
        {"packet size", [&](uint8_t* b) { Poke<uint32_t>(b, s0, 0x10000000u); }, size},
        {"packet offset", [&](uint8_t* b) { Poke<uint32_t>(b, s0 + 4, size); }, size},
        {"TEX1 offset", [&](uint8_t* b) { Poke<uint32_t>(b, s0 + 12, size); }, size},
        {"texture reference index", [&](uint8_t* b) { Poke<uint32_t>(b, s0 + 56, 99); }, size},
        {"texture reference destination", [&](uint8_t* b) { Poke<uint32_t>(b, s0 + 48, size); }, size},
        {"texture reference shift", [&](uint8_t* b) { b[s0 + 52] = 64; }, size},
        {"reference count", [&](uint8_t* b) { b[s0 + 8] = 255; }, size},
        {"material table", [&](uint8_t* b) { Poke<uint32_t>(b, 32, size - 2); }, size},
        {"material count", [&](uint8_t* b) { Poke<uint32_t>(b, L.tsm, 0x3FFFFFFFu); }, size},
        {"material offset", [&](uint8_t* b) { Poke<uint32_t>(b, L.tsm + 4, size); }, size},
        {"material on its own table", [&](uint8_t* b) { Poke<uint32_t>(b, L.tsm + 4, 0); }, size},
        {"substance on the texture table", [&](uint8_t* b) { Poke<uint32_t>(b, L.tss + 4, L.tst + 8 - L.tss); }, size},
        {"material substance count", [&](uint8_t* b) { Poke<uint16_t>(b, m0, 0xFFFF); }, size},
        {"material substance index", [&](uint8_t* b) { Poke<uint32_t>(b, m0 + 4, 2); }, size},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t* b = Copy(good);
        c.damage(b);
        // Taken after the damage and before relocation, and over the full size even when a shorter
        // length is passed, so a write beyond that length would show as well.
        std::vector<uint8_t> before(b, b + size);
        EXPECT_EQ(Relocate(b, c.length), nullptr);
        // A refusal must also leave a reason behind, whichever check caught it.
        EXPECT_STRNE(tscLastError(), "");
        EXPECT_EQ(std::vector<uint8_t>(b, b + size), before);
    }
    // And the undamaged set loads.
    EXPECT_NE(Relocate(Copy(good), size), nullptr);
}
