// Run-time geometry: batch sizes and templates per format, models built in code, stored blocks
// from the geometry writer relocated against a texture set's materials, and ".gps" files read
// as the winner's floor is read, damaged ones refused.
#include <gtest/gtest.h>

#include <cstring>

#include "ModelsFixture.h"
#include "Renderer/Geometry.h"
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"
#include "gps/GpsWriter.h"

using namespace kvtest;

namespace {

// Copies the word out with memcpy, since callers pass byte offsets that need not suit a direct
// 32-bit read. The value is in the host's byte order, and nothing checks the offset against the
// block's length.
uint32_t Word(const void* p, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, 4);
    return v;
}

// No two vertices are equal: x is the triangle's number and y the corner's. With n = 15 that is 45
// vertices, enough to spill out of a 42-entry batch. Fields not set here keep the defaults of
// gps::Triangle.
std::vector<gps::Triangle> Triangles(int n) {
    std::vector<gps::Triangle> t;
    for (int i = 0; i < n; ++i) {
        gps::Triangle x;
        for (int k = 0; k < 3; ++k) {
            x.v[k].x = float(i);
            x.v[k].y = float(k);
            x.v[k].z = -float(i + k);
            x.v[k].s = 0.25f * k;
            x.v[k].t = 0.5f;
        }
        t.push_back(x);
    }
    return t;
}

// A set of n materials; material i uses substance i, textured unless untextured is set.
std::vector<uint8_t> Materials(int n, bool untextured = false) {
    tsc::SetDesc s;
    s.textures.push_back({Picture(16, 16, 4), tsc::Format::CT32});
    for (int i = 0; i < n; ++i) {
        s.substances.push_back({});
        // -1 means no texture. Otherwise all substances name texture 0, so every material of the
        // set leads to the same clump, clump[0].
        s.substances.back().texture = untextured ? -1 : 0;
        s.materials.push_back({0, 0, {uint32_t(i)}});
    }
    return Write(s);
}

} // namespace

// A full format 0 batch holds 42 entries: 40 bytes of leading words, 252 of positions, 4, 168 of
// colours, 24, 168 of coordinates and 12, or 668. A batch of one takes 96, its six position bytes
// padded to eight, so 43 entries give 764. The result is the plain sum of the batches, not rounded
// up to 16 bytes. Formats 1, 2 and 6 and a count of zero give 0.
TEST(Geometry, RawSizesPerFormat) {
    const struct {
        unsigned char format;
        unsigned entries, bytes;
    } cases[] = {{0, 42, 668}, {0, 43, 764}, {0, 1, 96},  {3, 25, 836}, {3, 26, 904}, {4, 42, 920},
                 {5, 42, 648}, {5, 0, 0},    {2, 10, 0},  {1, 10, 0},   {6, 10, 0},   {0, 84, 1336}};
    for (auto c : cases) EXPECT_EQ(rawGeometrySize(c.format, c.entries), c.bytes) << int(c.format) << "," << c.entries;
}

