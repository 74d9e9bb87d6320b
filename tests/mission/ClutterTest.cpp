// Clutter on the real physics over a flat ground: props made a few per frame and removed four
// frames after the physics goes, the start flags, the pile that a hit on its bottom box wakes, the
// damage and transform queries, and snapshots. Missions come from the mission writer's clutter
// lines, props from the prop writer.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Mission/Clutter.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "System/MemoryStream.h"
#include "System/Serialise.h"
#include "mps/MpsText.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/dynamics/dyDynamics.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"
#include "prop/PropWriter.h"
#include "vehicles/CarFixture.h"
#include "DescriptionErrors.h"

namespace kvtest {
namespace {

std::vector<MAm4>& Queued3D() {
    static std::vector<MAm4> s;
    return s;
}

class ClutterTest : public CarScene {
protected:
    void SetUp() override {
        CarScene::SetUp();
        Ground();
        m_saved = PropSeam();
        PropSeam().IsCulled = [](const MAm4&, MAv4, const BoundingSphere&) { return false; };
        PropSeam().IsClipped = [](const MAm4&, MAv4, const BoundingSphere&, float* z) {
            *z = 10.0f;
            return false;
        };
        PropSeam().Queue = [](const PropRenderInstance& i) { Queued3D().push_back(i.world); };
        Queued3D().clear();
        PropSeam().RenderShadow = [](const MAm4&, const ShadowModel*, ModifiableModel* const*, MAv4*, MAv4*, int) {};
    }
    void TearDown() override {
        mission()->Reset();
        mission()->Unload();
        mission()->m_bRecording = 1;
        EXPECT_EQ(PropPoolLiveProps(), 0) << "every prop went back to the pool";
        PropSeam() = m_saved;
        CarScene::TearDown();
    }
    static CMission* mission() { return CMission::GetInstance(); }

    // Loads the lines with a table of a 1 m crate (prop 0) and a crate drawn 0.25 m below its
    // body (prop 1), then makes the actors and hands them their properties and initial update.
    void Start(const std::string& lines, unsigned bRecording = 1) {
        mps::Mission m = mps::ParseText("settings type=1 level=1 timelimit=30\n" + lines);
        kvprop::TableDesc desc;
        kvprop::PropDesc low = kvprop::Crate();
        low.gfxToPhysics = kvprop::Translation(0.0f, -0.25f, 0.0f);
        desc.props = {kvprop::Crate(), low};
        std::string error;
        ASSERT_TRUE(kvprop::WritePropTable(desc, m.props, error)) << error;
        m_file = mps::Write(m);
        ASSERT_TRUE(mission()->LoadImage(m_file.data(), static_cast<unsigned>(m_file.size())))
            << mission()->GetLoadRefusal();
        mission()->Initialize(bRecording);
        mission()->Begin();
    }
    static HOBJECT H(int i) { return mission()->ResolveInstance(i); }
    static Clutter* C(int i) { return static_cast<Clutter*>(GetLiveHandle(H(i))->pClass); }
    // One game frame: the physics, then every clutter's update.
    static void Frame(int n = 1) {
        for (int f = 0; f < n; ++f) {
            phEngineRun(g_pPhysicsEngine, 1.0f / 50.0f);
            for (int i = 0; i < mission()->GetInstanceCount(); ++i) SendMessage(H(i), MSG_UPDATE);
        }
    }
    static bool Drawn(int i) { return (GetObjectFlags(H(i)) & OF_NOTIFYON3DRENDER) != 0; }
    static MAv3 BodyAt(int i) { return *phObjectPosition(&C(i)->GetProp()->m_pPhysicsObject->head); }

