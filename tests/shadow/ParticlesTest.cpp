/*
 * Tests the Particles container through the bytes it writes, without drawing anything. A setter
 * takes a particle number, finds the batch and slot (25 slots to a full batch) and writes into
 * that batch's raw memory. The tests read the same memory back at offsets computed from the
 * batch's capacity.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Renderer/Particles.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"

namespace {

class ParticlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        hw::ResetMainMemory();
        HeapInit();
    }
};

TEST_F(ParticlesTest, TheRingIndexStartsAtOneAndWraps) {
    Particles p(3, 0, nullptr);
    EXPECT_EQ(p.numParticles(), 3u);
    // The index moves on before it is returned, so with three particles slot 0 is handed out
    // third.
    const u32 expected[] = {1, 2, 0, 1};
    for (u32 e : expected) EXPECT_EQ(p.newParticle(), e);
}

TEST_F(ParticlesTest, FieldsSitAtTheirBatchOffsets) {
    Particles p(30, 0, nullptr);
    ModifiableGeometry* g = p.model_m->buffer_m[0]->geometry_m;
    ASSERT_EQ(g->numBatches_m, 2u);
    auto* second = static_cast<Pps2Batch*>(g->batch_m[1]);
    EXPECT_EQ(second->maxEntries_m, 5u);
    // Particle 25 is slot 0 of the second batch; its colours start at 20 + 12 x 5.
    p.setRgba(25, {1, 2, 3, 4});
    EXPECT_EQ(std::memcmp(second->batch_m + 20 + 60, "\x01\x02\x03\x04", 4), 0);
    // Particle 26 is slot 1: positions start at byte 16 and take 12 bytes each.
    p.setPosition(26, Vector3_32(1.5f, -2.0f, 3.25f));
    float f[3];
    std::memcpy(f, second->batch_m + 16 + 12, 12);
    EXPECT_EQ(f[0], 1.5f);
    EXPECT_EQ(f[2], 3.25f);
    // Size and uv share one stream of 16 bytes a particle, uv 8 bytes after size. Particle 27 is
    // slot 2, hence the 32.
    p.setSize(27, {7, 9, 0, 0});
    p.setUv(27, {10, 11, 12, 13});
    u16 s[4], uv[4];
    std::memcpy(s, second->batch_m + 28 + 80 + 32, 8);
    std::memcpy(uv, second->batch_m + 36 + 80 + 32, 8);
    EXPECT_EQ(s[0], 7);
    EXPECT_EQ(s[1], 9);
    EXPECT_EQ(uv[0], 10);
    EXPECT_EQ(uv[3], 13);
    EXPECT_EQ(p.uv(27).v0, 11);
    EXPECT_EQ(p.position(26).y, -2.0f);
}

// Every field of every particle written: the VIF codes between the streams are untouched.
TEST_F(ParticlesTest, FieldWritesNeverTouchTheBatchCodes) {
    Particles p(30, 0, nullptr);
    std::vector<std::vector<u8>> before;
    ModifiableGeometry* g = p.model_m->buffer_m[0]->geometry_m;
    auto codes = [&](const GeometryBatch* b) {
        u32 k = b->maxEntries_m;
        std::vector<u8> c;
        // With k = 5, positions fill bytes 16-75, colours 80-99 and sizes with uvs 108-187; the
        // codes sit at 0-15, 76, 100, 104, 188 and 192.
        for (u32 at : {0u, 4u, 8u, 12u, 16 + 12 * k, 20 + 16 * k, 24 + 16 * k, 28 + 32 * k, 32 + 32 * k})
            c.insert(c.end(), b->batch_m + at, b->batch_m + at + 4);
        return c;
    };
    for (u32 i = 0; i < g->numBatches_m; ++i) before.push_back(codes(g->batch_m[i]));
    for (u32 i = 0; i < p.numParticles(); ++i) {
        p.setPosition(i, Vector3_32(-1.0f, -1.0f, -1.0f));
        p.setRgba(i, {255, 255, 255, 255});
        p.setSize(i, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
        p.setUv(i, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
    }
    for (u32 i = 0; i < g->numBatches_m; ++i) EXPECT_EQ(codes(g->batch_m[i]), before[i]) << i;
    // Byte 4 lies in the codes and holds the batch's entry count.
    EXPECT_EQ(g->batch_m[1]->batch_m[4], 5);
}

TEST_F(ParticlesTest, AMissingMaterialKeepsTheCurrentOneAndTheModelHasAUnitScale) {
    Particles p(4, 0, nullptr);
    RendererModel* m = p;
    EXPECT_EQ(m->buffer[0].material.get(), nullptr);
    // With no material set there is nothing to look up, so the index is ignored and the material
    // stays null.
    p.setMaterial(99);
    EXPECT_EQ(m->buffer[0].material.get(), nullptr);
    EXPECT_EQ(m->scale.x, 1.0f);
    EXPECT_EQ(m->scale.y, 1.0f);
    EXPECT_EQ(m->scale.z, 1.0f);
}

} // namespace
