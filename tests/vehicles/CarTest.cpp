// The car actor: its part tree built from a vehicle file, set-up and settling on flat ground,
// the message table, drawing at rest, and the inert car of a model that did not load.
#include "CarFixture.h"
#include "VehicleFixture.h"

#include "Actors/Panel.h"
#include "Renderer/BasicRenderer.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Geometry.h"
#include "Frontend/FrontendGlobals.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "Actors/Wheel.h"
#include "SoundObj/SoundObj.h"
#include "physics/objects/obObject.h"

#include <cmath>
#include <optional>
#include <set>

namespace {

using kvtest::CarScene;

// Builds cars from vehicle files written in memory and checks what comes out: the part tree, the
// physics body, the replies to messages and the render instances queued by a draw. A test puts a
// file in place first, lays the ground if wheels are to find it, and then makes the car, because
// loading and settling happen while the car is being created. Later steps drive the car by
// numbered messages and read its fields directly. The garage, the mission, the frame counter, the
// renderer's field of view and the render queue are shared between tests, so a test that changes
// one clears or restores it.
std::vector<s32> TypesInOrder(Part* root)
{
    std::vector<s32> types;
    // The callback captures nothing, so the address of the vector travels through Traverse's char*
    // argument and is cast back inside. A null root gives an empty list.
    if (root)
        root->Traverse([](Part* p, char* d) { reinterpret_cast<std::vector<s32>*>(d)->push_back(p->Type()); },
                       reinterpret_cast<char*>(&types));
    return types;
}

// Adds nothing to the scene: TEST_F takes the suite's name from the class, so this and the two
// empty classes further down only sort the tests into groups.
class CarTree : public CarScene {};

TEST_F(CarTree, BuiltFromTheFile)
{
    Disc(van::Write(van::CanonicalCar()));
    Car* car = Make(0, MAv3(0, 5, 0));
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->GetVehicle(), nullptr);
    // A node comes before its children, and those before its next sibling: the body (1), its four
    // wheels (2), three points (12, 15, 17), then the bonnet (1) followed by the point that hangs
    // from it (11).
    EXPECT_EQ(TypesInOrder(car->GetParts()), (std::vector<s32>{1, 2, 2, 2, 2, 12, 15, 17, 1, 11}));
    EXPECT_EQ(car->GetWheelCount(), 4);
    EXPECT_EQ(car->drivenWheelCount, 2);
    EXPECT_EQ(car->GetTotalAttachWheels(), 4);
    EXPECT_EQ(car->GetWheel(2), car->drivenWheels[0]) << "the rear wheels are driven";
    EXPECT_EQ(car->GetDrivingWheel(1), car->GetWheel(3));
#ifdef NDEBUG
    EXPECT_EQ(car->GetDrivingWheel(2), nullptr) << "a debug check, null in release builds";
    EXPECT_EQ(car->GetWheel(4), nullptr);
#endif
    EXPECT_FLOAT_EQ(car->cp.radiusOfDrivenWheels, 0.3f);
    EXPECT_FLOAT_EQ(car->GetChaseCameraDist(), 8.0f);
    EXPECT_FLOAT_EQ(car->GetChaseCameraHeight(), 1.25f);
    // The tree has no point of type 13. With true as the second argument the car admits this with
    // null; with false it hands out a default position or direction, so such a caller has
    // something to read.
    EXPECT_EQ(car->GetCosmeticPosition(13, true), nullptr);
    EXPECT_FLOAT_EQ(car->GetCosmeticPosition(13, false)->x(), 0.0f);
    EXPECT_EQ(car->GetCosmeticDirection(13, false), &Cosmetic::DEFAULT_DIRECTION);
    // Engine, driver's seat: registered for updating; the engine marks its parent panel.
    EXPECT_EQ(car->nCosmeticsToUpdate, 2);
    EXPECT_NE(car->driverCosmetic, nullptr);
    // The wheels and the body's own points come earlier in the sibling chain, so the loop steps
    // past them to the first panel. It tests the pointer before the type, so a chain without a
    // panel ends in null and fails the assertion.
    Part* bonnet = car->GetParts()->child;
    while (bonnet && bonnet->Type() != VPART_PANEL)
        bonnet = bonnet->sibling;
    ASSERT_NE(bonnet, nullptr);
    EXPECT_EQ(bonnet->part->subType, 14);
    EXPECT_EQ(car->numCarLods, 1);
}

