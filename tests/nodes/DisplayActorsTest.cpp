// The display prop, sound object and culling sphere actors on the node bench: when a marker is
// drawn (shown, expert mode, replays), its prop from the pool and back, an index the table lacks;
// a sound actor's one-shot and looping sounds, following a car, and never outliving the actor;
// the culling spheres handed to the renderer, kept by their controller, and blocks that do not
// hold their spheres.
#include <gtest/gtest.h>

#include <string>

#include "NodeBench.h"
#include "Level/LodTree.h"
#include "Frontend/UserOptions.h"
#include "Mission/CullingSphere.h"
#include "Mission/DisplayProp.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropSeams.h"
#include "Mission/SoundObjectActor.h"
#include "Sound/ee/Sound.h"
#include "SoundObj/SoundObj.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "prop/PropWriter.h"

namespace kvtest {
namespace {

// Runs a mission with a physics engine present and the prop renderer's hooks replaced, so that
// drawing can be counted without a renderer. The user options and the hooks are global, so both
// are put back after each test.
class DisplayActorsTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(16, 1, false), 1);
        m_Options = userOptions;
        s_nQueued = 0;
        // Culling and clipping both answer no, which leaves the marker's own rules as the only
        // thing that decides whether a draw reaches the queue.
        PropSeam().IsCulled = [](const MAm4&, MAv4, const BoundingSphere&) { return false; };
        PropSeam().IsClipped = [](const MAm4&, MAv4, const BoundingSphere&, float*) { return false; };
        PropSeam().Queue = [](const PropRenderInstance&) { ++s_nQueued; };
    }
    void TearDown() override {
        PropSeam() = PropSeamDefault();
        userOptions = m_Options;
        NodeBench::TearDown();
        // The engine goes last, after the bench's own teardown, the reverse of the order in SetUp,
        // so it is still there while the bench is taken down.
        g_pSystem->DestroyPhysicsEngine();
    }
    // Starts a mission whose prop table holds a single crate, so 0 is the one valid pPropIndex.
    // The table has to be written into the mission before Begin, because the markers look up their
    // props as they start.
    void BeginWithCrate(const std::string& lines) {
        mps::Mission m = mps::ParseText(kHead + lines);
        kvprop::TableDesc desc;
        desc.props = {kvprop::Crate()};
        std::string error;
        ASSERT_TRUE(kvprop::WritePropTable(desc, m.props, error)) << error;
        Begin(m);
    }
    template <class T>
    static T* A(int i) {
        // The cast is unchecked: T must be the class the actor's instance line creates, and a
        // wrong T would read another object's storage.
        return static_cast<T*>(static_cast<_tagHANDLE*>(Actor(i))->pClass);
    }

    FE_USER_OPTIONS m_Options{};
    // Static so that the Queue hook, a lambda that captures nothing, can reach it. It outlives
    // each fixture, which is why SetUp sets it back to 0.
    static inline int s_nQueued = 0; // prop models queued for drawing
};

TEST_F(DisplayActorsTest, AMarkerIsDrawnWhenShownByExpertModeAndReplayRules) {
    BeginWithCrate("instance class=24 key=1,1 pos=3,0,4\nprop int pPropIndex 0\n"
                   "instance class=24 key=1,2 pos=0,0,0\nprop int pPropIndex 0\nprop int pFlags 1\n");
    DisplayProp* marker = A<DisplayProp>(0);
    ASSERT_NE(marker->m_pProp, nullptr);
    EXPECT_NE(GetObjectFlags(Actor(0)) & OF_NOTIFYON3DRENDER, 0u);
    EXPECT_EQ(PropPoolLiveProps(), 2);
    // The rows run in order on the same two markers, and what a message sets lasts until the next
    // one to that marker. Marker 0 has no pFlags and is hidden when recording is 0, while marker 1
    // has pFlags 1 and is still drawn then. The last row hides marker 0 again with 132.
    const struct {
        int actor;
        DWORD message, value;
        BOOL expert, recording;
        bool drawn;
    } cases[] = {
        {0, 0, 0, 0, 1, false},   // never shown
        {0, 131, 0, 0, 1, true},  {0, 131, 0, 1, 1, false}, // value 0: hidden in expert mode
        {0, 131, 1, 1, 1, true},  {0, 131, 3, 0, 1, true},
        {0, 131, 1, 0, 0, false}, // a replay draws only markers that ask for it
        {1, 131, 1, 0, 0, true},  {0, 132, 0, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.actor) + ": " + std::to_string(c.message) + "/" + std::to_string(c.value));
        if (c.message) SendMessage(Actor(c.actor), c.message, nullptr, c.value);
        userOptions.m_bExpertMode = c.expert;
        mission()->m_bRecording = c.recording;
        EXPECT_EQ(A<DisplayProp>(c.actor)->IsDrawn(), c.drawn);
        // The counter runs on through the whole table, so each row compares it with its value just
        // before the draw. A rise is enough; how many models one draw queues is not fixed here.
        const int before = s_nQueued;
        SendMessage(Actor(c.actor), DisplayProp::MSG_DRAW3D);
        EXPECT_EQ(s_nQueued > before, c.drawn);
    }
    mission()->m_bRecording = 1;
    GetObjectWorld().pHandles->DeleteObject(Actor(0));
    EXPECT_EQ(PropPoolLiveProps(), 1) << "the marker's prop goes back to the pool";
}

