// The arena editor's boundary boxes, cursor and camera on the real object system and physics,
// with every toy model (and the cursor's marker) a crate prop of the mission's table, one unit
// across: the boxes made in an engine with room for exactly 27 (made again without leaking), what
// a body or a toy touches and the way out, the cursor's moves retried smaller or along one axis
// against the boxes and other toys, the tints and the clash sound, new toys at the cursor, the
// marker's spin, and the cameras: the swoop's profile, the edit view's geometry and its driving of
// the cursor, the turn buttons' repeat, the podium orbit and the show's curves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ArenaEditorRig.h"
#include "Actors/CameraSources.h"
#include "Game/Arena/ArenaBoundaries.h"
#include "Game/Arena/ArenaCamera.h"
#include "Game/Arena/ArenaCursor.h"
#include "Game/Arena/ArenaEditFlow.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaUtils.h"
#include "MissionFixture.h"
#include "Mission/ObjectApi.h"
#include "Sound/ee/BankLoader.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "NoLevelWorld.h"
#include "System/Input.h"
#include "physics/objects/phObject.h"
#include "prop/PropWriter.h"
#include "sound/SoundProbe.h"

namespace kvtest {
namespace {

// The tests fill this pad state by hand, and the camera gets a copy of it through ReadTestPad
// whenever it reads the pad. It is static and outlives a test, so SetUp clears it together with
// the random list.
_tagJOYPADSCAN s_pad{};
std::vector<float> s_rands;
size_t s_nextRand = 0;
void ReadTestPad(_tagJOYPADSCAN* pScan) { *pScan = s_pad; }
// Hands out the listed numbers in order and starts over at the end, so a test knows which value
// each draw gets. With an empty list each draw is 0, and the modulo by the list's size is not
// reached.
float NextRand() { return s_rands.empty() ? 0.0f : s_rands[s_nextRand++ % s_rands.size()]; }

constexpr float kDegree = 0.0174532925f;

// Fixture for tests that step the arena objects by hand: a test places the cursor, toys or camera,
// calls a move or OnUpdate itself, and reads the resulting state back. One call of OnUpdate stands
// for one frame, so frame counts in the tests are counts of calls.
class ArenaEditorObjectsTest : public MissionTest {
protected:
    void SetUp() override {
        MissionTest::SetUp();
        ForgetLevelWorld();
        // Room for the 27 boxes and no more: boxes made twice without the first going fail.
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(160, SA_BOUNDARY_BOXES, false), 1);
        mps::Mission m = mps::Drive();
        kvprop::TableDesc desc;
        desc.props = {kvprop::Crate()};
        std::string error;
        ASSERT_TRUE(kvprop::WritePropTable(desc, m.props, error)) << error;
        ASSERT_TRUE(Load(m));
        kvrig::OpenArenaEditorServices();
        s_pad = {};
        s_rands.clear();
        s_nextRand = 0;
        // From here the camera takes its pad and its random numbers from the statics above.
        // TearDown puts the default sources back, so that later tests do not read this file's
        // values.
        CameraSources().ReadPad = ReadTestPad;
        CameraSources().Rand = NextRand;
        // The link holds pointers into this fixture object: the cursor code reads the sub-flow
        // through one and puts its info message through the other. TearDown clears the link first,
        // because both members go away with the fixture.
        saArenaEditorLink() = {&m_subFlow, &m_info};
    }
    // Roughly SetUp in reverse: the link and camera sources go first, then the editor's services,
    // and only then the physics engine that bodies were made in. The base class comes last, after
    // the loaders that hold memory in its heap are released.
    void TearDown() override {
        saArenaEditorLink() = {};
        CameraSources() = CameraDefaultSources();
        kvrig::CloseArenaEditorServices();
        g_pSystem->DestroyPhysicsEngine();
        // The mission's load took the bank loader (for its cars' sound files) in this test's heap,
        // which the next test starts afresh.
        CSoundLoader::release();
        CRemoteHeap::release();
        MissionTest::TearDown();
    }

