// The chase camera behind a car on the sample level (data/levels/London.txt), frame by frame: the
// car rolls along the flat start away from the start wall, the camera's ray runs back into that
// wall and pulls it in, and once clear it settles at the car's distance. The expected distance,
// tilt and position come from the level's geometry (the wall's face at x = 1); the car's centre is
// projected through the frame's real world-to-camera matrix and must land near the middle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Actors/ChaseCamera.h"
#include "CameraFixture.h"
#include "physics/model/mmNarrowPhase.h"
#include "Renderer/BasicRenderer.h"
#include "Renderer/Camera.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

namespace {

constexpr float kSpeed = 7.5f; // m/s along +x for 60 frames, from x = 2 to 11, then at rest

class ChaseOnSampleLevel : public kvtest::CameraSampleLevelScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleLevel(van::Write(van::CanonicalCar())));
        m_saved = CBase::GetRenderer();
        CBase::SetRenderer(&renderer);
    }
    void TearDown() override {
        CBase::SetRenderer(m_saved);
        CameraSampleLevelScene::TearDown();
    }

    // The car's centre in the picture's pixels from its centre, through the frame's matrices.
    MAv4 Projected(const MAv3& p) {
        g_pSystem->PrepareCamera3D();
        MAm4 worldToCamera, cameraToScreen;
        renderer.GetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, worldToCamera);
        calculateCameraToScreen(&cameraToScreen, renderer.GetFieldOfView() * 0.0174532924f, 4.0f / 3.0f, 512, 512);
        const MAv4 c = transformPoint(worldToCamera, MAv4(p[0], p[1], p[2], 1.0f));
        const MAv4 s = transformPoint(cameraToScreen, c);
        return MAv4(s[0] / s[3] - 2048.0f, s[1] / s[3] - 2048.0f, c[2], 0.0f);
    }

    CBasicRenderer renderer;
    CBasicRenderer* m_saved = nullptr;
};

TEST_F(ChaseOnSampleLevel, PullsInAtTheWallThenFollowsAtItsDistanceWithTheCarInTheMiddle) {
    // Facing +x: right axis -z.
    MAm4 facing = MAm4::CreateIdentity();
    facing[0] = MAv4(0, 0, -1, 0);
    facing[2] = MAv4(1, 0, 0, 0);
    HOBJECT hCar = nullptr;
    Car* car = Make(0, MAv3(2.0f, 0.6f, kCourseZ), 0, &hCar);
    ASSERT_NE(car, nullptr);
    SendMessage(hCar, 386); // leave static: the body takes the poses the test gives it
    car->wheelOnGroundCount = 4;
    const HOBJECT hCam = Create("CChaseCamera");
    SendMessage(hCam, MSG_SWITCHTARGETS, hCar);
    SetObjectOrientation(hCar, &facing);
    g_pSystem->SetCamera(hCam);
    const float y = GetObjectPosition(hCar)[1];

    // The level's own answer, frame by frame: the distance eases towards the ray's free length.
    float expected = 8.0f;
    int pulledIn = 0, settled = 0;
    float lowest = 0.0f, highest = 0.0f;
    for (int f = 0; f < 120; ++f) {
        const bool moving = f < 60;
        MAv3 at(2.0f + kSpeed * 0.02f * (moving ? f : 60), y, kCourseZ);
        MAv3 v(moving ? kSpeed : 0.0f, 0, 0);
        SetObjectPosition(hCar, at);
        phObjectVelocitySet(car->GetBody(), &v);
        SendMessage(hCam, MSG_UPDATE);
        const float pivotX = at[0] + 0.1f * v[0];
        const float h = std::fmin(pivotX - kWallFace, 8.4f);
        expected += CChaseCamera::kDistanceBlend * ((h - 0.4f) - expected);
        const float tilt = 0.45f * (1.0f - (h - 0.4f) / 8.0f);

        const MAv3 cam = GetObjectPosition(hCam);
        ASSERT_NEAR(at[0] - cam[0], expected, 2e-3f) << "frame " << f;
        ASSERT_NEAR(cam[1], y + 1.25f, 1e-4f) << "frame " << f;
        ASSERT_NEAR(cam[2], kCourseZ, 1e-4f) << "frame " << f;
        const MAm4 m = GetObjectOrientation(hCam);
        ASSERT_NEAR(m[2][1], -std::sin(tilt), 1e-4f) << "frame " << f << ": the view's tilt";
        pulledIn += expected < 7.5f;
        settled += std::fabs(at[0] - cam[0] - 8.0f) < 0.01f;

        const MAv4 s = Projected(at);
        ASSERT_GT(s[2], 0.0f) << "frame " << f << ": the car is in front of the camera";
        EXPECT_LT(std::fabs(s[0]), 1.0f) << "frame " << f << ": on the picture's centre line";
        EXPECT_LT(std::fabs(s[1]), 134.0f) << "frame " << f << ": within the middle 60% of 448 lines";
        lowest = std::fmax(lowest, s[1]);
        highest = std::fmin(highest, s[1]);
    }
    std::printf("car centre from %.1f to %.1f lines off the middle\n", highest, lowest);
    EXPECT_GT(pulledIn, 20) << "the wall pulled the camera in";
    EXPECT_GT(settled, 30) << "clear of the wall it sits at the car's distance";
}

