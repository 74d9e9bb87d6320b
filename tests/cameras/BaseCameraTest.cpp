// The camera base: its message map (which handler, what argument, whether the message goes on to
// the command target), the refusal of a camera switch, targets, and the class registrations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Actors/BaseCamera.h"
#include "CameraFixture.h"

namespace {

using kvtest::CameraScene;

// Sends numbered messages to a camera subclass that logs its handler calls, then compares the log
// and the returned result with the expected ones. CRecordingCamera appends a Call per handler
// call, with pointer, handle and number arguments all held as one integer so that a single
// comparison covers them. The fixture registers that class by name so that Create can make it, and
// a test clears the log before the send it measures, so that creation is not counted. Further
// tests drive camera switches through g_pSystem, target switches with a car, the plain base class,
// and the class registry.
struct Call {
    std::string handler;
    uintptr_t arg;
};

// Records every handler call; answers 0 to 18 and 1 to 1024, the opposite of what the command
// target would answer, so a message that went on shows in the result.
class CRecordingCamera : public CBaseCamera {
public:
    void OnUpdate() override { calls.push_back({"OnUpdate", 0}); }
    void OnDestroy() override { calls.push_back({"OnDestroy", 0}); }
    void OnInitialUpdate() override { calls.push_back({"OnInitialUpdate", 0}); }
    // The parameter is 32 bits wide, so a message value is already narrowed when it is logged:
    // 0xABCD00000001 is stored as 1.
    void OnStuntOver(u32 u) override { calls.push_back({"OnStuntOver", u}); }
    void OnPathComplete(HOBJECT h) override { calls.push_back({"OnPathComplete", reinterpret_cast<uintptr_t>(h)}); }
    void OnCameraSet(HOBJECT h) override { calls.push_back({"OnCameraSet", reinterpret_cast<uintptr_t>(h)}); }
    void OnSwitchTargets(HOBJECT h) override {
        calls.push_back({"OnSwitchTargets", reinterpret_cast<uintptr_t>(h)});
        // The base handler must still run after the logging, because the target test reads back
        // through GetTargetObject and GetTargetCar what it stores.
        CBaseCamera::OnSwitchTargets(h);
    }
    void OnNotifyPathEnd(HOBJECT h) override { calls.push_back({"OnNotifyPathEnd", reinterpret_cast<uintptr_t>(h)}); }
    BOOL OnCameraLost(HOBJECT h) override {
        calls.push_back({"OnCameraLost", reinterpret_cast<uintptr_t>(h)});
        // Starts at 0, so a recording camera refuses to be replaced until a test sets the flag.
        return bLetGo;
    }
    void OnPrepareCamera3D(_tagCAMERA* p) override { calls.push_back({"OnPrepareCamera3D", reinterpret_cast<uintptr_t>(p)}); }
    void OnReadProperties(IPropStreamIn* p) override { calls.push_back({"OnReadProperties", reinterpret_cast<uintptr_t>(p)}); }
    void OnRenderOverlays(CBasicRenderer* p) override { calls.push_back({"OnRenderOverlays", reinterpret_cast<uintptr_t>(p)}); }
    void OnCreate(_tagCREATESTRUCT* p) override { calls.push_back({"OnCreate", reinterpret_cast<uintptr_t>(p)}); }
    BOOL IsCarCamera() override {
        calls.push_back({"IsCarCamera", 0});
        return 1;
    }

    std::vector<Call> calls;
    BOOL bLetGo = 0;
};

class BaseCamera : public CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        // SetUp runs before each test, but the initializer of a function-local static runs once
        // per process, so the class is registered a single time however many tests use the
        // fixture. The TClassInfo is not deleted, as the registration has to outlast the test that
        // made it.
        static bool registered = [] {
            new TClassInfo<CRecordingCamera>("CRecordingCamera", "CBaseCamera", g_NoClassProperties);
            return true;
        }();
        (void)registered;
    }
    // The cast is unchecked: the handle must belong to a CRecordingCamera, not merely to some
    // camera.
    CRecordingCamera* Recorder(HOBJECT h) { return Object<CRecordingCamera>(h); }
};

