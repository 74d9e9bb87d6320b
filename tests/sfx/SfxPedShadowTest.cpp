// Blob shadows: the pool's slots and its model (ten quads of four vertices to a batch of 42),
// the frame protocol that hides what was not written, and the corners of a shadow cast by a
// light onto the ground plane, computed here from the geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "RendererRig.h"
#include "Renderer/ModifiableModel.h"
#include "Sfx/SfxModelVertices.h"
#include "Sfx/SfxPedShadow.h"

namespace {

class SfxPedShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(0);
        m_pool = new CSfxPedShadow(nullptr, 0, 50);
        ASSERT_NE(m_pool->m_pModifiableModel, nullptr);
    }
    void TearDown() override {
        delete m_pool;
        enablePedShadows_g = true;
    }
    // The ADC byte of vertex k of slot i read straight from batch i / 10.
    u8 Adc(int slot, int k) const {
        unsigned char* b = m_pool->m_pModifiableModel->buffer_m[0]->geometry_m->batch_m[slot / 10]->batch_m;
        return sfxv::HiGps2::Normal(b, 4 * (slot % 10) + k)[3];
    }
    static void ExpectNear(const MAv3& got, const MAv3& want, const char* what) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 2e-3f) << what << " axis " << c;
    }
    CSfxPedShadow* m_pool = nullptr;
    const MAv3 m_up{0.0f, 1.0f, 0.0f};
};

TEST_F(SfxPedShadowTest, FiftyQuadsFillFiveBatchesAndTheSlotsRunOut) {
    const ModifiableGeometry* g = m_pool->m_pModifiableModel->buffer_m[0]->geometry_m;
    ASSERT_EQ(g->numBatches_m, 5u);
    EXPECT_EQ(m_pool->m_pRendererModel->buffer[0].geometry->numEntries, 210u);
    // Slot 10 is the first quad of the second batch: its corners are that batch's entries 0-3.
    m_pool->SetShadow(10, MAv3(1, 0, 2), MAv3(3, 0, 2), MAv3(1, 0, 5), MAv3(3, 0, 5), true);
    float p[3];
    sfxv::GetFloats(sfxv::HiGps2::Position(g->batch_m[1]->batch_m, 3), p);
    EXPECT_FLOAT_EQ(p[0], 3000.0f);
    EXPECT_FLOAT_EQ(p[2], 5000.0f);
    EXPECT_TRUE(m_pool->IsDrawn(10));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(m_pool->requestIndex(), i);
    EXPECT_EQ(m_pool->requestIndex(), -1);
    m_pool->freeIndex(7);
    EXPECT_FALSE(m_pool->IsDrawn(7));
    EXPECT_EQ(m_pool->requestIndex(), 7) << "a freed slot is handed out again";
    // -1 (a car that got no slot) is ignored by every form.
    m_pool->freeIndex(-1);
    m_pool->SetShadow(-1, MAv3(1, 0, 2), MAv3(3, 0, 2), MAv3(1, 0, 5), MAv3(3, 0, 5), true);
    m_pool->SetShadow(-1, MAv3(0, 0, 0), m_up, 2.0f, 1.0f, MAv3(0, 1, 1), true);
    EXPECT_EQ(m_pool->requestIndex(), -1);
}

// Vertices 0 and 1 never close a triangle; 2 and 3 do only for a shown quad.
TEST_F(SfxPedShadowTest, ShowFalseHidesTheQuadAndTheTextureRunsBackToFar) {
    for (bool show : {true, false}) {
        m_pool->SetShadow(3, MAv3(0, 0, 0), MAv3(1, 0, 0), MAv3(0, 0, 1), MAv3(1, 0, 1), show);
        const u8 closing = show ? 0 : 128;
        const u8 want[4] = {128, 128, closing, closing};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(Adc(3, k), want[k]) << show << " vertex " << k;
        EXPECT_EQ(m_pool->usedThisFrame[3], show ? 1 : 0);
    }
    unsigned char* b = m_pool->m_pModifiableModel->buffer_m[0]->geometry_m->batch_m[0]->batch_m;
    const u16 st[4][2] = {{0, 0}, {4096, 0}, {0, 4096}, {4096, 4096}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(sfxv::GetU16(sfxv::HiGps2::St(b, 12 + k), 0), st[k][0]);
        EXPECT_EQ(sfxv::GetU16(sfxv::HiGps2::St(b, 12 + k), 1), st[k][1]);
    }
}

