// The task icon: ids and statuses, the time-out after success or failure, and the pictures: the
// blink at (485, 70), the green fly-off with its twelve trail sprites, the red fade, the icon's
// texture orientation, and the cases that draw nothing.
#include <gtest/gtest.h>

#include <vector>

#include "HudFixture.h"
#include "Mission/Mission.h"
#include "Mission/TaskManager.h"
#include "Renderer/MaterialGroup.h"
#include "System/OverlayTexture.h"

using namespace kvtest;

namespace {

// Index 3 lies within the twenty icons that SetUp loads, so this icon has a material to draw with.
constexpr _tagIMAGEITEM kIcon{MAT_TASKICONS, 3};

// Each test gets its own CTaskManager, but the fly-off position, the fade, the mission type and
// the overlay switch live outside it. SetUp and TearDown put these back so that no test depends on
// the one before.
class TaskManagerTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        LoadTaskIcons(20);
        gs_iTrailPos = gs_iFailedFade = 0;
    }
    void TearDown() override {
        // Done here and not at the end of the test that changes them, because a failed ASSERT
        // leaves a test early while TearDown still runs.
        CMission::GetInstance()->SetMissionTypeForTests(0);
        EnableOverlays(TRUE);
        HudTest::TearDown();
    }
    // Renders one frame; returns its sprites.
    std::vector<Sprite> Frame() {
        // Clearing first means the result holds this frame alone. It is returned as a copy, so it
        // stays valid after the next clear. No update runs here: the fly-off and the fade advance
        // with each drawing, the blink and the time-out with OnUpdate.
        g_Hud.Clear();
        tasks.OnRender2D();
        return g_Hud.sprites;
    }
    CTaskManager tasks;
};

// Vertex positions are in sixteenths of a pixel, so 485 across is stored as 7760.
int X0(const Sprite& s) { return s.vertex[0].xyz.x / 16; }
int Y0(const Sprite& s) { return s.vertex[0].xyz.y / 16; }

// There is one current task. Adding another takes its slot, and from then on the old id reads as
// deleted and can no longer change anything.
TEST_F(TaskManagerTest, OnlyTheCurrentTasksStatusChanges) {
    const u32 first = tasks.AddTaskIcon(kIcon, 0, 0, 1);
    EXPECT_EQ(first, 1u);
    const u32 second = tasks.AddTaskIcon(kIcon, 0, 0, 1);
    EXPECT_EQ(second, 2u) << "ids count on; the slot is taken over";
    EXPECT_EQ(tasks.GetTaskStatus(static_cast<int>(first)), TSTATUS_DELETE);
    struct Case {
        int id, status;
        BOOL answer;
        int statusAfter;
    };
    // The rows run in order on the same task 2. The one that really changes the status comes last,
    // since the rows above it expect TSTATUS_NORMAL.
    const Case cases[] = {
        {0, TSTATUS_SUCCESS, 0, TSTATUS_NORMAL},   // the mission's nodes pass 0
        {1, TSTATUS_SUCCESS, 0, TSTATUS_NORMAL},   // an earlier task
        {3, TSTATUS_FAILED, 0, TSTATUS_NORMAL},    // not issued yet
        {2, TSTATUS_NORMAL, 1, TSTATUS_NORMAL},    // the same status again
        {2, TSTATUS_FAILED, 1, TSTATUS_FAILED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tasks.SetTaskStatus(c.id, c.status), c.answer) << c.id << " " << c.status;
        EXPECT_EQ(tasks.GetTaskStatus(2), c.statusAfter) << c.id << " " << c.status;
    }
    tasks.Reset();
    EXPECT_EQ(tasks.GetTaskStatus(2), TSTATUS_DELETE);
    EXPECT_EQ(tasks.AddTaskIcon(kIcon, 0, 0, 1), 1u) << "reset starts the ids again";
}

