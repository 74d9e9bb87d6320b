// The game's physics set-up and callbacks: collision groups, the level's static objects, terrain
// from the grid, the material table, contact messages, and whole scenes on a terrain grid.
#include "Mission/BaseObject.h"
#include "Mission/ObjectRecord.h"
#include "Mission/Mission.h"
#include "Mission/ObjectPhysics.h"
#include "Mission/ObjectSnapshot.h"
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"
#include "System/PhysicsSetup.h"
#include "System/Serialise.h"
#include "System/System.h"
#include "grid/GridWriter.h"
#include "pdl/PdlWriter.h"
#include "physics/broadphase/bpBroadPhase.h"
#include "physics/objects/phObject.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Tests how the game sets up the physics engine and answers its callbacks, then runs whole scenes
// on a terrain grid and checks the bytes of object snapshots. CContactActor copies each contact
// message into the shared Inbox, where the tests read who was told what and in which order. The
// PhysicsSetup fixture resets the state that outlives a test, makes bodies and ties them to
// actors. Some tests call the callbacks directly with a hand-made frame, while others let
// phEngineRun reach them. Actors must be deleted before the engine is destroyed, which TearDown
// sees to.
struct Received {
    HOBJECT target;
    DWORD id;
    DWORD other;
    COLLISIONINFO info;
};

// One list for the whole process, made at the first call. SetUp empties it, and a test that looks
// at a second round of messages clears it again itself.
std::vector<Received>& Inbox()
{
    static std::vector<Received> s;
    return s;
}

class CContactActor : public CBaseObject {
    DECLARE_CREATECLASS(CContactActor)
public:
    // The answer to a pre-collision message, 1 for accept. An actor whose handle is s_hRefuser
    // answers 0 whatever this holds.
    static inline DWORD s_dwAnswer = 1;
    static inline HOBJECT s_hRefuser = nullptr;
    DWORD MessageHandler(_tagMESSAGE* m) override
    {
        if (m->dwMessageID == MSG_PRECOLLISION || m->dwMessageID == MSG_COLLISION) {
            // The contact data is copied out of the message, so a test can read it after the
            // callback has returned.
            Inbox().push_back({m->hTarget, m->dwMessageID, m->dwParam, *static_cast<COLLISIONINFO*>(m->pParam)});
            if (m->dwMessageID == MSG_PRECOLLISION)
                return m->hTarget == s_hRefuser ? 0 : s_dwAnswer;
            return 1;
        }
        return CBaseObject::MessageHandler(m);
    }
};
IMPLEMENT_CREATECLASS(CContactActor, "CBaseObject", 0)

// A terrain grid of 8 x 8 cells of 4 m from (-16, -16), one plane for all, material 3: two
// triangles from the grid writer, resolved in a heap block.
struct Grid {
    char* section = nullptr;
    TCworldGrid* grid = nullptr;
    explicit Grid(MAv3 normal = MAv3(0, 1, 0), float d = 0.0f, int matRef = 3)
    {
        // The normal is brought to unit length but d is used as given, so d is a distance along
        // the unit normal: (0, 1, 0) with d = -2 is the plane y = 2.
        normal = normal.getNormal();
        const std::array<float, 4> plane{normal[0], normal[1], normal[2], d};
        // The corners stay at y = 0 whatever the plane is. They settle which cells the triangles
        // cover in x and z, while the heights the tests expect come from the plane.
        const std::vector<kvgrid::Triangle> tris{{{{{-16, 0, -16}, {16, 0, -16}, {16, 0, 16}}}, matRef, plane},
                                                 {{{{-16, 0, -16}, {16, 0, 16}, {-16, 0, 16}}}, matRef, plane}};
        kvgrid::Layout layout;
        layout.originX = layout.originZ = -16.0f;
        layout.cellSize = 4.0f;
        layout.columns = layout.rows = 8;
        const std::vector<uint8_t> bytes = kvgrid::Write(tris, layout);
        // The grid is resolved in place, so the bytes go into a block that lives as long as this
        // object and is freed in the destructor.
        section = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
        std::memcpy(section, bytes.data(), bytes.size());
        EXPECT_EQ(tcGridResolve(section, &grid), 0);
    }
    ~Grid() { HeapFree(section); }
    // A copy would hold the same block, and the two destructors would free it twice.
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
};

