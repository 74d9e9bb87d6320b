// The chase camera against a car on flat ground, with the pad, the game state and the level's line
// cast replaced by doubles: the pinned figures of reverse view, look buttons, yaw quantisation,
// spin freeze, ray, pull-in and tilt, each as a table of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Actors/ChaseCamera.h"
#include "CameraFixture.h"
#include "Frontend/UserOptions.h"
#include "Game/CameraManager.h"
#include "System/Input.h"
#include "hw/trace.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

namespace {

using kvtest::CameraScene;
using kvtest::kPi;

constexpr float kDeg = kPi / 180.0f;
// One step of the yaw quantisation, about 0.00153 rad or 0.088 degrees. The tables below count in
// these steps: a quarter turn is 1024 of them and a half turn 2048.
constexpr float kStep = 2.0f * kPi / 4096.0f;

struct Cast {
    OBobject* exclude;
    MAv3 start, direction;
    float length;
};

struct Doubles {
    _tagJOYPADSCAN pad{};
    DWORD state = 0;
    BOOL live = 1;
    float hit = -1.0f; // negative: nothing hit
    int material = -1;
    std::vector<Cast> casts;
};
// The lambdas installed in SetUp capture nothing, so they reach the pad, the state and the cast
// list through this one instance. It outlives a single test, and SetUp therefore assigns it
// afresh.
Doubles& D() {
    static Doubles d;
    return d;
}

class ChaseCamera : public CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        D() = Doubles{};
        m_saved = ChaseCameraSources();
        // Filled by position: pad, game state, live flag, line cast. The sources are global, so
        // the previous set is saved first and TearDown puts it back for whatever test runs next.
        ChaseCameraSources() = {
            [](_tagJOYPADSCAN* p) { *p = D().pad; },
            [] { return D().state; },
            [] { return D().live; },
            [](OBobject* x, const MAv3& s, const MAv3& d, float len, int* m) {
                D().casts.push_back({x, s, d, len});
                *m = D().hit < 0.0f ? -1 : D().material;
                return D().hit < 0.0f ? len : D().hit;
            },
        };
        bChaseCameraAutoReverse = 0;
        Disc(van::Write(van::CanonicalCar()));
        Ground();
        m_car = Make(0, MAv3(3, 0.5f, -2), 0, &m_hCar);
        ASSERT_NE(m_car, nullptr);
        SendMessage(m_hCar, 386); // leave static: the body takes the poses the tests give it
        m_car->wheelOnGroundCount = 4;
        m_hCam = Create("CChaseCamera");
        ASSERT_NE(m_hCam, nullptr);
        // The target goes in before the camera becomes current, because becoming current is what
        // takes the starting distance and yaw from the car.
        SendMessage(m_hCam, MSG_SWITCHTARGETS, m_hCar);
        g_pSystem->SetCamera(m_hCam);
    }
    void TearDown() override {
        ChaseCameraSources() = m_saved;
        bChaseCameraAutoReverse = 0;
        CameraScene::TearDown();
    }

    CChaseCamera* cam() { return Object<CChaseCamera>(m_hCam); }
    OBobject* body() { return m_car->GetBody(); }
    void Velocity(MAv3 v) { phObjectVelocitySet(body(), &v); }
    void Spin(MAv3 w) { *phObjectAngularVelocity(body()) = w; }
    // The car turned so that its forward axis is f (unit), up as near world up as f allows.
    void Facing(MAv3 f) {
        const MAm4 m = OrientationFromDirection(f);
        SetObjectOrientation(m_hCar, &m);
    }
    void Update(int frames = 1) {
        for (int i = 0; i < frames; ++i) SendMessage(m_hCam, MSG_UPDATE);
    }
    MAv3 CameraPosition() { return GetObjectPosition(m_hCam); }
    MAv3 CameraRow(int i) {
        MAm4 m = GetObjectOrientation(m_hCam);
        return MAv3(m[i][0], m[i][1], m[i][2]);
    }

    Car* m_car = nullptr;
    HOBJECT m_hCar = nullptr, m_hCam = nullptr;
    SChaseCameraSources m_saved{};
};

