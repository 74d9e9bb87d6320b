// Camera paths and waypoints: positions against a direct (de Casteljau) evaluation of the Bezier
// segments at the times the total time or the waypoint chain gives, pauses, laps, message 257,
// and the guards: no time, knots out of range, a chain that comes round to itself, bad blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Actors/CameraPath.h"
#include "CameraFixture.h"

namespace {

using kvtest::CameraScene;

// Counts 257 and 51 per receiving handle.
struct Heard {
    HOBJECT h;
    DWORD id;
    HOBJECT param;
};
std::vector<Heard>& Log() {
    static std::vector<Heard> s;
    return s;
}

class CLoggingWaypoint : public CCameraWaypoint {
public:
    DWORD MessageHandler(_tagMESSAGE* m) override {
        if (m->dwMessageID == MSG_WAYPOINTREACHED) Log().push_back({m->hTarget, m->dwMessageID, nullptr});
        return CCameraWaypoint::MessageHandler(m);
    }
};
class CListener : public CBaseObject {
public:
    DWORD MessageHandler(_tagMESSAGE* m) override {
        if (m->dwMessageID == MSG_PATHCOMPLETE) Log().push_back({m->hTarget, m->dwMessageID, static_cast<HOBJECT>(m->pParam)});
        return CBaseObject::MessageHandler(m);
    }
};

using kvtest::Block;
using kvtest::DeCasteljau;
using kvtest::ExpectNear;
using kvtest::Vertex;

class CameraPathTest : public CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        Log().clear();
        static bool registered = [] {
            new TClassInfo<CLoggingWaypoint>("CLoggingWaypoint", "CBaseObject", g_NoClassProperties);
            new TClassInfo<CListener>("CListener", "CBaseObject", g_NoClassProperties);
            return true;
        }();
        (void)registered;
    }

    CCameraPath* MakePath(std::vector<AIVert>& block, float total) {
        m_hPath = Create("CCameraPath", block.data());
        CCameraPath* p = Object<CCameraPath>(m_hPath);
        p->m_fTotalPathTime = total;
        return p;
    }
    HOBJECT Waypoint(int knot, int nextKnot, float pause, float time) {
        HOBJECT h = Create("CLoggingWaypoint");
        CCameraWaypoint* w = Object<CCameraWaypoint>(h);
        w->m_iKnotIndex = knot;
        w->m_iNextKnotIndex = nextKnot;
        w->m_fPauseTime = pause;
        w->m_fTime = time;
        return h;
    }
    static void Link(HOBJECT a, HOBJECT b) { static_cast<CCameraWaypoint*>(__GetClassPointer(a))->m_hNextWaypoint = b; }
    MAv3 At(float t) {
        _tagQUERYPOS q{MAv3(0, 0, 0), t, nullptr};
        EXPECT_EQ(SendMessage(m_hPath, MSG_QUERYPOSITION, &q), 1u);
        EXPECT_EQ(q.hObject, m_hPath);
        return q.vectPosition;
    }
    int Count(HOBJECT h, DWORD id) {
        int n = 0;
        for (const Heard& x : Log()) n += x.h == h && x.id == id;
        return n;
    }

    HOBJECT m_hPath = nullptr;
};

TEST_F(CameraPathTest, TheTotalTimeIsSharedEvenlyOverTheSegments) {
    std::vector<AIVert> block = Block(10); // three segments
    MakePath(block, 6.0f);
    for (float t : {0.0f, 0.5f, 1.99f, 2.0f, 3.3f, 4.0f, 5.0f, 5.99f}) {
        const int seg = static_cast<int>(t / 2.0f);
        ExpectNear(At(t), DeCasteljau(block, 3 * seg, (t - 2.0f * seg) / 2.0f), "even", t);
    }
    for (float t : {6.0f, 6.01f, 100.0f}) ExpectNear(At(t), Vertex(block, 9), "past the end", t);
}

