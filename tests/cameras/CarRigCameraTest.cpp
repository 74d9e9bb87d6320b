// The car rig camera on the sample disc's car (every mount a camera point of its own), with the
// pad, the replay switch and the level's line cast replaced by doubles: mount selection and the
// renderer's in-car mode, the look table, the buried-mount fallback and the driver's head lag.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Actors/CarRigCamera.h"
#include "CameraDoubles.h"
#include "CameraFixture.h"
#include "Renderer/FrontEnd.h"

namespace {

using kvtest::CameraDoubles;

// The sample car's camera points (car space) and the way each mount looks from them.
struct Mount {
    s32 id;
    MAv3 at;
};
// Car space as the cases below use it: +z is ahead and +x is the car's left, so the left wheel's
// point has x 1.1 and a look with L2 expects kPlusX. These numbers have to agree with the camera
// points of van::SampleCar().
const MAv3 kDriver(0.35f, 0.9f, -0.1f), kBumper(0, 0.45f, 2.35f), kWheelL(1.1f, 0.4f, 0.3f), kWheelR(-1.1f, 0.4f, 0.3f),
    kBoot(0, 1.0f, -1.8f), kBonnet(0, 1.0f, 1.4f), kRearBumper(0, 0.45f, -2.35f);
const MAv3 kAhead(0, 0, 1), kBehind(0, 0, -1), kPlusX(1, 0, 0), kMinusX(-1, 0, 0);

// Sets one car and one rig camera targeting it, with the doubles in place of pad, replay switch
// and line cast. A test gives the rig the view, selects a mount, sets the doubles, sends one
// update and then reads the camera object's pose.
class CarRigCamera : public kvtest::CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        m_doubles = std::make_unique<CameraDoubles::Installed>();
        Disc(van::Write(van::SampleCar()));
        Ground();
        // The car stands away from the world origin, so a camera position left in car space cannot
        // pass for a right one.
        m_car = Make(0, MAv3(3, 0.5f, -2), 0, &m_hCar);
        ASSERT_NE(m_car, nullptr);
        SendMessage(m_hCar, 386); // leave static: the body takes the poses the tests give it
        m_hCam = Create("CCarRigCamera");
        ASSERT_NE(m_hCam, nullptr);
        SendMessage(m_hCam, MSG_SWITCHTARGETS, m_hCar);
        m_hOther = Create("CBaseCamera");
        // The in-car mode is renderer state, not part of the camera, so it is cleared on both
        // sides of a test; the first mount step expects to find it 0.
        setCameraInCar(false);
    }
    void TearDown() override {
        setCameraInCar(false);
        // The doubles go before the base scene is torn down, the reverse of the order in SetUp.
        m_doubles.reset();
        CameraScene::TearDown();
    }
    CCarRigCamera* cam() { return Object<CCarRigCamera>(m_hCam); }
    // The mount number travels in the message's value, with the pointer parameter left null.
    DWORD Select(DWORD value) { return SendMessage(m_hCam, MSG_CAMERA_CARRIG_MOUNT, nullptr, value); }
    void Update() { SendMessage(m_hCam, MSG_UPDATE); }
    MAv3 CarPosition() { return GetObjectPosition(m_hCar); }
    MAv3 ViewAxis() {
        const MAm4 m = GetObjectOrientation(m_hCam);
        // The third row of the object's orientation is its own z axis in world space. With the car
        // unturned it can be compared directly with the car-space axes above.
        return MAv3(m[2][0], m[2][1], m[2][2]);
    }
    // The tolerance bounds the length of the difference, not each component.
    static void ExpectNear(const MAv3& a, const MAv3& b, float tolerance, const std::string& what) {
        EXPECT_LE((a - b).length(), tolerance) << what << ": (" << a[0] << ", " << a[1] << ", " << a[2] << ") against ("
                                               << b[0] << ", " << b[1] << ", " << b[2] << ")";
    }

    std::unique_ptr<CameraDoubles::Installed> m_doubles;
    Car* m_car = nullptr;
    HOBJECT m_hCar = nullptr, m_hCam = nullptr, m_hOther = nullptr;
};