    static CArenaObjects& Objects() { return *g_pArenaObjects; }
    static CArenaBoundaryBoxes& Boxes() { return *g_pArenaBoundaryBoxes; }
    // The cursor actor, made on first use, placed (its body's centre) at a position.
    static CArenaPropCursorActor* Cursor(const MAv3& at, ESACTcursorType type = ESACTcursorType_cursor) {
        // Called on every use, so a test can call Cursor again for each of its cases to put the
        // marker somewhere new. A null return means no actor was made, and callers assert on it
        // before going on.
        g_pArenaCursor->create();
        CArenaPropCursorActor* p = saGetArenaCursorActor();
        if (!p) return nullptr;
        SetObjectPosition(g_pArenaCursor->m_HObjCursor, at);
        if (type == ESACTcursorType_off) p->setCursorTypeOff();
        else p->setCursorTypeCursor();
        return p;
    }
    // Headings are fractions of a whole turn, not radians: 0.25 is a quarter turn, and one press
    // of a turn button is 1/24, which is 15 degrees.
    static CArenaActorGroup* Crate(const MAv3& at, float orientY = 0.0f) {
        return Objects().createToyGroup(SA_ETG_Crate, at, orientY, 0);
    }
    // Looks at the group's first instance only, which is enough here because a crate group has
    // just one. If that instance has no arena prop actor the answer is the normal tint.
    static SA_ETCS_toyColourState Tint(const CArenaActorGroup* g) {
        const CArenaPropActor* p = saGetArenaPropActor(g->GetInstance(0));
        return p ? p->m_toyTint : SA_ETCS_toyColourState_normal;
    }
    // Creates the camera directly in the given mode. Changing the mode later through setCameraType
    // goes through a swoop first, so tests that want a view at once start here.
    static CArenaCameraActor* Camera(ESACTcameraType type) {
        g_pArenaCamera->create(type);
        return saGetArenaCameraActor();
    }
    // The tolerance holds for each axis by itself, not for the distance between the two points.
    static void ExpectNear(const MAv3& got, const MAv3& want, float tol = 1e-4f) {
        EXPECT_NEAR(got.x(), want.x(), tol);
        EXPECT_NEAR(got.y(), want.y(), tol);
        EXPECT_NEAR(got.z(), want.z(), tol);
    }
    // The sub-flow matters to moveBy_Cursor: in free move a cursor inside a box is pushed out,
    // while in the glide to a toy it is not. Tests change this member and the cursor sees it
    // through the link.
    SA_EASFarenaSubFlow m_subFlow = SA_EASF_edit_freeMove;
    SA_EIMinfoMessages m_info = SA_EIM_EMPTY;
};

// The engine's limited room is what detects a leak. If create() left the earlier boxes in place,
// the second round would find no room and the count would fall short of 27.
TEST_F(ArenaEditorObjectsTest, TheBoxesAreMadeInTheEngineAndMadeAgainWithoutLeakingAnyOfThem) {
    Boxes().destroy(); // none made: nothing to do
    EXPECT_EQ(Boxes().GetBoxCount(), 0u);
    for (int round = 0; round < 3; ++round) {
        Boxes().create();
        EXPECT_EQ(Boxes().GetBoxCount(), 27u) << "round " << round << ": the engine has room for the 27 only once";
    }
    Boxes().destroy();
    EXPECT_EQ(Boxes().GetBoxCount(), 0u);
    Boxes().create();
    EXPECT_EQ(Boxes().GetBoxCount(), 27u);
}

TEST_F(ArenaEditorObjectsTest, ABodyOrAToyInABoxOrBeyondTheWallsCollidesAndIsToldTheWayOut) {
    Boxes().create();
    CArenaPropCursorActor* cursor = Cursor(MAv3(0, 0.5f, 0));
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(cursor->GetCursorPhysics(), nullptr) << "the marker crate has a body";
    // The push is the unit direction of the nearest way out and is compared only where a collision
    // is expected. At z -26 the floor block, which spans z -40 to -24, is left after 2 units
    // towards +z but 14 towards -z, so the push is (0, 0, 1). At z -23 the half-unit crate reaches
    // only to -23.5 and stays clear.
    struct Case {
        const char* what;
        MAv3 at;
        bool collides;
        MAv3 push;
    } cases[] = {
        {"on the open floor", MAv3(0, 0.5f, 0), false, {}},
        {"in the post", MAv3(35.1f, 0.5f, 106), true, MAv3(1, 0, 0)},
        {"in a floor block, near its +z face", MAv3(48, 0.5f, -26), true, MAv3(0, 0, 1)},
        {"in the barrier", MAv3(-20, 0.5f, 93), true, MAv3(0, 0, 1)},
        {"just clear of the floor block", MAv3(48, 0.5f, -23), false, {}},
        {"above the far wall, beyond its line", MAv3(0, 45, -140), true, MAv3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetObjectPosition(g_pArenaCursor->m_HObjCursor, c.at);
        // A value no case expects, so a collision that left the push unwritten would fail the
        // comparison.
        MAv3 push(9, 9, 9);
        EXPECT_EQ(Boxes().checkCollision(cursor->GetCursorPhysics(), &push), c.collides);
        if (c.collides) ExpectNear(push, c.push, 1e-5f);
        // A toy standing there: the same answer.
        CArenaActorGroup* g = Crate(c.at - MAv3(0, 0.4f, 0));
        ASSERT_NE(g, nullptr);
        // The marker goes back to the open floor so that the toy alone stands at the tested spot
        // and the answer comes from the toy's own body.
        SetObjectPosition(g_pArenaCursor->m_HObjCursor, MAv3(0, 0.5f, 0));
        EXPECT_EQ(Boxes().checkCollision(g), c.collides);
        Objects().deleteToyGroup(g);
    }
    Boxes().destroy();
    // The same spot collided while the boxes were up. It lies inside the arena's outer walls, so
    // once the boxes are destroyed nothing there blocks the cursor.
    SetObjectPosition(g_pArenaCursor->m_HObjCursor, MAv3(48, 0.5f, -26));
    EXPECT_FALSE(Boxes().checkCollision(cursor->GetCursorPhysics())) << "without the boxes only the wall lines hold";
}

// Results are 0 for a whole move or a push, 1 for the move cut to an eighth, 2 for a slide along x
// and -1 for no move. From z -22 a move of -2 would put the crate's edge at -24.5, inside the
// block, so -0.25 is taken. From z -23.3 even an eighth of -4 ends with the edge at -24.3, so only
// x moves, by a twentieth: 4 / 20 = 0.2.
TEST_F(ArenaEditorObjectsTest, ThePlainCursorRetriesABlockedMoveSmallerOrAlongXAndIsPushedOutOfABox) {
    Boxes().create();
    // Floor block 26 reaches from x 12 to 84 and z -40 to -24; the marker crate is 1 across.
    struct Case {
        const char* what;
        SA_EASFarenaSubFlow flow;
        MAv3 from;
        float dx, dz;
        int result;
        MAv3 to;
    } cases[] = {
        {"open floor: the whole move", SA_EASF_edit_freeMove, MAv3(0, 0.5f, 0), 1, 2, 0, MAv3(1, 0.5f, 2)},
        {"into the block: an eighth fits", SA_EASF_edit_freeMove, MAv3(48, 0.5f, -22), 0, -2, 1, MAv3(48, 0.5f, -22.25f)},
        {"diagonally into it: slides along x", SA_EASF_edit_freeMove, MAv3(48, 0.5f, -23.3f), 4, -4, 2,
         MAv3(48.2f, 0.5f, -23.3f)},
        {"standing in it: pushed a fifth of the way out, whatever the stick", SA_EASF_edit_freeMove,
         MAv3(48, 0.5f, -30), 5, -5, 0, MAv3(48, 0.5f, -29.8f)},
        {"gliding onto a toy: no push, and a move within the block is refused", SA_EASF_freeMove_to_toySelect,
         MAv3(48, 0.5f, -30), 5, 5, -1, MAv3(48, 0.5f, -30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the move because moveBy_Cursor chooses between pushing out and refusing by
        // the sub-flow it finds at that moment.
        m_subFlow = c.flow;
        CArenaPropCursorActor* cursor = Cursor(c.from);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->moveBy_Cursor(c.dx, c.dz), c.result);
        ExpectNear(cursor->GetCursorPosition(), c.to, 1e-3f);
    }
}

// Uses the same result codes as the plain cursor's moves, but a toy that already clashes may keep
// moving as long as it meets nothing new. In the block at x 48, a move of 1.5 would bring its edge
// to 50, past the other toy's edge at 49.5, so it goes 1.5 / 8 = 0.1875 instead. A blocked move
// leaves the clash colour even when the toy ends up touching nothing.
TEST_F(ArenaEditorObjectsTest, ACarriedToyNeverMovesIntoANewClashAndIsTintedByWhatItTouches) {
    Boxes().create();
    // In the boxed-in case each neighbour stops a different attempt. The whole move lands on the
    // toy at (10, 10), an eighth lands at (1.25, 1.25) on the one at (1.3, 1.3), and a twentieth
    // along x or z brings the crate's edge to 1.0, past the near edge at 0.8 of the toy on that
    // axis.
    struct Case {
        const char* what;
        MAv3 from;
        std::vector<MAv3> others;
        float dx, dz;
        signed char rotate;
        int result;
        MAv3 to;
        float orient;
        SA_ETCS_toyColourState colour;
    } cases[] = {
        {"free: the whole move and the turn", MAv3(0, 0, 0), {}, 2, 1, +1, 0, MAv3(2, 0, 1), 1.0f / 24, SA_ETCS_toyColourState_selected},
        {"into another toy: an eighth fits", MAv3(0, 0, 0), {MAv3(3, 0, 0)}, 3, 0, +1, 1, MAv3(0.375f, 0, 0), 1.0f / 24,
         SA_ETCS_toyColourState_clash},
        {"against a floor block: slides along x, unturned", MAv3(48, 0, -23.3f), {}, 4, -4, -1, 2, MAv3(48.2f, 0, -23.3f),
         0.0f, SA_ETCS_toyColourState_clash},
        {"boxed in by toys: nothing fits", MAv3(0, 0, 0), {MAv3(1.3f, 0, 0), MAv3(0, 0, 1.3f), MAv3(1.3f, 0, 1.3f), MAv3(10, 0, 10)},
         10, 10, +1, -1, MAv3(0, 0, 0), 0.0f, SA_ETCS_toyColourState_clash},
        {"already clashing with a toy: may move while still clashing", MAv3(0, 0, 0), {MAv3(0.5f, 0, 0)}, 0, 0.3f, 0, 0,
         MAv3(0, 0, 0.3f), 0.0f, SA_ETCS_toyColourState_clash},
        {"already clashing with a toy: freed", MAv3(0, 0, 0), {MAv3(0.5f, 0, 0)}, -3, 0, 0, 0, MAv3(-3, 0, 0), 0.0f,
         SA_ETCS_toyColourState_selected},
        {"in a floor block: moves on within it", MAv3(48, 0, -30), {}, 1, 0, 0, 0, MAv3(49, 0, -30), 0.0f,
         SA_ETCS_toyColourState_clash},
        {"in a floor block: not into a toy", MAv3(48, 0, -30), {MAv3(50, 0, -30)}, 1.5f, 0, 0, 1, MAv3(48.1875f, 0, -30), 0.0f,
         SA_ETCS_toyColourState_clash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Toys left from the case before would block or tint this one's moves.
        Objects().deleteAllToyGroups();
        for (const MAv3& o : c.others) ASSERT_NE(Crate(o), nullptr);
        CArenaActorGroup* g = Crate(c.from);
        ASSERT_NE(g, nullptr);
        CArenaPropCursorActor* cursor = Cursor(MAv3(0, 0, 0));
        ASSERT_NE(cursor, nullptr);
        // Picking up a toy brings the cursor to it. The cursor was placed at the origin just
        // before, so the next check shows that it took the toy's position.
        cursor->setCursorTypeToyGroup(g);
        ExpectNear(cursor->GetCursorPosition(), c.from);
        EXPECT_EQ(cursor->moveBy_ToyGroup(c.dx, c.dz, c.rotate), c.result);
        ExpectNear(g->GetPosition(), c.to, 1e-3f);
        ExpectNear(cursor->GetCursorPosition(), c.to, 1e-3f);
        EXPECT_NEAR(g->GetOrientY(), c.orient, 1e-6f);
        EXPECT_NEAR(cursor->m_yOrient, c.orient, 1e-6f);
        EXPECT_EQ(cursor->m_colourState, c.colour);
        // The move settles which colour applies, and this call puts that colour on the carried
        // toy, so the tint is read only afterwards.
        cursor->setColourState();
        EXPECT_EQ(Tint(g), c.colour) << "the tint goes on the carried toy";
    }
}

// Uses the boxed-in layout of the carried toy test, where a move of (10, 10) is refused at every
// attempt. Held against an obstacle, the toy would otherwise sound on every frame.
TEST_F(ArenaEditorObjectsTest, TheClashSoundPlaysOncePerBlockedStretch) {
    Boxes().create();
    for (const MAv3& o : {MAv3(1.3f, 0, 0), MAv3(0, 0, 1.3f), MAv3(1.3f, 0, 1.3f), MAv3(10, 0, 10)}) ASSERT_NE(Crate(o), nullptr);
    CArenaActorGroup* g = Crate(MAv3(0, 0, 0));
    CArenaPropCursorActor* cursor = Cursor(MAv3(0, 0, 0));
    ASSERT_TRUE(g && cursor);
    cursor->setCursorTypeToyGroup(g);
    SoundProbe probe;
    // Cleared after the toys are made and one is picked up, so that only sounds from the moves
    // below are counted.
    SoundProbe::Clear();
    for (int i = 0; i < 3; ++i) cursor->moveBy(10, 10, 0);
    EXPECT_EQ(SoundProbe::TakePlayed(), std::vector<int>{SA_CURSOR_SOUND_CLASH}) << "once for the three blocked frames";
    cursor->moveBy(-1, 0, 0); // whole moves re-arm it
    cursor->moveBy(1, 0, 0);
    cursor->moveBy(10, 10, 0);
    cursor->moveBy(10, 10, 0);
    EXPECT_EQ(SoundProbe::TakePlayed(), std::vector<int>{SA_CURSOR_SOUND_CLASH});
    // A plain cursor's moves never sound; a toy made at it sounds sample 2.
    cursor->setCursorTypeCursor();
    cursor->moveBy(0, -1, 0);
    cursor->SetLastToyOrientY(0.0f);
    // Far from the crates around the origin and from the boxes, so the new toy is neither refused
    // nor clashing and the new-toy sample is the only one expected.
    SetObjectPosition(g_pArenaCursor->m_HObjCursor, MAv3(-20, 0, 0));
    ASSERT_NE(cursor->createToyAtCursor(SA_ETG_Crate), nullptr);
    EXPECT_EQ(SoundProbe::TakePlayed(), std::vector<int>{SA_CURSOR_SOUND_NEWTOY});
}

// Follows the remembered heading through three toys and a refusal: the first takes the value set
// by hand, the third takes the heading of the toy being carried, and the last attempt must leave
// the counts as they were. The headings 0.25 and 0.5 are exact in a float, so they are compared
// without a tolerance.
TEST_F(ArenaEditorObjectsTest, ANewToyTakesTheLastToysHeadingAndIsRefusedWhereABoxStands) {
    Boxes().create();
    CArenaPropCursorActor* cursor = Cursor(MAv3(0, 0, 0));
    ASSERT_NE(cursor, nullptr);
    for (int i = 0; i < 17; ++i) cursor->OnUpdate(); // the marker spins: its phase is not a toy's heading
    cursor->SetLastToyOrientY(0.25f);
    CArenaActorGroup* first = cursor->createToyAtCursor(SA_ETG_Crate);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetOrientY(), 0.25f);
    EXPECT_EQ(Tint(first), SA_ETCS_toyColourState_normal);

    // Over the first: made, tinted as a clash.
    SetObjectPosition(g_pArenaCursor->m_HObjCursor, MAv3(0.5f, 0, 0));
    CArenaActorGroup* second = cursor->createToyAtCursor(SA_ETG_Crate);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Tint(second), SA_ETCS_toyColourState_clash);

    // Carrying a toy: the new one takes the carried one's heading, which is kept for the next.
    second->moveTo(MAv3(-5, 0, 0), 0.5f);
    // The second toy was moved clear and turned to 0.5 beforehand, so the third toy's heading can
    // only come from the carried toy and not from the 0.25 set earlier.
    cursor->setCursorTypeToyGroup(second);
    CArenaActorGroup* third = cursor->createToyAtCursor(SA_ETG_Crate);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetOrientY(), 0.5f);
    EXPECT_EQ(cursor->m_lastToyOrientY, 0.5f);

    // In a floor block: no toy, and the editor's line says there is no space.
    cursor->setCursorTypeCursor();
    SetObjectPosition(g_pArenaCursor->m_HObjCursor, MAv3(48, 0, -30));
    // Every toy here is a single crate, so groups and world instances number the same, and one
    // count serves for both checks after the refusal.
    const unsigned before = Objects().GetGroupCount();
    EXPECT_EQ(cursor->createToyAtCursor(SA_ETG_Crate), nullptr);
    EXPECT_EQ(Objects().GetGroupCount(), before);
    EXPECT_EQ(Objects().GetWorldInstanceCount(), before) << "the refused toy's instance went with it";
    EXPECT_EQ(m_info, SA_EIM_NO_SPACE);
}

// The marker's yaw is the direction to the camera plus its phase in turns. The cases add up: 1,
// 25, 100 and 150 frames at 0.01 turn each give phases 0.01, 0.25, 0 and 0.5.
TEST_F(ArenaEditorObjectsTest, TheMarkerSpinsOnceEveryHundredFramesFacingTheCamera) {
    CArenaCameraActor* camera = Camera(ESACTcameraType_vanity);
    ASSERT_NE(camera, nullptr);
    SetObjectPosition(camera->GetHandle(), MAv3(10, 5, 0)); // along +x of the cursor
    CArenaPropCursorActor* cursor = Cursor(MAv3(0, 0.5f, 0));
    ASSERT_NE(cursor, nullptr);
    // How far the marker's turn about y is from an angle, the whole turns taken out.
    auto yawOff = [&](float angle) {
        const MAq q(GetObjectOrientation(g_pArenaCursor->m_HObjCursor));
        // For a turn about y the quaternion holds the sine of half the angle in y and the cosine
        // in w, so doubling the arctangent gives the angle back. The remainder folds it into half
        // a turn either way, so angles a whole turn apart compare as equal.
        return std::remainder(2.0f * std::atan2(q[1], q[3]) - angle, 2.0f * 3.14159265f);
    };
    const float facing = 3.14159265f - 3.14159265f / 2.0f; // π - atan2(10, 0)
    struct Case {
        int frames;
        float phase;
    } cases[] = {{1, 0.01f}, {24, 0.25f}, {75, 0.0f} /* the hundredth: once round */, {50, 0.5f}};
    for (const Case& c : cases) {
        for (int i = 0; i < c.frames; ++i) cursor->OnUpdate();
        // Compared modulo one turn, because rounding may leave the phase just below 1 instead of
        // just above 0 after a hundred steps.
        EXPECT_NEAR(std::remainder(cursor->m_yOrient - c.phase, 1.0f), 0.0f, 1e-4f) << c.frames;
        EXPECT_NEAR(yawOff(facing + 2.0f * 3.14159265f * c.phase), 0.0f, 1e-3f) << c.frames;
    }
    // Switched off it keeps its phase and still faces the camera.
    cursor->setCursorTypeOff();
    SetObjectPosition(camera->GetHandle(), MAv3(0, 5, 10)); // along +z
    cursor->OnUpdate();
    EXPECT_NEAR(cursor->m_yOrient, 0.5f, 1e-4f);
    EXPECT_NEAR(yawOff(0.0f), 0.0f, 1e-3f) << "π - atan2(0, 10) + π, a whole turn";
}

// Runs one swoop to its end and records the tween after each frame, then uses that record as the
// yardstick for a second swoop with a speed-up in it. The steps must therefore not depend on which
// two views a swoop joins.
TEST_F(ArenaEditorObjectsTest, ASwoopPassesThirtyPercentAfter45FramesPeaksAndArrivesAfter111) {
    ASSERT_NE(Cursor(MAv3(0, 0, 0)), nullptr);
    CArenaCameraActor* camera = Camera(ESACTcameraType_edit);
    ASSERT_NE(camera, nullptr);
    camera->setCameraType(ESACTcameraType_edit);
    EXPECT_EQ(camera->getCameraType(), ESACTcameraType_edit) << "the current mode: nothing";
    camera->setCameraType(ESACTcameraType_vehicle);
    ASSERT_EQ(camera->getCameraType(), ESACTcameraType_swoop);
    EXPECT_EQ(saGetArenaCursorActor()->getCursorType(), ESACTcursorType_off) << "the podium view hides the cursor";
    std::vector<float> tweens;
    float peak = 0.0f;
    int arrived = 0;
    // The limit of 200 keeps a swoop that never ends from hanging the test; arrived would stay 0
    // and fail the check for 111.
    for (int frame = 1; frame <= 200 && !arrived; ++frame) {
        camera->OnUpdate();
        if (frame == 20) {
            camera->setCameraType(ESACTcameraType_vanity); // ignored while the swoop runs
            EXPECT_EQ(camera->m_swoop.camRequested, ESACTcameraType_vehicle);
        }
        // Entry n holds the tween after frame n + 1, so tweens[43] and tweens[44] are the values
        // after 44 and 45 frames.
        tweens.push_back(camera->m_swoop.interpolate.tween);
        peak = std::fmax(peak, camera->m_swoop.interpolate.speed);
        if (camera->getCameraType() != ESACTcameraType_swoop) arrived = frame;
    }
    ASSERT_GE(tweens.size(), 45u);
    EXPECT_LE(tweens[43], 0.3f);
    EXPECT_GT(tweens[44], 0.3f);
    EXPECT_NEAR(peak, 0.0135f, 1e-6f);
    EXPECT_EQ(arrived, 111);
    EXPECT_EQ(camera->getCameraType(), ESACTcameraType_vehicle);

    // With a speed-up one frame runs two steps.
    camera->setCameraType(ESACTcameraType_edit);
    // Nine single steps and one doubled frame make eleven steps, which is entry 10 of the record.
    // The speed-up flag is then down again, so the next frame matches entry 11.
    for (int i = 0; i < 9; ++i) camera->OnUpdate();
    camera->speedUpSwoop();
    camera->OnUpdate();
    EXPECT_NEAR(camera->m_swoop.interpolate.tween, tweens[10], 1e-6f) << "ten frames in, eleven steps";
    EXPECT_EQ(camera->m_swoop.bSpeedupSwoop, 0);
    camera->OnUpdate();
    EXPECT_NEAR(camera->m_swoop.interpolate.tween, tweens[11], 1e-6f) << "then one a frame again";
}

// Elevation 0 to 1 covers 3.6 to 44.1 degrees and zoom 0 to 1 covers 15 to 40 units; half of each
// gives 23.85 degrees and 27.5 units. The view is measured from a point 2.5 above the cursor, and
// orientation is in turns, with 0 placing the camera towards +z and 0.25 towards +x. In the last
// case 40 units back from z -110 would reach about -149.9, so z is held at -125 while the height
// stays as computed.
TEST_F(ArenaEditorObjectsTest, TheEditViewSitsAboveTheCursorByElevationAndZoomInsideTheArena) {
    struct Case {
        const char* what;
        MAv3 cursorAt;
        float elevation, zoom, orientation;
        MAv3 expected;
    } cases[] = {
        {"low and near", MAv3(0, 0, 0), 0, 0, 0.25f,
         MAv3(15 * std::cos(3.6f * kDegree), 15 * std::sin(3.6f * kDegree) + 2.5f, 0)},
        {"high and far", MAv3(0, 0, 0), 1, 1, 0.0f,
         MAv3(0, 40 * std::sin(44.1f * kDegree) + 2.5f, 40 * std::cos(44.1f * kDegree))},
        {"half way", MAv3(10, 1, 20), 0.5f, 0.5f, 0.5f,
         MAv3(10, 1 + 27.5f * std::sin(23.85f * kDegree) + 2.5f, 20 - 27.5f * std::cos(23.85f * kDegree))},
        {"behind the cursor lies the far wall: held at z -125", MAv3(0, 0, -110), 0, 1, 0.5f,
         MAv3(0, 40 * std::sin(3.6f * kDegree) + 2.5f, -125)},
    };
    CArenaPropCursorActor* cursor = Cursor(MAv3(0, 0, 0));
    CArenaCameraActor* camera = Camera(ESACTcameraType_edit);
    ASSERT_TRUE(cursor && camera);
    // Freezing stops the pad from acting but not the view from being placed, so each case's values
    // can be set by hand and one update shows the result. The cursor check afterwards proves that
    // the pushed stick was ignored.
    camera->setFlagFreezeCam(1);
    s_pad.fAnalogueLeftX = 1.0f; // frozen: the pad moves nothing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetObjectPosition(g_pArenaCursor->m_HObjCursor, c.cursorAt);
        camera->m_edit.elevation = c.elevation;
        camera->m_edit.zoom = c.zoom;
        camera->m_edit.orientation = c.orientation;
        camera->OnUpdate();
        ExpectNear(GetObjectPosition(camera->GetHandle()), c.expected, 2e-3f);
        ExpectNear(cursor->GetCursorPosition(), c.cursorAt);
    }
}