struct PhysicsSetup : ::testing::Test {
    void SetUp() override
    {
        // A static local is initialised once, so the heap is set up by the first test and kept for
        // those that follow.
        static const bool heap = [] { HeapInit(); return true; }();
        (void)heap;
        Inbox().clear();
        CContactActor::s_dwAnswer = 1;
        CContactActor::s_hRefuser = nullptr;
        // The level and the mission belong to objects that outlive a test, so what an earlier test
        // stored there must be cleared before an engine is created from it.
        level().m_pPhysicsModels = nullptr;
        level().m_pPhysicsHeader = nullptr;
        level().m_pTerrainGrid = nullptr;
        CMission::GetInstance()->m_nTestVolumes = 0;
        CMission::GetInstance()->m_hPlayer = nullptr;
        SetPhysicsMaterialTable(kMaterials, 40);
    }
    void TearDown() override
    {
        // Deleting an actor kills its physics object, which needs the engine still there.
        for (HOBJECT h : m_actors)
            g_pSystem->DeleteObject(h);
        // Reached as well when the test has destroyed its engine already or has not created one.
        g_pSystem->DestroyPhysicsEngine();
        level().m_pTerrainGrid = nullptr;
        SetPhysicsMaterialTable(nullptr, 0);
    }
    static CLevel& level() { return g_pSystem->m_GameWorld; }

    OBobject* Body(PHcollisionModel* m, MAv3 at)
    {
        OBobject* o = nullptr;
        MAq q;
        EXPECT_EQ(phObjectCreate(g_pPhysicsEngine, m, &at, &q, &o), PH_succeeded);
        return o;
    }
    // Creates an actor tied to the body, so that contacts of the body have a handle to send
    // messages to. The body may be null, as in the actor snapshot test. The handle is kept in
    // m_actors for TearDown to delete.
    HOBJECT Actor(OBobject* body)
    {
        _tagCREATESTRUCT cs{};
        cs.uSize = 40;
        cs.pCollision = body;
        HOBJECT h = g_pSystem->CreateActor("CContactActor", &cs);
        EXPECT_NE(h, nullptr);
        m_actors.push_back(h);
        return h;
    }
    static PHcollisionModel* Box(float x, float y, float z, int material = 1)
    {
        return mmGetModel(kvpdl::Load({kvpdl::Model{{kvpdl::Box(x, y, z, material)}, {}}}), 0);
    }
    // A hand-made contact for calling the callbacks directly. The columns carry frame x to world
    // z, frame y to world x and frame z to world y, so the frame vector (0, 2, 0) is (2, 0, 0) in
    // the world. Each object holds velocity, angular velocity, impact point and material, with
    // values that differ between the two sides so that a mix-up shows.
    static PHcollisionFrameInfo Frame()
    {
        PHcollisionFrameInfo info{};
        info.frame.frameToWorld.setColumns(MAv3(0, 0, 1), MAv3(1, 0, 0), MAv3(0, 1, 0));
        // For a pure rotation the transpose is the inverse.
        info.frame.worldToFrame = info.frame.frameToWorld.getTranspose();
        info.object[0] = {MAv3(1, 0, 0), MAv3(0, 0, 1), MAv3(0, 0, -1), 4, {}};
        info.object[1] = {MAv3(0, 2, 0), MAv3(0, 3, 0), MAv3(0, 0, 1), 5, {}};
        return info;
    }

    // Static, so the values stay from one test to the next; a test that depends on them fills the
    // table before running.
    static inline PHYSMATERIAL kMaterials[40] = {};
    std::vector<HOBJECT> m_actors;
};

TEST_F(PhysicsSetup, TheGameCollisionGroups)
{
    ASSERT_EQ(g_pSystem->CreatePhysicsEngine(8, 2, false), 1);
    struct Pair {
        unsigned a, b;
        int value;
    };
    const Pair pairs[] = {
        {0, 0, 2}, {0, 4, 1}, {0, 5, 0}, {2, 2, 0}, {2, 4, 0}, {5, 1, 1}, {1, 1, 0}, {1, 4, 1}, {3, 3, 2},
        {3, 6, 0}, {4, 4, 0}, {6, 8, 0}, {7, 7, 0}, {8, 8, 0}, {9, 0, 2}, {9, 2, 2}, {9, 9, 0}, {4, 0, 1},
        {10, 11, 2}, // not in the table: the library's default
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(phCollisionGroupValue(g_pPhysicsEngine, p.a, p.b), p.value) << p.a << "," << p.b;
        // The order of the two groups must not matter, so each pair is asked both ways round.
        EXPECT_EQ(phCollisionGroupValue(g_pPhysicsEngine, p.b, p.a), p.value) << p.b << "," << p.a;
    }
}

TEST_F(PhysicsSetup, GeometryCountsAndMissionVolumes)
{
    struct Case {
        bool volumes;
        int missionVolumes;
        unsigned capacity;
    };
    // The capacity is the 3 asked for plus room for volumes: nothing without them, 100 when the
    // mission gives no count (103), and the mission's own count when it has one (3 + 7 = 10).
    for (const Case c : {Case{false, 0, 3}, Case{true, 0, 103}, Case{true, 7, 10}}) {
        CMission::GetInstance()->m_nTestVolumes = c.missionVolumes;
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(4, 3, c.volumes), 1);
        EXPECT_EQ(g_pPhysicsEngine->geometry.capacity, c.capacity);
        EXPECT_TRUE(hw::InMainMemory(g_pPhysicsMemory));
    }
    g_pSystem->DestroyPhysicsEngine();
    // Both globals must be null after the engine is gone, since other code reaches the engine
    // through them.
    EXPECT_EQ(g_pPhysicsEngine, nullptr);
    EXPECT_EQ(g_pPhysicsMemory, nullptr);
}