TEST_F(CameraPathTest, LapsAreToldOnceEachAndALoopingPathWraps) {
    std::vector<AIVert> block = Block(10);
    HOBJECT hListener = Create("CListener");
    struct Case {
        unsigned loop;
        std::vector<float> times;
        int notices;
    } cases[] = {
        {0, {1.0f, 7.0f, 8.0f, 11.0f}, 1},            // lap 1 once
        {0, {1.0f, 7.0f, 13.0f}, 2},                  // and again at lap 2
        {1, {1.0f, 5.0f, 7.0f, 11.0f, 13.0f, 13.5f}, 2},
        {0, {0.0f, 5.9f}, 0},
    };
    for (const Case& c : cases) {
        Log().clear();
        CCameraPath* path = MakePath(block, 6.0f);
        path->m_bLoopPath = c.loop;
        SendMessage(m_hPath, MSG_NOTIFYPATHEND, hListener);
        EXPECT_EQ(path->m_hNotify, hListener);
        for (float t : c.times) {
            const MAv3 p = At(t);
            const float w = c.loop ? std::fmod(t, 6.0f) : t;
            if (w < 6.0f) {
                const int seg = static_cast<int>(w / 2.0f);
                ExpectNear(p, DeCasteljau(block, 3 * seg, (w - 2.0f * seg) / 2.0f), "lap", t);
            }
        }
        EXPECT_EQ(Count(hListener, MSG_PATHCOMPLETE), c.notices) << "loop " << c.loop << ", last " << c.times.back();
        for (const Heard& x : Log())
            if (x.id == MSG_PATHCOMPLETE) {
                EXPECT_EQ(x.param, m_hPath) << "the path's own handle";
            }
    }
    // Without a listener the lap is still counted.
    CCameraPath* quiet = MakePath(block, 6.0f);
    At(13.0f);
    EXPECT_EQ(quiet->m_iLastLoop, 2);
}

TEST_F(CameraPathTest, APathOfNoTimeStaysAtItsFirstVertex) {
    std::vector<AIVert> block = Block(10);
    HOBJECT hListener = Create("CListener");
    for (float total : {0.0f, -1.0f, NAN}) {
        CCameraPath* path = MakePath(block, total);
        path->m_bLoopPath = 1;
        SendMessage(m_hPath, MSG_NOTIFYPATHEND, hListener);
        for (float t : {0.0f, 1.0f, 1e9f}) ExpectNear(At(t), Vertex(block, 0), "no time", t);
    }
    EXPECT_EQ(Count(hListener, MSG_PATHCOMPLETE), 0);
}

// Lead-in over knot 0..1 in 2 s; W1 at knot 1 pauses 1 s and travels to knot 2 in 3 s; W2 at
// knot 2 pauses 0.5 s and travels "one past the last knot" (-1) in 2 s; W3 at knot 3 is the last.
class WaypointChain : public CameraPathTest {
protected:
    void SetUp() override {
        CameraPathTest::SetUp();
        block = Block(10);
        path = MakePath(block, 20.0f);
        w1 = Waypoint(1, 2, 1.0f, 3.0f);
        w2 = Waypoint(2, -1, 0.5f, 2.0f);
        w3 = Waypoint(3, 0, 4.0f, 9.0f);
        Link(w1, w2);
        Link(w2, w3);
        path->m_hFirstWaypoint = w1;
        path->m_iFirstWaypointKnot = 1;
        path->m_fFirstWaypointTime = 2.0f;
    }
    std::vector<AIVert> block;
    CCameraPath* path = nullptr;
    HOBJECT w1 = nullptr, w2 = nullptr, w3 = nullptr;
};