// Moves are relative to the view: at orientation 0.5 the camera looks along +z, so right is -x,
// and at 0.25 it looks along -x, so right is -z. The step grows with zoom, 0.1 a frame right in
// and 0.75 at half. A fully pressed pad button of 255 counts as much as a full stick.
TEST_F(ArenaEditorObjectsTest, TheEditViewDrivesTheCursorAlongItsHeadingWithTheLongerOfStickAndPad) {
    struct Case {
        const char* what;
        float stickX, stickY;
        u8 right, up;
        float orientation, zoom;
        MAv3 move;
    } cases[] = {
        {"stick right, looking along +z", 1.0f, 0, 0, 0, 0.5f, 0.5f, MAv3(-0.75f, 0, 0)},
        {"pad right beats a light stick", 0.3f, 0, 255, 0, 0.5f, 0.5f, MAv3(-0.75f, 0, 0)},
        {"stick right, turned a quarter", 1.0f, 0, 0, 0, 0.25f, 0.5f, MAv3(0, 0, -0.75f)},
        {"pad up, zoomed right in", 0, 0, 0, 255, 0.5f, 0.0f, MAv3(0, 0, 0.1f)},
        {"inside the dead zone: still", 0.2f, -0.2f, 0, 0, 0.5f, 0.5f, MAv3(0, 0, 0)},
    };
    CArenaPropCursorActor* cursor = Cursor(MAv3(0, 0, 0));
    CArenaCameraActor* camera = Camera(ESACTcameraType_edit);
    ASSERT_TRUE(cursor && camera);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each update moves the cursor, so it goes back to the origin for the expected position to
        // equal one frame's move.
        SetObjectPosition(g_pArenaCursor->m_HObjCursor, MAv3(0, 0, 0));
        camera->m_edit.orientation = c.orientation;
        camera->m_edit.zoom = c.zoom;
        s_pad = {};
        s_pad.fAnalogueLeftX = c.stickX;
        s_pad.fAnalogueLeftY = c.stickY;
        s_pad.iRight = c.right;
        s_pad.iUp = c.up;
        camera->OnUpdate();
        ExpectNear(cursor->GetCursorPosition(), c.move, 1e-4f);
    }
}

