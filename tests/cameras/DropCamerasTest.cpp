// The drop, drop zoom and velocity cameras on the sample disc's car, with the pad, the game
// state, the replay switch and the level's line casts replaced by doubles: drop placement and its
// fallback, the arena replay's stored drop, damping and pad control, the probes, the arena
// ceiling, the zoom, the take-over on a failed stunt and the velocity camera's angles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Actors/ChaseCamera.h"
#include "Actors/DropZoomCamera.h"
#include "Actors/VelCamera.h"
#include "CameraDoubles.h"
#include "CameraFixture.h"
#include "hw/trace.h"
#include "physics/objects/phObject.h"

namespace {

using kvtest::CameraCast;
using kvtest::CameraDoubles;
using kvtest::ExpectNear;
using kvtest::kPi;

// The sample car's drop points (car space): behind and beside its motion, both ways.
const MAv3 kDropRearBumper(0, 0.45f, -2.35f), kDropBoot(0, 1.0f, -1.8f), kDropFrontBumper(0, 0.45f, 2.35f),
    kDropBonnet(0, 1.0f, 1.4f);
const MAv3 kRaise(0, 0.1f, 0);

// Pointers to members let a table row name one or two buttons, and the rest of the pad stays 0.
// The pressure is cut to a byte, so it has to lie within 0 to 255.
_tagJOYPADSCAN Press(u8 _tagJOYPADSCAN::*button, int pressure, u8 _tagJOYPADSCAN::*other = nullptr, int second = 0) {
    _tagJOYPADSCAN pad{};
    pad.*button = static_cast<u8>(pressure);
    if (other) pad.*other = static_cast<u8>(second);
    return pad;
}
_tagJOYPADSCAN Stick(float _tagJOYPADSCAN::*axis, float value) {
    _tagJOYPADSCAN pad{};
    pad.*axis = value;
    return pad;
}

class DropCameras : public kvtest::CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        m_doubles = std::make_unique<CameraDoubles::Installed>();
        Disc(van::Write(van::SampleCar()));
        Ground();
        m_car = Make(0, MAv3(3, 0.5f, -2), 0, &m_hCar);
        ASSERT_NE(m_car, nullptr);
        SendMessage(m_hCar, 386); // leave static: the body takes the poses the tests give it
        gs_pPlayerCar = m_car;
        CMission::GetInstance()->m_bRecording = 1;
        // The order of the names fixes the indices that drop(), zoom(), vel() and chase() use, so
        // a further camera belongs at the end.
        for (const char* name : {"CDropCamera", "CDropZoomCamera", "CVelCamera", "CChaseCamera"}) {
            HOBJECT h = Create(name);
            ASSERT_NE(h, nullptr) << name;
            m_h.push_back(h);
        }
        // The velocity camera at index 2 is given no target. Its drop point comes from the
        // player's car, which is set above.
        for (HOBJECT h : {m_h[0], m_h[1], m_h[3]}) SendMessage(h, MSG_SWITCHTARGETS, m_hCar);
        // The velocity, like the drop position and the dropped flag, is a static member that the
        // drop, zoom and velocity cameras share, so it would otherwise come over from the test
        // before.
        CDropCamera::m_vectVelocity = MAv3(0, 0, 0);
    }
    void TearDown() override {
        gs_pPlayerCar = nullptr;
        CMission::GetInstance()->m_bRecording = 0;
        m_doubles.reset();
        CameraScene::TearDown();
    }
    HOBJECT drop() { return m_h[0]; }
    HOBJECT zoom() { return m_h[1]; }
    HOBJECT vel() { return m_h[2]; }
    HOBJECT chase() { return m_h[3]; }
    CVelCamera* velCam() { return Object<CVelCamera>(vel()); }
    CameraDoubles& d() { return CameraDoubles::Get(); }
    MAv3 Car() { return GetObjectPosition(m_hCar); }
    void Velocity(MAv3 v) { phObjectVelocitySet(m_car->GetBody(), &v); }
    // Passes through no camera at all, so h starts without a predecessor. The zoom and velocity
    // cameras start differently when they replace another camera, and the tests of that call
    // SetCamera directly.
    void Activate(HOBJECT h) {
        g_pSystem->SetCamera(nullptr);
        g_pSystem->SetCamera(h);
    }
    // With the identity the camera's axes are the world's, so the pad's pushes, which follow the
    // camera's axes, can be written as world vectors in the tables.
    void Unturned(HOBJECT h) {
        const MAm4 m = MAm4::CreateIdentity();
        SetObjectOrientation(h, &m);
    }
    static MAv3 Row(const MAm4& m, int i) { return MAv3(m[i][0], m[i][1], m[i][2]); }

    std::unique_ptr<CameraDoubles::Installed> m_doubles;
    ::Car* m_car = nullptr;
    HOBJECT m_hCar = nullptr;
    std::vector<HOBJECT> m_h;
};

