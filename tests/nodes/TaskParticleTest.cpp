// The task particle: a task icon floating in the world, drawn from the sample disc's task-icon
// set. Where it is queued and in what colour as the camera comes near, the texture corners its
// flip and mirror give, and the board with its digit for a counted task.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NodeBench.h"
#include "ParticleTap.h"
#include "Mission/ObjectApi.h"
#include "Mission/TaskManager.h"
#include "Mission/TaskParticle.h"
#include "Renderer/MaterialGroup.h"
#include "System/Heap/Heap.h"
#include "System/System.h"
#include "tsc/TaskIconSet.h"

namespace kvtest {
namespace {

// Sixteenths of a texel and of a world unit, as the particle batch holds them.
constexpr u16 kNear = 8, kIconFar = 63 * 16 + 8, kBoardFar = 95 * 16 + 8;

// Builds a small task-icon set in memory, installs it in the MAT_TASKICONS group and makes the car
// at the origin the camera, then checks what the task particle queues for drawing. The tests place
// a particle, call Render or RenderWithTimer and read the entries back through the particle tap.
// Entries pile up in one queue, so the loops clear it before each case. The set must leave its
// group before its memory is freed. A last test, which needs no bench, feeds bad sheets to the
// icon-set builder.
class TaskParticleTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        // The sample disc's task-icon set, from a sheet of four flat icons.
        tsc::Image sheet;
        sheet.width = sheet.height = 8;
        sheet.pixels.assign(64, 0x80808080u);
        tsc::SetDesc desc;
        std::string error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(tsc::TaskIconSet(sheet, desc, error)) << error;
        ASSERT_TRUE(tsc::WriteTsc(desc, bytes, error)) << error;
        m_pIcons = HeapAllocate(static_cast<unsigned>(bytes.size()), 128);
        std::memcpy(m_pIcons, bytes.data(), bytes.size());
        // The set is resolved over the heap block itself, so m_pIcons is the one pointer to free
        // and has to outlive m_pSet.
        m_pSet = resolvePointers(static_cast<SCompiledTsdHeader*>(m_pIcons), static_cast<unsigned>(bytes.size()));
        ASSERT_NE(m_pSet, nullptr);
        CMaterialGroup::GetMaterialGroup(MAT_TASKICONS)->SetGroup(m_pSet);
        // The player's car stands in for the camera, at the origin.
        Begin("settings type=1 level=1 timelimit=0\n");
        SetObjectPosition(car, MAv3(0.0f, 0.0f, 0.0f));
        g_pSystem->m_hCamera = car;
    }
    void TearDown() override {
        // The camera and the set are unhooked first, so that neither the system nor the material
        // group keeps a pointer to something torn down below.
        g_pSystem->m_hCamera = nullptr;
        CMaterialGroup::GetMaterialGroup(MAT_TASKICONS)->SetGroup(nullptr);
        NodeBench::TearDown();
        // Null when an assertion stopped SetUp before the allocation: GoogleTest runs TearDown
        // even then.
        if (m_pIcons) HeapFree(m_pIcons);
    }
    static std::vector<QueuedParticle>& Queued() { return ParticleTap::Queued(); }

    SCompiledTsdHeader* m_pSet = nullptr;
    void* m_pIcons = nullptr;
    ParticleTap m_tap;
};