// A car holds 18 wheels and 6 driven ones in its tables. Twenty wheels of which eight drive:
// the first 18 are stepped, the last two are built, drawn and counted on the car but never
// stepped; every driven wheel stepped takes its share of the power (2 / 8), though only six are
// listed as driving wheels.
TEST_F(CarTree, WheelsBeyondTheCarsTablesAreBuiltAndTheDrivenOnesShareThePower)
{
    Disc(van::Write(van::Variant("wheels20")));
    Ground();
    Car* car = Make(0, MAv3(0, 1, 0));
    ASSERT_NE(car, nullptr);
    // The two counts differ on purpose: GetWheelCount is the number of wheels held in the table
    // and bounds GetWheel, while GetTotalAttachWheels counts those in the tree.
    EXPECT_EQ(car->GetWheelCount(), 18);
    EXPECT_EQ(car->GetTotalAttachWheels(), 20);
    EXPECT_EQ(car->drivenWheelCount, 8);
    EXPECT_EQ(car->DrivenWheelsHeld(), 6);
    // Axles count from 0 with two wheels each, so the listed driving wheels are 4 to 9 and entry 5
    // is wheel 4 + 5 = 9. Wheels 10 and 11, on axle 5, drive without an entry.
    EXPECT_EQ(car->GetDrivingWheel(5), car->GetWheel(9)) << "axles 2 to 4 are listed";
#ifdef NDEBUG
    EXPECT_EQ(car->GetDrivingWheel(6), nullptr) << "a debug check, null in release builds";
#endif
    // Emptied so that the set below holds models from this one draw. Being a set, it tells whether
    // a wheel's model was drawn, not how often.
    kvtest::Queued().clear();
    car->Render();
    std::set<const RendererModel*> drawn;
    for (const CarRenderInstance& q : kvtest::Queued())
        drawn.insert(q.model);
    std::vector<const RendererModel*> wheelModels;
    // The wheels are collected from the tree because GetWheel stops at 18 and would miss the last
    // two. Each is known by the first level of its model, so the twenty wheels need to be drawn at
    // that level to be found.
    car->GetParts()->Traverse(
        [](Part* p, char* d) {
            if (p->Type() == VPART_WHEEL)
                reinterpret_cast<std::vector<const RendererModel*>*>(d)->push_back(
                    static_cast<Wheel*>(p)->wheel->model->model[0].get());
        },
        reinterpret_cast<char*>(&wheelModels));
    ASSERT_EQ(wheelModels.size(), 20u);
    for (size_t i = 0; i < wheelModels.size(); ++i)
        EXPECT_EQ(drawn.count(wheelModels[i]), 1u) << "wheel " << i;
    // Each driven wheel stepped pushes with 2 / 8 of the thrust (the model's preset has power 100).
    Wheel* driven = car->GetWheel(11); // axle 5: driving, though not listed
    ASSERT_TRUE(driven->IsDriven());
    // A round thrust and a cleared impulse: after the single call below, the impulse holds what
    // this one wheel added and nothing from earlier steps.
    car->cp.thrustPostBraking = 100.0f;
    car->cp.impulse = MAv3(0, 0, 0);
    MAm4 M = driven->WorldMatrix(*phObjectTransform(&car->GetBody()->head));
    // The contact frame is made by hand, as no probe has run for this call. N points down into the
    // ground; N x the wheel's x axis gives the rolling direction, and N x that gives the sideways
    // one, so entry 0 must be set before entry 1. For an unturned wheel, (0, -1, 0) x (1, 0, 0) =
    // (0, 0, 1), which is forward.
    const MAv3 N(0, -1, 0);
    driven->m_ContactFrame[2] = N;
    driven->m_ContactFrame[0] = N.cross(MAv3(M[0])).getNormal();
    driven->m_ContactFrame[1] = N.cross(driven->m_ContactFrame[0]);
    float groundSpeed = 0;
    MAv3 zero(0, 0, 0);
    driven->ApplyTyreForces(*car, 0.0f, 1.0f, MAv3(M[3]), zero, zero, M, groundSpeed);
    // The dot product keeps the part along the rolling direction, so sideways force does not
    // count. Expected is 100 x 2 / 8 = 25; sharing among the six listed wheels instead would give
    // 33.3.
    EXPECT_NEAR(car->cp.impulse.dot(driven->m_ContactFrame[0]), 100.0f * 2.0f / 8.0f, 1e-3f);
    // Stepped on the ground for a while, the eighteen find it and the car stays on its wheels.
    SendMessage(car->GetThisObject(), 386);
    // Message 386 has ended the car's static state, without which it would not move. Fifty steps
    // of 0.02 make one second; each runs the physics, then advances the frame, then lets the car
    // update from the new state.
    for (int f = 0; f < 50; ++f) {
        phEngineRun(g_pPhysicsEngine, 0.02f);
        CBase::IncreaseGameFrame();
        SendMessage(car->GetThisObject(), MSG_UPDATE);
    }
    // The frame counter is static in CBase, so its fifty frames would otherwise carry over into
    // the next test.
    CBase::ResetGameFrame();
    for (int i = 0; i < car->GetWheelCount(); ++i)
        EXPECT_TRUE(car->GetWheel(i)->IsTouchingGround()) << i;
    // Row 1 of the transform is the car's up axis and its y component is the cosine of the tilt,
    // so 0.99 allows about 8 degrees.
    EXPECT_GT((*phObjectTransform(&car->GetBody()->head))[1][1], 0.99f);
}