TEST_F(DropCameras, DropsBehindTheCarsMotionOrBesideItWhenThatPointIsShutIn) {
    struct Case {
        const char* what;
        float speed; // along the car's forward axis, +z
        float hit;   // the drop line's hit distance; negative: nothing hit
        MAv3 at;
    } cases[] = {
        {"forward", 5.0f, -1.0f, kDropRearBumper},
        {"standing counts as forward", 0.0f, -1.0f, kDropRearBumper},
        {"reversing", -3.0f, -1.0f, kDropFrontBumper},
        {"forward, rear bumper shut in", 5.0f, 0.005f, kDropBoot},
        {"reversing, front bumper shut in", -3.0f, 0.005f, kDropBonnet},
        {"a hit at 0.01 is not shut in", 5.0f, 0.01f, kDropRearBumper},
    };
    for (const Case& c : cases) {
        Velocity(MAv3(0, 0, c.speed));
        d().casts.clear();
        // Gives the same answer for whatever ray is cast. At 0.005 the rear bumper point (0, 0.45,
        // -2.35) is given up for the boot point (0, 1, -1.8); at 0.01 it is kept, so the limit
        // itself still counts as open.
        d().answer = [&c](const CameraCast& cast) { return c.hit < 0 ? CameraDoubles::Miss(cast.length) : CameraDoubles::Hit(c.hit); };
        // Becoming current has to wipe this velocity and raise the flag below, so both start out
        // at the opposite of what is expected.
        CDropCamera::m_vectVelocity = MAv3(1, 1, 1);
        CDropCamera::m_bDropped = false;
        Activate(drop());
        ExpectNear(GetObjectPosition(drop()), Car() + c.at + kRaise, 1e-4f, c.what);
        ExpectNear(CDropCamera::m_vectPosition, Car() + c.at + kRaise, 1e-4f, c.what);
        EXPECT_EQ(CDropCamera::m_vectVelocity.length(), 0.0f) << c.what;
        EXPECT_TRUE(CDropCamera::m_bDropped) << c.what;
        // One test of the first point, the whole way to the car's origin.
        ASSERT_EQ(d().casts.size(), 1u) << c.what;
        // The ray starts at the first choice even where the camera ends up at the second, and the
        // count of one cast means the second is taken untested. Moving forward it runs from (0,
        // 0.55, -2.35) to the car's origin, about 2.41 long.
        const MAv3 first = Car() + (c.speed >= 0 ? kDropRearBumper : kDropFrontBumper) + kRaise;
        ExpectNear(d().casts[0].start, first, 1e-4f, c.what);
        ExpectNear(d().casts[0].start + d().casts[0].direction * d().casts[0].length, Car(), 1e-4f, c.what);
        EXPECT_EQ(d().casts[0].steps, 1);
        EXPECT_EQ(d().casts[0].exclude, m_car->GetBody());
    }
}

