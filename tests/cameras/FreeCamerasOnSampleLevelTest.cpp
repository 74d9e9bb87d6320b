// The free and drop cameras on the sample level (data/levels/London.txt) with the physics engine's
// own line casts: the velocity camera pushed by the pad into the start wall (its face at x = 1)
// stays out of it, a drop camera whose first point lies inside that wall takes its second, and
// the velocity camera taking over from the chase camera looks the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Actors/ChaseCamera.h"
#include "Actors/DropCamera.h"
#include "Actors/VelCamera.h"
#include "CameraDoubles.h"
#include "CameraFixture.h"
#include "physics/objects/phObject.h"

namespace {

using kvtest::CameraDoubles;

class FreeCamerasOnSampleLevel : public kvtest::CameraSampleLevelScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleLevel(van::Write(van::SampleCar())));
        // The pad and the game state are the test's; the level is the engine's.
        m_doubles = std::make_unique<CameraDoubles::Installed>();
        CameraSources().CastLine = CameraDefaultSources().CastLine;
    }
    void TearDown() override {
        m_doubles.reset();
        CameraSampleLevelScene::TearDown();
    }
    // The sample car standing at x on the course, facing +x.
    Car* CarAt(float x, HOBJECT* pHandle, float z = kCourseZ) {
        Car* car = Make(0, MAv3(x, 0.6f, z), 0, pHandle);
        if (!car) return nullptr;
        SendMessage(*pHandle, 386); // leave static: the body takes the poses the test gives it
        MAm4 facing = MAm4::CreateIdentity();
        facing[0] = MAv4(0, 0, -1, 0);
        facing[2] = MAv4(1, 0, 0, 0);
        SetObjectOrientation(*pHandle, &facing);
        car->wheelOnGroundCount = 4;
        return car;
    }

    std::unique_ptr<CameraDoubles::Installed> m_doubles;
};

TEST_F(FreeCamerasOnSampleLevel, TheVelocityCameraPushedIntoTheWallNeverEntersIt) {
    HOBJECT hCar = nullptr;
    ASSERT_NE(CarAt(8.0f, &hCar), nullptr);
    const HOBJECT hCam = Create("CVelCamera");
    g_pSystem->SetCamera(hCam);
    // Looking along -x at the wall, 3 m from it, a little above the ground.
    auto* cam = Object<CVelCamera>(hCam);
    cam->m_Euler = MAv3(0, 3.14159265f / 2, 0);
    CDropCamera::m_vectPosition = MAv3(kWallFace + 3.0f, 1.5f, kCourseZ);
    struct Push {
        const char* what;
        int frames;
        u8 cross, l2;
        float rightStickY;
    } pushes[] = {
        {"cross held: up to the limit of speed", 120, 255, 0, 0.0f},
        {"the right stick, faster than the probes are long", 60, 0, 0, -1.0f},
        {"aslant: forward and sideways", 120, 255, 255, 0.0f},
    };
    for (const Push& p : pushes) {
        float nearest = 100.0f;
        int probed = 0;
        for (int f = 0; f < p.frames; ++f) {
            _tagJOYPADSCAN& pad = CameraDoubles::Get().pad;
            pad = _tagJOYPADSCAN{};
            pad.iCross = p.cross;
            pad.iL2 = p.l2;
            pad.fAnalogueRightY = p.rightStickY;
            SendMessage(hCam, MSG_UPDATE);
            const float x = GetObjectPosition(hCam)[0];
            ASSERT_GT(x, kWallFace) << p.what << ", frame " << f << ": inside the wall";
            nearest = std::fmin(nearest, x - kWallFace);
            probed += x - kWallFace < CDropCamera::kProbeLength;
        }
        EXPECT_GT(probed, 0) << p.what << ": it came within a probe's length";
        std::printf("%s: nearest %.3f m from the wall\n", p.what, nearest);
        CDropCamera::m_vectPosition = MAv3(kWallFace + 3.0f, 1.5f, kCourseZ);
        CDropCamera::m_vectVelocity = MAv3(0, 0, 0);
    }
}

TEST_F(FreeCamerasOnSampleLevel, ADropCameraWhoseFirstPointIsInTheWallTakesTheSecond) {
    struct Case {
        float carX, carZ;
        float expectedX; // the rear bumper 2.35 behind the car, the boot 1.8
    } cases[] = {{3.0f, 8.0f, 1.2f}, {4.0f, 24.0f, 1.65f}};
    for (const Case& c : cases) {
        HOBJECT hCar = nullptr;
        Car* car = CarAt(c.carX, &hCar, c.carZ);
        ASSERT_NE(car, nullptr);
        const HOBJECT hCam = Create("CDropCamera");
        SendMessage(hCam, MSG_SWITCHTARGETS, hCar);
        g_pSystem->SetCamera(hCam);
        const MAv3 at = GetObjectPosition(hCam);
        EXPECT_NEAR(at[0], c.expectedX, 1e-4f) << "car at " << c.carX;
        EXPECT_GT(at[0], kWallFace);
        g_pSystem->SetCamera(nullptr);
    }
}

TEST_F(FreeCamerasOnSampleLevel, TheVelocityCameraTakingOverFromTheChaseCameraLooksTheSameWay) {
    HOBJECT hCar = nullptr;
    Car* car = CarAt(4.0f, &hCar);
    ASSERT_NE(car, nullptr);
    const HOBJECT hChase = Create("CChaseCamera"), hVel = Create("CVelCamera");
    SendMessage(hChase, MSG_SWITCHTARGETS, hCar);
    g_pSystem->SetCamera(hChase);
    // The car rolls away from the wall, the chase camera pulled in and tilted by it at first.
    for (int f = 0; f < 30; ++f) {
        SetObjectPosition(hCar, MAv3(4.0f + 0.15f * f, GetObjectPosition(hCar)[1], kCourseZ));
        SendMessage(hChase, MSG_UPDATE);
    }
    const MAm4 chase = GetObjectOrientation(hChase);
    g_pSystem->SetCamera(hVel);
    SendMessage(hVel, MSG_UPDATE);
    const MAm4 vel = GetObjectOrientation(hVel);
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(vel[r][i], chase[r][i], 2e-5f) << "row " << r << ", axis " << i;
    EXPECT_LT(chase[2][1], -0.01f) << "the chase camera's view was tilted down";
}

} // namespace