TEST_F(WaypointChain, TimingWithPausesAgreesWithTheSegments) {
    struct Case {
        float t;
        int segStart; // vertex of the segment's first point; -1: a vertex exactly
        float u;
        int vertex;
    } cases[] = {
        {0.0f, 0, 0.0f, 0},  {1.0f, 0, 0.5f, 0},  {1.9f, 0, 0.95f, 0},     // lead-in
        {2.0f, -1, 0, 3},    {2.5f, -1, 0, 3},    {2.99f, -1, 0, 3},       // W1's pause: knot 1
        {3.0f, 3, 0.0f, 0},  {4.5f, 3, 0.5f, 0},  {5.9f, 3, 0.9667f, 0},   // W1 to knot 2
        {6.0f, -1, 0, 6},    {6.4f, -1, 0, 6},                             // W2's pause: knot 2
        {6.5f, 6, 0.0f, 0},  {7.0f, 6, 0.5f, 0},                           // W2 on, first half
        {7.6f, -1, 0, 9},                                                  // the extra, empty segment
        {8.5f, -1, 0, 9},    {50.0f, -1, 0, 9},                            // W3, the last: held at knot 3
    };
    for (const Case& c : cases) {
        const MAv3 expected = c.segStart < 0 ? Vertex(block, c.vertex) : DeCasteljau(block, c.segStart, c.u);
        ExpectNear(At(c.t), expected, "chain", c.t);
    }
}

TEST_F(WaypointChain, EachQueryInAWaypointsSpanTellsThatWaypoint) {
    struct Case {
        float t;
        int w1, w2, w3;
    } cases[] = {{1.0f, 0, 0, 0}, {2.0f, 1, 0, 0}, {2.5f, 1, 0, 0}, {5.9f, 1, 0, 0},
                 {6.0f, 0, 1, 0}, {8.4f, 0, 1, 0}, {8.5f, 0, 0, 0}, {30.0f, 0, 0, 0}};
    for (const Case& c : cases) {
        Log().clear();
        At(c.t);
        EXPECT_EQ(Count(w1, MSG_WAYPOINTREACHED), c.w1) << c.t;
        EXPECT_EQ(Count(w2, MSG_WAYPOINTREACHED), c.w2) << c.t;
        EXPECT_EQ(Count(w3, MSG_WAYPOINTREACHED), c.w3) << c.t;
    }
    // Not only on arrival: every query of the span.
    Log().clear();
    for (float t : {3.0f, 3.1f, 3.2f}) At(t);
    EXPECT_EQ(Count(w1, MSG_WAYPOINTREACHED), 3);
}

TEST_F(WaypointChain, AChainThatComesRoundIsWalkedUntilTheTimeIsUsed) {
    // W2 leads back to W1: spans 4 and 2.5, so after 2 + 4 + 2.5 the camera is at W1 again.
    Link(w2, w1);
    ExpectNear(At(2.0f + 4.0f + 2.5f + 0.5f), Vertex(block, 3), "round again, W1's pause", 9.0f);
    ExpectNear(At(2.0f + 4.0f + 2.5f + 2.5f), DeCasteljau(block, 3, 0.5f), "round again, W1 on", 11.0f);
}

TEST_F(WaypointChain, ACycleOfNoTimeEndsAtTheWalksLimitWithAKnotHeld) {
    for (HOBJECT w : {w1, w2}) {
        static_cast<CCameraWaypoint*>(__GetClassPointer(w))->m_fPauseTime = 0.0f;
        static_cast<CCameraWaypoint*>(__GetClassPointer(w))->m_fTime = 0.0f;
    }
    Link(w2, w1);
    const MAv3 p = At(10.0f);
    const bool atKnot = std::fabs(p[0] - Vertex(block, 3)[0]) < 1e-4f || std::fabs(p[0] - Vertex(block, 6)[0]) < 1e-4f;
    EXPECT_TRUE(atKnot) << "held at a waypoint's knot, x " << p[0];
}