TEST_F(DropCameras, AnArenaReplayReturnsToTheStoredDrop) {
    // The first row meets all three conditions: the arena state, a replay and a drop already made.
    // The other rows break one condition each and get a new drop behind the standing car.
    struct Case {
        DWORD state;
        BOOL live, dropped;
        bool stored;
    } cases[] = {
        {CAMSTATE_ARENAGAME, 0, 1, true},
        {CAMSTATE_ARENAGAME, 1, 1, false},
        {CAMSTATE_ARENAGAME, 0, 0, false},
        {0x1612, 0, 1, false},
    };
    const MAv3 stored(40, 3, 40);
    for (const Case& c : cases) {
        d().state = c.state;
        d().live = c.live;
        CDropCamera::m_vectPosition = stored;
        CDropCamera::m_vectVelocity = MAv3(0.2f, 0, 0);
        CDropCamera::m_bDropped = c.dropped;
        Activate(drop());
        ExpectNear(GetObjectPosition(drop()), c.stored ? stored : Car() + kDropRearBumper + kRaise, 1e-4f,
                   "state " + std::to_string(c.state) + " live " + std::to_string(c.live));
        EXPECT_EQ(CDropCamera::m_vectVelocity.length(), 0.0f);
    }
}

TEST_F(DropCameras, InAReplayThePadFliesTheDropCameraWithDamping) {
    // A frame keeps 0.96805 of the old speed, so 0.1 becomes 0.096805. Cross and square push
    // 0.000125 for each unit of pressure (255 gives 0.031875), the direction buttons half of that
    // (128 gives 0.008). The right stick gives 0.7 at full travel, so half is 0.35 and full is
    // held to 0.4. The new push is not damped in its own frame.
    struct Case {
        const char* what;
        _tagJOYPADSCAN pad;
        MAv3 before, after; // velocity, per frame; the camera unturned
    } cases[] = {
        {"nothing pressed: damped", {}, MAv3(0.1f, 0, 0), MAv3(0.096805f, 0, 0)},
        {"cross", Press(&_tagJOYPADSCAN::iCross, 255), MAv3(0, 0, 0), MAv3(0, 0, 0.031875f)},
        {"square", Press(&_tagJOYPADSCAN::iSquare, 100), MAv3(0, 0, 0), MAv3(0, 0, -0.0125f)},
        {"left", Press(&_tagJOYPADSCAN::iLeft, 255), MAv3(0, 0, 0), MAv3(0.0159375f, 0, 0)},
        {"right", Press(&_tagJOYPADSCAN::iRight, 128), MAv3(0, 0, 0), MAv3(-0.008f, 0, 0)},
        {"up", Press(&_tagJOYPADSCAN::iUp, 255), MAv3(0, 0, 0), MAv3(0, 0.0159375f, 0)},
        {"down", Press(&_tagJOYPADSCAN::iDown, 255), MAv3(0, 0, 0), MAv3(0, -0.0159375f, 0)},
        {"left stick forward", Stick(&_tagJOYPADSCAN::fAnalogueLeftY, -1.0f), MAv3(0, 0, 0), MAv3(0, 0, 0.015625f)},
        {"right stick half down", Stick(&_tagJOYPADSCAN::fAnalogueRightY, 0.5f), MAv3(0, 0, 0), MAv3(0, -0.35f, 0)},
        {"right stick full over: the speed limit", Stick(&_tagJOYPADSCAN::fAnalogueRightX, 1.0f), MAv3(0, 0, 0), MAv3(-0.4f, 0, 0)},
        {"circle 33 stops, then cross", Press(&_tagJOYPADSCAN::iCircle, 33, &_tagJOYPADSCAN::iCross, 255), MAv3(0.1f, 0, 0), MAv3(0, 0, 0.031875f)},
        {"circle 32 does not", Press(&_tagJOYPADSCAN::iCircle, 32), MAv3(0.1f, 0, 0), MAv3(0.096805f, 0, 0)},
    };
    d().live = 0;
    Activate(drop());
    for (const Case& c : cases) {
        Unturned(drop());
        d().pad = c.pad;
        CDropCamera::m_vectVelocity = c.before;
        // Taken before the update: the camera moves by the new velocity in the same frame, damping
        // and push included, not by the one it came in with.
        const MAv3 from = CDropCamera::m_vectPosition;
        SendMessage(drop(), MSG_UPDATE);
        ExpectNear(CDropCamera::m_vectVelocity, c.after, 1e-6f, c.what);
        ExpectNear(GetObjectPosition(drop()), from + c.after, 1e-5f, std::string(c.what) + ", moved by it");
    }
    // Live, the pad does not fly it; it still drifts on its damped velocity and turns to the car.
    d().live = 1;
    d().pad = Press(&_tagJOYPADSCAN::iCross, 255);
    CDropCamera::m_vectVelocity = MAv3(0.1f, 0, 0);
    SendMessage(drop(), MSG_UPDATE);
    ExpectNear(CDropCamera::m_vectVelocity, MAv3(0.096805f, 0, 0), 1e-6f, "live");
    ExpectNear(Row(GetObjectOrientation(drop()), 2), (Car() - GetObjectPosition(drop())).getNormal(), 1e-5f, "looking at the car");
    // The end of a stunt stops the free flight.
    SendMessage(drop(), MSG_STUNTOVER, nullptr, 1);
    EXPECT_EQ(CDropCamera::m_vectVelocity.length(), 0.0f);
}

