// The camera nodes and the camera target on the node bench: where a shot runs (live play, replays,
// levels without cameras), when it ends (its time, its camera's path, a wire), the car cameras it
// selects and the view a type-12 node returns to, the player's camera-switch lock, and a target
// riding a camera path's timetable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageTap.h"
#include "NodeBench.h"
#include "Actors/MissionCamera.h"
#include "Game/CameraManager.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Game/LevelList.h"
#include "Mission/CameraNodes.h"
#include "Mission/ObjectApi.h"
#include "mps/MpsCameras.h"
#include "System/Director/GameState.h"

namespace kvtest {
namespace {

// Stands in for one of the camera manager's cameras: notes the targets it is handed (256).
class FakeViewCamera : public CBaseObject {
public:
    // Handles in order of arrival, so back() is the latest target and an empty list means that
    // nobody handed this camera one.
    std::vector<HOBJECT> targets;
    DWORD MessageHandler(_tagMESSAGE* m) override {
        // pParam is the target's handle itself, not a pointer to a structure. The message still
        // goes on to the base class after it is noted.
        if (m->dwMessageID == MSG_SWITCHTARGETS) targets.push_back(static_cast<HOBJECT>(m->pParam));
        return CBaseObject::MessageHandler(m);
    }
};

// A straight camera path from (0,0,0) to (30,0,0) over its total time, its control points at
// the thirds, so the position at time t is (30 t / total, 0, 0).
std::string StraightPath(float total) {
    // The text gives only the total time. The control points come from AddStraightPathData, which
    // has to be called on the parsed mission before it is started.
    return "instance class=11 key=11,1\nprop float pTotalPathTime " + std::to_string(total) + "\n";
}
void AddStraightPathData(mps::Mission& m, int instance) {
    // The index counts the instance lines of the mission text from 0, so it changes if a line is
    // put in front of the path.
    m.instances[static_cast<size_t>(instance)].creation =
        mps::CameraPathData({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, 0}});
}

// The default camera 0 is the first instance of the mission text, which is where the tests put
// kMissionCamera. A negative value leaves the pTargetCamera line out altogether, for nodes that
// name no camera.
std::string CameraNode(int type, int flags, float seconds, int camera = 0) {
    return "node class=18 key=256," + std::to_string(type) + "\nprop enum pCameraType " + std::to_string(type) +
           "\nprop int pCameraFlags " + std::to_string(flags) + "\nprop float pTimeInterval " +
           std::to_string(seconds) + (camera >= 0 ? "\nprop ref pTargetCamera " + std::to_string(camera) : "") + "\n";
}

const char* const kSettings = "settings type=1 level=1 timelimit=0\n";
const char* const kMissionCamera = "instance class=7 key=7,1 pos=0,5,0\n";

// The camera manager's slots, the current game state and the switch lock are globals that outlive
// a test, so the fixture sets them up before each test and puts them back or clears them after it.
// A test may call Start several times, once for each of its cases.
class CameraNodeTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        // SetUp runs for each test, but the static's initialiser runs only once in the process, so
        // the class is registered a single time. The class info is left allocated because Start
        // creates the cameras by this class name.
        static bool registered = [] {
            new TClassInfo<FakeViewCamera>("FakeViewCamera", "CBaseObject", g_NoClassProperties);
            return true;
        }();
        (void)registered;
        m_pOldState = g_pCurrentState;
        m_State.m_dwID = 0x700001; // the career's in-game state
        g_pCurrentState = &m_State;
        SetPlayerCameraSwitchInhibit(false);
    }
    // The view cameras go first, before the base class takes down the bench they were created on.
    // The old state pointer has to come back too, since m_State dies with the fixture.
    void TearDown() override {
        RemoveViewCameras();
        g_pCurrentState = m_pOldState;
        SetPlayerCameraSwitchInhibit(false);
        NodeBench::TearDown();
    }

    // The mission, then the manager's chase, drop, drop-zoom and car-rig cameras, the chase one
    // current.
    void Start(const std::string& lines) { Start(mps::ParseText(lines)); }
    // Cameras left from an earlier call are removed before the new mission begins, and the new
    // ones are made after it. The ASSERT at the end leaves only this function, so the calling test
    // would carry on after a failure.
    void Start(const mps::Mission& m) {
        RemoveViewCameras();
        Begin(m);
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.iGeometry = -1;
        for (HOBJECT* slot : {&CCameraManager::m_hChaseCamera, &CCameraManager::m_hDropCamera,
                              &CCameraManager::m_hDropZoomCamera, &CCameraManager::m_hCarRigCamera})
            *slot = GetObjectWorld().pHandles->CreateActor("FakeViewCamera", &cs);
        CCameraManager::m_currentCamId = ECamId__Invalid;
        ASSERT_TRUE(CCameraManager::SetCamera(ECamId_Chase));
    }
    // The system lets go of its camera before the handles are deleted, so it is not left viewing a
    // deleted object. Emptied slots are skipped, which makes a second call harmless: Start and
    // TearDown both call this.
    void RemoveViewCameras() {
        g_pSystem->SetCamera(nullptr);
        for (HOBJECT* slot : {&CCameraManager::m_hChaseCamera, &CCameraManager::m_hDropCamera,
                              &CCameraManager::m_hDropZoomCamera, &CCameraManager::m_hCarRigCamera}) {
            if (*slot) GetObjectWorld().pHandles->DeleteObject(*slot);
            *slot = nullptr;
        }
        CCameraManager::m_currentCamId = ECamId__Invalid;
    }
    // The cast is unchecked: pass only handles of the cameras that Start created, not a mission
    // camera's.
    static FakeViewCamera* View(HOBJECT h) { return static_cast<FakeViewCamera*>(static_cast<_tagHANDLE*>(h)->pClass); }
    static CCameraNode* CamNode(int i) { return static_cast<CCameraNode*>(static_cast<_tagHANDLE*>(Node(i))->pClass); }
    static HOBJECT Viewing() { return g_pSystem->GetCamera(); }
    // The frame is an absolute game frame, so callers add their wait to a start frame they noted.
    // A frame already reached runs nothing.
    static void FramesUntil(u32 frame) {
        while (CBase::GetGameFrame() < frame) Frame();
    }

    CGameState m_State;
    CGameState* m_pOldState = nullptr;
};