TEST_F(ChaseCamera, BecomingCurrentStartsBehindTheCarAtItsDistance) {
    EXPECT_FLOAT_EQ(cam()->distance, 8.0f) << "the car's camera point 12";
    EXPECT_NEAR(cam()->angle[1], 0.0f, 1e-6f);
    EXPECT_EQ(cam()->yawBlend, CChaseCamera::kSlowBlend);
    EXPECT_EQ(cam()->bReverse, 0);

    // A car facing +x: heading pi/2, the camera's yaw -pi/2.
    Facing(MAv3(1, 0, 0));
    // Becoming current again makes the camera take its starting yaw from the new heading at once;
    // otherwise the yaw would only ease there from 0.
    g_pSystem->SetCamera(nullptr);
    g_pSystem->SetCamera(m_hCam);
    // Yaw has the opposite sign to the heading because a yaw of y turns forward to (-sin y, 0, cos
    // y): -pi/2 gives (1, 0, 0), the way the car now faces.
    EXPECT_NEAR(cam()->angle[1], -kPi / 2, 1e-5f);

    // Nothing in the way: 8 behind the pivot, 1.25 above the car's position.
    Update();
    const MAv3 car = GetObjectPosition(m_hCar);
    const MAv3 p = CameraPosition();
    // Reached in a single frame: the clear ray returns 8.4, the 0.4 margin comes off, and the
    // distance already starts at the 8 that is left, so there is nothing to ease.
    EXPECT_NEAR(p[0], car[0] - 8.0f, 1e-4f);
    EXPECT_NEAR(p[1], car[1] + 1.25f, 1e-4f);
    EXPECT_NEAR(p[2], car[2], 1e-4f);
    EXPECT_NEAR(CameraRow(2)[0], 1.0f, 1e-5f) << "looking along the car";
}

TEST_F(ChaseCamera, ACameraThatIsNotCurrentStaysWhereItIs) {
    g_pSystem->SetCamera(nullptr);
    SetObjectPosition(m_hCam, MAv3(7, 7, 7));
    Update(3);
    EXPECT_EQ(CameraPosition()[0], 7.0f);
    EXPECT_TRUE(D().casts.empty());
}

// The two limits leave a band in which the view stays as it was: -3 after -7.1 is still reversed,
// while -6.9 from a fresh start is not. The start limit is strict, so -7.0 itself does not
// reverse, and with the option off even -20 does nothing.
TEST_F(ChaseCamera, ReverseViewStartsBelowMinusSevenAndEndsAboveTwo) {
    struct Case {
        int option;
        std::vector<float> speeds;
        int reverse;
    } cases[] = {
        {1, {-6.9f}, 0},       {1, {-7.1f}, 1},       {1, {-7.1f, -3.0f, 1.9f}, 1}, {1, {-7.1f, 2.1f}, 0},
        {1, {-7.0f}, 0},       {0, {-20.0f}, 0},      {1, {5.0f, -7.1f}, 1},
    };
    for (const Case& c : cases) {
        // Taking the camera away and setting it again starts it over, so a case does not inherit
        // the reverse flag from the one before.
        g_pSystem->SetCamera(nullptr);
        g_pSystem->SetCamera(m_hCam);
        bChaseCameraAutoReverse = c.option;
        for (float s : c.speeds) {
            Velocity(MAv3(0, 0, s)); // the car faces +z
            Update();
        }
        EXPECT_EQ(cam()->bReverse, c.reverse) << "last speed " << c.speeds.back() << ", option " << c.option;
        if (c.reverse) {
            EXPECT_EQ(cam()->yawBlend, CChaseCamera::kFastBlend) << "the reverse view turns fast";
        }
    }
}

