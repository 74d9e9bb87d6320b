// The track and dolly cameras about the sample car, with the random draws scripted: the track
// camera's draws, eased orbit, climb and keep-out box and its handed-over target; the dolly
// camera's zoom on activation, its zoom choices, holds and easing, its lead and its wobble.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Actors/DollyCamera.h"
#include "Actors/TrackCamera.h"
#include "CameraDoubles.h"
#include "CameraFixture.h"

namespace {

using kvtest::CameraDoubles;
using kvtest::ExpectNear;
using kvtest::kPi;

// The tests run both cameras through the scene's own route: SetCamera activates a camera,
// MSG_UPDATE advances it one frame, and the resulting position, orientation and fields are
// compared with worked values. A third, plain camera is made current first, so that each
// activation is a real change of camera and the dolly has a previous place to take over. Random
// draws come from a queue in the installed doubles, which has to be filled before the call that
// uses them.
class TrackDolly : public kvtest::CameraScene {
protected:
    // The doubles go in after the base scene is up and come out before it is torn down. The dolly
    // gets its target here by message and keeps it for the whole test, while the track camera
    // takes its target from g_trackCameraObj at each activation, so that global starts out null.
    void SetUp() override {
        CameraScene::SetUp();
        m_doubles = std::make_unique<CameraDoubles::Installed>();
        Disc(van::Write(van::SampleCar()));
        Ground();
        ASSERT_NE(Make(0, MAv3(3, 0.5f, -2), 0, &m_hCar), nullptr);
        SendMessage(m_hCar, 386); // leave static: the body takes the poses the tests give it
        m_hTrack = Create("CTrackCamera");
        m_hDolly = Create("CDollyCamera");
        m_hOther = Create("CBaseCamera");
        ASSERT_TRUE(m_hTrack && m_hDolly && m_hOther);
        SendMessage(m_hDolly, MSG_SWITCHTARGETS, m_hCar);
        g_trackCameraObj = nullptr;
    }
    void TearDown() override {
        g_trackCameraObj = nullptr;
        m_doubles.reset();
        CameraScene::TearDown();
    }
    CameraDoubles& d() { return CameraDoubles::Get(); }
    CTrackCamera* track() { return Object<CTrackCamera>(m_hTrack); }
    CDollyCamera* dolly() { return Object<CDollyCamera>(m_hDolly); }
    // The track camera made current with the car handed over and the two draws given.
    void StartTrack(float dirDraw, float startDraw, HOBJECT hTarget) {
        // Switching away first lets the same test activate the track camera repeatedly. Target and
        // draws must be in place before the last SetCamera, because activation itself takes both:
        // direction first, start angle second.
        g_pSystem->SetCamera(m_hOther);
        g_trackCameraObj = hTarget;
        d().draws = {dirDraw, startDraw};
        g_pSystem->SetCamera(m_hTrack);
    }
    void Update(HOBJECT h, int frames) {
        for (int i = 0; i < frames; ++i) SendMessage(h, MSG_UPDATE);
    }
    MAv3 Car() { return GetObjectPosition(m_hCar); }
    // Row 2 of the orientation matrix is the direction the camera looks along, which the tests
    // compare with the unit vector towards the aim point.
    MAv3 ViewAxis(HOBJECT h) {
        const MAm4 m = GetObjectOrientation(h);
        return MAv3(m[2][0], m[2][1], m[2][2]);
    }

