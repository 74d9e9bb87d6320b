// Trigger volumes and the trigger node on the node bench: contacts are injected on the volume's
// handle as the physics step sends them; the event log pins the order of the nodes' outputs.
#include <gtest/gtest.h>

#include <cmath>

#include "NodeBench.h"
#include "Mission/ObjectApi.h"
#include "Mission/TestVolume.h"
#include "Mission/TriggerNode.h"
#include "System/PhysicsSetup.h"
#include "hw/trace.h"
#include "physics/objects/phGeoObject.h"
#include "physics/objects/phObject.h"
#include "physics/interface/phEngine.h"
#include "pdl/PdlWriter.h"

namespace kvtest {
namespace {

using Log = std::vector<std::string>;

// A volume (actor 0), a second actor (1: another car), a start node that enables the trigger node,
// whose success completes the stunt.
std::string Course(const std::string& triggerProps) {
    return "settings type=1 level=1 timelimit=0\n"
           "instance class=3 key=1,1 pos=10,0,0\n"
           "box 4 4 4\n"
           "instance class=7 key=1,2 pos=0,0,0\n"
           "node class=2 key=256,1 wire=1:1\n"
           "node class=1 key=2,1 wire=1:2\n" +
           triggerProps +
           "node class=9 key=3,1\n";
}

class TriggerVolumeTest : public NodeBench {
protected:
    void RunToStart() {
        while (CBase::GetGameFrame() < 50) Frame();
    }
};

TEST_F(TriggerVolumeTest, ThePlayersContactFiresTheTriggerWhichCompletesTheStunt) {
    Begin(Course("prop ref pTargetActor 0\n"));
    const HOBJECT volume = Actor(0), other = Actor(1);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(Contact(volume, car), 0u) << "before the trigger watches, the volume answers 0 alone";
    RunToStart();
    EXPECT_EQ(EventLog(), Log{"success 0"}) << "the start node reports success at frame 50";
    EXPECT_TRUE(IsLogicNodeEnabled(Node(1)));
    EventLog().clear();
    EXPECT_EQ(Contact(volume, other), 0u);
    EXPECT_EQ(Contact(volume, nullptr), 0u);
    EXPECT_TRUE(EventLog().empty()) << "other bodies pass through unnoticed";
    EXPECT_EQ(Contact(volume, car), 0u) << "the volume's own answer, deferred: bodies pass through";
    EXPECT_EQ(EventLog(), (Log{"success 1", "success 2"})) << "trigger, then the complete node";
    EXPECT_TRUE(mission()->IsComplete());
    EXPECT_EQ(mission()->GetEndStatus(), 0u);
    EXPECT_EQ(gs_dwPendingGameState, CMission::STATE_SCORING);
    EXPECT_FALSE(IsLogicNodeEnabled(Node(1)));
    EventLog().clear();
    EXPECT_EQ(Contact(volume, car), 0u);
    EXPECT_TRUE(EventLog().empty()) << "the fired trigger has unlinked";
}

TEST_F(TriggerVolumeTest, EachActionTypeFiresOnItsOwnEvent) {
    struct Case {
        const char* props;
        DWORD message;
        bool fromCar; // a contact: from the car (else from actor 1)
        bool fires;
    };
    const Case cases[] = {
        {"prop ref pTargetActor 0\n", MSG_CONTACT, true, true}, // no "pActionType": type 1
        {"prop enum pActionType 1\nprop ref pTargetActor 0\n", MSG_CONTACT, false, false},
        {"prop enum pActionType 3\nprop ref pSecondTarget 1\nprop ref pTargetActor 0\n", MSG_CONTACT, true, false},
        {"prop enum pActionType 3\nprop ref pSecondTarget 1\nprop ref pTargetActor 0\n", MSG_CONTACT, false, true},
        {"prop enum pActionType 3\nprop ref pTargetActor 0\n", MSG_CONTACT, true, false}, // no second target
        {"prop enum pActionType 2\nprop ref pTargetActor 0\n", 257, false, true},
        {"prop enum pActionType 2\nprop ref pTargetActor 0\n", 258, false, false},
        {"prop enum pActionType 4\nprop ref pTargetActor 0\n", 258, false, true},
        {"prop enum pActionType 5\nprop ref pTargetActor 0\n", 770, false, true},
        {"prop enum pActionType 9\nprop ref pTargetActor 0\n", MSG_CONTACT, true, false},
        {"prop enum pActionType 1\n", MSG_CONTACT, true, false}, // no target: never fires
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.props) + " message " + std::to_string(c.message));
        Begin(Course(c.props));
        RunToStart();
        EventLog().clear();
        SendMessage(Actor(0), c.message, nullptr, Param(c.fromCar ? car : Actor(1)));
        EXPECT_EQ(EventLog(), c.fires ? (Log{"success 1", "success 2"}) : Log{});
        End();
    }
}