TEST_F(CameraNodeTest, FlagsDecideWhetherTheShotRunsInLivePlayAndInReplays) {
    struct Case {
        int flags;
        bool live;
        bool runs, locks;
    };
    // The table amounts to two independent bits: bit 0 set lets the shot run in live play, and bit
    // 1 clear lets it run in replays. Flags 2 has neither, so that shot runs nowhere. The lock
    // goes only with a shot that runs live.
    const Case cases[] = {
        {0, true, false, false}, {0, false, true, false}, // replays and fly-bys only
        {1, true, true, true},   {1, false, true, false}, // both; live play locks the player's switching
        {2, true, false, false}, {2, false, false, false}, // never
        {3, true, true, true},   {3, false, false, false}, // live play only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + (c.live ? " live" : " replay"));
        Start(std::string(kSettings) + kMissionCamera + CameraNode(1, c.flags, 0.0f));
        // A mission that is recording counts as live play. This is set before Enable, whose result
        // already depends on it.
        mission()->m_bRecording = c.live ? 1 : 0;
        const HOBJECT hChase = Viewing();
        EXPECT_EQ(Enable(0), c.runs ? 1u : 0u);
        EXPECT_EQ(IsLogicNodeEnabled(Node(0)), c.runs ? 1 : 0);
        EXPECT_EQ(Viewing(), c.runs ? Actor(0) : hChase);
        EXPECT_EQ(CBasicGameState::g_bPlayerCameraSwitchInhibit, c.locks);
        // A refused shot must not report success, and a running one with a time of 0 has no timed
        // end to report yet.
        EXPECT_TRUE(EventLog().empty());
    }
}