TEST_F(ChaseCamera, LookButtonsSetTheTargetYawAndTheBlend) {
    struct Case {
        u8 l2, r2;
        int reverse;
        BOOL live;
        int steps; // expected yaw error in 4096ths of a turn
        float blend;
    } cases[] = {
        {255, 0, 0, 1, -1024, CChaseCamera::kFastBlend},
        {0, 255, 0, 1, 1024, CChaseCamera::kFastBlend},
        {33, 33, 0, 1, -2048, CChaseCamera::kFastBlend},
        {32, 0, 0, 1, 0, CChaseCamera::kFastBlend},  // below 33: no look, yet the fast blend
        {200, 200, 0, 0, 0, CChaseCamera::kFastBlend}, // replay: no look turn, the fast blend all the same
        {0, 0, 0, 1, 0, CChaseCamera::kSlowBlend},
        {255, 0, 1, 1, -1024, CChaseCamera::kFastBlend}, // reversed (-pi), L2 turns +pi/2
        {0, 255, 1, 1, 1024, CChaseCamera::kFastBlend},  // reversed (-pi), R2 turns -pi/2: -3pi/2, the short way +pi/2
    };
    for (const Case& c : cases) {
        g_pSystem->SetCamera(nullptr);
        g_pSystem->SetCamera(m_hCam);
        bChaseCameraAutoReverse = c.reverse;
        // -10 is past the -7 limit, so the reverse view starts in the same update that reads the
        // buttons, and its half turn is already part of the target behind the expected steps.
        Velocity(MAv3(0, 0, c.reverse ? -10.0f : 0.0f));
        D().pad = _tagJOYPADSCAN{};
        D().pad.iL2 = c.l2;
        D().pad.iR2 = c.r2;
        D().live = c.live;
        Update();
        EXPECT_EQ(cam()->yawBlend, c.blend) << int(c.l2) << "/" << int(c.r2) << " reverse " << c.reverse;
        // One frame from yaw 0 moves the angle by the error times the blend: for L2 that is -1024
        // steps, or -pi/2, times the fast blend. The tolerance is just over one blended step,
        // which leaves room for the quantisation to lose a step.
        EXPECT_NEAR(cam()->angle[1], c.blend * c.steps * kStep, c.blend * kStep * 1.01f)
            << int(c.l2) << "/" << int(c.r2) << " reverse " << c.reverse << " live " << c.live;
    }
}

TEST_F(ChaseCamera, TriggersHaveNoEffectInThePauseMenuAndTheScoringState) {
    for (DWORD state : {DWORD{0x1612}, DWORD{0x17102001}}) {
        g_pSystem->SetCamera(nullptr);
        g_pSystem->SetCamera(m_hCam);
        D().state = state;
        // In the 33/33 row above, both triggers mean a half turn and the fast blend. Here even the
        // blend stays slow, unlike in the replay row, where the turn is left out but the blend is
        // still fast.
        D().pad.iL2 = D().pad.iR2 = 255;
        Update();
        EXPECT_NEAR(cam()->angle[1], 0.0f, 1e-6f) << std::hex << state;
        EXPECT_EQ(cam()->yawBlend, CChaseCamera::kSlowBlend) << std::hex << state;
    }
}

TEST_F(ChaseCamera, TheYawErrorGoesTheShortWayInWholeSteps) {
    struct Case {
        // The turns show the error cut towards zero to whole steps before it is wrapped. From 10
        // the error of -10 is -113.8 steps, cut to -113, or -9.93 degrees. From -350 the error of
        // 350 is 3982.2 steps, cut to 3982; less 4096 that is -114, or -10.02.
        float current, target, turn; // degrees
    } cases[] = {
        {-350, 0, -10.02f}, {350, 0, 10.02f}, {10, 0, -9.93f}, {190, 0, 170.07f}, {-190, 0, -170.07f}, {0, 0, 0},
        {725, 0, -4.92f},   {-539, 0, 178.95f},
    };
    for (const Case& c : cases) {
        g_pSystem->SetCamera(nullptr);
        g_pSystem->SetCamera(m_hCam);
        // Set after the camera has become current, since that step overwrites the yaw from the
        // car's heading. The car faces +z, so the target is 0 in each case.
        cam()->angle[1] = c.current * kDeg;
        cam()->yawBlend = CChaseCamera::kSlowBlend;
        Update();
        // The slow blend holds while the error is inside the settle window; it is only kept
        // (still slow) outside it.
        EXPECT_NEAR((cam()->angle[1] - c.current * kDeg) / CChaseCamera::kSlowBlend / kDeg, c.turn, 0.1f)
            << c.current << " -> " << c.target;
    }
}