TEST_F(CarRigCamera, TheMountMessageSelectsThePointAndTheDriversPointTurnsTheInCarModeOn) {
    g_pSystem->SetCamera(m_hCam);
    EXPECT_EQ(cam()->m_cosmeticId, 15) << "the driver's point until one is chosen";
    EXPECT_EQ(SendMessage(m_hCam, MSG_ISCARCAMERA), 1u);
    struct Step {
        const char* what;
        DWORD value;
        s32 mount;
        s32 inCar;
    } steps[] = {
        {"bonnet", 21, 21, 0},
        {"driver", 15, 15, 1},
        {"bonnet after the driver: the mode stays on", 21, 21, 1},
        {"only the low 32 bits name the point", (DWORD{1} << 32) | 19u, 19, 1},
    };
    // The steps run on one camera in this order and depend on it: bonnet leaves the mode at 0,
    // driver raises it to 1, and the later mounts show that selecting another point does not lower
    // it. In the last value, bit 32 is set above 19, and the mount must still read 19.
    for (const Step& s : steps) {
        EXPECT_EQ(Select(s.value), 0u) << s.what;
        EXPECT_EQ(cam()->m_cosmeticId, s.mount) << s.what;
        EXPECT_EQ(renderer_m().cameraInCar, s.inCar) << s.what;
    }
    // Losing the view ends the mode, and the camera lets itself be replaced.
    EXPECT_EQ(g_pSystem->SetCamera(m_hOther), m_hCam);
    EXPECT_EQ(g_pSystem->GetCamera(), m_hOther);
    EXPECT_EQ(renderer_m().cameraInCar, 0);
}

TEST_F(CarRigCamera, EachMountLooksFromItsPointAndTheTriggersLookAsideOrBack) {
    struct Case {
        const char* what;
        s32 mount;
        u8 l2, r2;
        BOOL live;
        // 0 keeps the car's own vid; another value stands in for it during that case.
        u32 model;
        MAv3 at, view; // car space: the car stands unturned
    } cases[] = {
        {"driver", 15, 0, 0, 1, 0, kDriver, kAhead},
        {"driver, both triggers: back", 15, 255, 255, 1, 0, kDriver, kBehind},
        {"driver, L2 however light", 15, 1, 0, 1, 0, kDriver, kPlusX},
        {"driver, R2", 15, 0, 255, 1, 0, kDriver, kMinusX},
        {"driver of the armoured car", 15, 255, 255, 1, 14, kDriver, kAhead},
        {"driver in a replay", 15, 255, 255, 0, 0, kDriver, kAhead},
        {"bumper", 14, 0, 0, 1, 0, kBumper, kAhead},
        {"bumper, both: the rear bumper's view", 14, 255, 255, 1, 0, kRearBumper, kBehind},
        {"bumper, L2", 14, 255, 0, 1, 0, kBumper, kPlusX},
        {"bonnet, both: the boot's view", 21, 255, 255, 1, 0, kBoot, kBehind},
        {"bonnet, R2", 21, 0, 255, 1, 0, kBonnet, kMinusX},
        {"bonnet in a replay", 21, 255, 255, 0, 0, kBonnet, kAhead},
        {"left wheel, L2 alone does nothing", 18, 255, 0, 1, 0, kWheelL, kAhead},
        {"right wheel, both: back", 19, 255, 255, 1, 0, kWheelR, kBehind},
        {"boot: no look", 20, 255, 255, 1, 0, kBoot, kBehind},
        {"rear bumper: no look", 27, 0, 255, 1, 0, kRearBumper, kBehind},
    };
    g_pSystem->SetCamera(m_hCam);
    const VEHICLE_ID vid = m_car->vid;
    for (const Case& c : cases) {
        Select(static_cast<DWORD>(c.mount));
        m_car->vid = c.model ? c.model : vid;
        auto& d = CameraDoubles::Get();
        // A fresh pad scan each time keeps one case's triggers out of the next.
        d.pad = _tagJOYPADSCAN{};
        d.pad.iL2 = c.l2;
        d.pad.iR2 = c.r2;
        d.live = c.live;
        // The driver's view trails its mount by up to 0.03, far more than the 1e-4 allowed here,
        // so the head is put at the expected point before the update.
        cam()->currentPosition = CarPosition() + c.at; // the head settled
        Update();
        ExpectNear(GetObjectPosition(m_hCam), CarPosition() + c.at, 1e-4f, std::string(c.what) + ", position");
        ExpectNear(ViewAxis(), c.view, 1e-5f, std::string(c.what) + ", view");
    }
    m_car->vid = vid;
}