TEST_F(CameraNodeTest, ALevelWithoutCamerasRefusesEveryShot) {
    LevelInfo& level = g_Levels[gs_LevelList.GetLevelIndex()];
    // The level table is global, so the flags are saved here and put back below. A leftover bit
    // would make the level refuse the shots of later tests.
    const u32 uFlags = level.uFlags;
    level.uFlags |= LEVEL_NO_CAMERAS;
    Start(std::string(kSettings) + kMissionCamera + CameraNode(1, 1, 0.1f) + CameraNode(2, 1, 0.1f));
    const HOBJECT hChase = Viewing();
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(Enable(1), 0u);
    // 0.1 s is 5 frames at 50 frames a second, so running on to frame 100 gives a wrongly started
    // shot ample time to report its end.
    FramesUntil(100);
    level.uFlags = uFlags;
    EXPECT_EQ(Viewing(), hChase);
    EXPECT_FALSE(CBasicGameState::g_bPlayerCameraSwitchInhibit);
    EXPECT_TRUE(EventLog().empty()) << "no output, so wires waiting for the shot never fire";
}

TEST_F(CameraNodeTest, ATimedShotSucceedsOnTheFirstUpdateItsTimeHasRun) {
    struct Case {
        float seconds;
        int successFrame; // frames after the enable; 0: never
    };
    // The game runs 50 frames a second: 2.5 s is 125 frames and 0.02 s is exactly one. Zero or a
    // negative time means no timed end, so the shot stays enabled.
    const Case cases[] = {{2.5f, 125}, {1.0f, 50}, {0.02f, 1}, {0.0f, 0}, {-1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pTimeInterval " + std::to_string(c.seconds));
        Start(std::string(kSettings) + kMissionCamera + CameraNode(1, 1, c.seconds));
        const u32 start = CBase::GetGameFrame();
        ASSERT_EQ(Enable(0), 1u);
        if (c.successFrame) {
            // One frame short of the end the log must still be empty, which together with the
            // check after the next frame pins success to that exact frame.
            FramesUntil(start + static_cast<u32>(c.successFrame) - 1);
            EXPECT_TRUE(EventLog().empty());
        }
        // The cases without a timed end are watched for 400 frames, or 8 s, longer than any timed
        // case here.
        FramesUntil(start + static_cast<u32>(c.successFrame ? c.successFrame : 400));
        EXPECT_EQ(EventLog(), c.successFrame ? std::vector<std::string>{"success 0"} : std::vector<std::string>{});
        EXPECT_EQ(IsLogicNodeEnabled(Node(0)), c.successFrame ? 0 : 1);
        FramesUntil(CBase::GetGameFrame() + 200);
        EXPECT_EQ(EventLog().size(), c.successFrame ? 1u : 0u) << "success once";
    }
}

TEST_F(CameraNodeTest, TheShotEndsWhenItsCameraPathEndsOrAWireCutsItShort) {
    // The mission camera rides a one-second path and tells the node when the path comes round.
    mps::Mission m = mps::ParseText(std::string(kSettings) + "instance class=7 key=7,1\nprop ref pPositionTarget 1\n" +
                                    StraightPath(1.0f) + CameraNode(1, 1, 0.0f));
    // Instance 0 is the camera and 1 the path it rides. The node's own time is 0, so only the path
    // can end this shot.
    AddStraightPathData(m, 1);
    Start(m);
    const u32 start = CBase::GetGameFrame();
    ASSERT_EQ(Enable(0), 1u);
    EXPECT_EQ(Viewing(), Actor(0));
    // The path lasts 50 frames. Frame 45 is before its end and frame 60 after it, so the test
    // doesn't depend on the exact frame in which the news arrives.
    FramesUntil(start + 45);
    EXPECT_TRUE(EventLog().empty());
    FramesUntil(start + 60);
    EXPECT_EQ(EventLog(), std::vector<std::string>{"success 0"});
    EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
    // Another 100 frames are two more laps of the one-second path.
    FramesUntil(start + 160);
    EXPECT_EQ(EventLog().size(), 1u) << "later laps of the path find the node done";

    struct Case {
        const char* name;
        bool enabled;
        std::vector<std::string> log;
    };
    // Cutting a running shot short counts as success, so wires waiting for its end still fire.
    // Disabling a node that was not running is accepted as well, with Disable returning 1, but
    // gives no output.
    const Case cases[] = {{"a wire disables the running shot", true, {"success 0"}},
                          {"a disable before the shot ran", false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(std::string(kSettings) + kMissionCamera + CameraNode(1, 1, 0.0f));
        if (c.enabled) {
            ASSERT_EQ(Enable(0), 1u);
        }
        EXPECT_EQ(Disable(0), 1u);
        EXPECT_EQ(EventLog(), c.log);
        EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
    }
}

TEST_F(CameraNodeTest, CarCameraTypesSelectTheManagersCamerasAndHandThemTheCar) {
    struct Case {
        int type;
        HOBJECT* camera; // the manager's slot now viewed; null: the view stays on the chase camera
        ECamId id;
    };
    // Types 5 to 11 share the one car-rig camera and differ only in the id, so the view alone
    // can't tell them apart and the test checks both. Type 2 selects the chase camera that is
    // already current, yet the car must still be handed over.
    const Case cases[] = {
        {2, &CCameraManager::m_hChaseCamera, ECamId_Chase},
        {3, &CCameraManager::m_hDropCamera, ECamId_Drop},
        {4, &CCameraManager::m_hDropZoomCamera, ECamId_DropZoom},
        {5, &CCameraManager::m_hCarRigCamera, ECamId_CarrigDriver},
        {6, &CCameraManager::m_hCarRigCamera, ECamId_CarrigWheelL},
        {7, &CCameraManager::m_hCarRigCamera, ECamId_CarrigWheelR},
        {8, &CCameraManager::m_hCarRigCamera, ECamId_CarrigBumper},
        {9, &CCameraManager::m_hCarRigCamera, ECamId_CarrigBoot},
        {10, &CCameraManager::m_hCarRigCamera, ECamId_CarrigBonnet},
        {11, &CCameraManager::m_hCarRigCamera, ECamId_CarrigRearBumper},
        {0, nullptr, ECamId_Chase},
        {13, nullptr, ECamId_Chase},
        {-1, nullptr, ECamId_Chase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pCameraType " + std::to_string(c.type));
        Start(std::string(kSettings) + CameraNode(c.type, 1, 0.0f, -1));
        const HOBJECT hChase = Viewing();
        EXPECT_EQ(Enable(0), 1u) << "an unknown type still runs";
        EXPECT_EQ(CCameraManager::GetCurrentCameraId(), c.id);
        EXPECT_EQ(Viewing(), c.camera ? *c.camera : hChase);
        // The player's car, filled in at the initial update, goes to the camera now viewed.
        EXPECT_EQ(View(Viewing())->targets, c.camera ? std::vector<HOBJECT>{car} : std::vector<HOBJECT>{});
    }
}

TEST_F(CameraNodeTest, CarCamerasAreSwitchedOnlyInTheCareerAndTrainingStatesOrATrailer) {
    struct Case {
        DWORD state;
        bool switches;
    };
    // The state id is the only thing that differs between the cases. Where the camera is not
    // switched, the node still accepts the enable and returns 1.
    const Case cases[] = {{0x700001, true}, {0x700002, true}, {2, false}, {0x700003, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        m_State.m_dwID = c.state;
        Start(std::string(kSettings) + CameraNode(3, 1, 0.0f, -1));
        const HOBJECT hChase = Viewing();
        EXPECT_EQ(Enable(0), 1u);
        EXPECT_EQ(Viewing(), c.switches ? CCameraManager::m_hDropCamera : hChase);
    }
}

TEST_F(CameraNodeTest, TypeTwelveReturnsToThePlayersCameraAndLiftsTheLock) {
    // Nodes: 0 type 5 (driver's view), 1 type 12, 2 a mission-camera shot, 3 type 3 (drop).
    const std::string lines = std::string(kSettings) + kMissionCamera + CameraNode(5, 1, 0.0f, -1) +
                              CameraNode(12, 1, 0.0f, -1) + CameraNode(1, 1, 0.0f) + CameraNode(3, 1, 0.0f, -1);
    struct Case {
        const char* name;
        std::vector<int> before; // nodes enabled before the type-12 node
        HOBJECT* back;
    };
    // A car-camera node remembers the id that was current when it took over; a mission-camera shot
    // leaves that memory alone. With {3, 0}, node 3 remembers chase and switches to drop, then
    // node 0 remembers drop, so type 12 goes back to drop. With {3, 2}, the chase id noted by node
    // 3 survives the mission shot.
    const Case cases[] = {
        {"after a car camera", {0}, &CCameraManager::m_hChaseCamera},
        {"after a mission-camera shot", {2}, &CCameraManager::m_hChaseCamera},
        {"after a car camera, then a mission camera", {3, 2}, &CCameraManager::m_hChaseCamera},
        {"after two car cameras: the last one's predecessor", {3, 0}, &CCameraManager::m_hDropCamera},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(lines);
        for (int n : c.before) ASSERT_EQ(Enable(n), 1u);
        // The shots enabled before must have set the lock, or its release below would prove
        // nothing.
        EXPECT_TRUE(CBasicGameState::g_bPlayerCameraSwitchInhibit);
        EXPECT_EQ(Enable(1), 1u);
        EXPECT_EQ(Viewing(), *c.back);
        EXPECT_EQ(View(Viewing())->targets.back(), car);
        EXPECT_FALSE(CBasicGameState::g_bPlayerCameraSwitchInhibit);
    }
}

TEST_F(CameraNodeTest, EachNewCameraNodeForgetsTheRememberedView) {
    // The remembered id is static, shared by all camera nodes. It is set to something other than
    // chase first, so that only the creation of the node in Start can account for the reset.
    CCameraNode::s_ePreviousCamera = ECamId_DropZoom;
    Start(std::string(kSettings) + CameraNode(12, 1, 0.0f, -1));
    EXPECT_EQ(CCameraNode::s_ePreviousCamera, ECamId_Chase);
}

TEST_F(CameraNodeTest, TheEndOfTheStuntOrTheNodeLiftsThePlayersCameraLock) {
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so these reach the bench
        // through its static functions and not through the fixture object.
        void (*lift)();
    };
    const Case cases[] = {
        {"the stunt is over", [] { SendMessage(Node(1), MSG_STUNTOVER, nullptr, 1); }},
        {"a camera node is destroyed", [] { mission()->Unload(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Node 1 has flags 2 and so runs nowhere, and it didn't set the lock. The stunt-over
        // message goes to that node, which shows that the node releasing the lock need not be the
        // one that took it.
        Start(std::string(kSettings) + kMissionCamera + CameraNode(1, 1, 0.0f) + CameraNode(2, 2, 0.0f, -1));
        ASSERT_EQ(Enable(0), 1u);
        ASSERT_TRUE(CBasicGameState::g_bPlayerCameraSwitchInhibit);
        c.lift();
        EXPECT_FALSE(CBasicGameState::g_bPlayerCameraSwitchInhibit);
    }
}

TEST_F(CameraNodeTest, AMissionShotWithoutItsCameraLeavesTheViewAlone) {
    struct Case {
        const char* name;
        int camera; // the node's camera reference, -1 none
        bool deleteCamera;
    };
    const Case cases[] = {{"no camera given", -1, false}, {"the camera is gone", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(std::string(kSettings) + kMissionCamera + CameraNode(1, 1, 1.0f, c.camera));
        // The camera is deleted only after Start, so the mission has begun with a valid reference
        // that then goes stale before the shot is enabled.
        if (c.deleteCamera) GetObjectWorld().pHandles->DeleteObject(Actor(0));
        const HOBJECT hChase = Viewing();
        EXPECT_EQ(Enable(0), 1u);
        EXPECT_EQ(Viewing(), hChase);
        EXPECT_TRUE(View(hChase)->targets.empty());
        FramesUntil(CBase::GetGameFrame() + 50);
        EXPECT_EQ(EventLog(), std::vector<std::string>{"success 0"}) << "its time still runs";
    }
}

TEST_F(CameraNodeTest, ALookAtNodeTurnsItsCameraForItsTime) {
    Start(std::string(kSettings) + kMissionCamera + "instance class=7 key=7,2 pos=9,1,2\n" +
          "node class=24 key=256,9\nprop ref pTargetCamera 0\nprop ref pLookAtTarget 1\nprop float pTimeInterval 1\n");
    // The tap is in place before the enable, so it hears the one target switch that the node sends
    // to its camera.
    MessageTap tap(Actor(0), {MSG_SWITCHTARGETS});
    const u32 start = CBase::GetGameFrame();
    EXPECT_EQ(Enable(0), 1u);
    ASSERT_EQ(tap.heard.size(), 1u);
    // The camera now looks at the second camera's place.
    const MAv3 v = static_cast<CMissionCamera*>(static_cast<_tagHANDLE*>(Actor(0))->pClass)->GetTargetPosition();
    EXPECT_EQ(v.x(), 9.0f);
    EXPECT_EQ(v.y(), 1.0f);
    EXPECT_EQ(v.z(), 2.0f);
    // One second is 50 frames: after 49 the node is still running, and the single Frame below
    // brings the one that ends it.
    FramesUntil(start + 49);
    EXPECT_TRUE(EventLog().empty());
    Frame();
    EXPECT_EQ(EventLog(), std::vector<std::string>{"success 0"});
    EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
}

// ---- The camera target -------------------------------------------------------------------------

class CameraTargetTest : public CameraNodeTest {
protected:
    // Instance 0: the target at (5,5,5), path start offset 3, offset (0,0,1), riding instance 1,
    // a straight ten-second path.
    void StartTarget() {
        // The path covers 30 m in 10 s, or 3 m a second. The authored place (5,5,5) is off the
        // path on every axis, so a target that is riding can't be mistaken for one standing still.
        mps::Mission m = mps::ParseText(std::string(kSettings) +
                                        "instance class=16 key=16,1 pos=5,5,5\nprop float pPathStartTimeOffset 3\n"
                                        "prop vector pPositionOffset 0,0,1\nprop ref pPositionTarget 1\n" +
                                        StraightPath(10.0f));
        AddStraightPathData(m, 1);
        Start(m);
    }
    static MAv3 Where() { return GetObjectPosition(Actor(0)); }
    // Positions on the path come out of float arithmetic, so they are compared with a small
    // tolerance and not for equality.
    static void ExpectAt(MAv3 v, float x, float y, float z) {
        EXPECT_NEAR(v.x(), x, 1e-4f);
        EXPECT_NEAR(v.y(), y, 1e-4f);
        EXPECT_NEAR(v.z(), z, 1e-4f);
    }
};

TEST_F(CameraTargetTest, StaysStillUntilAskedThenRidesThePathFromItsOffset) {
    StartTarget();
    // No query has been sent yet, so these 30 frames must not count towards the path time.
    FramesUntil(CBase::GetGameFrame() + 30);
    ExpectAt(Where(), 5, 5, 5);
    const u32 f = CBase::GetGameFrame();
    _tagQUERYPOS q{};
    // The first query starts the ride but is itself answered with the authored place. Path time
    // therefore counts from frame f.
    SendMessage(Actor(0), MSG_QUERYPOSITION, &q);
    ExpectAt(q.vectPosition, 5, 5, 5);
    EXPECT_EQ(q.hObject, Actor(0));
    FramesUntil(f + 50);
    // Path time 3 + 1 s: 12 m along the 30 m path, plus the offset.
    ExpectAt(Where(), 12, 0, 1);
    SendMessage(Actor(0), MSG_QUERYPOSITION, &q);
    ExpectAt(q.vectPosition, 12, 0, 1);
    // Two seconds after the first query the path time is 3 + 2 = 5 s, or 15 m. Had the query at f
    // + 50 restarted the clock, the target would be at 12 m again.
    FramesUntil(f + 100);
    SCOPED_TRACE("a second query does not restart the clock");
    ExpectAt(Where(), 15, 0, 1);
}

TEST_F(CameraTargetTest, KeepsItsPlaceWhenItsPositionTargetIsGone) {
    StartTarget();
    _tagQUERYPOS q{};
    SendMessage(Actor(0), MSG_QUERYPOSITION, &q);
    FramesUntil(CBase::GetGameFrame() + 50);
    const MAv3 before = Where();
    GetObjectWorld().pHandles->DeleteObject(Actor(1));
    // Ten frames are 0.2 s, so a target still riding would have moved 0.6 m, from 12 to 12.6, far
    // more than ExpectAt tolerates.
    FramesUntil(CBase::GetGameFrame() + 10);
    ExpectAt(Where(), before.x(), before.y(), before.z());
}

} // namespace
} // namespace kvtest