    std::unique_ptr<CameraDoubles::Installed> m_doubles;
    HOBJECT m_hCar = nullptr, m_hTrack = nullptr, m_hDolly = nullptr, m_hOther = nullptr;
};

TEST_F(TrackDolly, TheTrackCameraTakesTheHandedOverTargetAndDrawsItsWayRound) {
    // The direction draw is scaled by four and cut to two bits: 0.3 gives 1.2, so 1, and 0.99
    // gives 3.96, so 3. A draw of exactly 1.0 gives 4, which wraps to 0.
    struct Case {
        float dirDraw, startDraw;
        int bits;
    } cases[] = {{0.0f, 0.5f, 0}, {0.3f, 0.1f, 1}, {0.6f, 0.25f, 2}, {0.99f, 0.9f, 3}, {1.0f, 0.0f, 0}};
    for (const Case& c : cases) {
        StartTrack(c.dirDraw, c.startDraw, m_hCar);
        EXPECT_EQ(track()->m_bfRotateDir, c.bits) << c.dirDraw;
        EXPECT_EQ(track()->m_startRotate, c.startDraw) << "the start angle is the second draw";
        EXPECT_EQ(track()->m_interpolate, 0.0f);
        EXPECT_EQ(track()->GetTargetObject(), m_hCar);
        EXPECT_EQ(g_trackCameraObj, nullptr) << "the hand-over is taken";
    }
    // A second activation with nothing handed over has no target, and its update does nothing.
    StartTrack(0.0f, 0.0f, nullptr);
    EXPECT_EQ(track()->GetTargetObject(), nullptr);
    // A place away from the origin and the car, so that a move by the update would show against
    // the zero tolerance.
    SetObjectPosition(m_hTrack, MAv3(7, 7, 7));
    Update(m_hTrack, 3);
    ExpectNear(GetObjectPosition(m_hTrack), MAv3(7, 7, 7), 0.0f, "no target");
    EXPECT_EQ(track()->m_interpolate, 0.0f);
}

TEST_F(TrackDolly, TheTrackCameraCirclesOnceEasedAndRisesOrSinksThenRests) {
    // The values fit 2t² up to the middle and 1 - 2(1-t)² after it: 0.25 gives 2 * 0.0625 = 0.125,
    // and 0.75 gives 1 - 0.125 = 0.875.
    EXPECT_EQ(CTrackCamera::Ease(0.5f), 0.5f);
    EXPECT_EQ(CTrackCamera::Ease(0.0f), 0.0f);
    EXPECT_EQ(CTrackCamera::Ease(1.0f), 1.0f);
    EXPECT_NEAR(CTrackCamera::Ease(0.25f), 0.125f, 1e-7f);
    EXPECT_NEAR(CTrackCamera::Ease(0.75f), 0.875f, 1e-7f);
    // A circuit takes 500 frames at radius 5, with the height going between 1 and 5. Draws from
    // 0.25 turn backwards, from 0.5 sink, and from 0.75 do both. After one frame the progress is
    // about 0.002, eased to 0.000008, so the camera is still within the 2e-3 tolerance of its
    // start; a linear climb would already be 0.008 up.
    struct Case {
        const char* what;
        float dirDraw, start;
        int frames;
        MAv3 offset; // from the car
    } cases[] = {
        {"first frame: along +z at height 1", 0.0f, 0.0f, 1, MAv3(0, 1, 5)},
        {"first frame, sinking: height 5", 0.5f, 0.0f, 1, MAv3(0, 5, 5)},
        {"half way: half a turn, height 3", 0.0f, 0.0f, 250, MAv3(0, 3, -5)},
        {"half way backwards, from 0.25", 0.25f, 0.25f, 250, MAv3(5 * std::sin(0.25f + kPi), 3, 5 * std::cos(0.25f + kPi))},
        {"the end: a whole turn, height 5", 0.0f, 0.25f, 500, MAv3(5 * std::sin(0.25f), 5, 5 * std::cos(0.25f))},
        {"the end, sinking backwards", 0.75f, 0.25f, 500, MAv3(5 * std::sin(0.25f), 1, 5 * std::cos(0.25f))},
        {"long after: at rest", 0.0f, 0.25f, 650, MAv3(5 * std::sin(0.25f), 5, 5 * std::cos(0.25f))},
    };
    for (const Case& c : cases) {
        StartTrack(c.dirDraw, c.start, m_hCar);
        Update(m_hTrack, c.frames);
        ExpectNear(GetObjectPosition(m_hTrack) - Car(), c.offset, 2e-3f, c.what);
        ExpectNear(ViewAxis(m_hTrack), (Car() - GetObjectPosition(m_hTrack)).getNormal(), 1e-5f, std::string(c.what) + ", looking at the car");
        EXPECT_LE(track()->m_interpolate, 1.0f);
    }
}

TEST_F(TrackDolly, TheTrackCameraKeepsOutOfTheBox) {
    // The unhindered place is the car plus the orbit offset. At first (0, 1, 5) puts z at 84 + 5 =
    // 89, which is pushed back to the near side at 87.5; half way (0, 3, -5) gives 100 - 5 = 95,
    // pushed out to the far side at 96.5. At x = 95 the camera is clear of the box and keeps z =
    // 93.
    struct Case {
        const char* what;
        MAv3 car;
        int frames;
        MAv3 at;
    } cases[] = {
        {"in front of the box's near side", MAv3(10, 0, 84), 1, MAv3(10, 1, 87.5f)},
        {"behind its far side", MAv3(-20, 0, 100), 250, MAv3(-20, 3, 96.5f)},
        {"beside the box", MAv3(95, 0, 88), 1, MAv3(95, 1, 93)},
    };
    for (const Case& c : cases) {
        SetObjectPosition(m_hCar, c.car);
        StartTrack(0.0f, 0.0f, m_hCar);
        Update(m_hTrack, c.frames);
        ExpectNear(GetObjectPosition(m_hTrack), c.at, 2e-3f, c.what);
    }
}

TEST_F(TrackDolly, TheDollyTakesTheViewWhereThePreviousCameraStoodWithTheZoomTheDistanceSuggests) {
    // Zoom is 1 up to distance 10 and 0 from 50 on, and the fall between is not linear: 30, the
    // midpoint, gives 0.25. The field of view is 12 + 95 * zoom, so 0.25 gives 12 + 23.75 = 35.75.
    struct Case {
        float distance, zoom, fov;
    } cases[] = {{5, 1, 107}, {10, 1, 107}, {30, 0.25f, 35.75f}, {50, 0, 12}, {80, 0, 12}};
    for (const Case& c : cases) {
        // Clearing the camera ends the dolly's last turn, and the other camera must be placed
        // before the dolly is activated, since that is when its position is taken over.
        g_pSystem->SetCamera(nullptr);
        SetObjectPosition(m_hOther, Car() + MAv3(0, 0, c.distance));
        g_pSystem->SetCamera(m_hOther);
        g_pSystem->SetCamera(m_hDolly);
        ExpectNear(GetObjectPosition(m_hDolly), Car() + MAv3(0, 0, c.distance), 1e-5f, "the previous camera's place");
        EXPECT_NEAR(dolly()->m_currentFov, c.zoom, 1e-6f) << c.distance;
        EXPECT_EQ(dolly()->m_nextFov, dolly()->m_currentFov);
        EXPECT_EQ(dolly()->m_iInhibitFovChange, 60u);
        _tagCAMERA camera{};
        EXPECT_EQ(SendMessage(m_hDolly, MSG_CAMERAPREPARE, &camera), 1u);
        EXPECT_NEAR(camera.fFov, c.fov, 1e-4f) << c.distance;
    }
    // With no camera before it, it stays where it is.
    g_pSystem->SetCamera(nullptr);
    SetObjectPosition(m_hDolly, MAv3(1, 2, 3));
    g_pSystem->SetCamera(m_hDolly);
    ExpectNear(GetObjectPosition(m_hDolly), MAv3(1, 2, 3), 0.0f, "no previous camera");
}

TEST_F(TrackDolly, TheDollyChoosesANewZoomRarelyIgnoresSmallChangesAndHoldsAfterOne) {
    // With no hold left, the first draw decides whether to change (0.01 does, 0.03 does not). The
    // second picks the source: 0.3 a random zoom, given by a third draw, and 0.5 the distance's
    // zoom. From 0.5, a goal of 0.65 is too near to count, 0.2 is approached slowly and 0.95 fast.
    // An accepted change starts a hold of 60 frames; an ignored one leaves it at 0.
    struct Case {
        const char* what;
        u32 hold;
        std::deque<float> draws;
        float next, speed;
        u32 holdAfter;
        int drawn;
    } cases[] = {
        {"held: no draw", 5, {}, 0.5f, 0.0f, 4, 0},
        {"no new zoom this frame", 0, {0.03f}, 0.5f, 0.0f, 0, 1},
        {"a random zoom within 0.2: ignored", 0, {0.01f, 0.3f, 0.65f}, 0.5f, 0.0f, 0, 3},
        {"a random zoom far off: fast", 0, {0.01f, 0.3f, 0.95f}, 0.95f, 0.0275f, 60, 3},
        {"a random zoom 0.3 off: slow", 0, {0.01f, 0.3f, 0.2f}, 0.2f, 0.015f, 60, 3},
        {"the distance's zoom (30 away: 0.25)", 0, {0.01f, 0.5f}, 0.25f, 0.015f, 60, 2},
    };
    g_pSystem->SetCamera(nullptr);
    SetObjectPosition(m_hOther, Car() + MAv3(0, 0, 30));
    g_pSystem->SetCamera(m_hOther);
    g_pSystem->SetCamera(m_hDolly);
    for (const Case& c : cases) {
        // Replaces the 60 frames of hold that activation set, which would otherwise keep the draws
        // from happening.
        dolly()->m_iInhibitFovChange = c.hold;
        dolly()->m_nextFov = dolly()->m_currentFov = 0.5f;
        dolly()->m_changeFovSpeed = 0.0f;
        for (float& w : dolly()->m_wobble) w = kPi / 2; // the aim point 0.25 off the car at most
        d().draws = c.draws;
        d().drawn = 0;
        Update(m_hDolly, 1);
        EXPECT_NEAR(dolly()->m_nextFov, c.next, 0.01f) << c.what; // the aim point wobbles off the car
        EXPECT_EQ(dolly()->m_changeFovSpeed, c.speed) << c.what;
        EXPECT_EQ(dolly()->m_iInhibitFovChange, c.holdAfter) << c.what;
        EXPECT_EQ(d().drawn, c.drawn) << c.what;
    }
}

TEST_F(TrackDolly, TheDollysZoomEasesToItsGoalAndStopsExactlyOnIt) {
    g_pSystem->SetCamera(m_hDolly);
    // The frame counts are the distance over the speed, rounded up: 0.5 / 0.0275 = 18.2 gives 19,
    // and 0.29 / 0.015 = 19.3 gives 20. The last step is cut short to land on the goal, which is
    // why exact equality is expected.
    struct Case {
        float from, to, speed;
        int frames;
    } cases[] = {{0.0f, 0.5f, 0.0275f, 19}, {1.0f, 0.71f, 0.015f, 20}};
    for (const Case& c : cases) {
        dolly()->m_currentFov = c.from;
        dolly()->m_nextFov = c.to;
        dolly()->m_changeFovSpeed = c.speed;
        // A hold longer than the run keeps a new zoom choice from replacing the goal.
        dolly()->m_iInhibitFovChange = 1000;
        Update(m_hDolly, c.frames - 1);
        EXPECT_NE(dolly()->m_currentFov, c.to) << "one frame short";
        Update(m_hDolly, 1);
        EXPECT_EQ(dolly()->m_currentFov, c.to);
        Update(m_hDolly, 5);
        EXPECT_EQ(dolly()->m_currentFov, c.to);
    }
}

TEST_F(TrackDolly, TheDollyLeadsASteadyTargetByTenFramesOfItsMotionAndStaysPut) {
    g_pSystem->SetCamera(nullptr);
    SetObjectPosition(m_hOther, Car() + MAv3(0, 3, 20));
    g_pSystem->SetCamera(m_hOther);
    g_pSystem->SetCamera(m_hDolly);
    // Outlasts the 5200 updates below, so no zoom choice draws a random number.
    dolly()->m_iInhibitFovChange = 100000;
    const MAv3 v(0.2f, 0, -0.1f), start = Car(), where = GetObjectPosition(m_hDolly);
    for (int f = 1; f <= 200; ++f) {
        // Computed from the start each frame rather than added up, so the car's step stays steady
        // and rounding does not build up in the lead.
        SetObjectPosition(m_hCar, start + v * static_cast<float>(f));
        for (float& w : dolly()->m_wobble) w = 0.0f; // a steady aim: the lead is the car's alone
        Update(m_hDolly, 1);
    }
    ExpectNear(dolly()->m_vecPredictDistLast, v * 10.0f, 1e-4f, "the lead");
    ExpectNear(GetObjectPosition(m_hDolly), where, 0.0f, "the dolly does not move");
    // The lead is ten frames of motion, (2, 0, -1), and the wobble adds 0.25 on each axis.
    const MAv3 aim = Car() + MAv3(0.5f, 0.5f, 0.5f) * 0.5f + v * 10.0f; // wobble (1, 1, 1) / 2 at phase 0
    ExpectNear(ViewAxis(m_hDolly), (aim - where).getNormal(), 1e-4f, "looking at the led aim point");
    // Left to itself, the wobble's phases stay within a turn.
    for (int f = 0; f < 5000; ++f) {
        Update(m_hDolly, 1);
        for (float w : dolly()->m_wobble) ASSERT_TRUE(w >= 0.0f && w < 2 * kPi) << "frame " << f;
    }
}

} // namespace
