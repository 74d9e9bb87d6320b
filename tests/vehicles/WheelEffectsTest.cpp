// The wheel's surface effects and drawing: which effects a wheel owns by car and level, which of
// them each ground material and way of spinning or sliding starts, the skid-mark points, and the
// drawn wheel (steered and hanging at its compression, the snowmobile track's frame, the effects
// drawn with it). The effects are the silent stand-ins, read for what the wheel asked of them.
#include "CarDriveFixture.h"

#include "Actors/Panel.h"
#include "Actors/Wheel.h"
#include "Frontend/FrontendGlobals.h"
#include "Renderer/Geometry.h"
#include "Renderer/FrontEnd.h"
#include "Sfx/SfxServices.h"

#include <cmath>

namespace {

bool Emitting(const CParticlesEmitter* e) { return e && e->m_bEmitterIsEmitting == 1; }


constexpr int kSnowLevel = 10; // Switzerland 1
// Ground materials beyond the first few the material manager names.
constexpr int WOOD = 7, GRAVEL = 8, SNOW = 10, WATER = 19, DIRTTRACK = 30;

class WheelEffects : public kvtest::CanonicalCarOnPlain {
protected:
    void SetUp() override
    {
        CanonicalCarOnPlain::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(front->IsDriven());
        ASSERT_TRUE(rear->IsDriven());
        m_vid = car->vid;
    }
    void TearDown() override
    {
        if (car)
            car->vid = m_vid;
        gs_LevelList.SetLevel(0);
        CanonicalCarOnPlain::TearDown();
    }
    // The effects remade as Initialise makes them for the car's id, flags and the level.
    void Remake(int level)
    {
        gs_LevelList.SetLevel(level);
        car->GetParts()->Initialise(car, MAm4::CreateIdentity());
    }