TEST_F(CarRigCamera, ABuriedMountShowsTheDriversPositionWithItsOwnView) {
    struct Case {
        const char* what;
        bool hit;
        // The limit is strict: a hit at 0.05 moves the view to the driver's point, while one at
        // exactly 0.1 leaves it on the bonnet.
        float distance;
        MAv3 at;
    } cases[] = {
        {"shut in", true, 0.05f, kDriver},
        {"a hit at 0.1 is clear", true, 0.1f, kBonnet},
        {"nothing near", false, 1.0f, kBonnet},
    };
    g_pSystem->SetCamera(m_hCam);
    Select(21);
    for (const Case& c : cases) {
        auto& d = CameraDoubles::Get();
        d.casts.clear();
        d.answer = [&c](const kvtest::CameraCast& cast) {
            return c.hit ? CameraDoubles::Hit(c.distance) : CameraDoubles::Miss(cast.length);
        };
        Update();
        ExpectNear(GetObjectPosition(m_hCam), CarPosition() + c.at, 1e-4f, c.what);
        ExpectNear(ViewAxis(), kAhead, 1e-5f, std::string(c.what) + ", the bonnet's view");
        ASSERT_EQ(d.casts.size(), 1u) << c.what;
        const kvtest::CameraCast& cast = d.casts[0];
        ExpectNear(cast.start, CarPosition() + kBonnet, 1e-4f, "the test starts at the mount");
        // For the bonnet point (0, 1, 1.4), of length about 1.72, the direction is about (0, 0.58,
        // 0.81). It needs no turning into world space because the car is unturned.
        ExpectNear(cast.direction, kBonnet.getNormal(), 1e-5f, "and runs out from the car's origin");
        EXPECT_EQ(cast.length, 1.0f);
        EXPECT_EQ(cast.steps, 5);
        EXPECT_EQ(cast.exclude, m_car->GetBody());
    }
    // The driver's own point is never tested.
    CameraDoubles::Get().casts.clear();
    Select(15);
    Update();
    EXPECT_TRUE(CameraDoubles::Get().casts.empty());
}

TEST_F(CarRigCamera, TheDriversHeadFollowsAlongTheCarAtOnceAndLagsAcrossByAtMostThreeHundredths) {
    struct Case {
        const char* what;
        MAv3 move;
        // Worked through: the part of the gap along z is closed at once; across it, a hundredth is
        // taken each frame and the rest is cut to 0.03. A bump of 0.02 leaves 0.02 - 0.0002 =
        // 0.0198, under the limit; a shove of 1 would leave 0.99 and is held to 0.03.
        MAv3 lag; // mount position minus camera position after one frame
    } cases[] = {
        {"braking hard: along the car, no lag", MAv3(0, 0, 1), MAv3(0, 0, 0)},
        {"thrown sideways: the limit", MAv3(1, 0, 0), MAv3(0.03f, 0, 0)},
        {"a small bump: one hundredth taken", MAv3(0, 0.02f, 0), MAv3(0, 0.0198f, 0)},
        {"both: along at once, across at the limit", MAv3(0.5f, 0, -2), MAv3(0.03f, 0, 0)},
    };
    g_pSystem->SetCamera(m_hCam);
    Select(15);
    for (const Case& c : cases) {
        // Read afresh for each case, since the car stays where the previous move left it.
        const MAv3 start = CarPosition();
        // The head is settled on the mount before the car moves, so the gap the update sees is
        // exactly this case's move.
        cam()->currentPosition = start + kDriver;
        SetObjectPosition(m_hCar, start + c.move);
        Update();
        ExpectNear(CarPosition() + kDriver - GetObjectPosition(m_hCam), c.lag, 1e-5f, c.what);
    }
}

TEST_F(CarRigCamera, WithoutACarTheCameraKeepsItsPlace) {
    SendMessage(m_hCam, MSG_SWITCHTARGETS, nullptr);
    g_pSystem->SetCamera(m_hCam);
    // No mount of the car at x 3 reaches x 7 (the farthest, the left wheel, is at 4.1), so a
    // camera still placed on the car would fail the check.
    SetObjectPosition(m_hCam, MAv3(7, 7, 7));
    Update();
    EXPECT_EQ(GetObjectPosition(m_hCam)[0], 7.0f);
    EXPECT_TRUE(CameraDoubles::Get().casts.empty());
}

} // namespace
