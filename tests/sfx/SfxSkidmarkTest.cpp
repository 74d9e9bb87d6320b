// Tyre marks: which samples become segments, where a segment lands in the ring of 350 and in the
// model's batches, the strip it writes (its width from the mark width and the axis), and the two
// models' queues, each drained only by the Render that draws that model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RendererRig.h"
#include "Sfx/SfxSkidmark.h"

namespace {

class SfxSkidmarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(0);
        m_mark = new CSkidmark(nullptr, SKIDMARK_TARMAC);
        ASSERT_NE(m_mark->m_pModifiableModel[1], nullptr);
    }
    void TearDown() override { delete m_mark; }
    // Samples along +x, one unit (1000 model units) apart, axis +z.
    void Sample(float x, bool onGround) { m_mark->Update(Vector3_32(x * 1000.0f, 0.0f, 0.0f), Vector3_32(0, 0, 1), onGround); }
    CSkidmark* m_mark = nullptr;
};

// A mark needs the previous sample on the ground too, and marking on at the new one.
TEST_F(SfxSkidmarkTest, SegmentsJoinConsecutiveGroundSamplesWhileMarking) {
    struct Step {
        bool marking, onGround;
        int queued; // queue length after the sample
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"first ground sample starts nothing", {{true, true, 0}, {true, true, 1}, {true, true, 2}}},
        {"a lifted tyre breaks the mark", {{true, true, 0}, {true, true, 1}, {true, false, 1}, {true, true, 1}, {true, true, 2}}},
        {"marking off still keeps the last sample", {{false, true, 0}, {false, true, 0}, {true, true, 1}}},
        {"a sample off the ground while off", {{false, false, 0}, {true, true, 0}, {true, true, 1}}},
    };
    for (const Case& c : cases) {
        delete m_mark;
        m_mark = new CSkidmark(nullptr, SKIDMARK_TARMAC);
        float x = 0.0f;
        for (const Step& s : c.steps) {
            m_mark->m_bDrawing = s.marking;
            Sample(x, s.onGround);
            x += 1.0f;
            EXPECT_EQ(m_mark->m_Queue[0].NumberOfElements, u32(s.queued)) << c.what << " at " << x;
            EXPECT_EQ(m_mark->m_Queue[1].NumberOfElements, u32(s.queued)) << c.what << " at " << x;
        }
    }
    // The queued segment runs from the previous sample to this one.
    const tCSkidmarkQueueElement& e = m_mark->m_Queue[0].Elements[0];
    EXPECT_EQ(e.Position[0].x, 1000.0f);
    EXPECT_EQ(e.Position[1].x, 2000.0f);
}

// Each segment is a strip of its own: p -/+ axis x (width >> 1), texture across then along,
// the first two vertices never closing a triangle. An odd width draws as the even one below.
TEST_F(SfxSkidmarkTest, ASegmentIsAStripOfTheMarkWidthAcrossTheAxis) {
    for (u32 width : {300u, 301u}) {
        m_mark->SetMarkWidth(width);
        m_mark->m_uiDrawBuffer = 0;
        m_mark->AddSkidMark(Vector3_32(1000, 50, 2000), Vector3_32(0, 0, 1), Vector3_32(3000, 60, 2000), Vector3_32(0.6f, 0, 0.8f));
        const u32 n = CSkidmark::VertexOfRingPosition(m_mark->m_uiCurrentVertex[0]);
        const struct {
            float x, y, z;
            u16 s, t;
            u8 adc;
        } want[4] = {{1000, 50, 1850, 0, 0, 128}, {1000, 50, 2150, 4096, 0, 128}, {2910, 60, 1880, 0, 4096, 0}, {3090, 60, 2120, 4096, 4096, 0}};
        for (u32 k = 0; k < 4; ++k) {
            const Vector3_32 p = m_mark->position(0, n + k);
            EXPECT_NEAR(p.x, want[k].x, 0.5f) << width << " vertex " << k;
            EXPECT_NEAR(p.y, want[k].y, 0.5f) << width << " vertex " << k;
            EXPECT_NEAR(p.z, want[k].z, 0.5f) << width << " vertex " << k;
            u16 st[2];
            m_mark->st(0, n + k, st);
            EXPECT_EQ(st[0], want[k].s);
            EXPECT_EQ(st[1], want[k].t);
            EXPECT_EQ(m_mark->adc(0, n + k), want[k].adc);
        }
    }
}