// Level data in the form the engine set-up reads: a header with a count of 3 and a guest address
// of the transforms, which stand 10 apart along x. The second model has material 19, unlike the
// other two, and is the one whose line check differs in the test.
struct StaticLevel {
    MMmodelList* models;
    _tagPHYSICS_HEADER* header;
    _tagPHYSICS_TRANSFORM* transforms;
    StaticLevel()
    {
        models = kvpdl::Load({kvpdl::Model{{kvpdl::Box(2, 2, 2, 7)}, {}}, kvpdl::Model{{kvpdl::Box(4, 1, 4, 19)}, {}},
                              kvpdl::Model{{kvpdl::Sphere(1, 2)}, {}}});
        // The header and transforms come from the static allocator, as the header stores the
        // transforms' address in guest form.
        header = static_cast<_tagPHYSICS_HEADER*>(hw::StaticAlloc(sizeof(_tagPHYSICS_HEADER), 16, "test"));
        transforms = static_cast<_tagPHYSICS_TRANSFORM*>(hw::StaticAlloc(3 * sizeof(_tagPHYSICS_TRANSFORM), 16, "test"));
        for (int i = 0; i < 3; ++i)
            transforms[i] = {MAv3(10.0f * i, 0, 5), MAq()};
        *header = {3, 0, hw::ToGuest(transforms), 0};
    }
};

TEST_F(PhysicsSetup, TheLevelsStaticObjectsBecomeGeometry)
{
    // Static, so the level data is allocated once even when the test is repeated in one process.
    static StaticLevel s;
    level().m_pPhysicsModels = s.models;
    level().m_pPhysicsHeader = s.header;
    ASSERT_EQ(g_pSystem->CreatePhysicsEngine(4, 1, false), 1);
    // The 1 asked for plus the 3 objects in the level header.
    EXPECT_EQ(g_pPhysicsEngine->geometry.capacity, 4u);
    ASSERT_EQ(utASusedItemsCount(g_pPhysicsEngine->geometry.stack), 3u);
    for (int i = 0; i < 3; ++i) {
        PHgeoObject* g = reinterpret_cast<PHgeoObject*>(g_pPhysicsEngine->geometry.stack->slots[i]);
        EXPECT_EQ(phObjectCollisionGroupGet(&g->head), 2u);
        // The object is recognised by its model and not by its slot, so the check does not depend
        // on the order of placement.
        const bool fluid = g->head.model == mmGetModel(s.models, 1);
        EXPECT_EQ(phObjectGetLineCheck(&g->head), fluid ? 4u : unsigned(OB_LINECHECK_DEFAULT));
    }

    // A pool too small for them: the objects that do not fit are skipped, the rest are placed.
    g_pSystem->DestroyPhysicsEngine();
    // -1 plus the level's 3 objects gives a pool of 2, so the third finds no room. The call still
    // reports success.
    ASSERT_EQ(g_pSystem->CreatePhysicsEngine(4, -1, false), 1);
    EXPECT_EQ(utASusedItemsCount(g_pPhysicsEngine->geometry.stack), 2u);
}

TEST_F(PhysicsSetup, TerrainFromTheGrid)
{
    Grid flat(MAv3(0, 1, 0), -2.0f, 6); // y = 2
    // Here the plane is y = x / 2, so at x = 4 the height is 2, and the unit normal's y is 2 /
    // sqrt 5, about 0.894.
    Grid tilted(MAv3(-1, 2, 0), 0.0f, 8);
    Grid wall(MAv3(1, 0, 0), 0.0f, 9); // a face on its edge
    // Material -1 makes the face count as no ground: the expected answer is the same as outside
    // the grid.
    Grid hole(MAv3(0, 1, 0), 0.0f, -1);
    struct Case {
        TCworldGrid* grid;
        MAv3 point;
        float height;
        float ny;
        int material;
    };
    // The lowest finite float, the height reported where there is no ground. It comes with an
    // upright normal and material 0, so the caller gets a complete answer in that case too.
    const float lowest = -3.4028235e38f;
    const Case cases[] = {
        {nullptr, MAv3(0, 0, 0), lowest, 1.0f, 0},
        {flat.grid, MAv3(1, 9, 1), 2.0f, 1.0f, 6},
        {flat.grid, MAv3(40, 9, 1), lowest, 1.0f, 0}, // outside the grid
        {tilted.grid, MAv3(4, 0, 3), 2.0f, 2.0f / std::sqrt(5.0f), 8},
        {wall.grid, MAv3(1, 0, 1), lowest, 1.0f, 0},
        {hole.grid, MAv3(1, 0, 1), lowest, 1.0f, 0},
    };
    for (const Case& c : cases) {
        level().m_pTerrainGrid = c.grid;
        PHterrainData out{};
        // The point's own y plays no part in the expected height: the flat case asks from above
        // the surface, at 9 over 2, and the tilted one from below it, at 0 under 2.
        MAv3 p = c.point;
        terrainCallback(&p, &out);
        EXPECT_FLOAT_EQ(out.height, c.height);
        EXPECT_NEAR(out.normal[1], c.ny, 1e-6f);
        EXPECT_EQ(out.materialIndex, c.material);
    }
}

