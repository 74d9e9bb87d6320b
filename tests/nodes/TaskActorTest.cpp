// The task actor on the node bench: when its task is added and drawn, the counter beside its icon,
// the blinking far from the player, the panel icon, the statuses the task and score nodes give it,
// the prop it places and its ride on a pinned target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "MessageTap.h"
#include "NodeBench.h"
#include "ParticleTap.h"
#include "Frontend/UserOptions.h"
#include "Mission/HudDraw.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Mission/TaskActor.h"
#include "Mission/TaskParticle.h"
#include "System/System.h"
#include "System/OverlayTexture.h"
#include "System/PhysicsSetup.h"
#include "prop/PropWriter.h"
#include "Renderer/MaterialGroup.h"
#include "System/Heap/Heap.h"
#include "tsc/TscWriter.h"
#include "NoLevelWorld.h"

namespace kvtest {
namespace {

// The properties follow the instance line, so they belong to this actor. Each line in props needs
// its own newline, because callers append further instances directly behind the result.
std::string TaskActor(const std::string& props, const std::string& pos = "0,0,0") {
    return "instance class=13 key=1,1 pos=" + pos + "\n" + props;
}

// The sprites the task manager sends, in place of the renderer's queue.
std::vector<Sprite> g_Sprites;

// The tests send these messages straight to the actor, so they can start, draw or end a task
// without a node or a render pass.
enum : DWORD { kDraw2D = 20, kDraw3D = 21, kTaskStart = 80, kTaskEnd = 81, kTaskFailed = 82, kTaskSucceeded = 83 };

// Tests share process-wide state here: the expert mode option, the sprite sink, the camera and the
// task icon group. SetUp puts known values in place, and TearDown undoes them before the bench
// itself is taken down.
class TaskActorTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        m_bExpert = userOptions.m_bExpertMode;
        // Expert mode hides the icon in the world, so the tests start with it off whatever the
        // options hold, and the old value comes back in TearDown.
        userOptions.m_bExpertMode = 0;
        g_Sprites.clear();
        // Each sprite is copied, so the tests can look at it after the draw call has returned.
        huddraw::Get().pfnSprite = [](const Sprite* p) { g_Sprites.push_back(*p); };
        // The icons are there from the start: a task particle takes the set when it is made.
        LoadTaskIcons(20);
    }
    // The order matters. The camera drops its handle to the car while the bench still stands, and
    // the icon group lets go of its set before the memory under that set is freed.
    void TearDown() override {
        if (g_pSystem) g_pSystem->m_hCamera = nullptr;
        huddraw::Get() = huddraw::Sink{};
        CMaterialGroup::GetMaterialGroup(MAT_TASKICONS)->SetGroup(nullptr);
        if (m_pIcons) HeapFree(m_pIcons);
        userOptions.m_bExpertMode = m_bExpert;
        NodeBench::TearDown();
    }
    // The cast is not checked, so the index must be that of a living class 13 instance.
    static CTaskActor* Task(int i) { return static_cast<CTaskActor*>(static_cast<_tagHANDLE*>(Actor(i))->pClass); }
    static CTaskManager* Tasks() { return mission()->GetTaskManager(); }
    static u32 DrawFlags(int i) { return GetObjectFlags(Actor(i)) & (OF_NOTIFYON3DRENDER | OF_NOTIFYON2DRENDER); }
    // The world icons are drawn as the player's car sees them.
    void LookFromTheCar() { g_pSystem->m_hCamera = car; }
    // The count adds up over all draws since the queue was last cleared. A test therefore clears
    // the queue first or compares the count before and after.
    static int Drawn(const TaskParticle& p) { return ParticleTap::From(&p); }