// Children form a sibling chain, and a wheel that is declined takes the rest of its chain with it.
// What survives VCREATE_NO_WHEELS therefore depends on where the wheels stand in the file, which
// is why both orders are tried.
TEST_F(CarTree, DeclinedWheelDropsItsFollowingSiblings)
{
    struct Case {
        unsigned createFlags;
        std::vector<s32> types;
    } cases[] = {
        {0, {1, 2, 2, 2, 2, 12, 15, 17, 1, 11}},
        {VCREATE_NO_WHEELS, {1}}, // the first child is a wheel: everything after it goes too
    };
    van::Vehicle wheelsLast = van::CanonicalCar();
    // Moves the first four children, the wheels, to the end. The order becomes 12, 15, 17, the
    // bonnet with its point, and then the wheels, so nothing is left after them to be lost.
    std::rotate(wheelsLast.root.children.begin(), wheelsLast.root.children.begin() + 4, wheelsLast.root.children.end());
    for (const Case& c : cases) {
        Disc(van::Write(van::CanonicalCar()));
        Car* car = Make(0, MAv3(0, 5, 0), c.createFlags);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(TypesInOrder(car->GetParts()), c.types) << c.createFlags;
        EXPECT_EQ(car->GetWheelCount(), c.createFlags ? 0 : 4);
    }
    // Wheels recorded last: only they go.
    Disc(van::Write(wheelsLast));
    // The garage holds loaded models by id, and model 0 was loaded from the file with its wheels
    // first. It is emptied and started again so that the next car is built from the reordered
    // file.
    garage.DeleteAll();
    garage.Initialise();
    Car* car = Make(0, MAv3(0, 5, 0), VCREATE_NO_WHEELS);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(TypesInOrder(car->GetParts()), (std::vector<s32>{1, 12, 15, 17, 1, 11}));
}

TEST_F(CarTree, FramesOfTheWalk)
{
    Disc(van::Write(van::CanonicalCar()));
    Car* car = Make(0, MAv3(0, 5, 0));
    ASSERT_NE(car, nullptr);
    struct Seen {
        s32 type;
        MAv3 at;
    };
    std::vector<Seen> seen;
    MAm4 identity = MAm4::CreateIdentity();
    car->GetParts()->TraverseAndTransform(
        [](Part* p, Car*, MAm4* m, void* d) {
            // Row 3 of the matrix is the translation. It is copied out during the call, so the
            // list does not depend on what happens to the matrix once the walk moves on.
            static_cast<std::vector<Seen>*>(d)->push_back({p->Type(), MAv3((*m)[3][0], (*m)[3][1], (*m)[3][2])});
        },
        car, &identity, &seen);
    ASSERT_EQ(seen.size(), 10u);
    // The wheels sit at 0.3 - 0.027 = 0.273, a little below the height of 0.3.
    const float wheelY = 0.3f - (0.327f - 0.3f);
    // Wheels and panels are visited with their own frames, but a point is visited with the frame
    // of the part it hangs from. That is why the three points on the body are expected at the
    // origin.
    struct Expect {
        s32 type;
        float x, y, z;
    } expect[] = {{1, 0, 0, 0},      {2, 0.75f, wheelY, 1.3f}, {2, -0.75f, wheelY, 1.3f}, {2, 0.75f, wheelY, -1.3f},
                  {2, -0.75f, wheelY, -1.3f}, {12, 0, 0, 0}, {15, 0, 0, 0}, {17, 0, 0, 0},
                  {1, 0, 0.6f, 1.5f}, // the bonnet: its own frame
                  {11, 0, 0.6f, 1.5f}}; // a point under the bonnet: the bonnet's frame
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].type, expect[i].type) << i;
        EXPECT_NEAR(seen[i].at.x(), expect[i].x, 1e-5f) << i;
        EXPECT_NEAR(seen[i].at.y(), expect[i].y, 1e-5f) << i;
        EXPECT_NEAR(seen[i].at.z(), expect[i].z, 1e-5f) << i;
    }
    // The bonnet is the last child of the body, so following the siblings to the end finds it, and
    // the engine point is its child. GetParentXF must then give the bonnet's place, z = 1.5.
    Part* engine = car->GetParts()->child;
    while (engine->sibling)
        engine = engine->sibling;
    engine = engine->child;
    ASSERT_EQ(engine->Type(), 11);
    EXPECT_NEAR(engine->GetParentXF()[3][2], 1.5f, 1e-6f);
}

TEST_F(CarTree, RootCosmeticHasTheIdentityFrame)
{
    van::Vehicle v;
    // A point of type 12 as the root has no parent to ask for a frame, so GetParentXF has to fall
    // back on the identity. Its x of 5 comes back below as the chase camera's distance.
    v.root = van::CosmeticPart(12, {5, 1, 0});
    Disc(van::Write(v));
    Car* car = Make(0, MAv3(0, 5, 0));
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->GetParts(), nullptr);
    const MAm4 xf = car->GetParts()->GetParentXF();
    const MAm4 id = MAm4::CreateIdentity();
    // Compared byte by byte, so even a -0.0 in place of a 0.0 would fail.
    EXPECT_EQ(std::memcmp(&xf, &id, sizeof xf), 0);
    EXPECT_FLOAT_EQ(car->GetChaseCameraDist(), 5.0f);
}

