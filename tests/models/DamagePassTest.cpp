// Routine 8's damage pass: a model whose material pairs each substance with a damaged one is
// drawn twice, the second time blended at the damage amount, so the front face's colour moves
// from the sound texture's to the damaged one's in proportion. Expectations come from the two
// textures' colours and the blend equation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "Renderer/Geometry.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "gps/GpsWriter.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "tsc/TscWriter.h"
#include "RendererRig.h"
#include "ModelPixels.h"

namespace {

using kvtest::FlatLight;

constexpr uint32_t kSound = 0x1010C8, kDamaged = 0xC81010; // red and blue, 0x00BBGGRR

class DamagePassTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::PowerOnMachine();
        initialise_renderer(2);
        setRenderingGame(true);
        // Material type 1: substance 0 sound, substance 1 its damaged form.
        tsc::SetDesc set;
        for (uint32_t colour : {kSound, kDamaged}) {
            tsc::Image img;
            img.width = img.height = 8;
            img.pixels.assign(64, 0x80000000u | colour);
            set.textures.push_back({img, tsc::Format::CT32});
            tsc::SubstanceDesc s;
            s.texture = int(set.substances.size());
            set.substances.push_back(s);
        }
        set.materials.push_back({1, 0, {0, 1}});
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tsc::WriteTsc(set, bytes, error)) << error;
        auto* h = resolvePointers(static_cast<SCompiledTsdHeader*>(copy(bytes)), unsigned(bytes.size()));
        ASSERT_NE(h, nullptr);
        gps::ModelDesc box;
        box.buffers.push_back({0, gps::Box(2.0f, 2.0f, 2.0f)});
        std::vector<uint8_t> g = gps::WriteGeometry({box});
        auto* geometry = static_cast<ConvertedGeometry*>(copy(g));
        ASSERT_TRUE(resolvePointers(geometry, h, unsigned(g.size()))) << geometryLastError();
        m_model = geometry->model[0].get();
    }
    void TearDown() override { damageAmount_g = 0.0f; }
    void* copy(const std::vector<uint8_t>& b) {
        void* p = HeapAllocate(unsigned(b.size()), 128);
        std::memcpy(p, b.data(), b.size());
        return p;
    }

    // The colour at the middle of the box's front face, drawn with the given routine.
    uint32_t draw(float damage, bool clip) {
        FlatLight renderer;
        renderer.SetFieldOfView(60.0f);
        renderer.EnableLighting(1);
        renderer.SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
        MAm4 place = MAm4::CreateIdentity();
        place[3] = MAv4(0.0f, -1.5f, 8.0f, 1.0f);
        damageAmount_g = damage;
        clearFrameBuffer();
        startFrame_renderer();
        renderer.StartOfFrame();
        NormalInstanceData d{};
        d.instanceToWorld = &place;
        d.clip = clip ? 1 : 0;
        addNormalInstance_renderer(m_model, &d);
        startFrame_renderer();
        startFrame_renderer();
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        // (0, -1.5, 7) projects to x 256, y 256 + (4/3) x 443.4 x 1.5 / 7.
        const int y = int(256.0f + (4.0f / 3.0f) * (256.0f / std::tan(3.14159265f / 6.0f)) * 1.5f / 7.0f);
        return hw::gs::ReadPixel(0, 0, 8, 256, uint32_t(y)) & 0xFFFFFF;
    }

    RendererModel* m_model = nullptr;
};

TEST_F(DamagePassTest, TheDamagedTextureShowsInProportionToTheDamage) {
    for (float damage : {0.0f, 0.25f, 0.5f, 1.0f}) {
        uint32_t got = draw(damage, true);
        for (int c = 0; c < 3; ++c) {
            int a = int(kSound >> (8 * c) & 0xFF), b = int(kDamaged >> (8 * c) & 0xFF);
            int want = a + int(float(b - a) * damage);
            EXPECT_NEAR(int(got >> (8 * c) & 0xFF), want, 3) << "damage " << damage << " channel " << c;
        }
    }
}

TEST_F(DamagePassTest, TheUnclippedRoutineHasNoDamagePass) {
    uint32_t got = draw(1.0f, false);
    EXPECT_EQ(got, kSound);
}

} // namespace