    // A task-icon set of n materials, so the panel icon has something to draw with.
    void LoadTaskIcons(unsigned n) {
        // The group is detached before its memory is freed, and the pointer is then cleared so
        // that a failed ASSERT below does not leave TearDown freeing the same block twice.
        CMaterialGroup::GetMaterialGroup(MAT_TASKICONS)->SetGroup(nullptr);
        if (m_pIcons) HeapFree(m_pIcons);
        m_pIcons = nullptr;
        tsc::SetDesc desc;
        tsc::TextureDesc texture;
        texture.image.width = texture.image.height = 16;
        texture.image.pixels.assign(256, 0x80FFFFFFu);
        desc.textures.push_back(texture);
        desc.substances.push_back({});
        // All n materials have the same content. The tests tell icons apart by the address that
        // GetMaterial returns, not by how they look.
        for (unsigned i = 0; i < n; ++i) desc.materials.push_back({0, 0, {0}});
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tsc::WriteTsc(desc, bytes, error)) << error;
        m_pIcons = HeapAllocate(static_cast<unsigned>(bytes.size()), 128);
        std::memcpy(m_pIcons, bytes.data(), bytes.size());
        // The set is resolved inside the copied block, so the block must stay allocated for as
        // long as the group uses it. That is why it is kept in m_pIcons.
        auto* pSet = resolvePointers(static_cast<SCompiledTsdHeader*>(m_pIcons), static_cast<unsigned>(bytes.size()));
        ASSERT_NE(pSet, nullptr);
        CMaterialGroup::GetMaterialGroup(MAT_TASKICONS)->SetGroup(pSet);
    }

private:
    BOOL m_bExpert = 0;
    void* m_pIcons = nullptr;

protected:
    // As a member, the tap is there before SetUp runs and lasts until after TearDown, so it covers
    // whatever is drawn in between.
    ParticleTap m_tap;
};