TEST_F(DropCameras, ProbesRunOutBothWaysAlongThreeAxesInTheGivenOrder) {
    struct Case {
        const char* what;
        MAv3 velocity;
        // The rays come in opposite pairs along three axes at right angles. The order matters
        // because a probe that hits changes the shared velocity and position at once, so the later
        // ones work with what the earlier ones left. For motion straight up, the first two pairs
        // are swapped round.
        std::vector<MAv3> order;
    } cases[] = {
        {"along the view", MAv3(0, 0, 0.3f), {MAv3(1, 0, 0), MAv3(-1, 0, 0), MAv3(0, -1, 0), MAv3(0, 1, 0), MAv3(0, 0, 1), MAv3(0, 0, -1)}},
        {"nearly along the up axis", MAv3(0, 0.3f, 0), {MAv3(-1, 0, 0), MAv3(1, 0, 0), MAv3(0, 1, 0), MAv3(0, -1, 0), MAv3(0, 0, 1), MAv3(0, 0, -1)}},
    };
    Activate(drop());
    for (const Case& c : cases) {
        Unturned(drop());
        d().casts.clear();
        CDropCamera::m_vectVelocity = c.velocity;
        Object<CDropCamera>(drop())->Collision();
        ASSERT_EQ(d().casts.size(), c.order.size()) << c.what;
        for (size_t i = 0; i < c.order.size(); ++i) {
            ExpectNear(d().casts[i].direction, c.order[i], 1e-6f, std::string(c.what) + ", probe " + std::to_string(i));
            // 0.4 is also the speed limit per frame, so a probe reaches as far as the camera can
            // move in one frame. No body is left out here, whereas the drop line leaves out the
            // car's.
            EXPECT_EQ(d().casts[i].length, 0.4f);
            EXPECT_EQ(d().casts[i].exclude, nullptr);
            EXPECT_EQ(d().casts[i].steps, 1);
        }
    }
    // Standing still, nothing is probed.
    d().casts.clear();
    // A zero velocity has no direction to lay the axes by, so the probes are skipped.
    CDropCamera::m_vectVelocity = MAv3(0, 0, 0);
    Object<CDropCamera>(drop())->Collision();
    EXPECT_TRUE(d().casts.empty());
}