TEST_F(PhysicsSetup, MaterialsFromTheTableWithEntryZeroForAnythingElse)
{
    // The first number is the elasticity and the second the friction, as the checks on entry 33
    // show; the third is eT.
    kMaterials[0] = {0.1f, 0.2f, 0.3f, 9};
    kMaterials[33] = {0.55f, 0.84f, 1.0f, 9};
    // The table has 40 entries, so 39 is the last valid index. 40 is the first one past the end,
    // and it gets entry 0's friction of 0.2, as 255 and -1 do.
    for (const auto& c : std::vector<std::pair<int, float>>{{33, 0.84f}, {0, 0.2f}, {40, 0.2f}, {255, 0.2f}, {-1, 0.2f}}) {
        PHmaterialData out{};
        materialCallback(c.first, &out);
        EXPECT_FLOAT_EQ(out.friction, c.second) << c.first;
    }
    PHmaterialData out{};
    materialCallback(33, &out);
    EXPECT_FLOAT_EQ(out.elasticity, 0.55f);
    EXPECT_FLOAT_EQ(out.eT, 1.0f);
}

TEST_F(PhysicsSetup, PreCollisionAsksBThenA)
{
    ASSERT_EQ(g_pSystem->CreatePhysicsEngine(4, 0, false), 1);
    OBobject* a = Body(Box(1, 1, 1), MAv3(0, 0, 0));
    OBobject* b = Body(Box(1, 1, 1), MAv3(0, 5, 0));
    HOBJECT hA = Actor(a), hB = Actor(b);
    PHcollisionFrameInfo info = Frame();
    EXPECT_EQ(preCollisionCallback(&a->head, &b->head, &info), PH_COLLISION_ACCEPT);
    ASSERT_EQ(Inbox().size(), 2u);
    const Received& toB = Inbox()[0];
    const Received& toA = Inbox()[1];
    // The second body's actor is asked first, though the first body leads the argument list.
    EXPECT_EQ(toB.target, hB);
    EXPECT_EQ(toB.id, MSG_PRECOLLISION);
    EXPECT_EQ(toB.other, reinterpret_cast<uintptr_t>(hA));
    // R maps frame (x, y, z) to world (z, x, y): b's impact point (0, 0, 1) lands 1 up from b.
    EXPECT_EQ(toB.info.worldImpactPoint[1], 6.0f);
    EXPECT_EQ(toB.info.axis[1], 1.0f);
    EXPECT_EQ(toB.info.velocity[0], 2.0f);        // R (0, 2, 0)
    EXPECT_EQ(toB.info.angularVelocity[1], 3.0f); // unchanged
    // Each receiver finds its own material first and the other body's second, so the pair is
    // swapped in the message to the other side.
    EXPECT_EQ(toB.info.material[0], 5);
    EXPECT_EQ(toB.info.material[1], 4);
    EXPECT_EQ(toB.info.pOtherObject, &a->head);
    EXPECT_EQ(toB.info.otherVelocity[2], 1.0f);
    EXPECT_EQ(toA.target, hA);
    // Both sides are given one world point, worked from b: 5 + 1 = 6. From a's own position and
    // impact point it would be -1.
    EXPECT_EQ(toA.info.worldImpactPoint[1], 6.0f);
    EXPECT_EQ(toA.info.axis[1], -1.0f);
    EXPECT_EQ(toA.info.material[0], 4);
    EXPECT_EQ(toA.info.pOtherObject, &b->head);

    CContactActor::s_hRefuser = hA;
    // One refusal is enough: b has accepted, and a's 0 still turns the contact down.
    EXPECT_EQ(preCollisionCallback(&a->head, &b->head, &info), PH_COLLISION_REFUSED);
    CContactActor::s_hRefuser = nullptr;
    EXPECT_EQ(preCollisionCallback(&a->head, &b->head, nullptr), PH_COLLISION_ACCEPT);

    // Without a handle on one side the other is still asked; with none, nothing is sent.
    OBobject* loose = Body(Box(1, 1, 1), MAv3(9, 0, 0));
    Inbox().clear();
    EXPECT_EQ(preCollisionCallback(&loose->head, &b->head, &info), PH_COLLISION_ACCEPT);
    ASSERT_EQ(Inbox().size(), 1u);
    EXPECT_EQ(Inbox()[0].target, hB);
    Inbox().clear();
    // Passing the same body twice is a short way to have no handle on either side.
    EXPECT_EQ(preCollisionCallback(&loose->head, &loose->head, &info), PH_COLLISION_ACCEPT);
    EXPECT_TRUE(Inbox().empty());
}