// The flags are sums of bits: 19 = 16 + 2 + 1 and 17 = 16 + 1. The missing 2 makes the task
// unmanaged and so without an id, while 16 adds the panel icon. A task id and drawing are separate
// results: a replay takes an id and draws nothing, an unmanaged task draws and takes none.
TEST_F(TaskActorTest, ATaskIsAddedOnceOutsideFlyBysAndShownOnlyInARecordedRun) {
    struct Case {
        const char* what;
        const char* props;
        bool recording;
        bool flyBy;
        u32 taskID;
        u32 drawFlags;
    };
    const Case cases[] = {
        {"no record: world icon, managed", "", true, false, 1, OF_NOTIFYON3DRENDER},
        {"with the panel icon", "prop int pTaskFlags 19\n", true, false, 1, OF_NOTIFYON3DRENDER | OF_NOTIFYON2DRENDER},
        {"a replay takes the task but draws nothing", "prop int pTaskFlags 19\n", false, false, 1, 0},
        {"unmanaged: no task id, still drawn", "prop int pTaskFlags 17\n", true, false, 0,
         OF_NOTIFYON3DRENDER | OF_NOTIFYON2DRENDER},
        {"a fly-by: nothing", "", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(kHead + TaskActor(c.props));
        // Recording and mission type are set after Begin but before the start message, which is
        // where the actor decides what to do.
        mission()->m_bRecording = c.recording ? 1 : 0;
        if (c.flyBy) mission()->SetMissionTypeForTests(EMS_MT_FlyThrough);
        EXPECT_EQ(DrawFlags(0), 0u) << "nothing drawn before the task starts";
        SendMessage(Actor(0), kTaskStart);
        EXPECT_EQ(Task(0)->m_uTaskID, c.taskID);
        EXPECT_EQ(DrawFlags(0), c.drawFlags);
        SendMessage(Actor(0), kTaskStart);
        EXPECT_EQ(Task(0)->m_uTaskID, c.taskID) << "a second start does nothing";
        // The manager's last id must equal the actor's, so the second start did not use up another
        // one. In the unmanaged and fly-by cases both stay 0.
        EXPECT_EQ(Tasks()->m_uIdent, c.taskID) << "one task taken at most";
        // Put back so that the fly-by type does not carry over into a later mission.
        mission()->SetMissionTypeForTests(EMS_MT_Career);
    }
}

// Task ids count from 1 and are not actor indexes: GetTaskStatus(1) asks about the task of actor
// 0.
TEST_F(TaskActorTest, StatusesReachTheTaskManagerOnlyForAManagedTask) {
    // Actor 0 is managed; actor 1 is not, and never holds a task id.
    Begin(kHead + TaskActor("") + "instance class=13 key=1,2 pos=5,0,0\nprop int pTaskFlags 17\n");
    SendMessage(Actor(0), kTaskStart);
    SendMessage(Actor(1), kTaskStart);
    ASSERT_EQ(Task(0)->m_uTaskID, 1u);
    EXPECT_EQ(Task(1)->m_uTaskID, 0u);
    // Sent while task 1 still has the normal status, so a message that leaked through to the
    // manager would show.
    for (DWORD m : {kTaskFailed, kTaskSucceeded}) SendMessage(Actor(1), m);
    EXPECT_EQ(Tasks()->GetTaskStatus(1), TSTATUS_NORMAL) << "the unmanaged actor's statuses change nothing";
    SendMessage(Actor(0), kTaskFailed);
    EXPECT_EQ(Tasks()->GetTaskStatus(1), TSTATUS_FAILED);
    // Success after failure must win: the manager keeps the latest status it is given.
    SendMessage(Actor(0), kTaskSucceeded);
    EXPECT_EQ(Tasks()->GetTaskStatus(1), TSTATUS_SUCCESS);

    // The end: a managed task stays drawn (the task manager removes it), an unmanaged one stops.
    SendMessage(Actor(0), kTaskEnd);
    SendMessage(Actor(1), kTaskEnd);
    EXPECT_EQ(DrawFlags(0), OF_NOTIFYON3DRENDER);
    EXPECT_EQ(DrawFlags(1), 0u);
}

TEST_F(TaskActorTest, TheIconIsColouredByItsStatusAndATaskGoneFromTheManagerStopsBeingDrawn) {
    Begin(kHead + TaskActor("prop int pTaskFlags 19\n") + "instance class=13 key=1,2 pos=5,0,0\nprop int pTaskFlags 1\n");
    SendMessage(Actor(0), kTaskStart);
    SendMessage(Actor(1), kTaskStart);
    SendMessage(Actor(0), kTaskFailed);
    // The colour is written while the icon is being drawn, so both actors are sent a draw message
    // before their particles are read.
    SendMessage(Actor(0), kDraw3D);
    SendMessage(Actor(1), kDraw3D);
    const RGBA failed = CTaskManager::GetStatusColor(TSTATUS_FAILED), normal = CTaskManager::GetStatusColor(TSTATUS_NORMAL);
    EXPECT_EQ(Task(0)->m_Particle.m_Rgba.red, failed.red);
    EXPECT_EQ(Task(0)->m_Particle.m_Rgba.green, failed.green);
    EXPECT_EQ(Task(1)->m_Particle.m_Rgba.red, normal.red) << "unmanaged: the normal colour";
    EXPECT_EQ(Task(1)->m_Particle.m_Rgba.green, normal.green);

    // Another managed actor takes the task manager's one slot: actor 0's task is gone.
    Begin(kHead + TaskActor("prop int pTaskFlags 19\n") + "instance class=13 key=1,2 pos=5,0,0\n");
    SendMessage(Actor(0), kTaskStart);
    SendMessage(Actor(1), kTaskStart);
    // Id 2 shows that the manager has handed its slot to actor 1, which is the precondition for
    // the rest of the test.
    ASSERT_EQ(Task(1)->m_uTaskID, 2u);
    // Losing the slot does not by itself clear the flags of actor 0. It finds out at its next
    // draw, draws nothing and then clears them.
    ASSERT_EQ(DrawFlags(0), OF_NOTIFYON3DRENDER | OF_NOTIFYON2DRENDER);
    LookFromTheCar();
    SendMessage(Actor(0), kDraw3D);
    SendMessage(Actor(0), kDraw2D);
    EXPECT_EQ(Drawn(Task(0)->m_Particle), 0);
    EXPECT_TRUE(g_Sprites.empty());
    EXPECT_EQ(DrawFlags(0), 0u);
}

// The counter shows the whole seconds left plus one, and 0 once the time is up. After 50 updates
// 100 frames are left, and 100 / 50 + 1 = 3; after 51 there are 99, and 99 / 50 + 1 = 2. The cases
// sit on both sides of these steps.
TEST_F(TaskActorTest, TheCounterShowsTheSecondsLeftRoundedUp) {
    struct Case {
        int updates;
        int shown;
    };
    // 3 s: 150 frames. 4 only with all 150 left, 3 for 100-149, 2 for 50-99, 1 for 1-49, then 0.
    const Case cases[] = {{0, 4}, {1, 3}, {50, 3}, {51, 2}, {100, 2}, {101, 1}, {149, 1}, {150, 0}, {200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.updates) + " updates");
        Begin(kHead + TaskActor("prop int pCountdown 3\nprop float pIconHeight 2\n"));
        // Updates sent before the start must not shorten the count. If they did, the case with 0
        // updates would show 3 instead of 4.
        for (int i = 0; i < 20; ++i) SendMessage(Actor(0), MSG_UPDATE);
        SendMessage(Actor(0), kTaskStart);
        for (int i = 0; i < c.updates; ++i) SendMessage(Actor(0), MSG_UPDATE);
        LookFromTheCar();
        ParticleTap::Queued().clear();
        SendMessage(Actor(0), kDraw3D);
        ASSERT_EQ(Drawn(Task(0)->m_Particle), 1) << "the board";
        ASSERT_EQ(Drawn(Task(0)->m_Counter), 1) << "a digit below 10";
        // The board is queued first and the digit second, hence index 1. Digit n is material 10 +
        // n, so 2 is material 12, and the 20 icons loaded in SetUp reach up to digit 9.
        EXPECT_EQ(ParticleTap::Queued()[1].material, GetMaterial(MAT_TASKICONS, 10 + c.shown))
            << "the task start restarts the counter";
        EXPECT_EQ(Task(0)->m_Particle.GetPosition()[1], 3.0f) << "the icon height, and one unit more";
    }
    Begin(kHead + TaskActor(""));
    SetObjectPosition(car, MAv3(0.0f, 0.0f, 20.0f)); // out of the icon's near fade
    LookFromTheCar();
    SendMessage(Actor(0), kTaskStart);
    ParticleTap::Queued().clear();
    SendMessage(Actor(0), kDraw3D);
    EXPECT_EQ(Drawn(Task(0)->m_Particle), 1);
    EXPECT_EQ(Drawn(Task(0)->m_Counter), 0) << "no counter: the icon alone";
}

