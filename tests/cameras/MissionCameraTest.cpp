// The mission camera: defaults, placement on a path at its own clock plus the offset, drifting by
// the offset, looking at its target at once, the path-end relay and the zoom; and a mission file
// with a camera path, its waypoints and a mission camera, loaded and played frame by frame.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "Actors/CameraPath.h"
#include "Actors/MissionCamera.h"
#include "CameraFixture.h"
#include "mps/MpsCameras.h"
#include "mps/MpsWriter.h"
#include "props/PropsWriter.h"

namespace {

using kvtest::Block;
using kvtest::CameraScene;
using kvtest::DeCasteljau;
using kvtest::ExpectNear;
using kvtest::Vertex;

// One list shared by all requesters in the process, kept in a function-local static so that it
// exists on first use. It outlives a test, so the fixture has to empty it in SetUp. Each pair
// holds the object that received the message, then the handle that came as its parameter.
std::vector<std::pair<HOBJECT, HOBJECT>>& Completions() {
    static std::vector<std::pair<HOBJECT, HOBJECT>> s;
    return s;
}
// Stands in for whatever waits on a path's end: it notes the message and still hands it to the
// base class, so its ordinary handling is unchanged.
class CRequester : public CBaseObject {
public:
    DWORD MessageHandler(_tagMESSAGE* m) override {
        if (m->dwMessageID == MSG_PATHCOMPLETE) Completions().push_back({m->hTarget, static_cast<HOBJECT>(m->pParam)});
        return CBaseObject::MessageHandler(m);
    }
};

class MissionCamera : public CameraScene {
protected:
    // Leaves a path of ten vertices, three segments of 2 s each, and a camera not yet tied to it.
    // Tests that need the path set m_hPath themselves, which keeps the pathless cases possible.
    void SetUp() override {
        CameraScene::SetUp();
        Completions().clear();
        // SetUp runs before every test, but the initialiser of a static runs once, so the class is
        // registered a single time for the whole process.
        static bool registered = [] {
            new TClassInfo<CRequester>("CRequester", "CBaseObject", g_NoClassProperties);
            return true;
        }();
        (void)registered;
        block = Block(10);
        hPath = Create("CCameraPath", block.data());
        Object<CCameraPath>(hPath)->m_fTotalPathTime = 6.0f;
        hCam = Create("CMissionCamera");
        ASSERT_NE(hCam, nullptr);
    }
    CMissionCamera* cam() { return Object<CMissionCamera>(hCam); }
    MAv3 Position() { return GetObjectPosition(hCam); }
    // Row 2 of the orientation is the view direction; a camera looking along +z gives (0, 0, 1).
    MAv3 Forward() {
        const MAm4 m = GetObjectOrientation(hCam);
        return MAv3(m[2][0], m[2][1], m[2][2]);
    }
    // Asks the camera the way a renderer would: the record goes in with 60 and the camera may
    // overwrite it. The reply must be 1, or the calling test fails too.
    float Fov() {
        _tagCAMERA c{};
        c.fFov = 60.0f;
        EXPECT_EQ(SendMessage(hCam, MSG_CAMERAPREPARE, &c), 1u);
        return c.fFov;
    }
    // Sets the global frame number and sends a single update, so a test can jump ahead. Motion on
    // a path follows the frame number, while the pathless drift follows the number of updates
    // sent.
    void Frame(u32 f) {
        CBase::m_uGameFrame = f;
        SendMessage(hCam, MSG_UPDATE);
    }
    // The expected point, worked out apart from the camera. Neighbouring segments share a vertex,
    // so segment n starts at vertex 3n: t = 2.5 gives segment 1, vertex 3, parameter 0.25. From 6
    // s on the last vertex is returned, since a segment 3 would read past the ten vertices.
    MAv3 PathAt(float t) {
        const int seg = static_cast<int>(t / 2.0f);
        return t >= 6.0f ? Vertex(block, 9) : DeCasteljau(block, 3 * seg, (t - 2.0f * seg) / 2.0f);
    }