TEST_F(PhysicsSetup, ThePlayersCarEntersAsMaterial33AndIsReportedAs11)
{
    ASSERT_EQ(g_pSystem->CreatePhysicsEngine(4, 0, false), 1);
    OBobject* car = Body(Box(2, 1.5f, 4.5f), MAv3(0, 0, 0));
    OBobject* wall = Body(Box(1, 1, 1), MAv3(0, 5, 0));
    HOBJECT hCar = Actor(car), hWall = Actor(wall);
    // The mission's player handle is what marks this body as the player's car.
    CMission::GetInstance()->m_hPlayer = hCar;
    PHcollisionFrameInfo info = Frame();
    preCollisionCallback(&car->head, &wall->head, &info);
    // The callback changes the caller's frame info in place, from 4 to 33, while the wall's 5 is
    // left alone.
    EXPECT_EQ(info.object[0].materialIndex, 33);
    EXPECT_EQ(info.object[1].materialIndex, 5);
    phObjectMakeHackHeavyCar(car);
    // Filled in afresh, because the call above overwrote the material. As a heavy car the body
    // keeps its 4.
    info = Frame();
    preCollisionCallback(&car->head, &wall->head, &info);
    EXPECT_EQ(info.object[0].materialIndex, 4);

    info = Frame();
    // Set by hand to stand for a contact that the pre-collision step has already changed to 33.
    info.object[0].materialIndex = 33;
    // Away from the origin the world point and the point relative to the car differ: with y = 4
    // they are 3 and -1, so confusing them would show.
    MAv3 moved(3, 4, 5);
    phObjectPositionSet(&car->head, &moved);
    // The pre-collision messages sent above would otherwise be counted with the two expected here.
    Inbox().clear();
    MAv3 impulse(0, 100, 0);
    postCollisionCallback(&car->head, &wall->head, &info, &impulse);
    ASSERT_EQ(Inbox().size(), 2u);
    EXPECT_EQ(Inbox()[0].target, hWall);
    EXPECT_EQ(Inbox()[0].id, MSG_COLLISION);
    // The impulse is given as it acts on the first body, the car; the wall gets it with the sign
    // turned.
    EXPECT_EQ(Inbox()[0].info.impulse[1], -100.0f);
    EXPECT_EQ(Inbox()[0].info.material[1], 11);
    EXPECT_EQ(Inbox()[0].info.velocity[1], 2.0f); // frame velocity, not rotated
    EXPECT_EQ(Inbox()[1].target, hCar);
    EXPECT_EQ(Inbox()[1].info.impulse[1], 100.0f);
    EXPECT_EQ(Inbox()[1].info.material[0], 11);
    EXPECT_EQ(Inbox()[1].info.axis[1], -1.0f);
    // The car's impact point (0, 0, -1) in the frame is (0, -1, 0) in the world, from the car.
    EXPECT_EQ(Inbox()[1].info.worldImpactPoint[1], 4.0f - 1.0f);
    EXPECT_EQ(Inbox()[1].info.objectImpactPoint[1], -1.0f);
    EXPECT_EQ(Inbox()[1].info.objectImpactPoint[0], 0.0f);
}