TEST_F(DropCameras, AProbeThatMeetsAWallTakesAwayTheSpeedIntoItAndPushesTheCameraOut) {
    struct Case {
        const char* what;
        // The part of the velocity that runs into the wall is removed: (0.2, 0, 0.3) against the
        // normal (0, 0, -1) gives -0.3 and leaves (0.2, 0, 0). The push is the length of probe
        // beyond the hit times 0.3: (0.4 - 0.1) x 0.3 = 0.09 and (0.4 - 0.3) x 0.3 = 0.03. When
        // the dot product is above 0 the camera is leaving the wall, and nothing changes.
        MAv3 velocity, normal;
        float at;
        MAv3 velocityAfter, push;
    } cases[] = {
        {"head on at 0.3", MAv3(0, 0, 0.3f), MAv3(0, 0, -1), 0.1f, MAv3(0, 0, 0), MAv3(0, 0, -0.09f)},
        {"glancing", MAv3(0.2f, 0, 0.3f), MAv3(0, 0, -1), 0.3f, MAv3(0.2f, 0, 0), MAv3(0, 0, -0.03f)},
        {"moving away", MAv3(0, 0, -0.3f), MAv3(0, 0, -1), 0.1f, MAv3(0, 0, -0.3f), MAv3(0, 0, 0)},
    };
    Activate(drop());
    for (const Case& c : cases) {
        CDropCamera::m_vectVelocity = c.velocity;
        CDropCamera::m_vectPosition = MAv3(5, 5, 5);
        d().answer = [&c](const CameraCast& cast) {
            return cast.direction.dot(MAv3(0, 0, 1)) > 0.99f ? CameraDoubles::Hit(c.at, c.normal) : CameraDoubles::Miss(cast.length);
        };
        Object<CDropCamera>(drop())->LineTest(MAv3(0, 0, 1));
        ExpectNear(CDropCamera::m_vectVelocity, c.velocityAfter, 1e-6f, c.what);
        ExpectNear(CDropCamera::m_vectPosition, MAv3(5, 5, 5) + c.push, 1e-6f, c.what);
    }
}

TEST_F(DropCameras, TheArenaHoldsTheFreeCamerasAtHeightTwentyFive) {
    for (HOBJECT h : {drop(), vel()}) {
        for (DWORD state : {DWORD{CAMSTATE_ARENAGAME}, DWORD{0}}) {
            d().state = state;
            Activate(h);
            // Written after the activation, which places the camera itself and would overwrite it.
            // With no velocity the ceiling is the only thing that can change the height. Both
            // cameras fly on these same static members.
            CDropCamera::m_vectPosition = MAv3(1, 30, 1);
            CDropCamera::m_vectVelocity = MAv3(0, 0, 0);
            SendMessage(h, MSG_UPDATE);
            EXPECT_FLOAT_EQ(GetObjectPosition(h)[1], state == CAMSTATE_ARENAGAME ? 25.0f : 30.0f) << state;
        }
    }
}

TEST_F(DropCameras, TheZoomNarrowsWithTheCarsDistance) {
    struct Case {
        // The angle is atan(12 / distance) in degrees, held to 60: at 20, atan(0.6) is 30.96, and
        // at 100, atan(0.12) is 6.84. The limit is met at about 6.93, so 6.9 still gives 60, and
        // so must a distance of 0, where the quotient has no value.
        float distance, fov;
    } cases[] = {{0.0f, 60.0f}, {3.0f, 60.0f}, {6.9f, 60.0f}, {20.0f, 30.9638f}, {100.0f, 6.8428f}};
    const MAv3 focus = Car() + MAv3(0, 0.8f, 0); // the car stands upright
    for (const Case& c : cases) {
        SetObjectPosition(zoom(), focus + MAv3(0, 0, c.distance));
        _tagCAMERA camera{};
        camera.fFov = 60.0f;
        EXPECT_EQ(SendMessage(zoom(), MSG_CAMERAPREPARE, &camera), 1u);
        EXPECT_NEAR(camera.fFov, c.fov, 2e-3f) << "at " << c.distance;
    }
    // Without its car it leaves the field of view alone.
    SendMessage(zoom(), MSG_SWITCHTARGETS, nullptr);
    _tagCAMERA camera{};
    camera.fFov = 45.0f;
    SendMessage(zoom(), MSG_CAMERAPREPARE, &camera);
    EXPECT_EQ(camera.fFov, 45.0f);
}