TEST_F(WaypointChain, KnotsOutsideThePathAreHeldToItsEnds) {
    struct Case {
        int knot, nextKnot, firstKnot;
        float t;
        int vertex;
    } cases[] = {
        {100, 101, 1, 2.5f, 9},   // paused at a knot past the end: the last vertex
        {-5, 2, 1, 2.5f, 0},      // before the start: the first
        {1, 100, 1, 3.0f + 2.9f, 9}, // 2.9 s into 99 segments of 3 s: segment 95, far past the vertices
        {1, 2, 50, 1.0f, 9},      // a lead-in to a knot past the end
        {1, 2, -7, 1.0f, 0},
    };
    for (const Case& c : cases) {
        CCameraWaypoint* w = static_cast<CCameraWaypoint*>(__GetClassPointer(w1));
        w->m_iKnotIndex = c.knot;
        w->m_iNextKnotIndex = c.nextKnot;
        path->m_iFirstWaypointKnot = c.firstKnot;
        const MAv3 p = At(c.t);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(std::isfinite(p[i]));
        ExpectNear(p, Vertex(block, c.vertex), "held", c.t);
    }
}

TEST_F(CameraPathTest, AWaypointThatIsNotOneLeavesTheCameraAtTheFirstKnot) {
    std::vector<AIVert> block = Block(10);
    CCameraPath* path = MakePath(block, 9.0f);
    path->m_hFirstWaypoint = Create("CListener");
    path->m_iFirstWaypointKnot = 2;
    path->m_fFirstWaypointTime = 1.0f;
    ExpectNear(At(4.0f), Vertex(block, 6), "unanswered", 4.0f);
}

TEST(PathQuery, SegmentReadsStayInsideTheVertices) {
    std::vector<AIVert> block = Block(7); // two segments
    const AIVert* v = block.data() + 1;
    struct Case {
        int nV, k0, k1;
        float t, total;
        int vertex; // the expected answer is this vertex
    } cases[] = {
        {7, 0, 2, 2.0f, 2.0f, 6},      // the end of the run: the last vertex
        {7, 0, 3, 2.5f, 3.0f, 6},      // a segment past the vertices
        {5, 0, 2, 1.5f, 2.0f, 4},      // a count that is not 3K + 1: no read past vertex 4
        {7, -2, 0, 0.1f, 2.0f, 0},     // a negative knot
        {7, 0, 2, -50.0f, 2.0f, 0},    // far before the start
        {7, 1, 1, 1.0f, 2.0f, 3},      // no segments: the first knot
        {7, 0, 2, 1.0f, 0.0f, 0},      // no time
        {7, 0, 2, NAN, 2.0f, 0},
        {1, 0, 0, 0.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        const MAv3 p = GetPathPosition(v, c.nV, c.k0, c.k1, c.t, c.total);
        ExpectNear(p, Vertex(block, c.vertex), "guarded", c.t);
    }
    const MAv3 none = GetPathPosition(nullptr, 0, 0, 3, 1.0f, 2.0f);
    EXPECT_EQ(none[0], 0.0f);
    EXPECT_FLOAT_EQ(Bezier4(0.5f, 0, 1, 2, 3), 1.5f);
}

TEST(CameraPathBlock, IsCheckedForItsCountAndSize) {
    struct Case {
        s32 count;
        u64 size;
        bool ok;
    } cases[] = {
        {1, 32, true},   {4, 80, true},   {10, 176, true}, {10, 175, false}, {10, 1000, true},
        {3, 64, false},  {2, 48, false},  {0, 16, false},  {-2, 16, false},  {0x7FFFFFFF, 64, false},
        {1, 15, false},
    };
    for (const Case& c : cases) {
        std::vector<u8> data(std::max<u64>(c.size, 4), 0);
        std::memcpy(data.data(), &c.count, 4);
        const char* why = nullptr;
        EXPECT_EQ(CameraPathCheckBlock(data.data(), c.size, &why) != 0, c.ok) << c.count << " in " << c.size;
        EXPECT_EQ(why[0] == 0, c.ok) << why;
    }
    EXPECT_EQ(CameraPathCheckBlock(nullptr, 64, nullptr), 0);
}

} // namespace