TEST_F(PhysicsSetup, ACarSizedBoxHittingACrateReportsTheImpulseToBoth)
{
    Grid ground;
    level().m_pTerrainGrid = ground.grid;
    for (PHYSMATERIAL& m : kMaterials)
        m = {0.2f, 0.5f, 1.0f, 1.0f};
    ASSERT_EQ(g_pSystem->CreatePhysicsEngine(4, 0, false), 1);
    // Half the height is 0.75, so the car starts 0.01 above the ground. Its front is at z = -6 +
    // 2.25 = -3.75 and the crate's near face at -0.5, so at 10 m/s it needs about a third of a
    // second of the 0.8 seconds run below.
    OBobject* car = Body(Box(2, 1.5f, 4.5f), MAv3(0, 0.76f, -6));
    phObjectMassSet(car, 1260);
    MAv3 inertia(1921.75f, 1921.75f, 384.35f);
    phObjectMassTensorSet(car, &inertia);
    OBobject* crate = Body(Box(1, 1, 1), MAv3(0, 0.51f, 0));
    phObjectMassSet(crate, 50);
    MAv3 crateInertia(8, 8, 8);
    phObjectMassTensorSet(crate, &crateInertia);
    HOBJECT hCar = Actor(car), hCrate = Actor(crate);
    MAv3 v(0, 0, 10);
    phObjectVelocitySet(car, &v);
    for (int frame = 0; frame < 40; ++frame)
        phEngineRun(g_pPhysicsEngine, 0.02f);
    std::vector<Received> hits;
    // Contacts with no other object are left out, and so are the pre-collision messages, which lie
    // in the same inbox.
    for (const Received& r : Inbox())
        if (r.id == MSG_COLLISION && (r.target == hCar || r.target == hCrate) && r.info.pOtherObject != nullptr)
            hits.push_back(r);
    ASSERT_GE(hits.size(), 2u);
    // One contact reaches both, the impulse with opposite signs; the crate is pushed forward.
    const Received* toCrate = nullptr;
    // The first match on each side is taken: both messages of a contact are sent by one callback,
    // so the first two belong together.
    const Received* toCar = nullptr;
    for (const Received& r : hits) {
        if (r.target == hCrate && r.info.pOtherObject == &car->head && !toCrate)
            toCrate = &r;
        if (r.target == hCar && r.info.pOtherObject == &crate->head && !toCar)
            toCar = &r;
    }
    ASSERT_TRUE(toCrate && toCar);
    EXPECT_EQ(toCrate->other, reinterpret_cast<uintptr_t>(hCar));
    EXPECT_FLOAT_EQ(toCrate->info.impulse[2], -toCar->info.impulse[2]);
    EXPECT_GT(std::fabs(toCar->info.impulse[2]), 0.0f);
    // phObjectVelocity returns a pointer, so [0][2] is the z component of the vector it points to.
    EXPECT_GT(phObjectVelocity(crate)[0][2], 1.0f);
    EXPECT_LT(phObjectVelocity(car)[0][2], 10.0f);
}

TEST_F(PhysicsSetup, TheMaterialTableDecidesFriction)
{
    Grid ground(MAv3(0, 1, 0), 0.0f, 3);
    level().m_pTerrainGrid = ground.grid;
    float travelled[2];
    // The two rounds differ in friction alone, 0.05 and then 1. The whole table is filled because
    // the box uses material 1 and the ground material 3.
    for (int k = 0; k < 2; ++k) {
        for (PHYSMATERIAL& m : kMaterials)
            m = {0.0f, k == 0 ? 0.05f : 1.0f, 1.0f, 1.0f};
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(4, 0, false), 1);
        OBobject* box = Body(Box(1, 1, 1), MAv3(0, 0.5f, 0));
        MAv3 v(5, 0, 0);
        phObjectVelocitySet(box, &v);
        // 50 frames of 0.02 make one second, in which a box that nothing slowed would travel 5.
        for (int frame = 0; frame < 50; ++frame)
            phEngineRun(g_pPhysicsEngine, 0.02f);
        // Read before the engine is destroyed, because the body lives in the engine's memory.
        travelled[k] = (*phObjectPosition(&box->head))[0];
        // Each round gets a new engine, so the second box does not run into the first.
        g_pSystem->DestroyPhysicsEngine();
    }
    EXPECT_GT(travelled[0], travelled[1] + 1.0f) << travelled[0] << " " << travelled[1];
}

TEST_F(PhysicsSetup, ABoxDroppedOnTheGridComesToRestAndSleeps)
{
    Grid ground;
    level().m_pTerrainGrid = ground.grid;
    for (PHYSMATERIAL& m : kMaterials)
        m = {0.2f, 0.6f, 1.0f, 1.0f};
    ASSERT_EQ(g_pSystem->CreatePhysicsEngine(4, 0, false), 1);
    OBobject* box = Body(Box(1, 1, 1), MAv3(0.3f, 3, -0.2f));
    // A small tilt, close to unit length, so the box does not land flat and has to settle onto a
    // face before it can sleep.
    MAq tilt(0.1f, 0.05f, 0.0f, 0.99373f);
    phObjectOrientationSet(&box->head, &tilt);
    int frame = 0;
    // Stops as soon as the box sleeps, and after 300 frames, or 6 seconds, in any case.
    for (; frame < 300 && phObjectMotionType(box) != DY_SLEEPING; ++frame)
        phEngineRun(g_pPhysicsEngine, 0.02f);
    EXPECT_EQ(phObjectMotionType(box), DY_SLEEPING) << "still awake after " << frame << " frames";
    // Resting on a face, the centre of a unit box is half its height above the ground at y = 0.
    EXPECT_NEAR((*phObjectPosition(&box->head))[1], 0.5f, 0.05f);
}