TEST_F(DisplayActorsTest, AMarkerWhosePropIndexTheTableLacksStaysInvisible) {
    // The table's only index is 0, so -1 and 5 fall on either side of it. Activation, update and
    // draw are all still sent, as each has to cope with a marker whose m_pProp is null.
    for (int index : {-1, 5}) {
        SCOPED_TRACE(index);
        BeginWithCrate("instance class=24 key=1,1 pos=3,0,4\nprop int pPropIndex " + std::to_string(index) + "\n");
        EXPECT_EQ(A<DisplayProp>(0)->m_pProp, nullptr);
        SendMessage(Actor(0), DisplayProp::MSG_ACTIVATE, nullptr, 1);
        EXPECT_FALSE(A<DisplayProp>(0)->IsDrawn());
        SendMessage(Actor(0), MSG_UPDATE);
        SendMessage(Actor(0), DisplayProp::MSG_DRAW3D);
        EXPECT_EQ(PropPoolLiveProps(), 0);
    }
}

class SoundActorTest : public DisplayActorsTest {
protected:
    static SoundObjectActor* S(int i) { return A<SoundObjectActor>(i); }
    // Bank requests: the clip's bank 7 is the mission's first, loaded as bank 16.
    void BeginSounds(const std::string& lines, int loopTime) {
        // The time decides the kind of sound: with 1600 the actor makes a one-shot, with -1 a loop
        // it keeps in m_pSoundObj. Every sample of the bank gets it, so a test may name any of
        // them. It is set before Begin because an actor with bit 0 of pFlags starts its sound
        // there.
        for (auto& s : Sound::smp[16]) s.time = loopTime;
        mps::Mission m = mps::ParseText(kHead + lines);
        // The pair matches the first two numbers of the tests' pSound lines; the third is the
        // sample, as in 2 7 4, which plays sample 4.
        m.soundBanks = {{2, 7}};
        Begin(m);
    }
};

TEST_F(SoundActorTest, AOneShotPlaysOnceAndKeepsNoSound) {
    BeginSounds("instance class=27 key=1,1 pos=1,2,3\nprop audio pSound 2 7 4\n", 1600);
    SoundObjectActor* s = S(0);
    EXPECT_EQ(s->m_AudioClip.bankIndex, 16) << "the clip's bank is mapped at the start";
    EXPECT_EQ(s->m_v3SoundPos[2], 3.0f);
    SendMessage(Actor(0), SoundObjectActor::MSG_ACTIVATE);
    EXPECT_EQ(s->m_pSoundObj, nullptr);
    ASSERT_NE(s->m_pOneShot, nullptr);
    EXPECT_NE(s->m_pOneShot->flags & Updateable::SOF_DELETEME, 0) << "it deletes itself when played";
    EXPECT_EQ(s->m_pOneShot->sample, 4);
    // The address is kept apart because the actor's own field can't be read once the actor is
    // deleted.
    SoundObj3D* oneShot = s->m_pOneShot;
    SendMessage(Actor(0), SoundObjectActor::MSG_DEACTIVATE);
    SendMessage(Actor(0), SoundObjectActor::MSG_ACTIVATE);
    EXPECT_EQ(s->m_pOneShot, oneShot) << "once only";
    // The actor goes while its sample still plays: the sound goes with it, never reading the
    // actor's storage again.
    GetObjectWorld().pHandles->DeleteObject(Actor(0));
    EXPECT_FALSE(SoundObjBase::registered(oneShot));
}