    VEHICLE_ID m_vid = 0;
};

TEST(WheelEffectFamilies, MaterialsDriveTheirFamily)
{
    using F = WheelEffectFamily;
    const struct {
        int material;
        F family;
    } cases[] = {{CONCRETE, F::Smoke}, {TARMAC, F::Smoke}, {SAND, F::Dust},   {GRASS, F::Dust},  {MUD, F::Dust},
                 {GRAVEL, F::Dust},    {DIRTTRACK, F::Dust}, {ICE, F::Snow},  {SNOW, F::Snow},   {DEFAULT_MAT, F::None},
                 {WOOD, F::None},      {WATER, F::None},   {-1, F::None},     {44, F::None}};
    for (const auto& c : cases)
        EXPECT_EQ(WheelEffectFamilyOf(c.material), c.family) << c.material;
}

TEST_F(WheelEffects, EachCarAndLevelGetsItsEffects)
{
    struct Case {
        const char* what;
        VEHICLE_ID vid;
        int carFlags, level;
        bool tarmacMark, smoke, grassMark, dust, snowMark, snow;
    } cases[] = {
        {"player car", 0, 0, 0, true, true, true, true, false, false},
        {"player car in snow", 0, 0, kSnowLevel, true, true, false, false, true, true},
        {"player tuk-tuk: no smoke", 8, 0, 0, true, false, true, true, false, false},
        {"npc without flags", 0x80, 0, 0, false, false, false, false, false, false},
        {"npc, every flag", 0x80, 0xfc, 0, true, true, true, true, false, false},
        {"npc, every flag, snow", 0x80, 0xfc, kSnowLevel, true, true, false, false, true, true},
        {"npc tarmac mark only", 0x80, CARFLAG_TARMACMARK, 0, true, false, false, false, false, false},
        {"npc smoke only", 0x80, CARFLAG_SMOKE, 0, false, true, false, false, false, false},
        {"npc tuk-tuk smoke flag", 0x80 | 8, CARFLAG_SMOKE, 0, false, false, false, false, false, false},
        {"npc snow flags off the snow", 0x80, CARFLAG_SNOWMARK | CARFLAG_SNOW, 0, false, false, false, false, false, false},
        {"npc grass flags in the snow", 0x80, CARFLAG_GRASSMARK | CARFLAG_DUST, kSnowLevel, false, false, false, false, false, false},
        {"npc dust only", 0x80, CARFLAG_DUST, 0, false, false, false, true, false, false},
        {"npc snow only", 0x80, CARFLAG_SNOW, kSnowLevel, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        car->vid = c.vid;
        car->m_iCarFlags = c.carFlags;
        Remake(c.level);
        for (int i = 0; i < car->wheelCount; ++i) {
            const Wheel* w = car->wheels[i];
            EXPECT_EQ(w->m_TarmacSkidmark != nullptr, c.tarmacMark) << c.what;
            EXPECT_EQ(w->m_SfxSmoke != nullptr, c.smoke) << c.what;
            EXPECT_EQ(w->m_GrassSkidmark != nullptr, c.grassMark) << c.what;
            EXPECT_EQ(w->m_SfxDust != nullptr, c.dust) << c.what;
            EXPECT_EQ(w->m_SnowSkidmark != nullptr, c.snowMark) << c.what;
            EXPECT_EQ(w->m_SfxSnow != nullptr, c.snow) << c.what;
            // Marks are as wide as the tyre: the cylinder's half-height 0.1 doubled, in mm.
            const struct {
                const CSkidmark* mark;
                int type;
            } marks[] = {{w->m_TarmacSkidmark, SKIDMARK_TARMAC}, {w->m_GrassSkidmark, SKIDMARK_GRASS}, {w->m_SnowSkidmark, SKIDMARK_SNOW}};
            for (const auto& m : marks) {
                if (!m.mark)
                    continue;
                EXPECT_EQ(m.mark->m_uiMarkWidth, 200u) << c.what;
                EXPECT_EQ(m.mark->m_pRendererModel[0]->buffer[0].material.get(), materialFromTsc(gSkidmarkTsc, m.type))
                    << c.what;
            }
            if (w->m_SfxDust) {
                // Non-player cars throw fainter dust and mud; grass keeps its own.
                const bool npc = (c.vid & 0x80) != 0;
                EXPECT_EQ(w->m_SfxDust->m_Dust->m_fParticlesStartColorA, npc ? 35.0f : 70.0f);
                EXPECT_EQ(w->m_SfxDust->m_Mud->m_fParticlesStartColorVariationA, npc ? 15.0f : 30.0f);
                EXPECT_EQ(w->m_SfxDust->m_Grass->m_fParticlesStartColorA, 240.0f);
            }
        }
    }
}

// One wheel's frame on a material, with the car's spin, speed and the wheel's skid and lock.
struct OnGround {
    int material;
    bool driven;
    int wheelspin;
    float speed, skid;
    bool locked;
};
struct Seen {
    bool smoke;
    float smokeAlpha;
    bool dust, mud, grass;
    bool tarmacMark, grassMark;
};

TEST_F(WheelEffects, TheGroundAndTheWheelChooseTheEffects)
{
    const struct Case {
        const char* what;
        OnGround g;
        Seen seen;
    } cases[] = {
        {"tarmac, hard spin", {TARMAC, true, 51, 0, 0, false}, {true, 12, false, false, false, true, false}},
        {"tarmac, spin 50 at rest", {TARMAC, true, 50, 0, 0, false}, {false, 0, false, false, false, false, false}},
        {"spin on an undriven wheel", {TARMAC, false, 100, 0, 0, false}, {false, 0, false, false, false, false, false}},
        {"concrete, driven skid", {CONCRETE, true, 0, 0, 1.5f, false}, {true, 6, false, false, false, true, false}},
        {"tarmac, undriven skid 4.5", {TARMAC, false, 0, 0, -4.5f, false}, {true, 6, false, false, false, true, false}},
        {"tarmac, undriven skid 3", {TARMAC, false, 0, 0, 3, false}, {false, 0, false, false, false, false, false}},
        {"tarmac, locked and fast", {TARMAC, false, 0, 11, 0, true}, {true, 6, false, false, false, true, false}},
        {"tarmac, fast, rolling", {TARMAC, false, 0, 11, 0, false}, {false, 0, false, false, false, false, false}},
        {"wood, hard spin", {WOOD, true, 100, 20, 9, true}, {false, 0, false, false, false, false, false}},
        {"sand, fast, rolling", {SAND, false, 0, 11, 0, false}, {false, 0, true, false, false, false, true}},
        {"dirt track, skid 1.5", {DIRTTRACK, false, 0, 0, 1.5f, false}, {false, 0, true, false, false, false, true}},
        {"grass, fast, rolling", {GRASS, false, 0, 11, 0, false}, {false, 0, false, false, false, false, false}},
        {"grass, undriven skid 4.5", {GRASS, false, 0, 0, 4.5f, false}, {false, 0, true, false, false, false, true}},
        {"gravel, undriven skid 1.5", {GRAVEL, false, 0, 0, 1.5f, false}, {false, 0, false, false, false, false, false}},
        {"grass, hard spin", {GRASS, true, 51, 0, 0, false}, {false, 0, true, true, true, false, true}},
        {"mud, hard spin", {MUD, true, 100, 0, 0, false}, {false, 0, true, true, false, false, true}},
        {"snow off the snow levels", {SNOW, true, 100, 20, 9, false}, {false, 0, false, false, false, false, false}},
    };
    const MAv3 side(1, 0, 0), forward(0, 0, 1), normal(0, 1, 0);
    for (const Case& c : cases) {
        Wheel* w = c.g.driven ? rear : front;
        w->m_CollisionResult.material = c.g.material;
        w->susCompression = 0.1f;
        w->touchGroundPos = MAv3(1.0f, 0.25f, -2.0f);
        w->wheelSkidAmount = c.g.skid;
        w->state = c.g.locked ? WHEEL_LOCKED : 0;
        car->cp.wheelspin = c.g.wheelspin;
        car->cp.speed = c.g.speed;
        // Last frame's effects must not carry over.
        w->m_SfxSmoke->StartEmittingSmoke();
        w->m_SfxDust->StartEmittingDust();
        w->m_SfxDust->StartEmittingMud();
        w->m_SfxDust->StartEmittingGrass();
        w->m_TarmacSkidmark->m_bDrawing = w->m_GrassSkidmark->m_bDrawing = true;
        w->UpdateSpecialEffects(*car, side, forward, normal, nullptr);
        EXPECT_EQ(Emitting(w->m_SfxSmoke->m_Wheel), c.seen.smoke) << c.what;
        if (c.seen.smoke) {
            EXPECT_EQ(w->m_SfxSmoke->m_Wheel->m_fParticlesStartColorA, c.seen.smokeAlpha) << c.what;
            EXPECT_EQ(w->m_SfxSmoke->m_Wheel->GetEmitterPosition().z, -2.0f) << c.what;
        }
        EXPECT_EQ(Emitting(w->m_SfxDust->m_Dust), c.seen.dust) << c.what;
        EXPECT_EQ(Emitting(w->m_SfxDust->m_Mud), c.seen.mud) << c.what;
        EXPECT_EQ(Emitting(w->m_SfxDust->m_Grass), c.seen.grass) << c.what;
        EXPECT_EQ(w->m_TarmacSkidmark->m_bDrawing, c.seen.tarmacMark) << c.what;
        EXPECT_EQ(w->m_GrassSkidmark->m_bDrawing, c.seen.grassMark) << c.what;
        if (c.seen.mud) {
            // Thrown back against the rolling direction, as hard as the spin / 32 (whole steps).
            EXPECT_NEAR(std::fabs(w->m_SfxDust->m_Mud->m_fParticlesYaw), 3.14159265f, 1e-6f) << c.what;
            EXPECT_EQ(w->m_SfxDust->m_Mud->m_fParticlesStartSpeed, static_cast<float>(c.g.wheelspin / 32) * 0.05f)
                << c.what;
        }
    }
}

TEST_F(WheelEffects, SnowIsKickedOrSprayedOnTheSnowLevels)
{
    Remake(kSnowLevel);
    const struct Case {
        const char* what;
        OnGround g;
        bool emitting, kicking, mark;
    } cases[] = {
        {"snow, hard spin", {SNOW, true, 100, 0, 0, false}, true, true, true},
        {"ice, fast, rolling (looser than sliding)", {ICE, false, 0, 11, 0, false}, true, false, true},
        {"snow, undriven skid 4.5", {SNOW, false, 0, 0, 4.5f, false}, true, false, true},
        {"snow, at rest", {SNOW, true, 50, 0, 0, false}, false, false, false},
        {"tarmac in the snow", {TARMAC, true, 100, 0, 0, false}, false, false, false},
    };
    for (const Case& c : cases) {
        Wheel* w = c.g.driven ? rear : front;
        ASSERT_NE(w->m_SfxSnow, nullptr);
        w->m_CollisionResult.material = c.g.material;
        w->susCompression = 0.1f;
        w->wheelSkidAmount = c.g.skid;
        w->state = 0;
        car->cp.wheelspin = c.g.wheelspin;
        car->cp.speed = c.g.speed;
        w->m_SfxSnow->StartKickingSnow();
        w->UpdateSpecialEffects(*car, MAv3(1, 0, 0), MAv3(0.6f, 0, 0.8f), MAv3(0, 1, 0), nullptr);
        EXPECT_EQ(Emitting(w->m_SfxSnow->m_Caterpillar), c.emitting) << c.what;
        EXPECT_EQ(Emitting(w->m_SfxSnow->m_Smoke1), c.emitting) << c.what;
        EXPECT_EQ(Emitting(w->m_SfxSnow->m_Smoke2), c.kicking) << c.what;
        EXPECT_EQ(w->m_SnowSkidmark->m_bDrawing, c.mark) << c.what;
        if (c.kicking) {
            // Kicked back along (-0.6, 0, -0.8) as hard as the spin / 32.
            EXPECT_EQ(w->m_SfxSnow->m_Smoke2->m_fParticlesStartSpeed, 3.0f * 0.05f) << c.what;
            EXPECT_NEAR(w->m_SfxSnow->m_Smoke2->m_fParticlesYaw, std::atan2(0.6f, -0.8f), 1e-6f) << c.what;
        }
    }
}

// Marks get a point every frame: in millimetres, 10 up while the wheel is on the ground itself,
// else 5 up and not on the ground (on an object or in the air), with nothing emitted off it.
TEST_F(WheelEffects, MarkPointsFollowWhereTheWheelStands)
{
    const struct Case {
        const char* what;
        int material;
        float compression;
        bool onObject;
        float raise;
        bool onGround, smoke;
    } cases[] = {
        {"wood", WOOD, 0.1f, false, 10, true, false},
        {"tarmac", TARMAC, 0.1f, false, 10, true, true},
        {"tarmac, on an object", TARMAC, 0.1f, true, 5, false, false},
        {"tarmac, in the air", TARMAC, 0.0f, false, 5, false, false},
    };
    for (const Case& c : cases) {
        for (CSkidmark* m : {rear->m_TarmacSkidmark, rear->m_GrassSkidmark})
            m->m_vLastPosition = Vector3_32(0, 0, 0);
        // One live particle of the smoke: its life shows whether the smoke was updated.
        CParticlesEmitter* smoke = rear->m_SfxSmoke->m_Wheel;
        smoke->Reset();
        smoke->m_pParticlePool[0].uiLifeCounter = 10;
        smoke->m_fParticlesCurrentNumber = 1.0f;
        rear->m_CollisionResult.material = c.material;
        rear->susCompression = c.compression;
        rear->touchGroundPos = MAv3(1.5f, 0.25f, -2.0f);
        car->cp.wheelspin = 100;
        rear->UpdateSpecialEffects(*car, MAv3(0, 0, -1), MAv3(1, 0, 0), MAv3(0, 1, 0), c.onObject ? car->body : nullptr);
        EXPECT_EQ(Emitting(rear->m_SfxSmoke->m_Wheel), c.smoke) << c.what;
        for (const CSkidmark* m : {rear->m_TarmacSkidmark, rear->m_GrassSkidmark}) {
            EXPECT_EQ(m->m_bLastPositionIsOnTheGround, c.onGround) << c.what;
            EXPECT_NEAR(m->m_vLastPosition.x, 1500.0f, 1e-3f) << c.what;
            EXPECT_NEAR(m->m_vLastPosition.y, 250.0f + c.raise, 1e-3f) << c.what;
            EXPECT_NEAR(m->m_vLastPosition.z, -2000.0f, 1e-3f) << c.what;
            EXPECT_EQ(m->m_vLastAxis.z, -1.0f) << c.what;
        }
        EXPECT_EQ(smoke->m_pParticlePool[0].uiLifeCounter, 9u) << c.what << ": updated once";
    }
}

// A wheel whose effect objects could not be made still lays its marks.
TEST_F(WheelEffects, MissingEffectsAreSkippedWhileMarksStillDraw)
{
    delete rear->m_SfxSmoke;
    rear->m_SfxSmoke = nullptr;
    rear->m_CollisionResult.material = TARMAC;
    rear->susCompression = 0.1f;
    car->cp.wheelspin = 100;
    rear->UpdateSpecialEffects(*car, MAv3(1, 0, 0), MAv3(0, 0, 1), MAv3(0, 1, 0), nullptr);
    EXPECT_TRUE(rear->m_TarmacSkidmark->m_bDrawing);
}

// A driven car standing on tarmac and spinning its wheels: its update (not a direct call) leaves
// the driven wheels smoking and marking, the others quiet.
TEST_F(WheelEffects, TheCarsUpdateRunsTheEffects)
{
    for (int i = 0; i < 30; ++i)
        Step();
    for (int i = 0; i < car->wheelCount; ++i)
        ASSERT_TRUE(car->wheels[i]->IsTouchingGround()) << i;
    for (int i = 0; i < car->wheelCount; ++i)
        car->wheels[i]->m_CollisionResult.material = TARMAC; // the guess keeps it on even frames
    rear->m_TarmacSkidmark->m_vLastPosition = Vector3_32(0, -99999, 0);
    car->cp.wheelspin = 100;
    MAm4 xf = *phObjectTransform(&car->body->head);
    MAv3 v(0, 0, 0), w(0, 0, 0);
    CBase::IncreaseGameFrame();
    if (CBase::GetGameFrame() & 1)
        CBase::IncreaseGameFrame(); // an even frame: the material stays what was set
    rear->Update(*car, xf, v, w);
    front->Update(*car, xf, v, w);
    EXPECT_NE(rear->m_TarmacSkidmark->m_vLastPosition.y, -99999.0f) << "sampled";
    EXPECT_TRUE(Emitting(rear->m_SfxSmoke->m_Wheel));
    EXPECT_TRUE(rear->m_TarmacSkidmark->m_bDrawing);
    EXPECT_FALSE(Emitting(front->m_SfxSmoke->m_Wheel));
    // A loose wheel's effects are no longer updated.
    MAm4 identity = MAm4::CreateIdentity();
    rear->Detach(*car, identity, 0);
    ASSERT_TRUE(rear->state & PART_DETACHED);
    rear->m_TarmacSkidmark->m_vLastPosition = Vector3_32(0, -99999, 0);
    rear->Update(*car, xf, v, w);
    EXPECT_EQ(rear->m_TarmacSkidmark->m_vLastPosition.y, -99999.0f) << "not sampled";
}

// The drawn wheel hangs `max` below its mount at zero compression, less what it is compressed,
// and a steered wheel's axle turns with the steering the tyre uses.
TEST_F(WheelEffects, DrawnWheelHangsAtItsCompressionAndSteers)
{
    for (int i = 0; i < 30; ++i)
        Step();
    const MAm4 body = *phObjectTransform(&car->body->head);
    const MAv3 up(body[1]), along(body[2]), across(body[0]);
    struct Case {
        float compression, wheelAngle;
        MAv3 axle; // in the car's frame
    } cases[] = {
        {0.0f, 0.0f, MAv3(1, 0, 0)},
        {0.12f, 0.0f, MAv3(1, 0, 0)},
        {0.05f, 1024.0f, MAv3(0, 0, -1)}, // a quarter turn: the axle lies along the wheel's y
    };
    for (const Case& c : cases) {
        front->susCompression = c.compression;
        front->roll = 0.0f;
        car->cp.wheelAngle = c.wheelAngle;
        kvtest::Queued().clear();
        car->Render();
        const ConvertedGeometry* g = front->wheel->model.get();
        const CarRenderInstance* mine = nullptr;
        for (const CarRenderInstance& i : kvtest::Queued())
            if (i.model == g->model[0].get())
                mine = &i;
        ASSERT_NE(mine, nullptr);
        const MAv3 mount = body * front->Position();
        const MAv3 expected = mount + up * (c.compression - front->part->max);
        const MAv3 at(mine->instanceToWorld[3]);
        EXPECT_NEAR((at - expected).length(), 0.0f, 1e-4f) << c.compression;
        const MAv3 axleWorld = across * c.axle.x() + up * c.axle.y() + along * c.axle.z();
        EXPECT_NEAR((MAv3(mine->instanceToWorld[0]) - axleWorld).length(), 0.0f, 1e-4f) << c.wheelAngle;
        EXPECT_EQ(mine->substance, -1);
    }
}

// A wheel knocked off is drawn where its own body is, and always clipped: the car's clip test,
// which finds the car whole on the screen here, does not cover a wheel that has rolled away.
TEST_F(WheelEffects, ALooseWheelIsDrawnAtItsBodyAndClipped)
{
    MAm4 identity = MAm4::CreateIdentity();
    front->Detach(*car, identity, 0);
    ASSERT_NE(front->body, nullptr);
    MAv3 away(6.0f, 2.0f, -3.0f);
    phObjectPositionSet(&front->body->head, &away);
    kvtest::Queued().clear();
    car->Render();
    const RendererModel* wheelModel = front->wheel->model.get()->model[0].get();
    int loose = 0;
    for (const CarRenderInstance& i : kvtest::Queued()) {
        if (i.model != wheelModel) {
            EXPECT_FALSE(i.clip) << "the car and its other wheels";
            continue;
        }
        ++loose;
        EXPECT_TRUE(i.clip);
        EXPECT_NEAR((MAv3(i.instanceToWorld[3]) - away).length(), 0.0f, 1e-5f);
    }
    EXPECT_EQ(loose, 1);
    // A wheel's frame towards the car, which a point hung from it would use, is the identity.
    const MAm4 m = front->GetPanel2CarTransform();
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(m[r][k], r == k ? 1.0f : 0.0f) << r << k;
}

// The snowmobile's track shows frame int(roll x 2.5477705 + 32) & 15; the effects are drawn with
// the wheels, the smoke, snow and dust only while in-game smoke is on.
TEST_F(WheelEffects, SnowmobileTrackFrameAndEffectDrawing)
{
    car->vid = 9;
    const struct {
        float roll;
        int frame;
    } frames[] = {{0.0f, 0}, {1.0f, 2}, {-3.0f, 8}, {3.9f, 9}};
    for (const auto& f : frames) {
        for (int i = 0; i < car->wheelCount; ++i)
            car->wheels[i]->roll = f.roll;
        kvtest::Queued().clear();
        car->Render();
        const ConvertedGeometry* g = front->wheel->model.get();
        int seen = 0;
        for (const CarRenderInstance& i : kvtest::Queued())
            if (i.model == g->model[0].get()) {
                EXPECT_EQ(i.substance, f.frame) << f.roll;
                ++seen;
            }
        EXPECT_EQ(seen, 1);
    }
    const int smokeWas = gs_bInGameSmoke;
    s32 sets[2] = {0, 0};
    for (int smokeOn : {1, 0}) {
        gs_bInGameSmoke = smokeOn;
        // Each wheel's smoke and dust queue their particle sets (one and three) only with smoke on.
        int wheelSets = 0;
        for (int i = 0; i < car->wheelCount; ++i)
            wheelSets += (car->wheels[i]->m_SfxSmoke ? 1 : 0) + (car->wheels[i]->m_SfxDust ? 3 : 0) +
                         (car->wheels[i]->m_SfxSnow ? 3 : 0);
        const u32 drawBuffer = rear->m_TarmacSkidmark->m_uiDrawBuffer;
        const s32 queuedBefore = addedInstances;
        car->Render();
        sets[smokeOn] = addedInstances - queuedBefore;
        EXPECT_EQ(rear->m_TarmacSkidmark->m_uiDrawBuffer, 1 - drawBuffer) << "the mark drew once";
        if (!smokeOn) {
            EXPECT_EQ(sets[1] - sets[0], wheelSets);
        }
    }
    gs_bInGameSmoke = smokeWas;
}

class WheelDrawing : public kvtest::CarDrive {};

// What hangs from a wheel (a hub cap here) is drawn near the camera, on a damaged car or on the
// player's car; an undamaged non-player car far away leaves it out. The wheel itself is drawn
// only at the levels of detail its model has.
TEST_F(WheelDrawing, WheelChildrenAndLevelsOfDetail)
{
    van::Vehicle v = van::CanonicalCar();
    van::Panel hub;
    hub.halfExtents = {0.02f, 0.2f, 0.2f};
    hub.lods = 3;
    for (van::Part& p : v.root.children)
        if (p.type == 2) {
            p.children.push_back(van::PanelPart(hub));
            break;
        }
    Plain(van::Write(v));
    Car* car = Place(MAv3(0, 1, 0));
    ASSERT_NE(car, nullptr);
    const VEHICLE_ID vid = car->vid;
    Wheel* wheel = car->wheels[0];
    ASSERT_NE(wheel->child, nullptr);
    const ConvertedGeometry* hubModels = static_cast<Panel*>(wheel->child)->panel->model.get();
    const ConvertedGeometry* wheelModels = wheel->wheel->model.get();
    ASSERT_EQ(hubModels->numRendererModels, 3u);
    const struct Case {
        bool npc;
        float damage;
        int lod;
        bool hubDrawn;
    } cases[] = {
        {false, 0.0f, 0, true}, {false, 0.0f, 2, true}, {true, 0.0f, 1, true}, {true, 0.0f, 2, false},
        {true, 0.1f, 2, true},
    };
    for (const Case& c : cases) {
        car->vid = c.npc ? (vid | 0x80) : vid;
        car->damage = c.damage;
        kvtest::Queued().clear();
        MAm4 identity = MAm4::CreateIdentity();
        wheel->Render(*car, identity, c.lod);
        int hubs = 0, wheels = 0;
        for (const CarRenderInstance& i : kvtest::Queued()) {
            hubs += i.model == hubModels->model[c.lod].get();
            wheels += static_cast<u32>(c.lod) < wheelModels->numRendererModels && i.model == wheelModels->model[c.lod].get();
        }
        EXPECT_EQ(hubs, c.hubDrawn ? 1 : 0) << c.npc << " " << c.damage << " " << c.lod;
        EXPECT_EQ(wheels, static_cast<u32>(c.lod) < wheelModels->numRendererModels ? 1 : 0) << c.lod;
    }
    car->vid = vid;
    car->damage = 0.0f;
}

} // namespace