TEST_F(BaseCamera, EachMessageReachesItsHandlerWithItsArgument) {
    HOBJECT h = Create("CRecordingCamera");
    ASSERT_NE(h, nullptr);
    CRecordingCamera* cam = Recorder(h);
    cam->calls.clear();
    // Only the address of this byte matters. The recording handlers in the table log the pointer
    // and do not read through it, so one buffer can stand for a creation record, a property stream
    // or a renderer alike.
    char param[1];
    const uintptr_t p = reinterpret_cast<uintptr_t>(param);
    struct Case {
        DWORD id;
        DWORD value;
        const char* handler; // 0: no handler
        uintptr_t arg;
        DWORD result;
    };
    // The argument comes from param for pointer messages and from value for message 66. In the
    // 0x700000000 row the low half is zero, so the handler must still be called, with 0, although
    // the full value is not zero.
    const Case cases[] = {
        {1, 0, "OnCreate", p, 1},
        {2, 0, "OnDestroy", 0, 1},
        {3, 0, "OnInitialUpdate", 0, 1},
        {4, 0, "OnReadProperties", p, 1},
        {6, 0, "OnUpdate", 0, 1},
        {18, 0, "OnCameraLost", p, 0},            // the handler's 0, not the command target's 1
        {19, 0, "OnCameraSet", p, 1},
        {20, 0, "OnRenderOverlays", p, 1},
        {26, 0, "OnPrepareCamera3D", p, 1},
        {50, 0, "OnNotifyPathEnd", p, 1},
        {51, 0, "OnPathComplete", p, 1},
        {66, 0xABCD00000001ull, "OnStuntOver", 1, 1}, // the low 32 bits only
        {66, 0x700000000ull, "OnStuntOver", 0, 1},
        {1024, 0, "IsCarCamera", 0, 1},           // the command target would say 0
        {176, 0, nullptr, 0, 0},                  // unknown here: the command target's answer
        {161, 0, nullptr, 0, 0},
        {99, 0, nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        cam->calls.clear();
        const DWORD result = SendMessage(h, c.id, param, c.value);
        EXPECT_EQ(result, c.result) << "message " << c.id;
        // Rows without a handler end here: the checks below would compare a std::string with a
        // null pointer.
        if (!c.handler) {
            EXPECT_TRUE(cam->calls.empty()) << "message " << c.id;
            continue;
        }
        // Exactly one call is required, which catches a message dispatched twice, and the
        // assertion also guards the indexing of calls[0] below.
        ASSERT_EQ(cam->calls.size(), 1u) << "message " << c.id;
        EXPECT_EQ(cam->calls[0].handler, c.handler) << "message " << c.id;
        EXPECT_EQ(cam->calls[0].arg, c.arg) << "message " << c.id;
    }
}

TEST_F(BaseCamera, MessagesGoOnToTheCommandTargetExceptTheAnsweredOnes) {
    // The command target counts message 224: a message that goes on leaves its mark there.
    HOBJECT h = Create("CRecordingCamera");
    ASSERT_NE(h, nullptr);
    // Each answer is the count before this message, so the first send gives 0 and the second 1.
    // The rising number shows that both sends got through to the same object's counter.
    EXPECT_EQ(SendMessage(h, 224), 0u);
    EXPECT_EQ(SendMessage(h, 224), 1u);
    // 48 goes on: the command target answers the position query.
    SetObjectPosition(h, MAv3(1, 2, 3));
    // The record starts with a zero position and a null handle, so the 2.0 and the handle checked
    // below can only come from the answer.
    _tagQUERYPOS q{MAv3(0, 0, 0), 0.0f, nullptr};
    EXPECT_EQ(SendMessage(h, MSG_QUERYPOSITION, &q), 1u);
    EXPECT_FLOAT_EQ(q.vectPosition[1], 2.0f);
    EXPECT_EQ(q.hObject, h);
}

TEST_F(BaseCamera, SwitchTargetsTakesTheCarAndAnEmptyHandleClearsBoth) {
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    HOBJECT hCar = nullptr;
    Car* car = Make(0, MAv3(0, 1, 0), 0, &hCar);
    ASSERT_NE(car, nullptr);
    HOBJECT hCam = Create("CRecordingCamera");
    HOBJECT hOther = Create("CRecordingCamera");
    CBaseCamera* cam = Recorder(hCam);

    SendMessage(hCam, MSG_SWITCHTARGETS, hCar);
    EXPECT_EQ(cam->GetTargetObject(), hCar);
    EXPECT_EQ(cam->GetTargetCar(), car);

    // A target that is no car is looked at, never driven after as a car.
    SendMessage(hCam, MSG_SWITCHTARGETS, hOther);
    EXPECT_EQ(cam->GetTargetObject(), hOther);
    EXPECT_EQ(cam->GetTargetCar(), nullptr);

    // The car is set again first so that both targets are filled before the null handle arrives.
    // Straight after the switch to hOther the car pointer is already null, and clearing it would
    // prove nothing.
    SendMessage(hCam, MSG_SWITCHTARGETS, hCar);
    SendMessage(hCam, MSG_SWITCHTARGETS, nullptr);
    EXPECT_EQ(cam->GetTargetObject(), nullptr);
    EXPECT_EQ(cam->GetTargetCar(), nullptr);
}

TEST_F(BaseCamera, ACameraThatRefusesToGoStaysCurrentAndTheNewOneHearsNothing) {
    HOBJECT hOld = Create("CRecordingCamera");
    HOBJECT hNew = Create("CRecordingCamera");
    // Null comes back because the fixture's SetUp left no current camera. This switch may log
    // calls of its own, so both logs are cleared before the refusal is tried.
    EXPECT_EQ(g_pSystem->SetCamera(hOld), nullptr);
    Recorder(hNew)->calls.clear();
    Recorder(hOld)->calls.clear();

    EXPECT_EQ(g_pSystem->SetCamera(hNew), hOld) << "refused: the current handle comes back";
    EXPECT_EQ(g_pSystem->GetCamera(), hOld);
    ASSERT_EQ(Recorder(hOld)->calls.size(), 1u);
    EXPECT_EQ(Recorder(hOld)->calls[0].handler, "OnCameraLost");
    EXPECT_EQ(Recorder(hOld)->calls[0].arg, reinterpret_cast<uintptr_t>(hNew));
    EXPECT_TRUE(Recorder(hNew)->calls.empty()) << "no message 19 after a refusal";

    Recorder(hOld)->bLetGo = 1;
    // SetCamera returns hOld here just as it did for the refusal: once as the camera that stayed,
    // now as the one replaced. The return value alone cannot tell the outcomes apart, so GetCamera
    // and the logs decide.
    EXPECT_EQ(g_pSystem->SetCamera(hNew), hOld);
    EXPECT_EQ(g_pSystem->GetCamera(), hNew);
    ASSERT_EQ(Recorder(hNew)->calls.size(), 1u);
    EXPECT_EQ(Recorder(hNew)->calls[0].handler, "OnCameraSet");
    EXPECT_EQ(Recorder(hNew)->calls[0].arg, reinterpret_cast<uintptr_t>(hOld));
}

TEST_F(BaseCamera, ThePlainBaseAnswersWithItsDefaults) {
    HOBJECT h = Create("CBaseCamera");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessage(h, 18, nullptr), 1u) << "every camera lets itself be replaced";
    // The recording subclass answers 1 to the same question, so the 0 here is the behaviour
    // without an override.
    EXPECT_EQ(SendMessage(h, MSG_ISCARCAMERA), 0u);
    _tagCAMERA camera{};
    camera.fFov = 60.0f;
    EXPECT_EQ(SendMessage(h, 26, &camera), 1u) << "answered 1 with the record unchanged";
    EXPECT_EQ(camera.fFov, 60.0f);
}

// Uses no fixture: the classes must be found by name without any scene, disc or world being set up
// first.
TEST(CameraClasses, AreRegisteredUnderTheirNamesWithTheirParents) {
    const struct {
        const char* name;
        const char* parent;
    } classes[] = {
        {"CBaseCamera", "CBaseObject"},   {"CChaseCamera", "CBaseCamera"},  {"CMissionCamera", "CBaseCamera"},
        {"CCameraPath", "CBaseObject"},   {"CCameraWaypoint", "CBaseObject"},
    };
    for (const auto& c : classes) {
        CClassInfo* info = FindClassInfo(c.name);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_STREQ(info->pszBaseClassname, c.parent) << c.name;
        // The table pointer has to be valid even for a class without properties; an empty table is
        // one whose first entry is the terminator, not a null pointer.
        ASSERT_NE(info->pProperties, nullptr) << c.name;
        EXPECT_EQ(info->pProperties[0].Type, PROPTYPE_TERM) << c.name << ": an empty property table";
    }
}

} // namespace