TEST_F(PhysicsSetup, ACylinderRollsDownASlope)
{
    // Falls towards +x, steeper than the 22.5 degrees between the rim samples: on a gentler slope
    // the sampled rim rests on its lowest sample as on a flat.
    Grid slope(MAv3(0.6f, 1, 0), 0.0f, 3);
    // The plane is y = -0.6 x, about 31 degrees from level.
    level().m_pTerrainGrid = slope.grid;
    for (PHYSMATERIAL& m : kMaterials)
        m = {0.1f, 0.9f, 1.0f, 1.0f};
    ASSERT_EQ(g_pSystem->CreatePhysicsEngine(4, 0, false), 1);
    PHcollisionModel* wheel = mmGetModel(kvpdl::Load({kvpdl::Model{{kvpdl::Cylinder(0.5f, 0.4f, 1)}, {}}}), 0);
    // The centre is 0.6 / sqrt(1.36), about 0.514, from the plane measured along its normal, so a
    // wheel of radius 0.5 starts just clear of the slope.
    OBobject* o = Body(wheel, MAv3(0, 0.6f, 0));
    MAq axisAlongZ(0.70710678f, 0, 0, 0.70710678f); // local y (the axis) turned onto z
    phObjectOrientationSet(&o->head, &axisAlongZ);
    for (int frame = 0; frame < 100; ++frame)
        phEngineRun(g_pPhysicsEngine, 0.02f);
    const MAv3 p = *phObjectPosition(&o->head);
    const MAv3 w = *phObjectAngularVelocity(o);
    EXPECT_GT(p[0], 1.0f);
    // Rolling, not sliding: spin about z with the rim speed near the body's speed.
    const float speed = phObjectVelocity(o)->length();
    // With y up, a wheel rolling towards +x turns clockwise seen from +z, which is a negative spin
    // about z.
    EXPECT_LT(w[2], 0.0f);
    // The rim speed is the spin times the radius of 0.5. The margin of 30 percent allows for some
    // slip but not for a wheel that slides without turning.
    EXPECT_NEAR(std::fabs(w[2]) * 0.5f, speed, 0.3f * speed);
}

// The snapshot bytes of a physics body, field by field: motion type, hash, orientation, position,
// velocity, angular momentum, sleep block.
TEST_F(PhysicsSetup, ARealBodysSnapshotHasItsLayoutAndRoundTrips)
{
    ASSERT_EQ(g_pSystem->CreatePhysicsEngine(6, 0, false), 1);
    PHcollisionModel* box = Box(1, 1, 1);
    OBobject* ground = Body(box, MAv3(0, -5, 0));
    OBobject* src = Body(box, MAv3(1, 2, 3));
    // The components differ from each other and from the position, so two fields stored in the
    // wrong order cannot compare equal by chance.
    MAv3 v(4, 5, 6), l(0.5f, 0.25f, 0.125f);
    MAq q(0, 0.6f, 0, 0.8f);
    phObjectOrientationSet(&src->head, &q);
    phObjectVelocitySet(src, &v);
    phObjectAngularMomentumSet(src, &l);
    // Gives the saved body a support, which the check at the end looks for in the restored one.
    _dyAddSupport(&src->dynamics, &ground->dynamics);

    u8 buffer[256] = {};
    CMemoryStream mem;
    mem.Open(buffer, sizeof buffer);
    {
        SerialiseOut out(&mem);
        ASSERT_TRUE(SerialisePhysicsObject(out, src));
    }
    // Two words of 4 bytes, four vectors of 16 and the sleep block of 64: 8 + 64 + 64 = 136.
    ASSERT_EQ(mem.GetPosition(), 136u);
    std::vector<u8> expected;
    auto put = [&](const void* p, size_t n) {
        expected.insert(expected.end(), static_cast<const u8*>(p), static_cast<const u8*>(p) + n);
    };
    const int motion = DY_DYNAMIC;
    const uint32_t hash = phObjectHashValue(&src->head);
    put(&motion, 4);
    put(&hash, 4);
    // Vectors are stored with all four floats, so the fourth is compared as well, whatever it
    // holds.
    put(phObjectOrientation(src), 16);
    put(phObjectPosition(&src->head), 16);
    put(phObjectVelocity(src), 16);
    put(phObjectAngularMomentum(src), 16);
    put(phObjectSleepStats(src), 64);
    EXPECT_EQ(std::vector<u8>(buffer, buffer + 136), expected);
    float y;
    // Past the motion type, the hash, the orientation and the position's x: byte 28 is the
    // position's y.
    std::memcpy(&y, buffer + 4 + 4 + 16 + 4, 4);
    EXPECT_EQ(y, 2.0f); // the orientation comes before the position

    mem.MoveTo(0);
    SerialiseIn in(&mem);
    OBobject* dst = nullptr;
    // This form of the reader expects a 4-byte flag ahead of the body's 136 bytes, with 1 saying
    // that a body follows.
    u32 exists = 1;
    std::vector<u8> withFlag(4 + 136);
    std::memcpy(withFlag.data(), &exists, 4);
    std::memcpy(withFlag.data() + 4, buffer, 136);
    CMemoryStream mem2;
    mem2.Open(withFlag.data(), static_cast<unsigned>(withFlag.size()));
    SerialiseIn in2(&mem2);
    // dst is null on entry, so a new body is made from the model passed in. The saved body is
    // still in the engine, and the two must be different objects.
    ASSERT_TRUE(SerialisePhysicsObject2(in2, &dst, 1000, nullptr, box));
    ASSERT_NE(dst, nullptr);
    ASSERT_NE(dst, src);
    EXPECT_EQ(phObjectHashValue(&dst->head), hash);
    EXPECT_EQ((*phObjectPosition(&dst->head))[2], 3.0f);
    EXPECT_EQ((*phObjectVelocity(dst))[1], 5.0f);
    EXPECT_EQ((*phObjectAngularMomentum(dst))[2], 0.125f);
    EXPECT_EQ(phObjectMotionType(dst), DY_DYNAMIC);
    // The mass is not among the 136 bytes; it comes from the 1000 passed to the call.
    EXPECT_EQ(phObjectMass(dst), 1000.0f);
    // The restored body is supported by the same body as the saved one.
    EXPECT_EQ(_dySupport(&dst->dynamics, 0), &ground->dynamics);
}