TEST_F(CarTree, DestroyFreesEveryNodeOnce)
{
    Disc(van::Write(van::CanonicalCar()));
    garage.Get(0, nullptr); // the archive's directory is read once, on the first open
    garage.Release(0);
    // The car's engine sound brings the sound driver up; the driver's loader and its heap client
    // stay for the program's life, so they come up before the count.
    SoundHack driver;
    // The baseline is taken after the one-time allocations above and before the car. Both the
    // total and the number of blocks must return to it, so a node that is not freed shows up.
    const unsigned used = totalUsed;
    const int blocks = numUsedBlocks;
    HOBJECT h = nullptr;
    Car* car = Make(0, MAv3(0, 5, 0), 0, &h);
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(garage.IsLoaded(0));
    g_pSystem->DeleteObject(h);
    // The car was deleted by hand, so its handle is dropped from the fixture's list of cars.
    m_cars.clear();
    EXPECT_FALSE(garage.IsLoaded(0)) << "the model is released";
    EXPECT_EQ(totalUsed, used);
    EXPECT_EQ(numUsedBlocks, blocks);
}

// Properties by name, as a mission's actor record gives them.
struct Props : IPropStreamIn {
    // An empty optional stands for a property the record does not have: its reader returns 0 and
    // the car keeps its own value.
    std::optional<_tagTEXTITEM> model;
    std::optional<int> flags;
    std::optional<float> cull;
    // Borrowed: the test owns the stream, and it must outlive the car's use of it.
    IInputStream* input = nullptr;
    BOOL ReadPropInt(const char* n, int& v) override { return Take(n, "pCarFlags", flags, v); }
    BOOL ReadPropEnum(const char*, int&) override { return 0; }
    BOOL ReadPropBool(const char*, unsigned&) override { return 0; }
    BOOL ReadPropString(const char*, int&) override { return 0; }
    BOOL ReadPropFloat(const char* n, float& v) override { return Take(n, "pCustomCullRadius", cull, v); }
    BOOL ReadPropVector(const char*, MAv3&) override { return 0; }
    BOOL ReadPropVector(const char*, MAv4&) override { return 0; }
    BOOL ReadPropActorRef(const char*, HOBJECT&) override { return 0; }
    BOOL ReadPropImageItem(const char*, _tagIMAGEITEM&) override { return 0; }
    BOOL ReadPropTextItem(const char* n, _tagTEXTITEM& v) override { return Take(n, "pCarModel", model, v); }
    BOOL ReadPropInputStreamRef(const char*, int&) override { return 0; }
    BOOL ReadPropAudioClip(const char*, _tagAUDIOCLIP&) override { return 0; }
    BOOL ReadPropInputStream(const char* n, IInputStream** pp) override
    {
        // The stream is handed out as it is, with no reference added. A different name, or no
        // stream set, leaves the caller's pointer untouched.
        if (std::strcmp(n, "pInputStream") != 0 || !input)
            return 0;
        *pp = input;
        return 1;
    }
    // Writes to `out` only when the name matches and a value is present; otherwise it returns 0
    // and leaves `out` as the caller had it.
    template <class T> static BOOL Take(const char* n, const char* want, const std::optional<T>& have, T& out)
    {
        if (std::strcmp(n, want) != 0 || !have)
            return 0;
        out = *have;
        return 1;
    }
};

TEST_F(CarTree, PropertiesOfAMissionActor)
{
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    _tagCREATESTRUCT cs{};
    cs.uSize = 40;
    HOBJECT h = g_pSystem->CreateActor("Car", &cs);
    ASSERT_NE(h, nullptr);
    m_cars.push_back(h);
    // The position is set before the properties are sent, because reading them loads the model and
    // builds the body at the object's pose. The body's x of 3 further down depends on this order.
    SetObjectPosition(h, MAv3(3, 1, 0));
    Props p;
    p.model = _tagTEXTITEM{77, 0};       // id 0 in the high half
    p.flags = 0x401;
    p.cull = 10.0f;
    kvtest::ScriptedInput input("");
    p.input = &input;
    SendMessage(h, MSG_READPROPERTIES, static_cast<IPropStreamIn*>(&p));
    Car* car = static_cast<Car*>(GetLiveHandle(h)->pClass);
    EXPECT_EQ(car->getVehicleId(), 0u);
    EXPECT_EQ(car->m_iCarFlags, 0x401);
    EXPECT_FLOAT_EQ(car->m_fCullRadius, 100.0f) << "stored squared";
    EXPECT_EQ(car->pInput, &input);
    ASSERT_NE(car->GetBody(), nullptr);
    EXPECT_NEAR(phObjectPosition(&car->GetBody()->head)->x(), 3.0f, 1e-5f);
    EXPECT_EQ(car->wheelOnGroundCount, 4) << "settled at the object's pose";

    // Arena-game missions take the training car instead.
    CMission::GetInstance()->SetMissionTypeForTests(kMissionTypeArenaGame);
    HOBJECT h2 = g_pSystem->CreateActor("Car", &cs);
    m_cars.push_back(h2);
    Props q;
    // Asks for vehicle 5, which the arena mission has to overrule. Flags and cull radius are left
    // out, so they are reported as absent.
    q.model = _tagTEXTITEM{77, 5};
    SendMessage(h2, MSG_READPROPERTIES, static_cast<IPropStreamIn*>(&q));
    CMission::GetInstance()->SetMissionTypeForTests(0);
    EXPECT_EQ(static_cast<Car*>(GetLiveHandle(h2)->pClass)->getVehicleId(), static_cast<VEHICLE_ID>(GetTrainingGameCar()));
}

