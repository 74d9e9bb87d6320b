// The arena's show: the blimps' closed path and its phases, the two blimps a drive makes and
// removes, and the crowd's camera flashes (made with the arena, not yet driven by it) with the
// sample disc's flash picture.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "Game/Arena/ArenaBlimp.h"
#include "Game/Arena/ArenaEffects.h"
#include "Game/Arena/ArenaHooks.h"
#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/CameraFlashes.h"
#include "Mission/HandleApi.h"
#include "System/HandleManager.h"
#include "Mission/ObjectApi.h"
#include "Renderer/Particles.h"
#include "files/DiscFixture.h"
#include "tsc/CamFlashSet.h"
#include "vehicles/CarFixture.h"

namespace {

// The path as written down: x = 276 sin a, z = 152 cos(a - 36 degrees), y = 78 + 2 sin(2 pi bob),
// with a = 2 pi pos; in double precision.
std::array<double, 3> Path(double pos, double bob) {
    const double pi = 3.14159265358979323846, a = 2 * pi * pos;
    return {276 * std::sin(a), 78 + 2 * std::sin(2 * pi * bob), 152 * std::cos(a - pi / 5)};
}

TEST(BlimpPath, FollowsTheSkewedEllipseAtEveryPhase) {
    struct Case {
        float pos, bob;
        std::array<double, 3> at; // the points worth naming, written out
    };
    const std::array<Case, 7> cases{{
        {0.0f, 0.0f, {0, 78, 122.97}},        // the start: 152 cos(-36 degrees)
        {0.0f, 0.25f, {0, 80, 122.97}},       // the bob's top
        {0.0f, 0.75f, {0, 76, 122.97}},       // and its bottom
        {0.1f, 0.5f, {162.23, 78, 152}},      // the phases' axes meet: z at its greatest
        {0.25f, 0.0f, {276, 78, 89.34}},      // x at its greatest
        {0.6f, 0.0f, {-162.23, 78, -152}},    // z at its least
        {0.05f, 0.2f, {85.29, 79.90, 144.56}}, // a - 36 degrees below zero wraps a turn
    }};
    for (const Case& c : cases) {
        float x = 0, y = 0, z = 0;
        CArenaBlimp::getPosition(&x, &y, &z, c.pos, c.bob);
        const std::array<double, 3> exact = Path(c.pos, c.bob);
        const std::array<float, 3> got{x, y, z};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i], c.at[i], 0.01) << "pos " << c.pos << " bob " << c.bob << " axis " << i;
            EXPECT_NEAR(got[i], exact[i], 2e-4 * 276) << "pos " << c.pos << " axis " << i;
        }
    }
    // Round the whole lap the path stays on its ellipse.
    for (int k = 0; k <= 100; ++k) {
        float x = 0, y = 0, z = 0;
        CArenaBlimp::getPosition(&x, &y, &z, k / 100.0f, k / 37.0f - std::floor(k / 37.0f));
        const std::array<double, 3> exact = Path(k / 100.0, k / 37.0 - std::floor(k / 37.0));
        EXPECT_NEAR(x, exact[0], 0.01) << k;
        EXPECT_NEAR(y, exact[1], 0.001) << k;
        EXPECT_NEAR(z, exact[2], 0.01) << k;
    }
}

TEST(BlimpPath, APhaseThatReachesOneStartsAgainFromZero) {
    const float justUnder = 1.0f - SA_BLIMP_POS_STEP;
    ASSERT_EQ(justUnder + SA_BLIMP_POS_STEP, 1.0f); // the step lands exactly on 1
    struct Case {
        float phase, step, after;
    };
    const std::array<Case, 4> cases{{
        {0.5f, SA_BLIMP_POS_STEP, 0.5f + SA_BLIMP_POS_STEP},
        {justUnder, SA_BLIMP_POS_STEP, 0.0f},
        {0.9999f, SA_BLIMP_BOB_STEP, 0.9999f + SA_BLIMP_BOB_STEP - 1.0f},
        {0.0f, SA_BLIMP_BOB_STEP, SA_BLIMP_BOB_STEP},
    }};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(CArenaBlimp::stepPhase(c.phase, c.step), c.after) << c.phase;
}