// The 24 frames from 24 to 47 are two full cycles of 12. Frame 24 is a multiple of 12, so the
// blinking case must read seven drawn, five not, twice over.
TEST_F(TaskActorTest, FarFromThePlayerTheIconBlinksSevenFramesOnFiveOff) {
    struct Case {
        const char* what;
        float distance;
        float player;
        bool blinks;
    };
    const Case cases[] = {
        {"25 away, blink distance 20", 20.0f, 25.0f, true},
        {"15 away", 20.0f, 15.0f, false},
        {"no blink distance", 0.0f, 25.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(kHead + TaskActor("prop float pBlinkDistance " + std::to_string(c.distance) + "\n"));
        SetObjectPosition(car, MAv3(0.0f, 0.0f, c.player));
        SendMessage(Actor(0), kTaskStart);
        LookFromTheCar();
        std::string drawn, expected;
        for (u32 frame = 24; frame < 48; ++frame) {
            // The frame number is written directly instead of running frames, so nothing but the
            // blink phase changes between draws.
            CBase::m_uGameFrame = frame;
            // The count of draws keeps growing over the loop, so a frame counts as drawn only if
            // the number rises.
            const int before = Drawn(Task(0)->m_Particle);
            SendMessage(Actor(0), kDraw3D);
            drawn += Drawn(Task(0)->m_Particle) > before ? '#' : '.';
            // The condition groups as (!blinks || frame % 12 <= 6), so a case that does not blink
            // expects the icon in every frame.
            expected += !c.blinks || frame % 12 <= 6 ? '#' : '.';
        }
        EXPECT_EQ(drawn, expected);
    }
}

TEST_F(TaskActorTest, ThePanelIconIsDrawnInItsBoxInARecordedRunEvenInExpertMode) {
    Begin(kHead + TaskActor("prop int pTaskFlags 30\nprop image pTaskIcon 4 7\n"));
    SendMessage(Actor(0), kTaskStart);
    SendMessage(Actor(0), kTaskFailed);
    userOptions.m_bExpertMode = 1;
    LookFromTheCar();
    SendMessage(Actor(0), kDraw3D);
    EXPECT_EQ(Drawn(Task(0)->m_Particle), 0) << "expert mode: nothing in 3D";
    // The set is exchanged after the task has started, so the panel draw has to look its icon up
    // in the current set. Icon 7 is the last one of these eight.
    LoadTaskIcons(8);
    SendMessage(Actor(0), kDraw2D);
    ASSERT_EQ(g_Sprites.size(), 1u);
    const Sprite& d = g_Sprites[0];
    EXPECT_EQ(d.material, GetMaterial(MAT_TASKICONS, 7)) << "the icon the record names";
    // The persistent box (536, 190) 100 x 160, mirrored (u from the right) and flipped (v down).
    EXPECT_EQ(d.vertex[0].xyz.x, 536 * 16);
    // Positions are in sixteenths of a pixel: the right edge is 536 + 100 = 636 and the bottom
    // edge 190 + 160 = 350, each times 16.
    EXPECT_EQ(d.vertex[0].xyz.y, 190 * 16);
    EXPECT_EQ(d.vertex[1].xyz.x, 636 * 16);
    EXPECT_EQ(d.vertex[1].xyz.y, 350 * 16);
    // Texture coordinates are in sixteenths too, and the 8 is half a texel. They run between the
    // centres of texels 63 and 0, and the larger u on the left vertex is what mirrors the icon.
    EXPECT_EQ(d.vertex[0].uv.u, 63 * 16 + 8);
    EXPECT_EQ(d.vertex[1].uv.u, 8);
    EXPECT_EQ(d.vertex[0].uv.v, 8);
    EXPECT_EQ(d.vertex[1].uv.v, 63 * 16 + 8);
    EXPECT_EQ(d.colour.red, 128) << "failed: red";
    EXPECT_EQ(d.colour.green, 0);

    // The list is not cleared, so a size that stays at 1 means the second draw added nothing.
    mission()->m_bRecording = 0;
    SendMessage(Actor(0), kDraw2D);
    EXPECT_EQ(g_Sprites.size(), 1u) << "a replay draws no panel icon";
}

// Here the whole mission draws its 2D layer, so the picture comes from the task manager and not
// from a message sent to the actor.
TEST_F(TaskActorTest, TheMissionDrawsTheStartedTaskAtItsPlaceUntilItsTimeOutAfterSuccess) {
    Begin(kHead + TaskActor("prop image pTaskIcon 4 3\n"));
    LoadTaskIcons(8);
    EnableOverlays(TRUE);
    // Looked up after the icons are loaded, because loading replaces the materials this pointer
    // has to match.
    Material* pIcon = GetMaterial(MAT_TASKICONS, 3);
    // Draws one 2D pass and returns only the sprites made with the task's icon, since the pass may
    // also send other sprites.
    auto iconSprites = [&] {
        g_Sprites.clear();
        mission()->OnRender2D(nullptr);
        std::vector<Sprite> icons;
        for (const Sprite& sp : g_Sprites)
            if (sp.material == pIcon) icons.push_back(sp);
        return icons;
    };
    EXPECT_TRUE(iconSprites().empty()) << "no task yet";
    SendMessage(Actor(0), kTaskStart);
    std::vector<Sprite> icons = iconSprites();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].vertex[0].xyz.x, 485 * 16);
    EXPECT_EQ(icons[0].vertex[0].xyz.y, 70 * 16);
    SendMessage(Actor(0), kTaskSucceeded);
    icons = iconSprites();
    ASSERT_EQ(icons.size(), 13u) << "the icon flies off with its trail";
    EXPECT_EQ(icons[0].vertex[0].xyz.x, (485 - 24) * 16);
    EXPECT_EQ(icons[0].colour.green, 80);
    // Together with the single frame below, this pins the limit: the icon is still there after 150
    // frames and gone after 151.
    for (int f = 0; f < 150; ++f) Frame();
    EXPECT_FALSE(iconSprites().empty()) << "150 frames after: still there";
    Frame();
    EXPECT_TRUE(iconSprites().empty()) << "gone after the time-out";
}