TEST_F(ModelsTest, NewRawGeometryWritesEveryBatchTemplate) {
    unsigned char* raw = newRawGeometry(GPS2_FORMAT, 43);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(raw) % 128, 0u);
    // Batch 1: 42 entries; unpacks of positions, colours and coordinates with 0xC000 | address.
    EXPECT_EQ(Word(raw, 0), 0x6E01C000u);
    EXPECT_EQ(Word(raw, 4), 42u);
    EXPECT_EQ(Word(raw, 8), 0x05000001u);
    EXPECT_EQ(Word(raw, 12), 0x01000103u);
    EXPECT_EQ(Word(raw, 32), 0x4B007F82u);
    // The byte after the command is the entry count: 0x2A is 42 here, and the one-entry batch
    // below has 0x01 in the same place. The positions start right after this word, at 40.
    EXPECT_EQ(Word(raw, 36), 0x692AC001u);
    // 42 positions of six bytes take 252, which puts this word at 292 and the colours at 296.
    EXPECT_EQ(Word(raw, 40 + 252), 0x6E2AC002u);
    EXPECT_EQ(Word(raw, 296 + 168 + 16), 0x45000000u);
    EXPECT_EQ(Word(raw, 296 + 168 + 20), 0x652AC003u);
    EXPECT_EQ(Word(raw, 656), 0x17000000u);
    EXPECT_EQ(Word(raw, 660), 0x05000000u);
    EXPECT_EQ(Word(raw, 664), 0x01000101u);
    // Batch 2: one entry, then zero words to the 16-byte boundary.
    EXPECT_EQ(Word(raw, 668), 0x6E01C000u);
    EXPECT_EQ(Word(raw, 672), 1u);
    // The same word as at 36 in the first batch, moved on by that batch's 668 bytes. Batches
    // follow each other directly, and padding comes only after the last one.
    EXPECT_EQ(Word(raw, 668 + 36), 0x6901C001u);
    EXPECT_EQ(Word(raw, 760), 0x01000101u);
    // The data ends at 764 and the block is filled up to 768, so this word still belongs to the
    // allocation.
    EXPECT_EQ(Word(raw, 764), 0u);
    deleteRawGeometry(raw, GPS2_FORMAT);

    // The shadow format has no coordinates: its template holds a NOP where an UNPACK with no
    // data behind it would swallow the reset words.
    raw = newRawGeometry(SHADOWGPS2_FORMAT, 42);
    // Each entry here has eight bytes, so 42 of them run from 296 to 632, where the NOP stands.
    EXPECT_EQ(Word(raw, 292), 0x6D2AC002u);
    EXPECT_EQ(Word(raw, 632), 0u);
    EXPECT_EQ(Word(raw, 636), 0x17000000u);
    EXPECT_EQ(Word(raw, 644), 0x01000101u);
    deleteRawGeometry(raw, SHADOWGPS2_FORMAT);

    // 25 entries fill one batch of this format. Positions are 12 bytes each and start at 16, so
    // they end at 16 + 300 = 316.
    raw = newRawPps2Geometry(25);
    EXPECT_EQ(Word(raw, 8), 0x01000104u);
    EXPECT_EQ(Word(raw, 12), 0x6819C001u);
    // Colours right after the positions (one per four quadwords), then sizes and coordinates.
    EXPECT_EQ(Word(raw, 16 + 300), 0x6E19C004u);
    EXPECT_EQ(Word(raw, 320 + 100), 0x01000204u);
    // 0x32 is 50, two for each of the 25 particles. At eight bytes each they run from 428 to 828,
    // where the closing words begin.
    EXPECT_EQ(Word(raw, 424), 0x6D32C002u); // two vectors per particle
    EXPECT_EQ(Word(raw, 828), 0x17000000u);
    deleteRawGeometry(raw, PPS2_FORMAT);

    // Both cases have a raw size of 0, and the answer is null instead of an empty block.
    EXPECT_EQ(newRawGeometry(2, 10), nullptr);
    EXPECT_EQ(newRawGeometry(GPS2_FORMAT, 0), nullptr);
}