TEST_F(DropCameras, AFailedStuntWithTheCarStillMovingCutsToTheZoomCamera) {
    struct Case {
        const char* what;
        DWORD result;
        BOOL recording;
        // The speed check concerns the player's car: with no player car set, a standing one still
        // hands over to the zoom camera. The limit takes in 2 itself, and 1.9 falls short.
        bool player;
        float speed;
        int extreme;
        bool takes;
    } cases[] = {
        {"failed, driving", 0, 1, true, 5.0f, 0, true},
        {"failed, at 2", 0, 1, true, 2.0f, 0, true},
        {"failed, slower than 2", 0, 1, true, 1.9f, 0, false},
        {"failed, overturned", 0, 1, true, 5.0f, 101, false},
        {"another car, standing", 0, 1, false, 0.0f, 0, true},
        {"succeeded", 1, 1, true, 5.0f, 0, false},
        {"a replay", 0, 0, true, 5.0f, 0, false},
    };
    for (const Case& c : cases) {
        Activate(chase());
        SendMessage(chase(), MSG_UPDATE);
        CMission::GetInstance()->m_bRecording = c.recording;
        gs_pPlayerCar = c.player ? m_car : nullptr;
        m_car->extremePosCounter = c.extreme;
        Velocity(MAv3(0, 0, c.speed));
        CDropCamera::m_vectVelocity = MAv3(0.1f, 0, 0);
        // The result sits in the low 32 bits of the argument. The 7 in the high half makes the
        // whole value differ from 0, so a comparison of all 64 bits would miss the failure.
        SendMessage(zoom(), MSG_STUNTOVER, nullptr, (DWORD{7} << 32) | c.result);
        EXPECT_EQ(g_pSystem->GetCamera(), c.takes ? zoom() : chase()) << c.what;
        if (c.takes) {
            // From the chase camera it is dropped anew behind the car.
            ExpectNear(GetObjectPosition(zoom()), Car() + kDropRearBumper + kRaise, 1e-4f, c.what);
        } else {
            EXPECT_EQ(CDropCamera::m_vectVelocity[0], 0.1f) << c.what << ": the zoom camera does not stop the flight";
        }
    }
    m_car->extremePosCounter = 0;
}

TEST_F(DropCameras, TheZoomCameraGoesOnFromTheDropCameraOnlyAndIsDroppedAnewAfterAnyOther) {
    Velocity(MAv3(0, 0, 5));
    Activate(drop());
    CDropCamera::m_vectPosition = MAv3(9, 2, 9);
    SetObjectPosition(drop(), CDropCamera::m_vectPosition);
    // A stale place far off, so that the check right after SetCamera shows the position being
    // taken over on becoming current and not at the first update.
    SetObjectPosition(zoom(), MAv3(-50, 0, 0)); // where it was last used
    // SetCamera alone, because Activate would go through no camera and the zoom camera would then
    // be dropped anew.
    g_pSystem->SetCamera(zoom());
    ExpectNear(GetObjectPosition(zoom()), MAv3(9, 2, 9), 1e-5f, "after the drop camera, at once");
    // The frame is drawn before the camera's first update.
    _tagCAMERA camera{};
    SendMessage(zoom(), MSG_CAMERAPREPARE, &camera);
    SendMessage(zoom(), MSG_UPDATE);
    ExpectNear(GetObjectPosition(zoom()), MAv3(9, 2, 9), 1e-5f, "after the drop camera");
    for (HOBJECT previous : {vel(), chase(), HOBJECT{}}) {
        Activate(previous);
        // The shared position holds a usable place again, yet it must be ignored: what counts is
        // which camera was current before.
        CDropCamera::m_vectPosition = MAv3(9, 2, 9);
        g_pSystem->SetCamera(zoom());
        ExpectNear(GetObjectPosition(zoom()), Car() + kDropRearBumper + kRaise, 1e-4f, "after another");
    }
}