// Held from frame 1, the button turns the toy at 1, at 1 + 28 = 29 and at 29 + 7 = 36; the next
// turn would fall on 43, after the release at 41. L1 adds 1/24 each time and L2 takes it away, so
// the headings run 1, 2, 3 and then 2 twenty-fourths.
TEST_F(ArenaEditorObjectsTest, TheTurnButtonsTurnAtOnceThenRepeatAfter28FramesAndEvery7) {
    CArenaActorGroup* g = Crate(MAv3(0, 0, 0));
    CArenaPropCursorActor* cursor = Cursor(MAv3(0, 0, 0));
    CArenaCameraActor* camera = Camera(ESACTcameraType_edit);
    ASSERT_TRUE(g && cursor && camera);
    cursor->setCursorTypeToyGroup(g);
    std::vector<int> turnedAt;
    std::vector<float> headings;
    // Holds the two buttons at the given values for a number of frames and notes the frames on
    // which the heading changed. The last argument is the number of the stretch's first frame, so
    // the frames of successive calls count on.
    auto run = [&](int frames, u8 l1, u8 l2, int from) {
        for (int f = 0; f < frames; ++f) {
            s_pad.iL1 = l1;
            s_pad.iL2 = l2;
            const float before = g->GetOrientY();
            camera->OnUpdate();
            if (std::fabs(g->GetOrientY() - before) > 1e-4f) { // a step, not the rounding of a move
                turnedAt.push_back(from + f);
                headings.push_back(g->GetOrientY());
            }
        }
    };
    run(40, 255, 0, 1);  // held from frame 1
    run(3, 0, 0, 41);    // let go
    run(2, 0, 255, 44);  // the other way: at once
    EXPECT_EQ(turnedAt, (std::vector<int>{1, 29, 36, 44}));
    ASSERT_EQ(headings.size(), 4u);
    EXPECT_NEAR(headings[2], 3.0f / 24, 1e-5f);
    EXPECT_NEAR(headings[3], 2.0f / 24, 1e-5f);
}

