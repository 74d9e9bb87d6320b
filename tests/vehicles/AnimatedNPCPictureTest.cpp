// A pedestrian's body drawn through the whole path: the sample disc's standing motion poses the
// sample figure, the skin is drawn at the body's placement, and the picture is checked against
// the rectangle the figure's own measurements (tools/lib/ped) give at that place, never against
// an earlier picture. Bodies beyond the pedestrian draw distance are not drawn, and only
// skeletons with a shadow add one.
#include <gtest/gtest.h>

#include "RendererRig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Actors/AnimatedNPC.h"
#include "Game/GameInitialisation.h"
#include "Mission/Base.h"
#include "Renderer/Renderer.h"
#include "Sfx/SfxPedShadow.h"
#include "mdb/MdbWriter.h"
#include "ped/PedFigures.h"
#include "skin/SkinWriter.h"

namespace {

constexpr uint32_t kBackground = 0x302010;
constexpr float kFov = 60.0f;

class FlatRenderer : public CRenderer {
public:
    void PrepareGlobalLighting(MAv4* d, MAv4* c, MAv4* a) override
    {
        *d = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
        *c = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
        *a = MAv4(1.0f, 1.0f, 1.0f, 0.0f);
    }
};

class BodyPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::StartRendererOnGs(kBackground);
        m_savedDB = pedMotionDB;
        const std::vector<uint8_t> motions = mdb::WriteMdb(ped::PedMotions());
        m_db.assign((motions.size() + 15) / 16, MAv4(0, 0, 0, 0));
        std::memcpy(m_db.data(), motions.data(), motions.size());
        pedMotionDB = reinterpret_cast<s_ASMotionDatabaseHeader*>(m_db.data());

        // The bank as a mission carries it: skin numbers are the entries' original indices.
        const skin::BankDesc desc = ped::PedSkinBank({A1_MALE, LON5_BIRD});
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(skin::WriteSkinBank(desc, bytes, error)) << error;
        void* file = HeapAllocate(unsigned(bytes.size()), 128);
        std::memcpy(file, bytes.data(), bytes.size());
        ASSERT_NE(asResolveSkinPointers(&m_bank, file, unsigned(bytes.size())), nullptr) << asSkinBankLastError();
        CAnimatedNPC::s_pSharedSkinBank = &m_bank;
        m_renderer = new FlatRenderer;
        m_renderer->SetFieldOfView(kFov);
        m_renderer->EnableLighting(1);
        CBase::m_uGameFrame = 10;
    }
    void TearDown() override
    {
        CAnimatedNPC::s_pSharedSkinBank = nullptr;
        pedMotionDB = m_savedDB;
        delete m_renderer;
        defaultBackgroundColour_g = 0;
        CBase::m_uGameFrame = 0;
        kvtest::StopRendererOnGs();
    }

    std::vector<uint32_t> Draw(CAnimatedNPC& body, const MAm4& place)
    {
        m_renderer->SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
        clearFrameBuffer();
        startFrame_renderer();
        m_renderer->StartOfFrame();
        body.Render(place);
        startFrame_renderer();
        startFrame_renderer();
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        std::vector<uint32_t> frame(512 * 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) frame[512 * y + x] = hw::gs::ReadPixel(0, 0, 8, x, y) & 0xFFFFFF;
        return frame;
    }
    static float ScreenX(float x, float z) { return 256.0f - Scale() * x / z; }
    static float ScreenY(float y, float z) { return 256.0f - (4.0f / 3.0f) * Scale() * y / z; }
    static float Scale() { return 256.0f / std::tan(kFov * 3.14159265f / 360.0f); }

    a_ASSkinBank m_bank{};
    FlatRenderer* m_renderer = nullptr;
    s_ASMotionDatabaseHeader* m_savedDB = nullptr;
    std::vector<MAv4> m_db;
};