// Records what reaches the volume behind the nodes.
struct Seen {
    std::vector<DWORD> messages;
};

TEST_F(TriggerVolumeTest, TwoWatchersBothSeeTheContact) {
    Begin("settings type=1 level=1 timelimit=0\n"
          "instance class=3 key=1,1 pos=0,0,0\nbox 2 2 2\n"
          "node class=1 key=2,1\nprop ref pTargetActor 0\n"
          "node class=1 key=2,2\nprop ref pTargetActor 0\n");
    Enable(0);
    Enable(1);
    Contact(Actor(0), car);
    // Node 1, linked last, takes the contact first and passes it on before it reports: node 0's
    // report, made while node 1 passes the contact on, comes first.
    EXPECT_EQ(EventLog(), (Log{"success 0", "success 1"}));
}

TEST_F(TriggerVolumeTest, ADeletedVolumeIsForgottenAndTheDeletionStillReachesIt) {
    Begin(Course("prop ref pTargetActor 0\n"));
    RunToStart();
    auto* trigger = static_cast<CTriggerNode*>(static_cast<_tagHANDLE*>(Node(1))->pClass);
    ASSERT_EQ(trigger->m_hTarget, Actor(0));
    GetObjectWorld().pHandles->DeleteObject(Actor(0));
    EXPECT_EQ(trigger->m_hTarget, nullptr);
    EventLog().clear();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(EventLog().empty());
    EXPECT_EQ(Disable(1), 1u) << "still enabled, and disabling unlinks from nothing";
}

TEST_F(TriggerVolumeTest, StuntOverDisablesAnEnabledTrigger) {
    Begin(Course("prop ref pTargetActor 0\n"));
    RunToStart();
    mission()->StuntFailed(3);
    EventLog().clear();
    EXPECT_EQ(Contact(Actor(0), car), 0u);
    EXPECT_TRUE(EventLog().empty()) << "unlinked by its own disable request at stunt over";
}

// ---- The volume itself ---------------------------------------------------------------------------

class TestVolumeTest : public NodeBench {};

TEST_F(TestVolumeTest, WithoutAShapeTheVolumeIsInertAndAnswersNoBody) {
    Begin("settings type=1 level=1 timelimit=0\n"
          "instance class=3 key=1,1 pos=0,2,0\n");
    auto* volume = static_cast<CTestVolume*>(static_cast<_tagHANDLE*>(Actor(0))->pClass);
    EXPECT_EQ(volume->m_pVolume, nullptr);
    EXPECT_EQ(volume->m_pPhysicsObject, nullptr);
    EXPECT_EQ(SendMessage(Actor(0), 186), 0u);
    EXPECT_EQ(Contact(Actor(0), car), 0u);
    Frame();
}

TEST_F(TestVolumeTest, AVolumeWithAShapeGetsAGroup4BodyCarryingItsHandle) {
    CSystem* system = g_pSystem;
    ASSERT_TRUE(system->CreatePhysicsEngine(16, 8, false));
    Begin("settings type=1 level=1 timelimit=0\n"
          "instance class=3 key=1,1 pos=3,2,1\nbox 2 2 2\n");
    auto* volume = static_cast<CTestVolume*>(static_cast<_tagHANDLE*>(Actor(0))->pClass);
    ASSERT_NE(volume->m_pVolume, nullptr);
    ASSERT_NE(volume->m_pPhysicsObject, nullptr);
    EXPECT_EQ(SendMessage(Actor(0), 186), static_cast<DWORD>(reinterpret_cast<uintptr_t>(volume->m_pPhysicsObject)));
    PHbaseObj* body = &volume->m_pPhysicsObject->head;
    EXPECT_EQ(GetObjectWorld().pHandles->CallbackDataToHandle(phObjectPreCollisionCallBackData(body)), Actor(0));
    const MAv3 at = *phObjectPosition(body);
    EXPECT_EQ(at[0], 3.0f);
    EXPECT_EQ(at[1], 2.0f);
    EXPECT_EQ(at[2], 1.0f);
    // The volume is destroyed with its actor (its own fields can no longer be read): the handle
    // keeps no object.
    GetObjectWorld().pHandles->DeleteObject(Actor(0));
    EXPECT_EQ(static_cast<_tagHANDLE*>(Actor(0))->pClass, nullptr);
    mission()->Unload();
    system->DestroyPhysicsEngine();
}