TEST_F(SoundActorTest, ALoopStartsAtOnceFollowsACarAndStopsFor132) {
    BeginSounds("instance class=3 key=1,1 pos=0,0,0\n"
                "instance class=27 key=1,2 pos=0,0,0\nprop audio pSound 2 7 1\nprop int pFlags 1\n"
                "prop ref pPositionTarget 0\nprop vector pPositionOffset 0,1,2\n",
                -1);
    SoundObjectActor* s = S(1);
    ASSERT_NE(s->m_pSoundObj, nullptr) << "bit 0: started at the start";
    // The loop holds the addresses of the actor's position and velocity, not copies, so updating
    // the actor is enough to move the sound. It also means the loop must not outlive the actor.
    EXPECT_EQ(s->m_pSoundObj->query_pos(), &s->m_v3SoundPos);
    EXPECT_EQ(s->m_pSoundObj->query_vel(), &s->m_v3SoundVel);
    MAm4 turned = MAm4::CreateIdentity(); // a quarter turn about y: forward (z) becomes +x
    turned[0] = MAv4(0.0f, 0.0f, -1.0f, 0.0f);
    turned[2] = MAv4(1.0f, 0.0f, 0.0f, 0.0f);
    SetObjectOrientation(Actor(0), &turned);
    // This update takes in the turn alone: the offset 0,1,2 becomes 2,1,0. The next one then sees
    // only the car's move of 0.2, giving x = 2.2 and a speed of 0.2 * 50 = 10. Without it the
    // speed would also include the jump caused by the turn.
    SendMessage(Actor(1), MSG_UPDATE);
    SetObjectPosition(Actor(0), MAv3(0.2f, 0.0f, 0.0f));
    SendMessage(Actor(1), MSG_UPDATE);
    EXPECT_NEAR(s->m_v3SoundPos[0], 2.2f, 1e-5f) << "the offset turned with the car";
    EXPECT_NEAR(s->m_v3SoundPos[1], 1.0f, 1e-5f);
    EXPECT_NEAR(s->m_v3SoundVel[0], 10.0f, 1e-4f) << "0.2 a frame is 10 a second";
    EXPECT_NEAR(s->m_v3SoundVel[1], 0.0f, 1e-5f);

    // The count of listed sounds is compared, not the pointer, since the trailer's start may put a
    // new object in place of the old one. The loop's address is therefore read again afterwards.
    const int listed = SoundObjBase::list_len;
    SendMessage(Actor(1), MSG_TRAILERBEGIN);
    EXPECT_EQ(SoundObjBase::list_len, listed) << "a trailer's start replaces the loop, never doubles it";
    SoundObj3D* loop = s->m_pSoundObj;
    ASSERT_TRUE(SoundObjBase::registered(loop));
    SendMessage(Actor(1), SoundObjectActor::MSG_DEACTIVATE);
    EXPECT_FALSE(SoundObjBase::registered(loop));
    EXPECT_EQ(s->m_pSoundObj, nullptr);
    SendMessage(Actor(1), SoundObjectActor::MSG_ACTIVATE);
    EXPECT_EQ(s->m_pSoundObj, nullptr) << "it cannot be started again";
}

TEST_F(DisplayActorsTest, CullingSpheresReachTheRendererAndOnlyTheirControllerTakesThemAway) {
    // The four numbers before each colon fill one entry of s_lpSpheres and the number after it the
    // matching entry of s_lpZones. The second actor has no spheres, so deleting it must leave the
    // first one's in place.
    Begin(kHead + "instance class=30 key=1,1 pos=0,0,0\nspheres 1,2,3,40:5 -7,0,9,25:6\n"
                  "instance class=30 key=1,2 pos=0,0,0\n");
    EXPECT_EQ(CullingSphere::s_iNumSpheres, 2);
    ASSERT_NE(CullingSphere::s_lpSpheres, nullptr);
    EXPECT_EQ(CullingSphere::s_lpSpheres[1][0], -7.0f);
    EXPECT_EQ(CullingSphere::s_lpSpheres[1][3], 25.0f);
    EXPECT_EQ(CullingSphere::s_lpZones[1], 6);
    EXPECT_TRUE(A<CullingSphere>(0)->m_bController);
    GetObjectWorld().pHandles->DeleteObject(Actor(1));
    EXPECT_EQ(CullingSphere::s_iNumSpheres, 2) << "the second actor has nothing to clear";
    // Ending the mission removes the first actor, the controller, and the shared pointer must go
    // null with it, or later zone queries would read spheres that are gone.
    End();
    EXPECT_EQ(CullingSphere::s_lpSpheres, nullptr);
    EXPECT_EQ(findVisibleZones(0x35u), 0x35u) << "without spheres every zone asked for stays";
}

TEST_F(DisplayActorsTest, ABlockWhoseSpheresRunPastItsEndInstallsNone) {
    // Each block claims more spheres than it holds: three with one present, then a huge count and
    // a count of one with none present. The block is refused as a whole, so even the one sphere
    // that is there in the first case is not installed.
    for (const std::string& spheres : {std::string("spheres 1,2,3,40:5 count=3"), std::string("spheres count=429496729"),
                                       std::string("spheres count=1")}) {
        SCOPED_TRACE(spheres);
        Begin(kHead + "instance class=30 key=1,1 pos=0,0,0\n" + spheres + "\n");
        EXPECT_FALSE(A<CullingSphere>(0)->m_bController);
        EXPECT_EQ(CullingSphere::s_lpSpheres, nullptr);
    }
}

} // namespace
} // namespace kvtest