    mps::Bytes m_file;
    PropSeams m_saved{};
};

// Eight crates in a row, 3 m apart, each made only when the physics is created.
std::string Row(int flags) {
    std::string s;
    for (int i = 0; i < 8; ++i) s += "clutter 0 " + std::to_string(3 * i - 12) + ",0.5,0 flags=" + std::to_string(flags) + "\n";
    return s;
}

TEST_F(ClutterTest, PropsComeAFewPerFrameAndGoFourFramesAfterThePhysics) {
    struct Case {
        int frameMod;
        std::vector<int> made;    // frames after the physics is created
        std::vector<int> removed; // frames after it is deleted
    };
    const Case cases[] = {
        {4, {0, 0, 0, 0, 1, 1, 1, 1}, {4, 4, 4, 4, 5, 5, 5, 5}},
        {3, {0, 0, 0, 1, 1, 1, 2, 2}, {4, 4, 4, 5, 5, 5, 6, 6}},
        {0, {0, 1, 2, 3, 4, 5, 6, 7}, {4, 5, 6, 7, 8, 9, 10, 11}}, // a step of 0 counts as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame step " + std::to_string(c.frameMod));
        Start(Row(0));
        for (int i = 0; i < 8; ++i) ASSERT_EQ(C(i)->GetProp(), nullptr) << "flag 8 clear: nothing at the start";
        _tagCREATE_ARGS create{0, c.frameMod};
        for (int i = 0; i < 8; ++i) C(i)->OnCreatePhysics(&create);
        EXPECT_EQ(create.iObjectIndex, 8);
        std::vector<int> made(8, -1), removed(8, -1);
        for (int f = 0; f <= 12; ++f) {
            for (int i = 0; i < 8; ++i)
                if (made[i] < 0 && C(i)->GetProp()) made[i] = f;
            Frame();
        }
        EXPECT_EQ(made, c.made);
        // Created once per physics creation: a second call makes nothing more.
        _tagCREATE_ARGS again{0, c.frameMod};
        C(0)->OnCreatePhysics(&again);
        EXPECT_EQ(again.iObjectIndex, 0);

        _tagDELETE_ARGS del{0, c.frameMod};
        for (int i = 0; i < 8; ++i) C(i)->OnDeletePhysics(&del);
        for (int i = 0; i < 8; ++i) EXPECT_FALSE(Drawn(i)) << "undrawn at once, clutter " << i;
        for (int f = 0; f <= 12; ++f) {
            for (int i = 0; i < 8; ++i)
                if (removed[i] < 0 && !C(i)->GetProp()) removed[i] = f;
            Frame();
        }
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(PropPoolLiveProps(), 0);
        // The next physics creation makes them again.
        _tagCREATE_ARGS next{0, 1};
        C(0)->OnCreatePhysics(&next);
        EXPECT_NE(C(0)->GetProp(), nullptr);
        mission()->Reset();
    }
}

TEST_F(ClutterTest, APhysicsDeletionCancelsACreationStillWaiting) {
    Start(Row(0));
    _tagCREATE_ARGS create{0, 4};
    for (int i = 0; i < 8; ++i) C(i)->OnCreatePhysics(&create);
    _tagDELETE_ARGS del{0, 4};
    for (int i = 0; i < 8; ++i) C(i)->OnDeletePhysics(&del);
    Frame(10);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(C(i)->GetProp(), nullptr) << "clutter " << i << " was still waiting";
    EXPECT_EQ(PropPoolLiveProps(), 0);
}

TEST_F(ClutterTest, StartFlagsChooseWhenThePropIsMadeAndWhetherItIsDrawn) {
    struct Case {
        int flags;
        unsigned recording;
        bool made, drawn;
    };
    const Case cases[] = {
        {8, 1, true, true},
        {0, 1, false, false},
        {8 | 4, 0, true, false}, // kept for the recording run only
        {8 | 4, 1, true, true},
        {8 | 2, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + ", recording " + std::to_string(c.recording));
        Start("clutter 0 0,0.5,0 flags=" + std::to_string(c.flags) + "\n", c.recording);
        EXPECT_EQ(C(0)->GetProp() != nullptr, c.made);
        EXPECT_EQ(Drawn(0), c.drawn);
        if (c.made) {
            EXPECT_EQ(GetPhysicsObject(H(0)), C(0)->GetProp()->m_pPhysicsObject) << "the prop's body is the actor's";
            EXPECT_EQ(phObjectMotionType(C(0)->GetProp()->m_pPhysicsObject) == DY_SLEEPING, (c.flags & 2) != 0);
            // Deactivation and activation switch the drawing of a made prop.
            SendMessage(H(0), Clutter::MSG_DEACTIVATE);
            EXPECT_FALSE(Drawn(0));
            SendMessage(H(0), Clutter::MSG_ACTIVATE);
            EXPECT_TRUE(Drawn(0));
        }
        // Message 323 makes a missing prop and never a second one.
        CProp* before = C(0)->GetProp();
        SendMessage(H(0), Clutter::MSG_MAKENOW);
        ASSERT_NE(C(0)->GetProp(), nullptr);
        if (before) {
            EXPECT_EQ(C(0)->GetProp(), before);
        }
        EXPECT_EQ(PropPoolLiveProps(), 1);
        mission()->Reset();
    }
}

TEST_F(ClutterTest, AHitOnTheBottomBoxWakesTheFourRestingOnIt) {
    // Instance 0 on the ground; 1 sits on it; 2 to 5 stand apart but name 0 as their support, so
    // the fifth of them finds its list full. All asleep. Instance 6 is a crate thrown at 0.
    Start("clutter 0 0,0.5,0 flags=10\n"
          "clutter 0 0,1.5,0 flags=10 on=0\n"
          "clutter 0 6,0.5,0 flags=10 on=0\n"
          "clutter 0 9,0.5,0 flags=10 on=0\n"
          "clutter 0 12,0.5,0 flags=10 on=0\n"
          "clutter 0 15,0.5,0 flags=10 on=0\n"
          "clutter 0 -4,0.5,0 flags=8\n");
    EXPECT_EQ(C(0)->GetRestingCount(), Clutter::MAX_RESTING);
    auto asleep = [](int i) { return phObjectMotionType(C(i)->GetProp()->m_pPhysicsObject) == DY_SLEEPING; };
    for (int i = 0; i <= 5; ++i) ASSERT_TRUE(asleep(i)) << i;
    MAv3 v(12.0f, 0.0f, 0.0f);
    phObjectVelocitySet(C(6)->GetProp()->m_pPhysicsObject, &v);
    int f = 0;
    for (; f < 100 && C(0)->GetRestingCount() != 0; ++f) Frame();
    ASSERT_EQ(C(0)->GetRestingCount(), 0) << "the thrown crate never hit the bottom one";
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(asleep(i)) << "resting clutter " << i << " woken";
    EXPECT_TRUE(asleep(5)) << "the fifth was never on the list";
    // The box on top was woken with its support knocked away: it falls.
    const float top = phObjectPosition(&C(1)->GetProp()->m_pPhysicsObject->head)->y();
    Frame(50);
    EXPECT_LT(phObjectPosition(&C(1)->GetProp()->m_pPhysicsObject->head)->y(), top - 0.1f);
}

TEST_F(ClutterTest, QueriesAnswerForThePropAsItIsDrawn) {
    Start("clutter 1 2,0.75,3 flags=10\n"
          "clutter 1 6,0.75,3 flags=0\n");
    // 190: the drawn prop sits 0.25 m below its body; the query is answered here.
    MAm4 body;
    GetObjectTransform(H(0), body);
    MAm4 answer = MAm4::CreateIdentity();
    EXPECT_EQ(SendMessage(H(0), MSG_GETTRANSFORM, &answer), 1u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(answer[3][k], body[3][k] + (k == 1 ? -0.25f : 0.0f), 1e-5f) << k;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(answer[r][k], body[r][k], 1e-6f);

    // 21 draws the sleeping crate where its body lies, the drawn box 0.25 m below the body.
    SendMessage(H(0), Clutter::MSG_DRAW3D);
    ASSERT_EQ(Queued3D().size(), 1u);
    const MAv3 at = BodyAt(0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(Queued3D()[0][3][k], at[k] + (k == 1 ? -0.25f : 0.0f), 1e-5f) << k;
    SendMessage(H(1), Clutter::MSG_DRAW3D);
    EXPECT_EQ(Queued3D().size(), 1u) << "nothing to draw without a prop";

    // 184: what is left of the root part; nothing is written without a prop.
    C(0)->GetProp()->m_pRoot->damage = 0.25f;
    float left = -1.0f;
    SendMessage(H(0), MSG_QUERYDAMAGE, &left);
    EXPECT_FLOAT_EQ(left, 0.75f);
    left = -1.0f;
    SendMessage(H(1), MSG_QUERYDAMAGE, &left);
    EXPECT_EQ(left, -1.0f);

    // 816 wakes the sleeping body; 2 gives the prop back at once.
    SendMessage(H(0), Clutter::MSG_WAKE);
    EXPECT_NE(phObjectMotionType(C(0)->GetProp()->m_pPhysicsObject), DY_SLEEPING);
    SendMessage(H(0), MSG_DESTROY);
    EXPECT_EQ(C(0)->GetProp(), nullptr);
    EXPECT_EQ(PropPoolLiveProps(), 0);
}

TEST_F(ClutterTest, SnapshotsCarryTheBodyAndMakeAMissingProp) {
    Start("clutter 0 0,3,0 flags=8\n");
    Frame(5); // falling
    u8 withProp[2048] = {}, withoutProp[2048] = {};
    auto save = [](u8* buffer) {
        CMemoryStream mem;
        mem.Open(buffer, 2048);
        SerialiseOut out(&mem);
        C(0)->OnSerialise(out);
    };
    auto load = [](u8* buffer) {
        CMemoryStream mem;
        mem.Open(buffer, 2048);
        SerialiseIn in(&mem);
        C(0)->OnSerialise(in);
    };
    auto height = [] { return phObjectPosition(&C(0)->GetProp()->m_pPhysicsObject->head)->y(); };
    save(withProp);
    const float saved = height();
    SendMessage(H(0), MSG_DESTROY);
    save(withoutProp);

    // Restoring a prop that is gone makes it and puts its body back where it was.
    load(withProp);
    ASSERT_NE(C(0)->GetProp(), nullptr);
    EXPECT_FLOAT_EQ(height(), saved);
    EXPECT_EQ(PropPoolLiveProps(), 1);
    // A snapshot without a prop leaves the prop there as it is.
    Frame(10);
    CProp* prop = C(0)->GetProp();
    const float now = height();
    load(withoutProp);
    EXPECT_EQ(C(0)->GetProp(), prop);
    EXPECT_EQ(height(), now);
}

TEST_F(ClutterTest, StackLinesRestEachPropOnTheOneBelow) {
    Start("clutter-stack 0 1,0.5,2 3 1.0 flags=10\n"
          "clutter 1 5,0.5,2 flags=0 on=2 effect=3 key=7,7\n");
    ASSERT_EQ(mission()->GetInstanceCount(), 4);
    const HOBJECT below[] = {nullptr, H(0), H(1), H(2)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(GetClassName(H(i)), "Clutter");
        EXPECT_EQ(C(i)->m_hSleepingOn, below[i]);
        EXPECT_EQ(C(i)->m_iPropIndex, i < 3 ? 0 : 1);
        EXPECT_EQ(C(i)->m_iPropFlags, i < 3 ? 10 : 0);
        EXPECT_EQ(C(i)->m_iSpecialEffect, i < 3 ? 0 : 3);
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(GetObjectPosition(H(i))[1], 0.5f + i, 1e-5f);
    // Each made box registers with the one below; the last is not made yet.
    EXPECT_EQ(C(0)->GetRestingCount(), 1);
    EXPECT_EQ(C(1)->GetRestingCount(), 1);
    EXPECT_EQ(C(2)->GetRestingCount(), 0);
    // The stack stays put asleep until something hits it.
    Frame(25);
    EXPECT_NEAR(GetObjectPosition(H(2))[1], 2.5f, 1e-4f);
}

TEST(ClutterLines, ABadClutterLineIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"clutter 0\n", "line 1: clutter PROP X,Y,Z [flags=N] [on=INSTANCE] [effect=N] [key=A,B]"},
        {"clutter 0 1,2\n", "line 1: a position is X,Y,Z"},
        {"clutter x 1,2,3\n", "line 1: \"x\" is not a number"},
        {"clutter 0 1,2,3 colour=2\n", "line 1: unknown clutter field colour"},
        {"clutter 0 1,2,3 on=0\n", "line 1: clutter rests on instance 0, which is not there yet"},
        {"clutter-stack 0 1,2,3 2\n", "line 1: clutter-stack PROP X,Y,Z COUNT STEP [flags=N]"},
        {"clutter-stack 0 1,2,3 0 1\n", "line 1: a stack has 1 to 64 props"},
        {"clutter-stack 0 1,2,3 2 -1\n", "line 1: a stack's STEP is upwards, above 0"},
        {"clutter-stack 0 1,2,3 2 1 on=0\n", "line 1: unknown clutter-stack field on"},
    };
    ExpectDescriptionErrors(cases);
}

} // namespace
} // namespace kvtest