// Stamps the run-time templates over a copy of the writer's batches and expects no byte to change.
// This holds only if both sides agree on every fixed word and writeBatchTemplates leaves the
// vertex data between them alone.
TEST_F(ModelsTest, WriterBatchesCarryTheGamesTemplates) {
    gps::ModelDesc m;
    m.buffers.push_back({0, Triangles(15)}); // 45 vertices: 42 + 3
    std::vector<uint8_t> g = gps::WriteGeometry({m});
    // Follows the stored offsets: the word at 4 locates the first model, the word at 20 in the
    // model its first buffer, and the buffer's first word the raw batches. All are counted from
    // the start of the block.
    uint32_t buffer = Word(g.data(), Word(g.data(), 4) + 20);
    uint32_t raw = Word(g.data(), buffer);
    ASSERT_EQ(Word(g.data(), buffer + 4), 45u);
    std::vector<uint8_t> ours(g.begin() + raw, g.begin() + raw + rawGeometrySize(GPS2_FORMAT, 45));
    std::vector<uint8_t> theirs = ours;
    writeBatchTemplates(GPS2_FORMAT, theirs.data(), 42);
    writeBatchTemplates(GPS2_FORMAT, theirs.data() + batchSize(GPS2_FORMAT, 42), 3);
    EXPECT_EQ(ours, theirs);
    // The upper half of this word is the size in quadwords, rounded up: 668 + 124 = 792 bytes make
    // 50. The lower half holds the format.
    EXPECT_EQ(Word(g.data(), buffer + 24) >> 16, (rawGeometrySize(GPS2_FORMAT, 45) + 15) / 16);
}

TEST_F(ModelsTest, NewModelIsOneBlockOfModelBuffersAndGeometry) {
    auto setBytes = Materials(2);
    SCompiledTsdHeader* h = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(Copy(setBytes)),
                                            static_cast<unsigned>(setBytes.size()));
    ASSERT_NE(h, nullptr);
    MAv4 scale(2.0f, 3.0f, 4.0f, 1.0f);
    ModelBufferDescription buffers[2] = {{materialFromTsc(h, 0), {43, GPS2_FORMAT}},
                                         {materialFromTsc(h, 1), {25, PPS2_FORMAT}}};
    ModelDescription d{&scale, 2, buffers};
    // Taken after the texture set is in place, so the comparison at the end covers just the model
    // and its raw geometry.
    unsigned before = totalUsed;
    RendererModel* m = newModel(&d);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->numBuffers, 2);
    EXPECT_EQ(m->objectFlags, 0);
    EXPECT_EQ(m->scale.y, 3.0f);
    for (int i = 0; i < 2; ++i) {
        GeometryBuffer* g = m->buffer[i].geometry.get();
        // The layout is 20 bytes of model, two 8-byte buffer entries, then the 28-byte geometry
        // buffers one after another.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(g), reinterpret_cast<uint8_t*>(m) + 20 + 16 + 28 * i);
        EXPECT_EQ(m->buffer[i].material.get(), buffers[i].material);
        EXPECT_EQ(g->textureClump.get(), tsp(h)->clump[0].get());
        EXPECT_EQ(g->previousInstance.frame, 0xFFFFFFFFu);
        EXPECT_EQ(g->instanceDataSize, 0);
    }
    EXPECT_EQ(m->buffer[0].geometry->quadwordSize, 48); // 764 bytes, padding included
    // 836 bytes are 52 quadwords and a quarter, so the size rounds up to 53.
    EXPECT_EQ(m->buffer[1].geometry->quadwordSize, 836 / 16 + 1);
    deleteModel(m);
    EXPECT_EQ(totalUsed, before);
}

// With five materials, stored index 7 becomes 7 % 5 = 2, while 4 stays 4. The second model is
// checked too, as relocation has to reach all models of the block.
TEST_F(ModelsTest, StoredGeometryTakesMaterialsModuloTheTable) {
    auto setBytes = Materials(5);
    auto* h = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(Copy(setBytes)), static_cast<unsigned>(setBytes.size()));
    ASSERT_NE(h, nullptr);
    gps::ModelDesc a, b;
    a.buffers.push_back({7, gps::Box(1, 2, 3)});
    a.buffers.push_back({4, gps::Ramp(1, 1, 2)});
    b.buffers.push_back({0, gps::CarBody()});
    b.objectFlags = 0x40;
    std::vector<uint8_t> bytes = gps::WriteGeometry({a, b});
    auto* g = reinterpret_cast<ConvertedGeometry*>(Copy(bytes));
    ASSERT_TRUE(resolvePointers(g, h, static_cast<unsigned>(bytes.size()))) << geometryLastError();
    ASSERT_EQ(g->numRendererModels, 2u);
    RendererModel* m = g->model[0].get();
    EXPECT_EQ(m->buffer[0].material.get(), materialFromTsc(h, 2));
    EXPECT_EQ(m->buffer[1].material.get(), materialFromTsc(h, 4));
    EXPECT_EQ(m->buffer[0].geometry->numEntries, 36u);
    EXPECT_EQ(m->buffer[0].geometry->textureClump.get(), tsp(h)->clump[0].get());
    EXPECT_EQ(Word(m->buffer[0].geometry->rawGeometry.get(), 4), 36u);
    EXPECT_EQ(g->model[1]->objectFlags, 0x40);
    // 72 entries are more than one batch of 42 holds, so this buffer spans two.
    EXPECT_EQ(g->model[1]->buffer[0].geometry->numEntries, 72u);
}