TEST_F(BodyPicture, AStandingManIsDrawnFromHisFeetToTheTopOfHisHeadAtHisPlace)
{
    CAnimatedNPC body;
    body.setSkin(A1_MALE);
    body.setAction(ACTION_ID_IDLE1);
    ASSERT_NE(body.current_skin_pointer, nullptr);
    // Below the centre line: the frame's upper rows receive the shrunk display field, the lower
    // ones keep the picture as drawn.
    const MAv3 at(0.3f, -2.0f, 5.0f);
    body.current_position = at;
    MAm4 place = MAm4::CreateIdentity();
    place[3] = MAv4(at.x(), at.y(), at.z(), 1.0f);
    const std::vector<uint32_t> frame = Draw(body, place);

    // The man stands 169 figure units tall (legs 85, body 62, head 22), drawn 0.011 across and
    // 0.01001 up; with his arms he is under 60 units wide and 25 deep.
    const float height = 169.0f * 0.01001f, half = 30.0f * 0.011f, depth = 12.5f * 0.011f;
    const float nearZ = at.z() - depth, farZ = at.z() + depth;
    const float left = std::min(ScreenX(at.x() + half, nearZ), ScreenX(at.x() + half, farZ));
    const float right = std::max(ScreenX(at.x() - half, nearZ), ScreenX(at.x() - half, farZ));
    const float top = std::min(ScreenY(at.y() + height, nearZ), ScreenY(at.y() + height, farZ));
    const float bottom = std::max(ScreenY(at.y(), nearZ), ScreenY(at.y(), farZ));
    int drawn = 0, outside = 0, highest = 512, lowest = -1;
    for (int y = 256; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            if (frame[512 * y + x] == kBackground) continue;
            ++drawn;
            highest = std::min(highest, y);
            lowest = std::max(lowest, y);
            if (x < left - 1.5f || x > right + 1.5f || y < top - 1.5f || y > bottom + 1.5f) ++outside;
        }
    EXPECT_GT(drawn, 1000);
    EXPECT_EQ(outside, 0) << "the figure spills out of " << left << ".." << right << " x " << top << ".." << bottom;
    // Standing: the head reaches the top of the figure's height and the feet the ground.
    EXPECT_NEAR(highest, ScreenY(at.y() + height, at.z()), 4.0f);
    EXPECT_NEAR(lowest, ScreenY(at.y(), at.z()), 4.0f);
}

TEST_F(BodyPicture, BeyondTheDrawDistanceNothingIsDrawnAndBirdsCastNoShadow)
{
    struct Case {
        e_Skin skin;
        float z;
        bool drawn, shadow;
    };
    for (const Case& c : {Case{A1_MALE, 5.0f, true, true}, Case{LON5_BIRD, 2.0f, true, false}, Case{A1_MALE, pedDrawDistance_g + 5.0f, false, false}}) {
        CAnimatedNPC body;
        body.setSkin(c.skin);
        body.setAction(ACTION_ID_IDLE1);
        body.current_position = MAv3(0.0f, -0.5f * c.z, c.z);
        MAm4 place = MAm4::CreateIdentity();
        place[3] = MAv4(0.0f, -0.5f * c.z, c.z, 1.0f);
        // The frame's pedestrian pool, the test's own.
        CSfxPedShadow own(nullptr, 0, 50);
        CSfxPedShadow* const pool = &own;
        CSfxPedShadow* const was = gSfxPedShadow[currentPedShadow];
        gSfxPedShadow[currentPedShadow] = pool;
        const std::vector<uint32_t> frame = Draw(body, place);
        const bool drawn = std::any_of(frame.begin() + 512 * 256, frame.end(), [](uint32_t p) { return p != kBackground; });
        EXPECT_EQ(drawn, c.drawn) << c.skin << " at " << c.z;
        EXPECT_EQ(pool->shadowCounter, c.shadow ? 1 : 0) << c.skin << " at " << c.z;
        gSfxPedShadow[currentPedShadow] = was;
    }
}

} // namespace