TEST_F(CarTree, CullingByDistanceFromThePlayer)
{
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    HOBJECT player = nullptr, other = nullptr;
    Make(0, MAv3(0, 1, 0), 0, &player);
    Car* car = Make(0, MAv3(10, 1, 0), 0, &other);
    ASSERT_NE(car, nullptr);
    CMission::GetInstance()->m_hPlayer = player;
    SendMessage(other, 386);
    // CullPhysics declines to cull during the first 50 frames, so the counter is started afresh
    // and taken to 60 before the cases.
    CBase::ResetGameFrame();
    for (int i = 0; i < 60; ++i)
        CBase::IncreaseGameFrame();
    // The car stands at x = 10. Without the flag, 31 units away is culled and 29.5 is not; with
    // CARFLAG_CUSTOMCULL the car's own 10 units count, so 5 away stays and 11 away is culled. The
    // first case comes again to show that a car brought back can be culled a second time.
    struct Case {
        float playerX;
        int flags;
        bool culled;
    } cases[] = {{-21, 0, true}, {-19.5f, 0, false}, {-21, 0, true}, {5, CARFLAG_CUSTOMCULL, false}, {-1, CARFLAG_CUSTOMCULL, true}};
    car->m_fCullRadius = 100.0f; // 10 units
    for (const Case& c : cases) {
        car->m_iCarFlags = c.flags;
        SetObjectPosition(player, MAv3(c.playerX, 1, 0));
        EXPECT_EQ(car->CullPhysics(), c.culled) << c.playerX;
        EXPECT_EQ((car->state & CAR_CULLED) != 0, c.culled);
    }
    CBase::ResetGameFrame();
    EXPECT_FALSE(car->CullPhysics()) << "never in the first 50 frames";
    // The mission outlives this test, so it must not keep a handle to a player that goes with the
    // scene.
    CMission::GetInstance()->m_hPlayer = nullptr;
}

TEST_F(CarTree, NonPlayerCarsDrawByDistance)
{
    van::Vehicle v = van::CanonicalCar();
    v.root.panel.lods = 3;
    // The mission's car 1, embedded in the mission file.
    const VEHICLE* s_npc = EmbedMissionCar(v);
    ASSERT_NE(s_npc, nullptr);
    Disc(van::Write(van::CanonicalCar()));
    HOBJECT h = nullptr;
    Car* car = Make(kMissionCar1, MAv3(0, 5, 0), 0, &h);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->numCarLods, 3);
    // Static because the lambda below captures nothing and can reach only static storage. It is
    // the depth reported for each sphere, by which the cases move the car without touching its
    // position.
    static float s_z = 0;
    CarRender().IsSphereVisible = [](const MAv3&, float, float* z, bool* clip) {
        *z = s_z;
        *clip = false;
        return true;
    };
    // The distance is the depth scaled by the frame's field of view, so that at 60 degrees the
    // steps fall at depths 18, 30 and 200, and a view half as wide puts them twice as far.
    CarRender().ProjectionScale = CarRenderDefault().ProjectionScale;
    const float savedFov = renderer_m().fieldOfView;
    constexpr float kSixty = 1.04719758f, kThirty = kSixty / 2, kNinety = kSixty * 1.5f;
    // The steps move inversely with the angle: at 90 degrees they fall at 18 x 60 / 90 = 12 and 30
    // x 60 / 90 = 20, so 12.1 already takes level 1 and 20.1 level 2.
    struct Case {
        float fov;
        float closestZ;
        int bodyLod; // -1: the body is not drawn
    } cases[] = {{kSixty, 10, 0},      {kSixty, 17.9f, 0},   {kSixty, 18.1f, 1},  {kSixty, 29.9f, 1},
                 {kSixty, 30.1f, 2},   {kSixty, 199, 2},
                 {kSixty, 201, -1}, // LOD 3 is capped at the car's 3 levels: past the table, nothing drawn
                 {kThirty, 35.9f, 0},  {kThirty, 36.1f, 1},  {kThirty, 60.1f, 2}, {kThirty, 399, 2},
                 {kNinety, 12.1f, 1},  {kNinety, 20.1f, 2}};
    for (const Case& c : cases) {
        s_z = c.closestZ;
        renderer_m().fieldOfView = c.fov;
        kvtest::Queued().clear();
        SendMessage(h, 21);
        auto* g = hw::ToHost<VEHICLE_PANEL>(s_npc->parts->data)->model.get();
        int lod = -1;
        // The level drawn is found by matching the queued model pointers against each level of the
        // body's model. Wheels and other parts match none of them, and with no match at all the
        // answer stays -1.
        for (const CarRenderInstance& q : kvtest::Queued())
            for (u32 l = 0; l < g->numRendererModels; ++l)
                if (q.model == g->model[l].get())
                    lod = static_cast<int>(l);
        EXPECT_EQ(lod, c.bodyLod) << c.fov << " " << c.closestZ;
    }
    renderer_m().fieldOfView = savedFov;
    // The car uses a vehicle embedded in the mission, so the car is deleted before the mission is
    // unloaded.
    g_pSystem->DeleteObject(h);
    m_cars.clear();
    CMission::GetInstance()->Unload();
}