// A drive's world without a level: the arena instance, its hooks, and actors made by class name.
class BlimpDrive : public kvtest::CarScene {
protected:
    void SetUp() override {
        CarScene::SetUp();
        ArenaCreate(SAEAM_enterArenaMode_New);
    }
    void TearDown() override {
        ArenaDestroy();
        CarScene::TearDown();
    }
    static CArenaBlimp* Blimp(HOBJECT h) {
        _tagHANDLE* p = GetLiveHandle(h);
        return p && p->pClass && p->pClass->IsKindOf(RUNTIME_CLASS(CArenaBlimp)) ? static_cast<CArenaBlimp*>(p->pClass) : nullptr;
    }
    // Every blimp the handle table holds.
    static int LiveBlimps() {
        int n = 0;
        CHandleManager& handles = g_pSystem->m_Handles;
        for (int i = 0; i < handles.GetNumHandles(); ++i) {
            CCmdTarget* p = handles.GetHandle(i)->pClass;
            n += p && GetLiveHandle(handles.GetHandle(i)) && p->IsKindOf(RUNTIME_CLASS(CArenaBlimp));
        }
        return n;
    }
    static MAv3 PathPoint(float pos, float bob) {
        MAv3 p(0, 0, 0);
        CArenaBlimp::getPosition(&p[0], &p[1], &p[2], pos, bob);
        return p;
    }
};

TEST_F(BlimpDrive, TwoBlimpsFlyFromTheirStartsFacingWhereTheyGoAndLeaveWithTheDrive) {
    saArenaInit();
    ASSERT_TRUE(g_pArenaEffects->m_bEnabled);
    const float starts[2][2] = {{0.0f, 0.2f}, {0.43f, 0.72f}};
    HOBJECT handles[2];
    for (int i = 0; i < 2; ++i) {
        handles[i] = g_pArenaEffects->m_aHObjBlimps[i];
        CArenaBlimp* b = Blimp(handles[i]);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_FLOAT_EQ(b->m_iteratePos, starts[i][0]);
        EXPECT_FLOAT_EQ(b->m_iterateBob, starts[i][1]);
        const MAv3 at = GetObjectPosition(handles[i]);
        const MAv3 expected = PathPoint(starts[i][0], starts[i][1]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], expected[k], 1e-3) << i;
    }
    // 300 frames on, each is where its phases put it, its nose towards its path.
    for (int f = 0; f < 300; ++f)
        for (HOBJECT h : handles) SendMessage(h, MSG_UPDATE);
    for (int i = 0; i < 2; ++i) {
        const float pos = starts[i][0] + 300 * SA_BLIMP_POS_STEP, bob = starts[i][1] + 300 * SA_BLIMP_BOB_STEP;
        const MAv3 at = GetObjectPosition(handles[i]);
        const MAv3 expected = PathPoint(pos, bob);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], expected[k], 0.01) << i;
        MAv3 ahead = PathPoint(pos + SA_BLIMP_POS_STEP, bob + SA_BLIMP_BOB_STEP) - at;
        ahead.Normalize();
        const MAm4 facing = GetObjectOrientation(handles[i]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(facing[2][k], ahead[k], 0.02) << i; // a step's turn at most
    }
    saArenaCleanupAfterGame();
    EXPECT_FALSE(g_pArenaEffects->m_bEnabled);
    for (HOBJECT h : handles) EXPECT_EQ(Blimp(h), nullptr);
    g_pArenaEffects->destroy(); // twice: nothing left to delete
    EXPECT_FALSE(g_pArenaEffects->m_bEnabled);
}

TEST_F(BlimpDrive, ADriveBegunAgainKeepsTwoBlimpsAndTheArenaTakesThemWhenItCloses) {
    ASSERT_EQ(LiveBlimps(), 0);
    saArenaInit();
    EXPECT_EQ(LiveBlimps(), 2);
    saArenaInit(); // without the cleanup between
    EXPECT_EQ(LiveBlimps(), 2);
    for (HOBJECT h : g_pArenaEffects->m_aHObjBlimps) EXPECT_NE(Blimp(h), nullptr);
    ArenaDestroy();
    EXPECT_EQ(g_pArenaEffects, nullptr);
    EXPECT_EQ(LiveBlimps(), 0);
    ArenaCreate(SAEAM_enterArenaMode_New); // for the fixture's own close
}

// The flashes with the sample disc's picture.
class CameraFlashes : public kvtest::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        std::vector<uint8_t> set;
        std::string error;
        ASSERT_TRUE(tsc::WriteTsc(tsc::CamFlashSet(), set, error)) << error;
        WriteArchive({{"Media/camflash.tsc", set}});
    }
    static u16 Size(const CCameraFlashes& f, unsigned slot) { return f.m_model->size(slot).width; }
};