// With the camera at the origin and the drawn height at 0, z alone is the distance. At 8.5 the
// fade gives 6.5 / 13 x 127 = 63.5, cut to 63; at 14.9 it gives 126. At 15 the alpha therefore
// drops to the particle's own 96 instead of carrying on from 126. At exactly 2 the icon is still
// queued, with alpha 0.
TEST_F(TaskParticleTest, NearTheCameraTheIconFadesOutAndCloserThanTwoUnitsItIsNotDrawn) {
    struct Case {
        float distance;
        bool drawn;
        int alpha;
    };
    // (d - 2) / 13 x 127, truncated, inside 15 units; the particle's own alpha from 15 on.
    const Case cases[] = {{1.9f, false, 0}, {2.0f, true, 0}, {8.5f, true, 63}, {14.9f, true, 126},
                          {15.0f, true, 96}, {60.0f, true, 96}};
    TaskParticle p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Queued().clear();
        p.SetPosition(MAv3(0.0f, -1.0f, c.distance)); // raised one unit: level with the camera
        p.Render();
        ASSERT_EQ(Queued().size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        const QueuedParticle& q = Queued()[0];
        EXPECT_EQ(q.rgba.a, c.alpha);
        EXPECT_EQ(q.rgba.r, 90) << "the default colour";
        EXPECT_EQ(q.rgba.g, 70);
        EXPECT_EQ(q.position.y, 0.0f);
        EXPECT_EQ(q.position.z, c.distance);
        EXPECT_EQ(q.size.width, 4 * 16) << "4 x 5 world units";
        EXPECT_EQ(q.size.height, 5 * 16);
    }
}

TEST_F(TaskParticleTest, MirrorSwapsTheIconsColumnsAndFlipItsRows) {
    struct Case {
        bool mirror, flip;
        u16 u0, v0, u1, v1;
    };
    // An icon with neither flag set already runs from the far column to the near one, so mirroring
    // is what makes u rise from u0 to u1. The far corner is 63 x 16 + 8 = 1016 sixteenths, or 63.5
    // texels.
    const Case cases[] = {{false, false, kIconFar, kNear, kNear, kIconFar},
                          {true, false, kNear, kNear, kIconFar, kIconFar},
                          {false, true, kIconFar, kIconFar, kNear, kNear},
                          {true, true, kNear, kIconFar, kIconFar, kNear}};
    TaskParticle p;
    p.SetPosition(MAv3(0.0f, 0.0f, 30.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mirror) + " " + std::to_string(c.flip));
        Queued().clear();
        // Both flags are written on each pass because the same particle is reused and would
        // otherwise keep those of the case before.
        p.SetMirror(c.mirror);
        p.SetFlip(c.flip);
        p.Render();
        ASSERT_EQ(Queued().size(), 1u);
        const Pps2BatchFormat::Uv& uv = Queued()[0].uv;
        EXPECT_EQ(uv.u0, c.u0);
        EXPECT_EQ(uv.v0, c.v0);
        EXPECT_EQ(uv.u1, c.u1);
        EXPECT_EQ(uv.v1, c.v1);
        EXPECT_EQ(Queued()[0].material, materialFromTsc(m_pSet, 0)) << "the set's first icon";
    }
}

