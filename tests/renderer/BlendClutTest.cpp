// Blend colour tables: a texture set's colour table marked as a blend table (mipFlags 128) is
// read out by getBlendingClut, and an instance that brings tables of its own (per model buffer)
// draws its paletted textures through them instead. The pictures are checked against the colours
// the tables hold, at the places the quads' geometry puts each half of their texture.
#include <gtest/gtest.h>

#include "RendererRig.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Geometry.h"
#include "System/Heap/Heap.h"
#include "gps/GpsWriter.h"
#include "hw/clock.h"
#include "hw/gs.h"
#include "tsc/TscWriter.h"
#include "vu/Microcode.h"

namespace {

constexpr uint32_t kBlendBackground = 0x302010;
constexpr float kFov = 1.04719758f; // 60 degrees
constexpr float kDepth = 4.0f;
// Two quads side by side, one per model buffer; x runs to the left on the screen.
constexpr float kQuadX[2][2] = {{0.2f, 1.2f}, {-1.2f, -0.2f}};

// An image whose left half is one colour and right half another.
tsc::Image Halves(uint32_t left, uint32_t right, uint32_t side) {
    tsc::Image img;
    img.width = img.height = side;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) img.pixels.push_back(x < side / 2 ? left : right);
    return img;
}

uint8_t* HeapCopy(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<uint8_t*>(HeapAllocate(unsigned(bytes.size()), 128));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// RGB of a table entry as the GS reads it (0xAABBGGRR).
uint32_t Rgb(const unsigned char* table, int entry) {
    uint32_t c;
    std::memcpy(&c, table + 4 * entry, 4);
    return c & 0xFFFFFF;
}

class BlendClutTest : public ::testing::Test {
protected:
    // Textures: 0 and 1 are 8-bit (drawn by materials 0 and 1), 2 is 4-bit, 3 is 8-bit with its
    // table left unmarked. Material 2 gathers substances 0, 2 and 3 for the table queries.
    void SetUp() override {
        kvtest::StartRendererOnGs(kBlendBackground);
        tsc::SetDesc desc;
        desc.textures.push_back({Halves(0x80102030u, 0x80C0A080u, 16), tsc::Format::T8});
        desc.textures.push_back({Halves(0x80405060u, 0x80607040u, 16), tsc::Format::T8});
        desc.textures.push_back({Halves(0x80204060u, 0x80604020u, 8), tsc::Format::T4});
        desc.textures.push_back({Halves(0x80303030u, 0x80505050u, 16), tsc::Format::T8});
        for (int t = 0; t < 4; ++t) {
            tsc::SubstanceDesc sub;
            sub.texture = t;
            sub.tfx = 1; // DECAL: the texel's colour, whatever the light
            desc.substances.push_back(sub);
        }
        desc.materials.push_back({0, 0, {0}});
        desc.materials.push_back({0, 0, {1}});
        desc.materials.push_back({3, 0, {0, 2, 3}});
        std::vector<uint8_t> bytes;
        std::string error;
        tsc::Layout layout;
        ASSERT_TRUE(tsc::WriteTsc(desc, bytes, error, &layout)) << error;
        uint8_t* block = HeapCopy(bytes);
        m_set = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(block), unsigned(bytes.size()));
        ASSERT_NE(m_set, nullptr);
        for (int t = 0; t < 4; ++t) {
            ASSERT_GE(layout.paletteOf[t], 0);
            m_table[t] = reinterpret_cast<Texture*>(block + layout.textureRecords[layout.paletteOf[t]]);
            if (t != 3) m_table[t]->mipFlags = 128;
        }
        for (int m = 0; m < 3; ++m) m_material[m] = reinterpret_cast<Material*>(block + layout.materials[m]);

        gps::ModelDesc model;
        for (uint32_t b = 0; b < 2; ++b) {
            auto vertex = [&](int i, float y, float t) {
                gps::Vertex v;
                v.x = kQuadX[b][i], v.y = y, v.z = kDepth, v.s = float(i), v.t = t;
                return v;
            };
            const gps::Vertex a = vertex(0, -1, 1), c = vertex(1, -1, 1), d = vertex(1, 1, 0), e = vertex(0, 1, 0);
            model.buffers.push_back({b, {{{a, c, d}}, {{a, d, e}}}});
        }
        std::vector<uint8_t> geometry = gps::WriteGeometry({model});
        auto* g = reinterpret_cast<ConvertedGeometry*>(HeapCopy(geometry));
        ASSERT_TRUE(resolvePointers(g, m_set, unsigned(geometry.size()))) << geometryLastError();
        m_model = g->model[0].get();
    }
    void TearDown() override { defaultBackgroundColour_g = 0; }

    // Draws the model once in a frame (camera at the origin looking along +z) with the given
    // tables and returns the frame.
    std::vector<uint32_t> draw(unsigned char** tables1, unsigned char** tables2) {
        const MAm4 identity = MAm4::CreateIdentity();
        const MAv4 one(1.0f, 1.0f, 1.0f, 0.0f);
        clearFrameBuffer();
        startFrame_renderer();
        setPerFrameData_renderer(kFov, &identity, one, one, MAv4(0.0f, -1.0f, 0.0f, 0.0f));
        InstanceData data;
        setNormalInstance(&data, &identity, nullptr, 0.0f, true);
        setBlendedCluts1(&data, tables1);
        setBlendedCluts2(&data, tables2);
        addInstance_renderer(m_model, &data);
        startFrame_renderer();
        startFrame_renderer();
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        EXPECT_EQ(vuPendingDrawingBlocks(), 0u);
        std::vector<uint32_t> frame(512 * 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) frame[512 * y + x] = hw::gs::ReadPixel(0, 0, 8, x, y) & 0xFFFFFF;
        return frame;
    }

    // Checks the middle rows of buffer b's quad: each pixel well inside one half of the texture
    // shows that half's colour. Returns the number of pixels that do not.
    static int wrongPixels(const std::vector<uint32_t>& frame, int b, uint32_t left, uint32_t right, int& checked) {
        const float s = 256.0f / std::tan(kFov / 2.0f);
        int wrong = 0;
        // Rows of y in -0.5 .. 0.5, halved by the shrink into the displayed field's rows.
        for (int y = 256 - int(s / 3.0f / kDepth); y < 256 + int(s / 3.0f / kDepth); y += 4)
            for (int px = 0; px < 512; ++px) {
                const float x = (256.0f - (px + 0.5f)) * kDepth / s;
                const float u = 16.0f * (x - kQuadX[b][0]) / (kQuadX[b][1] - kQuadX[b][0]);
                // Clear of the edges (the texture repeats) and of the middle (the filter mixes).
                if (u < 1.5f || u > 14.5f || std::fabs(u - 8.0f) < 1.5f) continue;
                ++checked;
                if (frame[512 * (y / 2) + px] != (u < 8.0f ? left : right)) ++wrong;
            }
        return wrong;
    }

    SCompiledTsdHeader* m_set = nullptr;
    Texture* m_table[4] = {};
    Material* m_material[3] = {};
    RendererModel* m_model = nullptr;
};