    std::vector<AIVert> block;
    HOBJECT hPath = nullptr, hCam = nullptr;
};

TEST_F(MissionCamera, StartsWithSixtyDegreesNoOffsetAndNoTargets) {
    EXPECT_EQ(cam()->m_iType, CAMERA_STATIC);
    EXPECT_EQ(cam()->m_fFov, 60.0f);
    EXPECT_EQ(cam()->m_bZoomCamera, 0u);
    EXPECT_EQ(cam()->m_hPath, nullptr);
    EXPECT_EQ(cam()->GetTargetObject(), nullptr);
    EXPECT_EQ(cam()->m_vectOffset.length(), 0.0f);
    EXPECT_EQ(Fov(), 60.0f);
}

TEST_F(MissionCamera, RidesItsPathOnItsOwnClockPlusTheOffset) {
    cam()->m_hPath = hPath;
    cam()->m_vectOffset = MAv3(0, 2, 0);
    const MAv3 offset(0, 2, 0);
    CBase::m_uGameFrame = 1000;
    g_pSystem->SetCamera(hCam);
    ExpectNear(Position(), PathAt(0) + offset, "activation", 0);
    // At 0.02 s a frame these are 0.02, 1, 2.5, 5.98 and 8 s: inside the first two segments, just
    // before the end, and well past it, where the camera must rest on the last vertex.
    for (u32 f : {1001u, 1050u, 1125u, 1299u, 1400u}) {
        Frame(f);
        const float t = static_cast<float>(f - 1000) * 0.02f;
        ExpectNear(Position(), PathAt(t) + offset, "frame", t);
    }
    // Made current again, it starts its path over.
    g_pSystem->SetCamera(nullptr);
    // Had the clock kept running from frame 1000, the camera would now be 80 s in and at the
    // path's end, so finding it at the start proves the restart.
    CBase::m_uGameFrame = 5000;
    g_pSystem->SetCamera(hCam);
    ExpectNear(Position(), PathAt(0) + offset, "second activation", 0);
    // Not current: it stays.
    g_pSystem->SetCamera(nullptr);
    Frame(5050);
    ExpectNear(Position(), PathAt(0) + offset, "not current", 1.0f);
}

TEST_F(MissionCamera, WithoutAPathTheOffsetIsAStepEveryFrameAndOnceMoreAtActivation) {
    SetObjectPosition(hCam, MAv3(5, 5, 5));
    cam()->m_vectOffset = MAv3(1, 0, -0.5f);
    g_pSystem->SetCamera(hCam);
    // Activation alone adds one offset: (5, 5, 5) becomes (6, 5, 4.5). The ten updates then add
    // (10, 0, -5).
    ExpectNear(Position(), MAv3(6, 5, 4.5f), "activation", 0);
    for (u32 f = 1; f <= 10; ++f) Frame(f);
    ExpectNear(Position(), MAv3(16, 5, -0.5f), "ten frames", 0.2f);
    g_pSystem->SetCamera(nullptr);
    Frame(11);
    ExpectNear(Position(), MAv3(16, 5, -0.5f), "not current", 0.22f);
}

TEST_F(MissionCamera, LooksAtItsTargetAsSoonAsItIsSwitched) {
    HOBJECT target = Create("CBaseObject");
    SetObjectPosition(target, MAv3(0, 0, 10));
    SetObjectPosition(hCam, MAv3(0, 0, 0));
    // The camera is not current yet and gets no update, so the turn must come from the handling of
    // this message itself.
    SendMessage(hCam, MSG_SWITCHTARGETS, target);
    ExpectNear(Forward(), MAv3(0, 0, 1), "at once", 0);
    // Current and moving along the path, it keeps the target in view.
    cam()->m_hPath = hPath;
    SetObjectPosition(target, MAv3(30, 10, -5));
    g_pSystem->SetCamera(hCam);
    Frame(60);
    // The expected direction starts from the position the camera really has, so the check holds
    // wherever on the path it is.
    const MAv3 to = (MAv3(30, 10, -5) - Position()).getNormal();
    ExpectNear(Forward(), to, "following", 1.2f);
}

TEST_F(MissionCamera, RelaysThePathEndOnlyWithAPositionTarget) {
    HOBJECT requester = Create("CRequester");
    // No position target: the request is dropped and a later 51 is not relayed.
    SendMessage(hCam, 50, requester);
    EXPECT_EQ(cam()->m_hNotify, nullptr);
    SendMessage(hCam, MSG_PATHCOMPLETE, hPath);
    EXPECT_TRUE(Completions().empty());

    // The same request is now accepted, because the camera has a path to pass it on to.
    cam()->m_hPath = hPath;
    SendMessage(hCam, 50, requester);
    EXPECT_EQ(cam()->m_hNotify, requester);
    EXPECT_EQ(Object<CCameraPath>(hPath)->m_hNotify, hCam) << "the path reports to the camera";
    // The path ends under the camera: the requester hears it from the camera.
    g_pSystem->SetCamera(hCam);
    // Frame 301 is 6.02 s when counted from frame 0, one frame beyond the path's 6 s.
    Frame(6 * 50 + 1);
    ASSERT_EQ(Completions().size(), 1u);
    EXPECT_EQ(Completions()[0].first, requester);
    EXPECT_EQ(Completions()[0].second, hCam);
}

TEST_F(MissionCamera, TheZoomNarrowsWithTheTargetsDistance) {
    HOBJECT target = Create("CBaseObject");
    SetObjectPosition(hCam, MAv3(0, 0, 0));
    cam()->m_fFov = 30.0f;
    EXPECT_EQ(Fov(), 30.0f) << "pFieldOfView without zoom";
    cam()->m_bZoomCamera = 1;
    EXPECT_EQ(Fov(), 30.0f) << "zoom without a target keeps the set field of view";
    SendMessage(hCam, MSG_SWITCHTARGETS, target);
    struct Case {
        // The expected angle is atan(12 / d) in degrees, held to at most 60: d = 12 gives 45, d =
        // 24 gives 26.565, and d = 6 would give 63.4 but stays at 60. The limit is reached at d =
        // 6.928. The field of view of 30 set above plays no part once there is a target.
        float d, fov;
    } cases[] = {{1.0f, 60.0f}, {6.0f, 60.0f}, {6.928f, 60.0f}, {12.0f, 45.0f}, {24.0f, 26.565f}, {120.0f, 5.7106f}};
    for (const Case& c : cases) {
        SetObjectPosition(target, MAv3(0, 0, c.d));
        EXPECT_NEAR(Fov(), c.fov, 0.01f) << c.d;
    }
}

// ---- A mission file with a camera path, waypoints and a mission camera ----------------------

// The path's creation data through the mission writer, from the same vertices as the block.
props::Bytes Creation(const std::vector<AIVert>& block) {
    s32 stored;
    // The block's first entry is a header whose leading four bytes are an integer count, hence the
    // byte copy and the loop from 1. The count is passed on as stored, not recomputed, so a wrong
    // one reaches the file.
    std::memcpy(&stored, &block[0], 4);
    std::vector<std::array<float, 4>> vertices;
    for (size_t i = 1; i < block.size(); ++i) vertices.push_back({block[i].x, block[i].y, block[i].z, block[i].w});
    return mps::CameraPathData(vertices, stored);
}

class MissionCameraFile : public CameraScene {
protected:
    // The mission is a singleton and would carry its objects into the next test, so it is unloaded
    // before the scene is taken down.
    void TearDown() override {
        CMission::GetInstance()->Unload();
        CameraScene::TearDown();
    }
    // Loading goes on asynchronously, so it is pumped here until the mission has loaded or turned
    // invalid. The bound of 1000 steps makes a stuck load return false instead of hanging the
    // test.
    bool Load(const mps::Mission& m) {
        WriteArchive({{"stunts\\cams.mps", mps::Write(m)}});
        CMission* mission = CMission::GetInstance();
        if (!mission->LoadMission("cams.mps")) return false;
        for (int n = 0; n < 1000 && !mission->HasLoaded() && mission->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
        return mission->HasLoaded();
    }

    // The first argument of each property is an index into m.strings, and the links between
    // objects are indices into m.instances: the path names waypoint 1, which leads to 2, then 3,
    // where -1 ends the chain. Reordering either list means renumbering these values.
    static mps::Mission Fixture(const std::vector<AIVert>& block) {
        using props::PropFloat;
        using props::PropInt;
        using props::PropVector;
        mps::Mission m = mps::EmptyCareer();
        m.strings = {{"pFirstWaypoint"}, {"pTotalPathTime"}, {"pFirstWaypointKnot"}, {"pTimeToFirstWaypoint"},
                     {"pKnotIndex"},     {"pNextKnotIndex"}, {"pPauseTime"},         {"pTimeToNextWaypoint"},
                     {"pNextWaypoint"},  {"pPositionTarget"}, {"pPositionOffset"},   {"pFieldOfView"},
                     {"pCameraType"}};
        mps::Instance path;
        path.classId = 11;
        path.key = {1, 1};
        path.creation = Creation(block);
        path.properties = props::WritePropertyBlock(
            {PropInt(0, 1, 7), PropFloat(1, 20.0f), PropInt(2, 1), PropFloat(3, 2.0f)});
        mps::Instance w1;
        w1.classId = 12;
        w1.key = {2, 1};
        w1.properties = props::WritePropertyBlock(
            {PropInt(4, 1), PropInt(5, 2), PropFloat(6, 1.0f), PropFloat(7, 3.0f), PropInt(8, 2, 7)});
        mps::Instance w2;
        w2.classId = 12;
        w2.key = {3, 1};
        w2.properties = props::WritePropertyBlock({PropInt(4, 2), PropInt(5, 3), PropFloat(6, 0.5f), PropFloat(7, 2.0f),
                                                   PropInt(8, 3, 7)});
        mps::Instance w3;
        w3.classId = 12;
        w3.key = {4, 1};
        w3.properties = props::WritePropertyBlock({PropInt(4, 3), PropInt(5, -1), PropInt(8, -1, 7)});
        mps::Instance camera;
        camera.classId = 7;
        camera.key = {5, 1};
        camera.properties = props::WritePropertyBlock(
            {PropInt(9, 0, 7), PropVector(10, 0, 1.5f, 0, 0), PropFloat(11, 45.0f), PropInt(12, 1, 6)});
        // This order fixes the indices used by the links above and by ResolveInstance in the test:
        // 0 is the path, 4 the camera.
        m.instances = {path, w1, w2, w3, camera};
        return m;
    }
};

TEST_F(MissionCameraFile, PutsTheCameraAtEachWaypointsKnotAtItsTime) {
    const std::vector<AIVert> block = Block(10);
    ASSERT_TRUE(Load(Fixture(block))) << CMission::GetInstance()->GetLoadRefusal();
    CMission* mission = CMission::GetInstance();
    mission->Initialize(1);
    mission->Begin();
    const HOBJECT hCam = mission->ResolveInstance(4);
    ASSERT_NE(hCam, nullptr);
    ASSERT_STREQ(GetClassName(hCam), "CMissionCamera");
    const CMissionCamera* cam = static_cast<CMissionCamera*>(__GetClassPointer(hCam));
    EXPECT_EQ(cam->m_iType, CAMERA_WATCH);
    EXPECT_EQ(cam->m_hPath, mission->ResolveInstance(0));
    // The record starts zeroed, so the 45 can only have come from the camera.
    _tagCAMERA record{};
    SendMessage(hCam, MSG_CAMERAPREPARE, &record);
    EXPECT_EQ(record.fFov, 45.0f);

    // A start at frame 200 shows that the path's time counts from activation, not from frame 0.
    CBase::m_uGameFrame = 200;
    g_pSystem->SetCamera(hCam);
    const MAv3 lift(0, 1.5f, 0);
    struct Case {
        u32 frames; // after activation
        // Knot k is vertex 3k. The first is reached after 2 s, frame 100, and held 1 s, so frame
        // 149 is still there. Three more seconds lead to frame 300, a 0.5 s pause lasts through
        // 324, and 2 s more end at 425, where the camera stays.
        int vertex; // -1: on the way
    } cases[] = {{0, 0}, {100, 3}, {149, 3}, {300, 6}, {324, 6}, {425, 9}, {1000, 9}};
    for (const Case& c : cases) {
        CBase::m_uGameFrame = 200 + c.frames;
        SendMessage(hCam, MSG_UPDATE);
        ExpectNear(GetObjectPosition(hCam), Vertex(block, c.vertex) + lift, "waypoint knot", c.frames * 0.02f);
    }
    g_pSystem->SetCamera(nullptr);
}

TEST_F(MissionCameraFile, APathWhoseVerticesDoNotFitIsRefusedAtLoad) {
    struct Case {
        // A path needs 3n + 1 vertices. Nine breaks that, 13 fits it but only ten are written, and
        // a count of zero describes no path at all.
        int stored, written;
    } cases[] = {{9, 9}, {13, 10}, {0, 1}};
    for (const Case& c : cases) {
        std::vector<AIVert> block = Block(c.written, c.stored);
        EXPECT_FALSE(Load(Fixture(block))) << c.stored << " of " << c.written;
        // The reason must mention the camera path, so that a load failing for some other cause
        // does not pass the test.
        EXPECT_NE(std::string(CMission::GetInstance()->GetLoadRefusal()).find("camera path"), std::string::npos)
            << CMission::GetInstance()->GetLoadRefusal();
        CMission::GetInstance()->Unload();
    }
}

} // namespace