TEST_F(TaskManagerTest, AFinishedTaskGoesMoreThan150FramesAfterItsStatusAndANormalOneStays) {
    for (int status : {TSTATUS_SUCCESS, TSTATUS_FAILED}) {
        const int id = static_cast<int>(tasks.AddTaskIcon(kIcon, 0, 0, 1));
        // These 40 updates show that the time-out counts from the status change: counted from the
        // adding, the icon would be gone before the 150 updates below are over.
        for (int i = 0; i < 40; ++i) tasks.OnUpdate();
        tasks.SetTaskStatus(id, status);
        for (int i = 0; i < 150; ++i) tasks.OnUpdate();
        EXPECT_EQ(tasks.GetTaskStatus(id), status) << "150 frames: still shown";
        tasks.SetTaskStatus(id, status); // the same status again does not restart the clock
        tasks.OnUpdate();
        EXPECT_EQ(tasks.GetTaskStatus(id), TSTATUS_DELETE) << status;
        // An ident of 0 marks the slot as free, which is why the ids handed out begin at 1.
        EXPECT_EQ(tasks.m_TaskIcons[0].uIdent, 0u);
        EXPECT_TRUE(Frame().empty());
    }
    const int id = static_cast<int>(tasks.AddTaskIcon(kIcon, 0, 0, 1));
    for (int i = 0; i < 1000; ++i) tasks.OnUpdate();
    EXPECT_EQ(tasks.GetTaskStatus(id), TSTATUS_NORMAL);
}

TEST_F(TaskManagerTest, ANewTaskBlinksAtItsPlaceForAHundredFramesThenStays) {
    tasks.AddTaskIcon(kIcon, 0, 0, 1);
    for (u32 timer = 0; timer < 130; ++timer) {
        const std::vector<Sprite> s = Frame();
        // Six frames on, six off. The last hidden frame is 95 (95 % 12 = 11); 96 to 99 fall in the
        // visible half, so the icon passes into its steady state at 100 without a gap.
        const bool shown = timer >= 100 || timer % 12 < 6;
        ASSERT_EQ(s.size(), shown ? 1u : 0u) << "timer " << timer;
        if (shown) {
            EXPECT_EQ(s[0].material, GetMaterial(MAT_TASKICONS, 3));
            EXPECT_EQ(X0(s[0]), 485);
            EXPECT_EQ(Y0(s[0]), 70);
            EXPECT_EQ(s[0].vertex[1].xyz.x / 16, 485 + 42);
            EXPECT_EQ(s[0].vertex[1].xyz.y / 16, 70 + 64);
            EXPECT_EQ(s[0].colour.red, 112);
            EXPECT_EQ(s[0].colour.green, 112);
            EXPECT_EQ(s[0].colour.blue, 0);
            EXPECT_EQ(s[0].colour.alpha, 112);
        }
        tasks.OnUpdate();
    }
}

TEST_F(TaskManagerTest, SuccessFliesTheIconOffLeftInGreenWithTwelveFadingTrailSprites) {
    const int id = static_cast<int>(tasks.AddTaskIcon(kIcon, 0, 0, 1));
    tasks.SetTaskStatus(id, TSTATUS_SUCCESS);
    for (int n = 1; n <= 3; ++n) {
        const std::vector<Sprite> s = Frame();
        ASSERT_EQ(s.size(), 13u);
        // The step is taken before drawing, so the first frame is already at 461 with alpha 75.
        // Its trail runs from 467 to 533 with alphas 75, 63, 51 and so on down to 3, and from the
        // eighth sprite on they are held at 0.
        const int x = 485 - 24 * n, alpha = 80 - 5 * n;
        EXPECT_EQ(X0(s[0]), x) << n;
        EXPECT_EQ(s[0].colour.alpha, alpha) << n;
        EXPECT_EQ(s[0].colour.green, 80);
        EXPECT_EQ(s[0].colour.red, 0);
        for (int k = 0; k < 12; ++k) {
            EXPECT_EQ(X0(s[1 + k]), x + 6 * (k + 1)) << n << " " << k;
            EXPECT_EQ(Y0(s[1 + k]), 70);
            EXPECT_EQ(s[1 + k].colour.alpha, alpha - 12 * k > 0 ? alpha - 12 * k : 0) << n << " " << k;
        }
    }
    tasks.SetTaskStatus(id, TSTATUS_SUCCESS);
    EXPECT_EQ(X0(Frame()[0]), 485 - 24 * 4) << "success twice does not restart the fly-off";
    // Alpha reaches 0 on the 16th drawing (80 - 5 * 16). The check below is the 21st, where an
    // unclamped value would be -25.
    for (int n = 5; n <= 20; ++n) Frame();
    EXPECT_EQ(Frame()[0].colour.alpha, 0) << "faded out, never wrapped";

    // A real change of status in between is what lets the fly-off begin again, unlike the repeated
    // success above.
    tasks.SetTaskStatus(id, TSTATUS_FAILED);
    Frame();
    tasks.SetTaskStatus(id, TSTATUS_SUCCESS);
    EXPECT_EQ(X0(Frame()[0]), 485 - 24) << "success after failure starts again";
}