TEST_F(ArenaEditorObjectsTest, ThePodiumOrbitSpeedsUpToItsPaceEightAwayAndFourUp) {
    ASSERT_NE(Cursor(MAv3(0, 0, 0)), nullptr);
    // A podium in the open, clear of the barrier's lift.
    ASSERT_NE(Objects().createToyGroup(SA_ETG_Podium, MAv3(-40, 0, 0), 0.25f, 0), nullptr);
    CArenaCameraActor* camera = Camera(ESACTcameraType_edit);
    ASSERT_NE(camera, nullptr);
    camera->setCameraType(ESACTcameraType_vehicle);
    // The swoop into the podium view takes 111 frames, and the orbit's own values are read only
    // after it has arrived.
    for (int i = 0; i < 111; ++i) camera->OnUpdate();
    ASSERT_EQ(camera->getCameraType(), ESACTcameraType_vehicle);
    const MAv3 podium = Objects().getPodiumPos();
    const float start = camera->m_vehicle.interpolate.tween;
    EXPECT_EQ(start, Objects().getPodiumOri());
    // Distance and height must hold on every frame, not just at the end. A speed of 0.0004 after
    // ten frames is 0.00004 a frame; at that rate 0.0025 is reached in the 63rd, so a hundred
    // frames go well past the limit.
    for (int k = 1; k <= 100; ++k) {
        camera->OnUpdate();
        const MAv3 at = GetObjectPosition(camera->GetHandle());
        const float dx = at.x() - podium.x(), dz = at.z() - podium.z();
        ASSERT_NEAR(std::sqrt(dx * dx + dz * dz), 8.0f, 1e-3f) << k;
        ASSERT_NEAR(at.y(), podium.y() + 4.0f, 1e-4f) << k;
        if (k == 10) { EXPECT_NEAR(camera->m_vehicle.interpolate.speed, 0.0004f, 1e-7f); }
    }
    EXPECT_NEAR(camera->m_vehicle.interpolate.speed, 0.0025f, 1e-7f) << "capped";
}