// The digit shows only for 9 down to 0 seconds: 10 is already too many and -1 leaves the board
// alone. Its colour turns from yellow to red between 4 and 3.
TEST_F(TaskParticleTest, ACountedTaskShowsItsBoardAndADigitOfTheSecondsLeftInTheirColours) {
    struct Case {
        int seconds;
        bool digit;
        RGBA colour;
    };
    const RGBA yellow{112, 112, 0, 112}, red{128, 0, 0, 128};
    const Case cases[] = {{12, false, {}}, {10, false, {}}, {9, true, yellow}, {4, true, yellow},
                          {3, true, red},  {0, true, red},  {-1, false, {}}};
    // The digit particle gets no position or colour here; RenderWithTimer has to give it both,
    // taking its place from the board.
    TaskParticle board, digit;
    board.SetColor({20, 40, 60, 80});
    board.SetPosition(MAv3(2.0f, 3.0f, 40.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Queued().clear();
        board.RenderWithTimer(c.seconds, digit);
        ASSERT_EQ(Queued().size(), c.digit ? 2u : 1u);
        const QueuedParticle& b = Queued()[0];
        // This field identifies the particle that queued the entry, which proves that the board
        // goes in before its digit.
        EXPECT_EQ(b.set, &board);
        EXPECT_EQ(b.rgba.b, 60) << "the board in its own colour";
        EXPECT_EQ(b.rgba.a, 80);
        EXPECT_EQ(b.size.height, 7 * 16) << "two units taller than an icon";
        EXPECT_EQ(b.uv.u0, kIconFar);
        EXPECT_EQ(b.uv.v0, kNear);
        EXPECT_EQ(b.uv.v1, kBoardFar);
        if (!c.digit) continue;
        const QueuedParticle& d = Queued()[1];
        EXPECT_EQ(d.set, &digit);
        // Digits follow one another from index 10 of the set, so 0 seconds takes icon 10 and 9
        // seconds icon 19. The null check after it matters: two failed lookups would also compare
        // equal.
        EXPECT_EQ(d.material, materialFromTsc(m_pSet, 10 + c.seconds));
        EXPECT_NE(d.material, nullptr);
        EXPECT_EQ(d.rgba.r, c.colour.red);
        EXPECT_EQ(d.rgba.g, c.colour.green);
        EXPECT_EQ(d.rgba.a, c.colour.alpha);
        EXPECT_EQ(d.position.y, 5.0f) << "one unit above the board";
        EXPECT_EQ(d.uv.u0, kIconFar);
        // The digit takes the board's tall row range, but from far to near, so its rows run
        // opposite to the board's.
        EXPECT_EQ(d.uv.v0, kBoardFar);
        EXPECT_EQ(d.uv.u1, kNear);
        EXPECT_EQ(d.uv.v1, kNear);
    }
    // Twelve seconds keeps the digit out, leaving the board as the single entry to compare.
    Queued().clear();
    board.SetMirror(1);
    board.RenderWithTimer(12, digit);
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(Queued()[0].uv.u0, kNear) << "a mirrored board";
    EXPECT_EQ(Queued()[0].uv.u1, kIconFar);
}

TEST_F(TaskParticleTest, WithoutACameraOrATaskIconSetNothingIsQueued) {
    TaskParticle withSet;
    withSet.SetPosition(MAv3(0.0f, 0.0f, 30.0f));
    g_pSystem->m_hCamera = nullptr;
    withSet.Render();
    EXPECT_TRUE(Queued().empty()) << "no camera";
    // The camera is put back so that the missing set is the only thing left that can keep the
    // queue empty.
    g_pSystem->m_hCamera = car;
    CMaterialGroup::GetMaterialGroup(MAT_TASKICONS)->SetGroup(nullptr);
    // Constructed after the group is emptied, so the particle cannot have picked up the set
    // beforehand.
    TaskParticle withoutSet;
    withoutSet.SetPosition(MAv3(0.0f, 0.0f, 30.0f));
    TaskParticle digit;
    withoutSet.Render();
    // Three seconds would queue both a board and a digit if the set were there.
    withoutSet.RenderWithTimer(3, digit);
    EXPECT_TRUE(Queued().empty()) << "no task-icon set";
}

// The sheet must split into four icons: a picture with an odd side, none or a short pixel store
// is refused with the reason, never read past.
TEST(TaskIconSetTest, ASheetThatDoesNotSplitIntoFourIconsIsRefused) {
    struct Case {
        uint32_t width, height;
        size_t pixels;
    };
    // The 7 x 8 and 8 x 7 sheets have their full 56 pixels, so only the odd side can refuse them;
    // 8 x 8 with 63 pixels has good sides and is one pixel short of 64.
    const Case cases[] = {{0, 0, 0}, {7, 8, 56}, {8, 7, 56}, {8, 8, 63}, {1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        tsc::Image sheet;
        sheet.width = c.width;
        sheet.height = c.height;
        sheet.pixels.assign(c.pixels, 0x80808080u);
        tsc::SetDesc desc;
        std::string error;
        EXPECT_FALSE(tsc::TaskIconSet(sheet, desc, error));
        EXPECT_NE(error.find("task icon sheet"), std::string::npos) << error;
    }
}

} // namespace
} // namespace kvtest