// With the target at (10, 0, 5) after a quarter turn about y, the offset (2, 2, 0) keeps its
// height and its x part moves to z. The task must end at x = 10, y = 2 and z two units from 5.
TEST_F(TaskActorTest, APinnedTaskRidesWithItsTarget) {
    // The task is placed at (2, 2, 0) and pinned to actor 1, which starts at the origin: it keeps
    // that offset in the target's frame.
    Begin(kHead + TaskActor("prop ref pAttachTo 1\n", "2,2,0") + "instance class=7 key=1,2 pos=0,0,0\n");
    MAm4 turn;
    turn.setYRotation(1.5707963f);
    // The target is moved only after the mission has begun, so the offset to keep is the one from
    // the placed positions.
    SetObjectOrientation(Actor(1), &turn);
    SetObjectPosition(Actor(1), MAv3(10, 0, 5));
    MessageTap target(Actor(1), {MSG_GETTRANSFORM});
    Frame();
    EXPECT_EQ(target.heard.size(), 1u) << "asked once per update";
    // The expected offset comes from the same matrix the target was given, so the test does not
    // depend on which way a positive angle turns.
    const MAv3 turned = turn * MAv3(2, 2, 0);
    ASSERT_NEAR(std::fabs(turned[2]), 2.0f, 1e-5f) << "a quarter turn takes x to z";
    const MAv3 p = GetObjectPosition(Actor(0));
    EXPECT_NEAR(p[0], 10.0f + turned[0], 1e-5f);
    EXPECT_NEAR(p[1], 2.0f, 1e-5f);
    EXPECT_NEAR(p[2], 5.0f + turned[2], 1e-5f);
    EXPECT_TRUE(GetObjectOrientation(Actor(0)).approxEqual(turn, 1e-5f)) << "it turns with its target";
}