TEST_F(ChaseCamera, TheFastBlendLastsUntilTheErrorSettles) {
    // After the buttons go, the fast blend stays until |e| x (fast - slow) < 0.025, about 0.253 rad.
    D().pad.iL2 = 255;
    Update(20);
    D().pad = _tagJOYPADSCAN{};
    float last = 0.0f;
    for (int i = 0; i < 200; ++i) {
        // Taken before the update, because the blend is chosen from the error the frame starts
        // with and not from the one it leaves.
        const float e = -cam()->angle[1]; // the target is 0 again
        Update();
        const bool settled = std::fabs(CChaseCamera::QuantiseYawError(e)) * (CChaseCamera::kFastBlend - CChaseCamera::kSlowBlend) < 0.025f;
        EXPECT_EQ(cam()->yawBlend, settled ? CChaseCamera::kSlowBlend : CChaseCamera::kFastBlend) << "frame " << i << " e " << e;
        last = e;
    }
    EXPECT_LT(std::fabs(last), 0.02f);
}

TEST_F(ChaseCamera, ASpinAboveFourAndAHalfFreezesTheAnglesButNotTheDistance) {
    Facing(MAv3(1, 0, 0)); // a target 90 degrees away
    struct Case {
        float spin;
        bool frozen;
    } cases[] = {{4.6f, true}, {-4.6f, true}, {4.4f, false}, {0.0f, false}};
    for (const Case& c : cases) {
        g_pSystem->SetCamera(nullptr);
        Facing(MAv3(0, 0, 1));
        g_pSystem->SetCamera(m_hCam);
        // The car turns only after the camera has started at yaw 0 behind it, which leaves a
        // quarter turn of error for the update to act on. A frozen yaw is then still exactly 0.
        Facing(MAv3(1, 0, 0));
        Spin(MAv3(0, c.spin, 0));
        // 4.4 less the 0.4 margin asks for a distance of 4, and the distance covers its blend's
        // share of the way from 8 whether the yaw is frozen or not.
        D().hit = 4.4f;
        Update();
        EXPECT_EQ(cam()->angle[1] == 0.0f, c.frozen) << c.spin;
        EXPECT_NEAR(cam()->distance, 8.0f + CChaseCamera::kDistanceBlend * (4.0f - 8.0f), 1e-4f) << c.spin;
    }
}

TEST_F(ChaseCamera, TheRayLeadsTheCarAndReachesPastTheDistance) {
    Velocity(MAv3(0, 0, 10));
    Update();
    ASSERT_EQ(D().casts.size(), 1u);
    const Cast& c = D().casts[0];
    const MAv3 car = GetObjectPosition(m_hCar);
    EXPECT_EQ(c.exclude, body()) << "the car's own body is not an obstacle";
    // The car's distance of 8 and 0.4 more, so that a wall just behind the camera's place is met
    // too.
    EXPECT_NEAR(c.length, 8.4f, 1e-5f);
    EXPECT_NEAR(c.start[0], car[0], 1e-4f);
    EXPECT_NEAR(c.start[1], car[1] + 1.25f, 1e-4f);
    EXPECT_NEAR(c.start[2], car[2] + 1.0f, 1e-4f) << "0.1 s of the car's velocity ahead";
    EXPECT_NEAR(c.direction[2], -1.0f, 1e-5f) << "backwards from the car";
}