// A car in play draws itself when the mission's draw pass reaches it: its first update asks for
// the render message and must not mark it inactive, which that pass skips.
TEST_F(CarTree, AfterItsFirstUpdateTheMissionsDrawPassDrawsTheCar)
{
    Disc(van::Write(van::CanonicalCar()));
    for (int type : {0, kMissionTypeArenaGame, kMissionTypeArenaEditor}) {
        CMission::GetInstance()->SetMissionTypeForTests(type);
        HOBJECT h = nullptr;
        ASSERT_NE(Make(0, MAv3(0, 5, 0), 0, &h), nullptr);
        SendMessage(h, MSG_INITIALUPDATE);
        const unsigned flags = GetObjectFlags(h);
        EXPECT_NE(flags & OF_NOTIFYON3DRENDER, 0u) << "mission type " << type;
        EXPECT_EQ(flags & OF_SUPPRESSRENDERING, 0u) << "mission type " << type;
        kvtest::Queued().clear();
        CBasicRenderer renderer;
        // Goes through the mission's pass instead of sending the car message 21, so the object
        // flags checked above decide whether it is drawn.
        CMission::GetInstance()->OnRender3D(&renderer);
        EXPECT_FALSE(kvtest::Queued().empty()) << "mission type " << type << ": the car's parts were not drawn";
        g_pSystem->DeleteObject(h);
        m_cars.clear();
    }
    CMission::GetInstance()->SetMissionTypeForTests(0);
}

class CarSetup : public CarScene {};

TEST_F(CarSetup, SettlesOnFlatGround)
{
    van::Vehicle v = van::CanonicalCar();
    // The same vehicle is stored under three names, so differences between the cases come from the
    // id and not from the file.
    WriteArchive({{"vehicles/000/Model001.van", van::Write(v)}, {"vehicles/000/Model012.van", van::Write(v)},
                  {"vehicles/000/Model000.van", van::Write(v)}});
    Ground();
    struct Case {
        VEHICLE_ID id;
        float stiffness;
    } cases[] = {{0, 1.077f}, {40, 1.066f}, {124, 1.25173f}};
    float x = -20.0f;
    for (const Case& c : cases) {
        x += 8.0f; // apart, so that no car's probes meet another car
        Car* car = Make(c.id, MAv3(x, 1, 2));
        ASSERT_NE(car, nullptr);
        ASSERT_NE(car->GetBody(), nullptr);
        EXPECT_EQ(car->wheelOnGroundCount, 4);
        const MAv3 p = *phObjectPosition(&car->GetBody()->head);
        // The wheels' centres end at their radius above the ground, lowered by the static
        // compression: 0.073 - 8.333 / (25 x 4 x stiffness).
        const float lift = 0.073f - 8.333f / (100.0f * c.stiffness);
        // At y = 1 the wheel centres are at 1.273 and must come down to 0.3, a drop of 0.973 that
        // leaves the body at 0.027. For stiffness 1.077 the lift is 0.073 - 0.07737 = -0.00437, so
        // the body rests at about 0.0226.
        EXPECT_NEAR(p.y(), 1.0f - (1.273f - 0.3f) + lift, 1e-4f) << c.id;
        EXPECT_NEAR(p.x(), x, 1e-5f);
        EXPECT_NEAR(p.z(), 2.0f, 1e-5f);
        const MAm4 xf = *phObjectTransform(&car->GetBody()->head);
        EXPECT_NEAR(xf[1][1], 1.0f, 1e-5f) << "level";
    }
    // No car is involved: this pins the arithmetic of the formula for 1.066, where the compression
    // of 0.07817 exceeds 0.073 and the lift is negative.
    EXPECT_NEAR(0.073f - 8.333f / (100.0f * 1.066f), -0.00517f, 1e-5f);
}

TEST_F(CarSetup, PoseKeptWithoutEnoughGround)
{
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    Car* off = Make(0, MAv3(100, 1, 0)); // beyond the grid: no wheel finds ground
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->wheelOnGroundCount, 0);
    EXPECT_NEAR(phObjectPosition(&off->GetBody()->head)->y(), 1.0f, 1e-6f);

    // Pointing straight up: not settled.
    MAm4 up = MAm4::CreateIdentity();
    // The up axis points to -z and the forward axis to +y, so the nose is in the air. The rows
    // still form a proper rotation, which the conversion to a quaternion needs.
    up[1] = MAv4(0, 0, -1, 0);
    up[2] = MAv4(0, 1, 0, 0);
    VEHICLE_INIT_POS start{MAv3(0, 3, 0), MAq(up), nullptr};
    HOBJECT h = CreateVehicle(0, start, 0);
    ASSERT_NE(h, nullptr);
    m_cars.push_back(h);
    Car* car = static_cast<Car*>(GetLiveHandle(h)->pClass);
    EXPECT_EQ(car->wheelOnGroundCount, 0);
    EXPECT_NEAR(phObjectPosition(&car->GetBody()->head)->y(), 3.0f, 1e-6f);
}

