/*
 * Checks how a ModifiableModel is laid over the raw geometry of a RendererModel. The tests build a
 * one-buffer model through Make, wrap it, and look at the number, capacity, address and fields of
 * the batches. Those batches point into the model's own memory, so the wrapper is deleted first
 * and the model after it.
 */
#include <gtest/gtest.h>

#include "Renderer/ModifiableModel.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"

namespace {

class ModifiableModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        hw::ResetMainMemory();
        HeapInit();
    }
    RendererModel* Make(u8 format, u32 entries) {
        static const MAv4 scale(2.0f, 4.0f, 0.5f, 0.0f);
        ModelBufferDescription b{nullptr, {entries, format}};
        ModelDescription d{&scale, 1, &b};
        return newModel(&d);
    }
};

TEST_F(ModifiableModelTest, BatchesAreFoundByWalkingTheirSizes) {
    struct Case { u8 format; u32 entries; std::vector<u32> capacities; };
    // Full batches come first and the remainder goes into a smaller last one: 43 GPS2 entries make
    // 42 + 1, 30 PPS2 entries make 25 + 5. Zero entries, or format 2, give no batches.
    const Case cases[] = {
        {GPS2_FORMAT, 43, {42, 1}},       {GPS2_FORMAT, 0, {}},          {SHADOWGPS2_FORMAT, 84, {42, 42}},
        {SHADOWGPS2_FORMAT, 85, {42, 42, 1}}, {PPS2_FORMAT, 30, {25, 5}}, {HIGPS2_FORMAT, 42, {42}},
        {2, 10, {}},
    };
    for (const Case& c : cases) {
        RendererModel* model = Make(c.format, c.entries);
        ASSERT_NE(model, nullptr);
        ModifiableModel* m = newModifiableModel(model);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->numBuffers_m, 1u);
        ModifiableGeometry* g = m->buffer_m[0]->geometry_m;
        ASSERT_EQ(g->numBatches_m, c.capacities.size()) << int(c.format) << " " << c.entries;
        const unsigned char* raw = model->buffer[0].geometry->rawGeometry.get();
        for (size_t i = 0; i < c.capacities.size(); ++i) {
            EXPECT_EQ(g->batch_m[i]->maxEntries_m, c.capacities[i]);
            EXPECT_EQ(g->batch_m[i]->batch_m, raw);
            // Batches lie back to back, so a wrong size for one shows up as a wrong address for
            // the next.
            raw += batchSize(c.format, c.capacities[i]);
        }
        // The wrapper holds the reciprocal of the model's scale; the zero in w stays 0 instead of
        // becoming infinite.
        EXPECT_FLOAT_EQ(m->scale_m.m_Vector[0], 0.5f);
        EXPECT_FLOAT_EQ(m->scale_m.m_Vector[1], 0.25f);
        EXPECT_FLOAT_EQ(m->scale_m.m_Vector[2], 2.0f);
        EXPECT_EQ(m->scale_m.m_Vector[3], 0.0f);
        delete m;
        deleteModel(model);
    }
}

TEST_F(ModifiableModelTest, TypedBatchesFollowTheEncodingFormat) {
    RendererModel* model = Make(SHADOWGPS2_FORMAT, 43);
    ModifiableModel* m = newModifiableModel(model);
    auto* b = dynamic_cast<ShadowGps2Batch*>(m->buffer_m[0]->geometry_m->batch_m[1]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->sizeOf(), 60u + 8u + 8u); // k = 1: 60 + up4(6) + 8
    EXPECT_EQ(b->normal(0) - b->batch_m, 40 + 8 + 4);
    b->setNumEntries(1);
    EXPECT_EQ(b->numEntries(), 1u);
    delete m;
    deleteModel(model);
}

} // namespace