TEST_F(TaskManagerTest, AFailedTaskStaysInPlaceInRedFadingOneStepAFrame) {
    const int id = static_cast<int>(tasks.AddTaskIcon(kIcon, 0, 0, 1));
    tasks.SetTaskStatus(id, TSTATUS_FAILED);
    // The first frame is drawn at the full 128, before any step, and frame 127 at 1. The last
    // twelve frames check that alpha then holds at 0. With no updates the time-out cannot remove
    // the icon meanwhile.
    for (int n = 0; n < 140; ++n) {
        const std::vector<Sprite> s = Frame();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(X0(s[0]), 485);
        EXPECT_EQ(s[0].colour.red, 128);
        EXPECT_EQ(s[0].colour.alpha, n < 128 ? 128 - n : 0) << n;
    }
}

TEST_F(TaskManagerTest, TheIconsTextureFollowsTheMirrorAndFlipFlags) {
    struct Case {
        BOOL mirror, flip;
        int u0, u1, v0, v1; // texels x 16
    };
    // The values are half a texel inside a 64-texel edge: 8 is 0.5 and 1016 is 63.5. With neither
    // flag v already runs from bottom to top, so flip is what makes it ascend, while mirror swaps
    // u.
    const Case cases[] = {
        {0, 0, 8, 1016, 1016, 8},
        {1, 0, 1016, 8, 1016, 8},
        {0, 1, 8, 1016, 8, 1016},
        {1, 1, 1016, 8, 8, 1016},
    };
    for (const Case& c : cases) {
        // Each new icon replaces the last, and as no update runs it is still in the visible first
        // half of its blink.
        tasks.AddTaskIcon(kIcon, c.mirror, c.flip, 1);
        const std::vector<Sprite> s = Frame();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].vertex[0].uv.u, c.u0) << c.mirror << c.flip;
        EXPECT_EQ(s[0].vertex[1].uv.u, c.u1) << c.mirror << c.flip;
        EXPECT_EQ(s[0].vertex[0].uv.v, c.v0) << c.mirror << c.flip;
        EXPECT_EQ(s[0].vertex[1].uv.v, c.v1) << c.mirror << c.flip;
    }
}

TEST_F(TaskManagerTest, NothingIsDrawnWithoutATaskADisplayFlagAMaterialOrOverlaysOrInAFlyBy) {
    EXPECT_TRUE(Frame().empty()) << "no task";
    tasks.AddTaskIcon(kIcon, 0, 0, 0);
    EXPECT_TRUE(Frame().empty()) << "not for display";
    // Twenty icons are loaded, so 19 is the last valid index and 20 is the first one past it.
    tasks.AddTaskIcon({MAT_TASKICONS, 20}, 0, 0, 1);
    EXPECT_TRUE(Frame().empty()) << "an icon past the set";
    tasks.AddTaskIcon({99, 0}, 0, 0, 1);
    EXPECT_TRUE(Frame().empty()) << "no such material group";
    tasks.AddTaskIcon(kIcon, 0, 0, 1);
    // A drawable icon must show here, or the empty frames that follow would prove nothing about
    // overlays and the fly-by.
    ASSERT_EQ(Frame().size(), 1u);
    EnableOverlays(FALSE);
    EXPECT_TRUE(Frame().empty()) << "overlays off";
    // Overlays go back on first, so that the mission type alone accounts for the last empty frame.
    EnableOverlays(TRUE);
    CMission::GetInstance()->SetMissionTypeForTests(EMS_MT_FlyThrough);
    EXPECT_TRUE(Frame().empty()) << "fly-by";
}

} // namespace