TEST_F(ChaseCamera, AWallPullsTheCameraInAndTiltsTheViewUnlessItsMaterialIsOpen) {
    struct Case {
        int material;
        bool blocks;
    } cases[] = {{0, true}, {33, true}, {34, false}, {40, true}, {41, false}, {42, false},
                 {43, false}, {44, false}, {45, true}};
    for (const Case& c : cases) {
        g_pSystem->SetCamera(nullptr);
        g_pSystem->SetCamera(m_hCam);
        D().hit = 0.4f + 8.0f / 2; // the wall half way
        D().material = c.material;
        Update();
        // The tilt is 0.45 times the share of the distance that is lost: 4 of 8 are free, so 0.45
        // x (1 - 4/8) = 0.225. It is there in full after the first frame, while the distance has
        // only begun to ease.
        const float tilt = c.blocks ? 0.225f : 0.0f;
        EXPECT_NEAR(CameraRow(2)[1], -std::sin(tilt), 1e-5f) << "material " << c.material;
        EXPECT_NEAR(cam()->distance, c.blocks ? 8.0f + CChaseCamera::kDistanceBlend * (4.0f - 8.0f) : 8.0f, 1e-4f)
            << "material " << c.material;
        Update(60);
        EXPECT_NEAR(cam()->distance, c.blocks ? 4.0f : 8.0f, 1e-3f) << "material " << c.material;
    }
}

TEST_F(ChaseCamera, PitchFollowsANoseDownCarOnlyAndRollIsHalvedAndBothReturnInTheAir) {
    const float a = 0.3f;
    struct Case {
        MAv3 forward;
        int wheels;
        float pitch; // target
    } cases[] = {
        {MAv3(0, -std::sin(a), std::cos(a)), 4, -a},
        {MAv3(0, std::sin(a), std::cos(a)), 4, 0.0f},
        {MAv3(0, -std::sin(a), std::cos(a)), 2, 0.0f},
    };
    for (const Case& c : cases) {
        g_pSystem->SetCamera(nullptr);
        g_pSystem->SetCamera(m_hCam);
        // Starting from 0.1 tells a return to level from no movement at all; from 0 the nose-up
        // and the two-wheel cases would pass without the pitch being touched.
        cam()->angle[0] = 0.1f;
        Facing(c.forward);
        m_car->wheelOnGroundCount = c.wheels;
        Update();
        EXPECT_NEAR(cam()->angle[0], 0.1f + CChaseCamera::kSlowBlend * (c.pitch - 0.1f), 1e-5f) << c.wheels;
    }
    // Rolled 0.4 with the right axis dipping: half of it (negated only when the right axis rises).
    Facing(MAv3(0, 0, 1));
    m_car->wheelOnGroundCount = 4;
    MAm4 m = MAm4::CreateIdentity();
    // The right axis dips by sin 0.4 while forward stays along +z, so the roll is the only angle
    // with an error. It starts at 0, and one frame covers the roll blend's share of the halved
    // 0.2.
    m[0] = MAv4(std::cos(0.4f), -std::sin(0.4f), 0, 0);
    m[1] = MAv4(std::sin(0.4f), std::cos(0.4f), 0, 0);
    SetObjectOrientation(m_hCar, &m);
    g_pSystem->SetCamera(nullptr);
    g_pSystem->SetCamera(m_hCam);
    Update();
    EXPECT_NEAR(cam()->angle[2], CChaseCamera::kRollBlend * 0.2f, 1e-5f);
}

TEST_F(ChaseCamera, ACarStandingOnEndKeepsTheCurrentAngles) {
    for (MAv3 f : {MAv3(0, 1, 0), MAv3(0, -1, 0)}) {
        g_pSystem->SetCamera(nullptr);
        g_pSystem->SetCamera(m_hCam);
        cam()->angle = MAv3(0.1f, 0.7f, -0.05f);
        MAm4 m = MAm4::CreateIdentity();
        // This up axis keeps the rows a proper rotation with the right axis at +x: for the car on
        // its tail, up is (0, 0, -1) and forward (0, 1, 0). A vertical forward axis has no
        // heading, so there is no yaw to aim at.
        m[1] = MAv4(0, 0, -f[1], 0);
        m[2] = MAv4(f[0], f[1], f[2], 0);
        SetObjectOrientation(m_hCar, &m);
        Update(5);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(cam()->angle[i]));
            EXPECT_TRUE(std::isfinite(CameraPosition()[i]));
        }
        EXPECT_NEAR(cam()->angle[0], 0.1f, 1e-5f);
        EXPECT_NEAR(cam()->angle[1], 0.7f, 1e-5f);
        EXPECT_NEAR(cam()->angle[2], -0.05f, 1e-5f);
    }
}