// Adds a physics engine for the tests in which the actor places a real prop.
class TaskActorPropTest : public TaskActorTest {
protected:
    void SetUp() override {
        TaskActorTest::SetUp();
        kvtest::ForgetLevelWorld();
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(16, 1, false), 1);
    }
    void TearDown() override {
        // The mission goes first, while the engine its props live in still exists; the engine is
        // destroyed after it.
        TaskActorTest::TearDown();
        g_pSystem->DestroyPhysicsEngine();
    }
    // The table holds a single crate, so index 0 is the only valid one. It is written into the
    // parsed mission before Begin, because the actor already has its prop once the mission has
    // started.
    void BeginWithCrate(int propIndex) {
        mps::Mission m = mps::ParseText(kHead + TaskActor("prop int pPropIndex " + std::to_string(propIndex) + "\n", "3,1,2"));
        kvprop::TableDesc desc;
        desc.props = {kvprop::Crate()};
        std::string error;
        ASSERT_TRUE(kvprop::WritePropTable(desc, m.props, error)) << error;
        Begin(m);
    }
};

TEST_F(TaskActorPropTest, ItsPropComesFromTheMissionAndGoesBackWithTheActor) {
    BeginWithCrate(0);
    CProp* prop = Task(0)->m_pProp;
    ASSERT_NE(prop, nullptr);
    // The addresses are compared: the prop must point at the mission's own record and not at a
    // copy.
    EXPECT_EQ(prop->m_pPropData, mission()->GetPropRecord(0));
    EXPECT_EQ(prop->m_hParent, Actor(0));
    EXPECT_EQ(PropPoolLiveProps(), 1);
    SendMessage(Actor(0), MSG_UPDATE);
    // The actor owns the prop, so deleting the actor empties the pool. The local prop pointer must
    // not be used after this line.
    GetObjectWorld().pHandles->DeleteObject(Actor(0));
    EXPECT_EQ(PropPoolLiveProps(), 0);

    // An index the table does not hold gives no prop, and nothing to give back.
    BeginWithCrate(5);
    EXPECT_EQ(Task(0)->m_pProp, nullptr);
    EXPECT_EQ(PropPoolLiveProps(), 0);
    // Nothing is compared after these two messages: the update and the draw only have to get
    // through without a prop.
    SendMessage(Actor(0), MSG_UPDATE);
    SendMessage(Actor(0), kDraw3D);
}

} // namespace
} // namespace kvtest