// Segment k lands at ring position 4k mod 1400, mapped to (v div 40) x 42 + v mod 40: the first at
// 4, the 350th at 0, the 351st over the first. Slots 40 and 41 of a batch are never written.
TEST_F(SfxSkidmarkTest, TheRingOf350SegmentsWrapsOverTheOldest) {
    const struct {
        u32 segment, ring, vertex;
    } cases[] = {{1, 4, 4}, {9, 36, 36}, {10, 0 + 40, 42}, {349, 1396, 34 * 42 + 36}, {350, 0, 0}, {351, 4, 4}};
    u32 done = 0;
    for (const auto& c : cases) {
        u32 vertex = 0;
        while (done < c.segment) {
            vertex = m_mark->GetNewVertex(0);
            ++done;
        }
        EXPECT_EQ(m_mark->m_uiCurrentVertex[0], c.ring) << c.segment;
        EXPECT_EQ(vertex, c.vertex) << c.segment;
    }
    // Every vertex a full turn writes, and none in a batch's last two slots.
    std::vector<bool> written(CSkidmark::kVertices, false);
    for (u32 v = 0; v < CSkidmark::kRingSize; v += 4)
        for (u32 k = 0; k < 4; ++k) written[CSkidmark::VertexOfRingPosition(v) + k] = true;
    for (u32 i = 0; i < CSkidmark::kVertices; ++i) EXPECT_EQ(written[i], i % 42 < 40) << i;
    // The 351st segment overwrites the first.
    delete m_mark;
    m_mark = new CSkidmark(nullptr, SKIDMARK_TARMAC);
    for (int s = 0; s < 351; ++s)
        m_mark->AddSkidMark(Vector3_32(float(s), 0, 0), Vector3_32(0, 0, 1), Vector3_32(float(s) + 1, 0, 0), Vector3_32(0, 0, 1));
    EXPECT_NEAR(m_mark->position(0, 4).x, 350.0f, 1e-3f);
}

// Both models get every segment through their own queue; Render writes and draws one model and
// the next Render the other. Eleven segments between two drains of a model lose the eleventh
// from that model only.
TEST_F(SfxSkidmarkTest, EachModelDrainsItsOwnQueueOnAlternateRenders) {
    m_mark->StartMarking();
    Sample(0, true);
    for (int i = 1; i <= 4; ++i) Sample(float(i), true);
    m_mark->Render(); // model 0 writes its four
    EXPECT_EQ(m_mark->m_uiDrawBuffer, 1u);
    EXPECT_EQ(m_mark->m_uiCurrentVertex[0], 16u);
    EXPECT_EQ(m_mark->m_Queue[0].NumberOfElements, 0u);
    EXPECT_EQ(m_mark->m_Queue[1].NumberOfElements, 4u);
    for (int i = 5; i <= 11; ++i) Sample(float(i), true); // model 1 now has 11 waiting: one dropped
    EXPECT_EQ(m_mark->m_Queue[1].NumberOfElements, 10u);
    EXPECT_EQ(m_mark->m_Queue[0].NumberOfElements, 7u);
    m_mark->Render(); // model 1
    EXPECT_EQ(m_mark->m_uiCurrentVertex[1], 40u);
    EXPECT_NEAR(m_mark->position(1, CSkidmark::VertexOfRingPosition(40) + 2).x, 10000.0f, 0.5f)
        << "model 1's last segment ends at the tenth sample";
    m_mark->Render(); // model 0
    EXPECT_EQ(m_mark->m_uiCurrentVertex[0], 44u);
    EXPECT_NEAR(m_mark->position(0, CSkidmark::VertexOfRingPosition(44) + 2).x, 11000.0f, 0.5f);
    // The next segment still starts from the last sample: model 1's gap is one segment long.
    Sample(12.0f, true);
    m_mark->Render();
    EXPECT_NEAR(m_mark->position(1, CSkidmark::VertexOfRingPosition(44)).x, 11000.0f, 0.5f);
}

} // namespace