TEST_F(CarSetup, BodyFromThePreset)
{
    van::Vehicle v = van::CanonicalCar();
    WriteArchive({{"vehicles/000/Model001.van", van::Write(v)}, {"vehicles/000/Model012.van", van::Write(v)},
                  {"vehicles/000/Model000.van", van::Write(v)}});
    Ground();
    struct Case {
        VEHICLE_ID id;
        float mass;
        MAv3 tensor;
    } cases[] = {
        {124, 1260, MAv3(829.141f, 829.141f, 1409.8f) * (0.414306f * 2.5f)}, // (pitch, yaw, roll) -> x, y, z
        {0, 1260, MAv3(2206.16f, 2206.16f, 426.312f) * (0.404736f * 2.5f)},
        {40, 1260, MAv3(1921.75f, 1921.75f, 384.351f) * 2.5f}, // no preset
    };
    for (const Case& c : cases) {
        // The case's index, taken from its address, spaces the cars at x = 0, 8 and 16 so that
        // they do not stand in one another.
        Car* car = Make(c.id, MAv3(8.0f * static_cast<float>(&c - cases), 1, 0));
        ASSERT_NE(car, nullptr);
        OBobject* body = car->GetBody();
        ASSERT_NE(body, nullptr);
        EXPECT_FLOAT_EQ(phObjectMass(body), c.mass);
        const MAv3 t = *phObjectMassTensor(body);
        EXPECT_NEAR(t.x(), c.tensor.x(), 1e-2f) << c.id;
        EXPECT_NEAR(t.y(), c.tensor.y(), 1e-2f) << c.id;
        EXPECT_NEAR(t.z(), c.tensor.z(), 1e-2f) << c.id;
        EXPECT_EQ(phObjectGetLineCheck(&body->head), 0x39u);
        EXPECT_EQ(phObjectCollisionGroupGet(&body->head), 3u);
        EXPECT_EQ(phObjectGravity(body)->y(), 0.0f);
        EXPECT_TRUE(car->state & CAR_SETUP);
        // Set-up ends with the car static; it stays so until something such as message 386 or a
        // contact wakes it.
        EXPECT_TRUE(car->IsStatic());
    }
}

class CarMessages : public CarScene {};

TEST_F(CarMessages, Table)
{
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    HOBJECT h = nullptr;
    Car* car = Make(0, MAv3(0, 1, 0), 0, &h);
    ASSERT_NE(car, nullptr);
    car->m_iCarFlags = 0x401;
    EXPECT_EQ(SendMessage(h, 161), 1u);
    // Deliberately above 1: message 184 writes the damage through the pointer it is given, limited
    // to 1, and its return value is 0.
    car->damage = 1.7f;
    float d = 0;
    EXPECT_EQ(SendMessage(h, 184, &d), 0u);
    EXPECT_FLOAT_EQ(d, 1.0f);
    // 10 metres per second are 22.37 miles per hour, and the reply is a whole number, 22.
    car->cp.speed = 10.0f;
    EXPECT_EQ(SendMessage(h, 185), 22u);
    EXPECT_EQ(SendMessage(h, 186), reinterpret_cast<DWORD>(car->GetBody()));
    EXPECT_EQ(SendMessage(h, 187), 0u);
    car->cp.wheelspin = 68;
    EXPECT_EQ(SendMessage(h, 188), 68u);
    EXPECT_EQ(SendMessage(h, 189), 0u) << "no input";
    EXPECT_EQ(SendMessage(h, 384, nullptr, 1), 0u);
    EXPECT_EQ(SendMessage(h, 384, nullptr, 0), 1u);
    SendMessage(h, 785);
    EXPECT_FLOAT_EQ(car->carDamageFactor, 0.3f);
    // This field holds a square, so 100000 means a radius of about 316 units.
    EXPECT_FLOAT_EQ(car->m_fCullRadius, 100000.0f);
    EXPECT_EQ(SendMessage(h, 801, nullptr, 1), 0u);
    EXPECT_EQ(car->cp.pOverrides, &barrelStuntOverrides);
    EXPECT_EQ(car->m_iHackFlags & 0x8001, 0x8001);
    SendMessage(h, 801, nullptr, 0);
    EXPECT_EQ(car->cp.pOverrides, &VOEpresets[1]);
    // Switching off clears the lowest bit alone; 0x8000 stays set.
    EXPECT_EQ(car->m_iHackFlags & 0x8001, 0x8000);
    SendMessage(h, 804, nullptr, 1);
    EXPECT_TRUE(car->m_iHackFlags & 0x2);
    SendMessage(h, 804, nullptr, 0);
    EXPECT_FALSE(car->m_iHackFlags & 0x2);
    SendMessage(h, 805);
    EXPECT_TRUE(car->m_iHackFlags & 0x80);
    SendMessage(h, 807, nullptr, 1);
    EXPECT_TRUE(car->isSirenOn);
    SendMessage(h, 20); // the debug overlay's three lines
    float scale = 1.5f;
    EXPECT_EQ(SendMessage(h, 32769, &scale), 0u);
    EXPECT_FLOAT_EQ(car->m_fHackPowerScale, 1.5f);
}