// The car's tail against the start wall, reversing into it and then standing: the wall leaves the
// camera's ray almost no room behind the pivot, and the pull-in would take the camera into a car
// whose roof stands above the pivot (the monster truck's and the tuk-tuk's bodies reach 1.3 above
// their origins, the pivot is 1.25 up). Frame by frame the camera stays outside the car's
// collision box (in the body's own axes), and once pulled in, out of the wall.
class ChaseAgainstAWall : public ChaseOnSampleLevel, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        const std::string variant = GetParam();
        ASSERT_NO_FATAL_FAILURE(OpenSampleLevel(van::Write(variant == "canonical" ? van::CanonicalCar() : van::Variant(variant))));
        m_saved = CBase::GetRenderer();
        CBase::SetRenderer(&renderer);
    }
};

TEST_P(ChaseAgainstAWall, AReversingCarNeverHasTheCameraInsideIt) {
    MAm4 facing = MAm4::CreateIdentity();
    facing[0] = MAv4(0, 0, -1, 0);
    facing[2] = MAv4(1, 0, 0, 0);
    HOBJECT hCar = nullptr;
    Car* car = Make(0, MAv3(5.0f, 0.6f, kCourseZ), 0, &hCar);
    ASSERT_NE(car, nullptr);
    SendMessage(hCar, 386); // leave static: the body takes the poses the test gives it
    car->wheelOnGroundCount = 4;
    const HOBJECT hCam = Create("CChaseCamera");
    SendMessage(hCam, MSG_SWITCHTARGETS, hCar);
    SetObjectOrientation(hCar, &facing);
    g_pSystem->SetCamera(hCam);
    OBobject* body = car->GetBody();
    MAm4 identity = MAm4::CreateIdentity();
    MAv3 lo(0, 0, 0), hi(0, 0, 0);
    mmBuildTightBounds(body->head.model, &lo, &hi, &identity);
    ASSERT_LT(lo[2], 0.0f);
    // The tail (the body's -z, the world's -x) a hair off the wall's face.
    const float y = GetObjectPosition(hCar)[1];
    SetObjectPosition(hCar, MAv3(kWallFace - lo[2] + 0.02f, y, kCourseZ));

    for (int f = 0; f < 160; ++f) {
        MAv3 v(f < 80 ? -3.0f : 0.0f, 0, 0);
        phObjectVelocitySet(body, &v);
        SendMessage(hCam, MSG_UPDATE);
        const MAv3 cam = GetObjectPosition(hCam);
        // The body's pose is the car's: its position, and its axes the rows of its orientation.
        const MAm4 w = GetObjectOrientation(hCar);
        const MAv3 rel = cam - GetObjectPosition(hCar);
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
            const float local = rel.dot(MAv3(w[i][0], w[i][1], w[i][2]));
            inside = inside && local > lo[i] && local < hi[i];
        }
        ASSERT_FALSE(inside) << "frame " << f << ": the camera at " << cam[0] << ", " << cam[1] << ", " << cam[2]
                             << " is inside the car's box " << lo[0] << ".." << hi[0] << ", " << lo[1] << ".." << hi[1]
                             << ", " << lo[2] << ".." << hi[2];
        // The distance eases in from the car's own over the first frames, as the rules blend it.
        if (f >= 40) {
            ASSERT_GE(cam[0], kWallFace) << "frame " << f << ": the camera is in the wall";
        }
        const MAv4 s = Projected(GetObjectPosition(hCar));
        ASSERT_GT(s[2], 0.0f) << "frame " << f << ": the car is in front of the camera";
    }
}

INSTANTIATE_TEST_SUITE_P(Cars, ChaseAgainstAWall, ::testing::Values("canonical", "monster", "tuktuk"));

} // namespace