TEST_F(DropCameras, TheVelocityCameraTakesTheViewOfTheCameraItReplaces) {
    // At a pitch of a quarter turn, yaw and roll turn about the same axis, so many sets of angles
    // give one view. The test therefore compares the rows of the orientation and asks of the
    // angles only that they are finite.
    const MAv3 cases[] = {MAv3(0, 0, 0),           MAv3(0.3f, 1.0f, 0.1f), MAv3(-0.7f, -2.5f, 0.4f),
                          MAv3(0.2f, 3.0f, -1.2f), MAv3(kPi / 2, 0.6f, 0), MAv3(-kPi / 2, -1.1f, 0.3f)};
    HOBJECT previous = Create("CBaseCamera");
    for (const MAv3& a : cases) {
        const MAm4 view = CChaseCamera::AnglesToOrientation(a);
        SetObjectOrientation(previous, &view);
        Activate(previous);
        g_pSystem->SetCamera(vel());
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(velCam()->m_Euler[i]));
        SendMessage(vel(), MSG_UPDATE);
        const MAm4 now = GetObjectOrientation(vel());
        for (int r = 0; r < 3; ++r)
            ExpectNear(Row(now, r), Row(view, r), 2e-5f,
                       "angles " + std::to_string(a[0]) + " " + std::to_string(a[1]) + " " + std::to_string(a[2]) + ", row " + std::to_string(r));
    }
    // With no camera before it, it starts level, looking along +z, at the player's drop point.
    Velocity(MAv3(0, 0, 5));
    Activate(HOBJECT{});
    g_pSystem->SetCamera(vel());
    EXPECT_EQ(velCam()->m_Euler.length(), 0.0f);
    ExpectNear(GetObjectPosition(vel()), Car() + kDropRearBumper + kRaise, 1e-4f, "dropped at the player's car");
}

TEST_F(DropCameras, TheVelocityCameraFliesByThePadLiveOrInAReplay) {
    // The shoulder buttons push 0.000078125 for each unit above 16: 255 gives 239 units, 116 gives
    // 100, and 15 or 16 give nothing. Cross counts its full 255. Circle stops the flight from a
    // pressure of 1, where the drop camera ignores 32.
    struct Case {
        const char* what;
        BOOL live;
        _tagJOYPADSCAN pad;
        MAv3 before, after;
    } cases[] = {
        {"L1 at 15: the dead zone", 1, Press(&_tagJOYPADSCAN::iL1, 15), MAv3(0, 0, 0), MAv3(0, 0, 0)},
        {"L1 at 255", 1, Press(&_tagJOYPADSCAN::iL1, 255), MAv3(0, 0, 0), MAv3(0, 239 * 0.000078125f, 0)},
        {"R1 at 255", 0, Press(&_tagJOYPADSCAN::iR1, 255), MAv3(0, 0, 0), MAv3(0, -239 * 0.000078125f, 0)},
        {"L2 at 16", 1, Press(&_tagJOYPADSCAN::iL2, 16), MAv3(0, 0, 0), MAv3(0, 0, 0)},
        {"R2 at 116", 1, Press(&_tagJOYPADSCAN::iR2, 116), MAv3(0, 0, 0), MAv3(-100 * 0.000078125f, 0, 0)},
        {"cross", 0, Press(&_tagJOYPADSCAN::iCross, 255), MAv3(0, 0, 0), MAv3(0, 0, 0.031875f)},
        {"circle however light stops it", 1, Press(&_tagJOYPADSCAN::iCircle, 1), MAv3(0.1f, 0, 0), MAv3(0, 0, 0)},
        {"right stick full: the speed limit", 1, Stick(&_tagJOYPADSCAN::fAnalogueRightY, -1.0f), MAv3(0, 0, 0), MAv3(0, 0, 0.4f)},
        {"nothing: damped", 1, {}, MAv3(0.1f, 0, 0), MAv3(0.096805f, 0, 0)},
    };
    Activate(vel());
    for (const Case& c : cases) {
        // Angles and orientation are both put back, as the camera holds them separately and a turn
        // left over from one case could bend the next one's push.
        velCam()->m_Euler = MAv3(0, 0, 0);
        Unturned(vel());
        d().live = c.live;
        d().pad = c.pad;
        CDropCamera::m_vectVelocity = c.before;
        SendMessage(vel(), MSG_UPDATE);
        ExpectNear(CDropCamera::m_vectVelocity, c.after, 1e-6f, c.what);
    }
}