TEST_F(PhysicsSetup, SnapshotsRestoreEveryMotionType)
{
    ASSERT_EQ(g_pSystem->CreatePhysicsEngine(6, 0, false), 1);
    PHcollisionModel* box = Box(1, 1, 1);
    // One switch function for each motion type under test, so each type is saved and restored in
    // its own round.
    for (auto make : {phObjectMakeBallistic, phObjectMakeStatic, phObjectMakeSleeping, phObjectMakeHackHeavyCar}) {
        OBobject* src = Body(box, MAv3(1, 2, 3));
        make(src);
        const int motion = phObjectMotionType(src);
        u8 buffer[256] = {};
        CMemoryStream mem;
        mem.Open(buffer, sizeof buffer);
        {
            SerialiseOut out(&mem);
            ASSERT_TRUE(SerialisePhysicsObject(out, src));
        }
        // The target begins at another position and in the type a new body has, so both must come
        // from the snapshot: y has to change from 7 to 2.
        OBobject* dst = Body(box, MAv3(7, 7, 7));
        mem.MoveTo(0);
        SerialiseIn in(&mem);
        // This form reads into an existing body and needs no flag in front, unlike
        // SerialisePhysicsObject2.
        ASSERT_TRUE(SerialisePhysicsObject(in, dst));
        EXPECT_EQ(phObjectMotionType(dst), motion);
        EXPECT_EQ((*phObjectPosition(&dst->head))[1], 2.0f);
        // The four rounds create eight bodies and the pool holds six, so both are released at the
        // end of each round.
        phObjectKill(&src->head);
        phObjectKill(&dst->head);
    }
}

} // namespace

namespace {

// An actor's snapshot: handle flags, frame reference, orientation matrix, position, object flags.
TEST_F(PhysicsSetup, AnActorsSnapshotHasItsLayout)
{
    // No physics body and no engine are needed here: the snapshot covers the actor's own record.
    HOBJECT h = Actor(nullptr);
    // The handle is opaque to callers; cast to _tagHANDLE it leads to the object record whose
    // fields are saved.
    _tagOBJECT* r = static_cast<_tagHANDLE*>(h)->pObject;
    ASSERT_NE(r, nullptr);
    // Four different bytes, so a change of byte order would show.
    r->uFrameReference = 0x11223344;
    r->matOrientation = MAm4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    r->vectPosition = MAv4(21, 22, 23, 1);
    r->uFlags = 0x55;
    u8 buffer[128] = {};
    CMemoryStream mem;
    mem.Open(buffer, sizeof buffer);
    {
        SerialiseOut out(&mem);
        ASSERT_TRUE(SerialiseObjectHandle(h, out));
    }
    ASSERT_EQ(mem.GetPosition(), 4u + 4u + 64u + 16u + 4u);
    // Read from the handle, as the test does not choose these flags itself.
    const u32 handleFlags = static_cast<_tagHANDLE*>(h)->uFlags;
    // The offsets follow from the sizes: handle flags at 0, frame reference at 4, matrix at 8,
    // position at 8 + 64 = 72 and object flags at 72 + 16 = 88, which makes 92 bytes.
    std::vector<u8> expected(92);
    std::memcpy(&expected[0], &handleFlags, 4);
    std::memcpy(&expected[4], &r->uFrameReference, 4);
    for (int i = 0; i < 16; ++i) {
        // The matrix was built from 1 to 16, so element i must be i + 1: the floats are stored in
        // the order the constructor takes them.
        const float f = static_cast<float>(i + 1);
        std::memcpy(&expected[8 + 4 * static_cast<size_t>(i)], &f, 4);
    }
    const float pos[4] = {21, 22, 23, 1};
    std::memcpy(&expected[72], pos, 16);
    const u32 flags = 0x55;
    std::memcpy(&expected[88], &flags, 4);
    EXPECT_EQ(std::vector<u8>(buffer, buffer + 92), expected);
}

} // namespace