TEST_F(ChaseCamera, TheOverlayCaption) {
    hw::trace::Enable(true);
    hw::trace::Clear();
    SendMessage(m_hCam, 20, nullptr);
    const std::vector<std::string> trace = hw::trace::Take();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "DrawText 40,24 Chase Camera"), trace.end());
}

TEST(ChaseCameraMaths, TheOrientationIsRollThenPitchThenYawInRowForm) {
    // Row form: row i of Rz Rx Ry. Yaw alone turns forward to (-sin y, 0, cos y); pitch tips it up
    // by sin x; roll leaves forward alone and turns right and up.
    const MAm4 yaw = CChaseCamera::AnglesToOrientation(MAv3(0, 0.5f, 0));
    EXPECT_NEAR(yaw[2][0], -std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(yaw[2][2], std::cos(0.5f), 1e-6f);
    const MAm4 pitch = CChaseCamera::AnglesToOrientation(MAv3(-0.3f, 0, 0));
    EXPECT_NEAR(pitch[2][1], std::sin(-0.3f), 1e-6f);
    const MAm4 roll = CChaseCamera::AnglesToOrientation(MAv3(0, 0, 0.2f));
    EXPECT_NEAR(roll[2][2], 1.0f, 1e-6f);
    EXPECT_NEAR(roll[0][1], -std::sin(0.2f), 1e-6f);
    // All three: the rows stay orthonormal.
    const MAm4 m = CChaseCamera::AnglesToOrientation(MAv3(0.3f, -1.2f, 0.4f));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float d = m[i][0] * m[j][0] + m[i][1] * m[j][1] + m[i][2] * m[j][2];
            EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-5f);
        }
}

} // namespace

namespace {

TEST_F(ChaseCamera, TheCameraManagerHandsItThePlayersCarAndMakesItCurrent) {
    g_pSystem->SetCamera(nullptr);
    // The manager takes the camera's target from the mission's player handle, so the handle is set
    // before the camera is created. The mission outlives the test, hence the handle is cleared
    // again at the end.
    CMission::GetInstance()->m_hPlayer = m_hCar;
    CCameraManager::CreateSingleCam(ECamId_Chase);
    const HOBJECT h = CCameraManager::m_hChaseCamera;
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(GetClassName(h), "CChaseCamera");
    EXPECT_EQ(Object<CChaseCamera>(h)->GetTargetCar(), m_car);
    EXPECT_TRUE(CCameraManager::SetCamera(ECamId_Chase));
    EXPECT_EQ(g_pSystem->GetCamera(), h);
    EXPECT_FLOAT_EQ(Object<CChaseCamera>(h)->distance, 8.0f);
    CCameraManager::DeleteAllCameras();
    EXPECT_EQ(g_pSystem->GetCamera(), nullptr);
    CMission::GetInstance()->m_hPlayer = nullptr;
}

} // namespace

namespace {

TEST_F(ChaseCamera, ACarDeletedUnderTheCameraLeavesItStill) {
    Update();
    const MAv3 before = CameraPosition();
    // The update above leaves one cast on record and a settled position. With the car deleted,
    // further updates must neither cast nor move, so the count stays at 1 and the positions
    // compare exactly equal.
    g_pSystem->DeleteObject(m_hCar);
    m_cars.clear();
    Update(3);
    const MAv3 after = CameraPosition();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(after[i], before[i]);
    EXPECT_EQ(D().casts.size(), 1u) << "no ray cast for a car that is gone";
}

} // namespace