TEST_F(CarMessages, StaticWakeAndHeavyMotion)
{
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    HOBJECT h = nullptr;
    Car* car = Make(0, MAv3(0, 1, 0), 0, &h);
    ASSERT_NE(car, nullptr);
    OBobject* body = car->GetBody();
    // Motion types are compared with values recorded along the way, so the test does not depend on
    // their numbers. Message 259 is ignored while static and makes the car heavy once awake; 385
    // makes it static again without forgetting that, and 386 brings the heavy type back.
    const int staticMotion = phObjectMotionType(body);
    // Static: 259 changes nothing.
    SendMessage(h, 259);
    EXPECT_FALSE(car->state & CAR_HEAVY);
    SendMessage(h, 386);
    EXPECT_FALSE(car->IsStatic());
    const int ballistic = phObjectMotionType(body);
    EXPECT_NE(ballistic, staticMotion);
    SendMessage(h, 259);
    EXPECT_TRUE(car->state & CAR_HEAVY);
    const int heavy = phObjectMotionType(body);
    SendMessage(h, 385);
    EXPECT_TRUE(car->IsStatic());
    EXPECT_EQ(phObjectMotionType(body), staticMotion);
    SendMessage(h, 386);
    EXPECT_EQ(phObjectMotionType(body), heavy) << "heavy motion restored";
    SendMessage(h, 385);
    SendMessage(h, 130);
    EXPECT_FALSE(car->IsStatic()) << "a contact wakes it";
}

TEST_F(CarMessages, InertCarOfAMissingModel)
{
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    HOBJECT h = nullptr;
    Car* car = Make(5, MAv3(0, 1, 0), 0, &h); // no file for this model
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetVehicle(), nullptr);
    EXPECT_EQ(car->GetBody(), nullptr);
    EXPECT_EQ(car->GetParts(), nullptr);
    EXPECT_TRUE(car->IsStatic());
    // Starts at -1 so that the 0 read later proves that the message wrote it.
    float d = -1;
    // None of the replies is checked: the point is that a car without model, body or parts gets
    // through each message. Number 6 is sent both before and after 386, and 21 is the draw that
    // must leave the queue empty.
    for (DWORD id : {3ul, 6ul, 21ul, 130ul, 386ul, 6ul, 259ul, 260ul, 385ul, 801ul, 189ul})
        SendMessage(h, id);
    SendMessage(h, 184, &d);
    EXPECT_FLOAT_EQ(d, 0.0f);
    EXPECT_EQ(car->GetWheelCount(), 0);
    EXPECT_EQ(car->GetTotalAttachWheels(), 0);
    EXPECT_TRUE(kvtest::Queued().empty());
}

TEST_F(CarMessages, DrawnWholeAtRest)
{
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    HOBJECT h = nullptr;
    Car* car = Make(0, MAv3(2, 1, 3), 0, &h);
    ASSERT_NE(car, nullptr);
    SendMessage(h, 21);
    // Body, four wheels and the bonnet: one instance each, at their place on the body; a wheel
    // hangs below its mount by its travel's `max` less its compression.
    ASSERT_EQ(kvtest::Queued().size(), 6u);
    const MAv3 at = *phObjectPosition(&car->GetBody()->head);
    ASSERT_EQ(car->GetWheelCount(), 4);
    const float mountY = 0.3f - (0.327f - 0.3f);
    float wheelY[4];
    for (int k = 0; k < 4; ++k)
        wheelY[k] = mountY + car->GetWheel(k)->susCompression - car->GetWheel(k)->part->max;
    // Listed in the order of the tree walk, since the queue is compared entry by entry. Adding
    // these offsets to the body's position without turning them works because the car rests level
    // and unturned.
    const float expect[6][3] = {{0, 0, 0}, {0.75f, wheelY[0], 1.3f}, {-0.75f, wheelY[1], 1.3f}, {0.75f, wheelY[2], -1.3f},
                                {-0.75f, wheelY[3], -1.3f}, {0, 0.6f, 1.5f}};
    for (size_t i = 0; i < 6; ++i) {
        const CarRenderInstance& q = kvtest::Queued()[i];
        EXPECT_NE(q.model, nullptr);
        EXPECT_NEAR(q.instanceToWorld[3][0], at.x() + expect[i][0], 1e-4f) << i;
        EXPECT_NEAR(q.instanceToWorld[3][1], at.y() + expect[i][1], 1e-4f) << i;
        EXPECT_NEAR(q.instanceToWorld[3][2], at.z() + expect[i][2], 1e-4f) << i;
        EXPECT_FLOAT_EQ(q.closestZ, 10.0f);
    }
}

} // namespace