TEST_F(BlendClutTest, GetBlendingClutCopiesTheFirstMarkedTableOfTheSubstance) {
    struct Case {
        const char* what;
        int material, substance;
        int table;      // the texture whose table is copied, -1 none
        uint32_t bytes; // 256 entries, or the 4-bit texture's 16
    } cases[] = {
        {"an 8-bit texture's table", 0, 0, 0, 1024},
        {"a 4-bit texture's table: its own 64 bytes only", 2, 1, 2, 64},
        {"a table not marked as a blend table", 2, 2, -1, 0},
        {"a substance past the material's", 0, 1, -1, 0},
        {"a negative substance", 0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> dest(kBlendingClutBytes + 16, 0xEE);
        EXPECT_EQ(getBlendingClut(dest.data(), m_material[c.material], c.substance), c.bytes) << c.what;
        std::vector<unsigned char> want(dest.size(), 0xEE);
        if (c.table >= 0) std::memcpy(want.data(), m_table[c.table]->rawTexture.get(), c.bytes);
        EXPECT_EQ(dest, want) << c.what;
    }
}

TEST_F(BlendClutTest, AnInstancesTablesColourItsPalettedTexturesBufferByBuffer) {
    // The set's own tables, read back as a caller does, and recoloured ones, in the game heap
    // where the frame's transfer reads them.
    using Table = unsigned char[kBlendingClutBytes];
    auto* tables = static_cast<Table*>(HeapAllocate(6 * kBlendingClutBytes, 16));
    Table* own = tables;
    Table* recoloured = tables + 2;
    Table* other = tables + 4;
    for (int b = 0; b < 2; ++b) {
        ASSERT_EQ(getBlendingClut(own[b], m_material[b], 0), kBlendingClutBytes);
        std::memcpy(recoloured[b], own[b], kBlendingClutBytes);
        std::memcpy(other[b], own[b], kBlendingClutBytes);
        // Entries 0 and 1 are the two colours: swap them in one, replace them in the other.
        std::memcpy(recoloured[b], own[b] + 4, 4);
        std::memcpy(recoloured[b] + 4, own[b], 4);
        const uint32_t c0 = 0x80207010u + 0x10u * b, c1 = 0x8010F0E0u - 0x10u * b;
        std::memcpy(other[b], &c0, 4);
        std::memcpy(other[b] + 4, &c1, 4);
    }
    unsigned char* bothRecoloured[2] = {recoloured[0], recoloured[1]};
    unsigned char* firstRecoloured[2] = {recoloured[0], nullptr};
    unsigned char* bothOther[2] = {other[0], other[1]};

    struct Case {
        const char* what;
        unsigned char** tables1;
        unsigned char** tables2;
        const unsigned char* expect[2]; // the table each buffer is drawn through
    } cases[] = {
        {"no tables: the set's own", nullptr, nullptr, {own[0], own[1]}},
        {"the first set", bothRecoloured, nullptr, {recoloured[0], recoloured[1]}},
        {"a null entry keeps its buffer's own", firstRecoloured, nullptr, {recoloured[0], own[1]}},
        {"the second set alone", nullptr, bothOther, {other[0], other[1]}},
        {"the first set wins over the second", bothRecoloured, bothOther, {recoloured[0], recoloured[1]}},
        {"where the first has no entry, the second's", firstRecoloured, bothOther, {recoloured[0], other[1]}},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> frame = draw(c.tables1, c.tables2);
        for (int b = 0; b < 2; ++b) {
            // The writer numbers colours as it meets them: entry 0 is the left half's.
            int checked = 0;
            const int wrong = wrongPixels(frame, b, Rgb(c.expect[b], 0), Rgb(c.expect[b], 1), checked);
            EXPECT_GT(checked, 1000) << c.what;
            EXPECT_EQ(wrong, 0) << c.what << ", buffer " << b;
        }
    }
}

} // namespace