TEST_F(TestVolumeTest, APinnedVolumeRidesWithItsTargetAndStaysWhenTheTargetDies) {
    // The volume is placed 2 above the origin and pinned to actor 1, which starts at the origin.
    Begin("settings type=1 level=1 timelimit=0\n"
          "instance class=3 key=1,1 pos=0,2,0\n"
          "prop ref pAttachTo 1\n"
          "instance class=7 key=1,2 pos=0,0,0\n");
    const HOBJECT volume = Actor(0), target = Actor(1);
    ASSERT_NE(target, nullptr);
    // The target moves to (10, 0, 5) and turns a quarter turn about y.
    MAm4 turn;
    turn.setYRotation(1.5707963f);
    SetObjectOrientation(target, &turn);
    SetObjectPosition(target, MAv3(10, 0, 5));
    Frame();
    MAv3 p = GetObjectPosition(volume);
    EXPECT_NEAR(p[0], 10.0f, 1e-5f);
    EXPECT_NEAR(p[1], 2.0f, 1e-5f);
    EXPECT_NEAR(p[2], 5.0f, 1e-5f);
    MAm4 o = GetObjectOrientation(volume);
    EXPECT_TRUE(o.approxEqual(turn, 1e-5f)) << "the volume turns with its target";

    GetObjectWorld().pHandles->DeleteObject(target);
    Frame();
    p = GetObjectPosition(volume);
    EXPECT_NEAR(p[0], 10.0f, 1e-5f) << "a dead target leaves the volume where it was";
}

TEST_F(TestVolumeTest, TheRotationCheckHasItsTwoTolerances) {
    MAm4 m = MAm4::CreateIdentity();
    MAm4 scaled = m;
    scaled[0] = MAv4(2, 0, 0, 0);
    const MAq identity;
    const MAq q = CTestVolume::RotationOf(scaled, 0.0001f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q.m_Quaternion[i], identity.m_Quaternion[i]) << "a scaled matrix";
    MAm4 tilted;
    tilted.setZRotation(0.5f);
    // A rotation nudged so that row0 x row1 misses row2 by about 1e-6 squared: the initial check
    // (1e-4) takes it, the pinned check (1e-10) does not.
    tilted[2] = MAv4(0.0f, 0.001f, 0.9999995f, 0.0f);
    const MAq loose = CTestVolume::RotationOf(tilted, 0.0001f);
    const MAq strict = CTestVolume::RotationOf(tilted, 1e-10f);
    EXPECT_NE(loose.m_Quaternion[2], 0.0f);
    EXPECT_EQ(strict.m_Quaternion[3], 1.0f);
}

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

// On the real physics engine: a body carrying the car's handle falls through a volume watched by a
// trigger node. The contact reaches the node as message 130 and the body is not held up.
TEST_F(TestVolumeTest, ABodyFallingThroughAWatchedVolumeFiresTheTriggerAndPassesThrough) {
    ASSERT_TRUE(g_pSystem->CreatePhysicsEngine(16, 8, false));
    Begin("settings type=1 level=1 timelimit=0\n"
          "instance class=3 key=1,1 pos=0,0,0\nbox 4 2 4\n"
          "node class=1 key=2,1\nprop ref pTargetActor 0\n");
    Enable(0);
    kvpdl::Model cube;
    cube.solids = {kvpdl::Box(1, 1, 1)};
    MMmodelList* models = kvpdl::Load({cube});
    MAv3 at(0.0f, 4.0f, 0.0f);
    MAq upright;
    OBobject* body = nullptr;
    ASSERT_EQ(phObjectCreate(g_pPhysicsEngine, mmGetModel(models, 0), &at, &upright, &body), PH_succeeded);
    phObjectMassSet(body, 1000.0f);
    MAv3 inertia(100.0f, 100.0f, 100.0f);
    phObjectMassTensorSet(body, &inertia);
    const int data = GetObjectWorld().pHandles->HandleToCallbackData(car);
    phObjectPreCollisionCallBackDataSet(&body->head, data);
    phObjectPostCollisionCallBackDataSet(&body->head, data);
    MAv3 down(0.0f, -10.0f, 0.0f);
    phObjectVelocitySet(body, &down);
    for (int i = 0; i < 100 && phObjectPosition(&body->head)->operator[](1) > -4.0f; ++i)
        phEngineRun(g_pPhysicsEngine, 0.02f);
    EXPECT_LT((*phObjectPosition(&body->head))[1], -4.0f) << "the body fell through";
    EXPECT_EQ(EventLog(), std::vector<std::string>{"success 0"});
    phObjectKill(&body->head);
    End();
    g_pSystem->DestroyPhysicsEngine();
}

} // namespace
} // namespace kvtest