TEST_F(ModelsTest, UntexturedMaterialsGiveNoClumpAndEmptyTablesAreRefused) {
    auto setBytes = Materials(1, true);
    auto* h = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(Copy(setBytes)), static_cast<unsigned>(setBytes.size()));
    ASSERT_NE(h, nullptr);
    gps::ModelDesc a;
    a.buffers.push_back({0, gps::Box(1, 1, 1)});
    std::vector<uint8_t> bytes = gps::WriteGeometry({a});
    auto* g = reinterpret_cast<ConvertedGeometry*>(Copy(bytes));
    ASSERT_TRUE(resolvePointers(g, h, static_cast<unsigned>(bytes.size())));
    EXPECT_EQ(g->model[0]->buffer[0].geometry->textureClump.get(), nullptr);

    Tsm empty{0, {}};
    // A fresh copy is needed because the successful call above relocated the first one in place.
    // An empty table would make the modulo a division by zero, so it is refused, as is a null one.
    g = reinterpret_cast<ConvertedGeometry*>(Copy(bytes));
    EXPECT_FALSE(resolvePointers(g, &empty, static_cast<unsigned>(bytes.size())));
    EXPECT_FALSE(resolvePointers(g, static_cast<const Tsm*>(nullptr), static_cast<unsigned>(bytes.size())));
    // A refusal leaves every byte as it was, with no offset already turned into a pointer.
    EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(g), reinterpret_cast<uint8_t*>(g) + bytes.size()), bytes);
}

TEST_F(ModelsTest, DamagedGeometryBlocksAreRefusedWhole) {
    auto setBytes = Materials(1);
    auto* h = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(Copy(setBytes)), static_cast<unsigned>(setBytes.size()));
    gps::ModelDesc a;
    a.buffers.push_back({0, gps::Box(1, 1, 1)});
    a.buffers.push_back({0, gps::Ramp(1, 1, 1)});
    const std::vector<uint8_t> good = gps::WriteGeometry({a});
    const uint32_t size = static_cast<uint32_t>(good.size());
    const uint32_t model = Word(good.data(), 4), buffer0 = Word(good.data(), model + 20);
    // Each case overwrites the word at one offset and passes a length to the loader. The last two
    // write the model count of 1 that is already there, so only the shortened length is wrong.
    const struct {
        const char* name;
        uint32_t at, value, length;
    } cases[] = {
        {"model count", 0, 0x40000000u, size},
        {"model offset", 4, size, size},
        {"misaligned model", 4, model + 1, size},
        {"buffer count", model + 16, 0xFFFF, size},
        {"buffer offset", model + 20, size - 4, size},
        {"shared buffer", model + 28, buffer0, size},
        {"buffer on its model", model + 20, model, size},
        {"raw offset", buffer0, size, size},
        {"misaligned raw", buffer0, Word(good.data(), buffer0) + 4, size},
        {"entries beyond the raw size", buffer0 + 4, 1000, size},
        {"format", buffer0 + 24, Word(good.data(), buffer0 + 24) | 2, size},
        {"short", 0, 1, size - 16},
        {"no count", 0, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[c.at], &c.value, 4);
        auto* g = reinterpret_cast<ConvertedGeometry*>(Copy(bytes));
        EXPECT_FALSE(resolvePointers(g, h, c.length));
        EXPECT_STRNE(geometryLastError(), "");
        // Compares the full block even where a shorter length was passed, so a write beyond that
        // length would show as well.
        EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(g), reinterpret_cast<uint8_t*>(g) + size), bytes);
    }
}