TEST_F(SfxPedShadowTest, AFrameHidesWhatItDidNotWriteAndTheFiftyFirstIsDropped) {
    const int car = m_pool->requestIndex();
    for (int i = 0; i < 51; ++i) m_pool->AddShadow(MAv3(float(i), 0, 0), m_up, 2.0f, 1.0f, MAv3(0, 1, 1));
    EXPECT_EQ(m_pool->shadowCounter, 50);
    EXPECT_NEAR(m_pool->GetCorner(49, 0)[0], 48.5f, 1e-3f) << "the 50th drew, the 51st did not overwrite it";
    m_pool->FinishAdding();
    m_pool->Render();
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(m_pool->IsDrawn(i)) << i;
    // Next frame: three pedestrians and a car that skips its write.
    m_pool->ResetShadowCounter();
    for (int i = 0; i < 3; ++i) m_pool->AddShadow(MAv3(0, 0, float(i)), m_up, 2.0f, 1.0f, MAv3(0, 1, 1));
    m_pool->FinishAdding();
    m_pool->Render();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(m_pool->IsDrawn(i), i < 3) << i;
    // The car writes again: back the next frame.
    m_pool->SetShadow(car, MAv3(0, 0, 0), MAv3(1, 0, 0), MAv3(0, 0, 1), MAv3(1, 0, 1), true);
    m_pool->Render();
    EXPECT_TRUE(m_pool->IsDrawn(car));
    // Switched off: nothing is hidden or cleared.
    m_pool->SetShadow(5, MAv3(0, 0, 0), MAv3(1, 0, 0), MAv3(0, 0, 1), MAv3(1, 0, 1), true);
    enablePedShadows_g = false;
    m_pool->Render();
    EXPECT_EQ(m_pool->usedThisFrame[5], 1);
    EXPECT_TRUE(m_pool->IsDrawn(car)) << "not written this frame, yet not hidden";
}

// The quad reaches from 0.3 of its length behind the lifted centre to the point at the
// shadow's height carried along the light down to the ground, as wide as width x |N x D|.
TEST_F(SfxPedShadowTest, CornersFollowTheLightOntoTheGroundPlane) {
    struct Case {
        const char* what;
        MAv3 normal, light;
        MAv3 a, b, c, d; // relative to the position
    };
    const float lift = 0.06f;
    const Case cases[] = {
        // Light from +z at 45 degrees: the 2-unit shadow falls 2 units towards -z, 1 wide.
        {"sun at 45", MAv3(0, 1, 0), MAv3(0, 1, 1), MAv3(-0.5f, lift, 0.6f), MAv3(0.5f, lift, 0.6f),
         MAv3(-0.5f, lift, -2.0f), MAv3(0.5f, lift, -2.0f)},
        // An unnormalised or missing normal counts as up; a light pointing down casts the same.
        {"long normal", MAv3(0, 3, 0), MAv3(0, 1, 1), MAv3(-0.5f, lift, 0.6f), MAv3(0.5f, lift, 0.6f),
         MAv3(-0.5f, lift, -2.0f), MAv3(0.5f, lift, -2.0f)},
        {"no normal", MAv3(0, 0, 0), MAv3(0, -1, -1), MAv3(0.5f, lift, 0.6f), MAv3(-0.5f, lift, 0.6f),
         MAv3(0.5f, lift, -2.0f), MAv3(-0.5f, lift, -2.0f)},
        // Light along the ground: no length, the quad collapses onto the centre's side line.
        {"light along the ground", MAv3(0, 1, 0), MAv3(1, 0, 0), MAv3(0, lift, 0), MAv3(0, lift, 0), MAv3(0, lift, 0),
         MAv3(0, lift, 0)},
    };
    const MAv3 at(10.0f, 2.0f, -4.0f);
    for (const Case& c : cases) {
        m_pool->SetShadow(0, at, c.normal, 2.0f, 1.0f, c.light, true);
        ExpectNear(m_pool->GetCorner(0, 0), at + c.a, c.what);
        ExpectNear(m_pool->GetCorner(0, 1), at + c.b, c.what);
        ExpectNear(m_pool->GetCorner(0, 2), at + c.c, c.what);
        ExpectNear(m_pool->GetCorner(0, 3), at + c.d, c.what);
    }
}

} // namespace