TEST_F(CameraFlashes, AFlashSwellsAndFadesOverFiveFramesInItsOwnSlot) {
    CCameraFlashes flashes;
    flashes.init();
    ASSERT_NE(flashes.m_model, nullptr);
    ASSERT_NE(flashes.m_rendererModel, nullptr);
    for (const SCameraFlash& f : flashes.m_aCameraFlashes) EXPECT_EQ(f.countdown, -1);
    flashes.startCameraFlash();
    EXPECT_EQ(flashes.m_nextFlash, 1u);
    const Pps2BatchFormat::Rgba c = flashes.m_model->rgba(0);
    EXPECT_EQ((std::array<int, 4>{c.r, c.g, c.b, c.a}), (std::array<int, 4>{255, 255, 255, 128}));
    const Pps2BatchFormat::Uv uv = flashes.m_model->uv(0);
    EXPECT_EQ((std::array<int, 4>{uv.u0, uv.v0, uv.u1, uv.v1}), (std::array<int, 4>{8, 8, 248, 248}));
    const Vector3_32 p = flashes.m_model->position(0);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_GE(p.y, 0.0f);
    EXPECT_LT(p.y, 10.0f);
    // Other slots may start at random meanwhile; slot 0 runs its own course.
    const std::array<std::pair<int, u16>, 6> course{{{4, 2000}, {3, 4300}, {2, 5000}, {1, 4700}, {0, 1024}, {-1, 0}}};
    for (const auto& [countdown, size] : course) {
        flashes.update();
        EXPECT_EQ(flashes.m_aCameraFlashes[0].countdown, countdown);
        EXPECT_EQ(Size(flashes, 0), size);
        EXPECT_EQ(flashes.m_model->size(0).height, size);
    }
    EXPECT_EQ(gFlashSize[0], 1024);
    EXPECT_EQ(gFlashSize[4], 2000);
}

TEST_F(CameraFlashes, ABusySlotStartsNothingUntilItsFlashHasEnded) {
    CCameraFlashes flashes;
    flashes.init();
    for (int i = 0; i < CCameraFlashes::NUM_FLASHES; ++i) flashes.startCameraFlash();
    EXPECT_EQ(flashes.m_nextFlash, 0u); // round to the first again
    for (const SCameraFlash& f : flashes.m_aCameraFlashes) EXPECT_EQ(f.countdown, 5);
    flashes.m_aCameraFlashes[0].countdown = 0; // ending, not yet free
    flashes.startCameraFlash();
    EXPECT_EQ(flashes.m_aCameraFlashes[0].countdown, 0);
    EXPECT_EQ(flashes.m_nextFlash, 0u);
    flashes.m_aCameraFlashes[0].countdown = -1;
    flashes.startCameraFlash();
    EXPECT_EQ(flashes.m_aCameraFlashes[0].countdown, 5);
    EXPECT_EQ(flashes.m_nextFlash, 1u);
}

TEST_F(CameraFlashes, WithoutItsPictureTheFlashesCountDownAndDrawNothing) {
    WriteArchive({{"Media/other.tsc", kvtest::Bytes("x")}});
    CCameraFlashes flashes;
    flashes.init();
    EXPECT_EQ(flashes.m_model, nullptr);
    flashes.startCameraFlash();
    for (int i = 0; i < 6; ++i) flashes.update();
    EXPECT_EQ(flashes.m_aCameraFlashes[0].countdown, -1);
    flashes.render();
    flashes.init(); // again: still nothing held, nothing leaked
    EXPECT_EQ(flashes.m_pTSC, nullptr);
}

TEST(ArenaInstance, MakesTheShowAndTheFlashesAndTakesThemAway) {
    if (!heap) HeapInit();
    ArenaCreate(SAEAM_enterArenaMode_New);
    EXPECT_NE(g_pArenaEffects, nullptr);
    EXPECT_NE(g_pArenaCameraFlashes, nullptr);
    EXPECT_FALSE(g_pArenaEffects->m_bEnabled);
    ArenaDestroy();
    EXPECT_EQ(g_pArenaEffects, nullptr);
    EXPECT_EQ(g_pArenaCameraFlashes, nullptr);
}

} // namespace