class GpsFileTest : public ModelsTest {
protected:
    // Keeps any block the loader hands back, even when no model comes with it. The stream and the
    // bytes end with this call, so the returned model may not point into them.
    RendererModel* Load(std::vector<uint8_t> bytes) {
        CMemoryStream s;
        s.Open(bytes.data(), static_cast<unsigned>(bytes.size()));
        void* block = nullptr;
        RendererModel* m = loadLod0FromGps2(&s, tsm(m_pSet), &block);
        if (block) m_blocks.push_back(block);
        return m;
    }
    void SetUp() override {
        ModelsTest::SetUp();
        auto b = Materials(3);
        m_pSet = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(Copy(b)), static_cast<unsigned>(b.size()));
        ASSERT_NE(m_pSet, nullptr);
    }
    SCompiledTsdHeader* m_pSet = nullptr;
};

// The three sizes vary the exporter's own block, which the loader must skip to find the geometry.
// Stored material 4 becomes 4 % 3 = 1.
TEST_F(GpsFileTest, TheFirstModelOfTheExportIsReturned) {
    for (uint32_t exporterBytes : {0u, 32u, 1000u}) {
        gps::ModelDesc a, b;
        a.buffers.push_back({4, gps::Box(2, 1, 2)});
        b.buffers.push_back({0, gps::CarBody()});
        RendererModel* m = Load(gps::WriteGps({a, b}, exporterBytes));
        ASSERT_NE(m, nullptr) << geometryLastError();
        EXPECT_EQ(m->numBuffers, 1);
        EXPECT_EQ(m->buffer[0].material.get(), materialFromTsc(m_pSet, 1));
        EXPECT_EQ(m->buffer[0].geometry->numEntries, 36u);
        // Positions are stored as 16-bit integers, and this scale takes 32767 to 1.0.
        EXPECT_NEAR(m->scale.x, 1.0f / 32767.0f, 1e-9f);
    }
}

TEST_F(GpsFileTest, DamagedExportsAreRefused) {
    gps::ModelDesc a;
    a.buffers.push_back({0, gps::Box(1, 1, 1)});
    const std::vector<uint8_t> good = gps::WriteGps({a}, 32);
    // The position of the word holding the geometry offset, 316 in all; the 32 is the exporter
    // block size passed to WriteGps above and must change with it.
    const uint32_t offsetAt = 16 + 32 + 4 + 264;
    // Patches one word in a fresh copy, so each case has a single fault. The word at 12 is the
    // length of the skipped block.
    auto with = [&](uint32_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"skipped block past the end", with(12, 0xFFFFFFF0u)},
        {"skipped block just past the offset", with(12, static_cast<uint32_t>(good.size()))},
        {"geometry offset past the end", with(offsetAt, static_cast<uint32_t>(good.size()))},
        {"geometry offset at the top", with(offsetAt, 0xFFFFFFFFu)},
        {"geometry offset inside the header", with(offsetAt, 4)},
        {"no model", with(offsetAt + 4 + 16, 0)},
        {"eleven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + offsetAt + 4)},
        {"cut in the batches", std::vector<uint8_t>(good.begin(), good.end() - 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned before = totalUsed;
        EXPECT_EQ(Load(c.bytes), nullptr);
        EXPECT_STRNE(geometryLastError(), "");
        EXPECT_EQ(totalUsed, before); // nothing kept of a refused file
    }
}