TEST_F(ArenaEditorObjectsTest, TheShowNeverPlaysACurveTwiceInARowAndIsNotHeldInsideTheArena) {
    // Set before the camera is made, because creating it in this mode already draws twice: first
    // for the curve, then for the direction.
    s_rands = {0.1f, 0.9f, 0.7f, 0.2f, 0.45f, 0.55f, 0.3f};
    CArenaCameraActor* camera = Camera(ESACTcameraType_vanity);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->m_vanity.curve, 0) << "trunc(0.1 * 5)";
    EXPECT_FALSE(camera->m_vanity.bReverse) << "0.9 is not below 0.5";
    bool advancedBy[3] = {};
    for (int i = 0; i < 40; ++i) {
        const int before = camera->m_vanity.curve;
        // Puts the show just short of its curve's end, so that the single update below finishes it
        // and picks the next curve.
        camera->m_vanity.pointTween = 0.999f;
        camera->OnUpdate();
        // Adding 5 keeps the step positive when the curve number wraps: from 4 to 0 gives (0 - 4 +
        // 5) % 5 = 1. A step of 0 would be the same curve again, and 1 and 2 are the only indices
        // used in advancedBy.
        const int step = (camera->m_vanity.curve - before + 5) % 5;
        ASSERT_TRUE(step == 1 || step == 2) << i;
        advancedBy[step] = true;
        EXPECT_EQ(camera->m_vanity.pointTween, 0.0f);
    }
    EXPECT_TRUE(advancedBy[1] && advancedBy[2]);

    // Curve 3 starts in a corner the other views are kept out of.
    camera->m_vanity.curve = 3;
    camera->m_vanity.pointTween = 0.0f;
    camera->m_vanity.bReverse = false;
    // With the show frozen the tween stays at 0, so the update places the camera exactly on the
    // curve's first point and the position can be compared with it.
    camera->setFlagFreezeCam(1);
    camera->OnUpdate();
    EXPECT_EQ(camera->m_vanity.pointTween, 0.0f) << "frozen: the show stands still";
    ExpectNear(GetObjectPosition(camera->GetHandle()), MAv3(225, 15, 110));
}

} // namespace
} // namespace kvtest