TEST_F(DropCameras, TheVelocityCameraTurnsByThePadAndItsPitchStopsAtAQuarterTurn) {
    struct Case {
        const char* what;
        _tagJOYPADSCAN pad;
        int frames;
        // Full travel turns 0.033 rad a frame, and a button turns in proportion to its pressure:
        // 128 of 255 over two frames is 0.0331. In pitch, 47 frames make 1.551, still under pi/2
        // at 1.5708; 48 would make 1.584 and are held at the limit.
        MAv3 euler;
    } cases[] = {
        {"right button", Press(&_tagJOYPADSCAN::iRight, 255), 1, MAv3(0, 0.033f, 0)},
        {"left button half", Press(&_tagJOYPADSCAN::iLeft, 128), 2, MAv3(0, -2 * 128 * 0.033f / 255, 0)},
        {"down button", Press(&_tagJOYPADSCAN::iDown, 255), 3, MAv3(3 * 0.033f, 0, 0)},
        {"left stick x", Stick(&_tagJOYPADSCAN::fAnalogueLeftX, -0.5f), 4, MAv3(0, -2 * 0.033f, 0)},
        {"left stick y, 47 frames", Stick(&_tagJOYPADSCAN::fAnalogueLeftY, 1.0f), 47, MAv3(47 * 0.033f, 0, 0)},
        {"left stick y, 48 frames: the limit", Stick(&_tagJOYPADSCAN::fAnalogueLeftY, 1.0f), 48, MAv3(kPi / 2, 0, 0)},
        {"left stick y back, 60 frames", Stick(&_tagJOYPADSCAN::fAnalogueLeftY, -1.0f), 60, MAv3(-kPi / 2, 0, 0)},
    };
    Activate(vel());
    for (const Case& c : cases) {
        velCam()->m_Euler = MAv3(0, 0, 0);
        d().pad = c.pad;
        for (int i = 0; i < c.frames; ++i) SendMessage(vel(), MSG_UPDATE);
        ExpectNear(velCam()->m_Euler, c.euler, 2e-5f, c.what);
    }
}

TEST_F(DropCameras, EachFreeCameraNamesItselfInTheCorner) {
    const std::pair<HOBJECT, const char*> cases[] = {
        {drop(), "DrawText 40,24 Drop Camera"}, {zoom(), "DrawText 40,24 Drop Zoom Camera"}, {vel(), "DrawText 40,24 Velocity Camera"}};
    hw::trace::Enable(true);
    for (const auto& [h, caption] : cases) {
        hw::trace::Clear();
        SendMessage(h, 20);
        std::vector<std::string> drawn;
        // Other records are passed over, but the text records must equal a list of one, so a
        // second text fails the test just as a wrong caption does.
        for (const std::string& r : hw::trace::Take())
            if (r.rfind("DrawText", 0) == 0) drawn.push_back(r);
        EXPECT_EQ(drawn, std::vector<std::string>{caption});
    }
    // The trace is global, so it is switched off again before other tests run.
    hw::trace::Enable(false);
    // Message 21 (the 3D render) is answered 0 by the drop family.
    EXPECT_EQ(SendMessage(drop(), 21), 0u);
}

} // namespace
