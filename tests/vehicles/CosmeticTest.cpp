// Cosmetic points: the table of points a car keeps, the per-frame list and its limit, the exhaust
// and engine smoke (read from the silent effect stand-ins), the rider who falls off, and the
// stunt failures of losing the engine or the driver.
#include "CarDriveFixture.h"

#include "Actors/Panel.h"
#include "Frontend/UserOptions.h"
#include "Sfx/SfxServices.h"

#include <cmath>

namespace {

class CosmeticPoints : public kvtest::CarDrive {
protected:
    void SetUp() override
    {
        CarDrive::SetUp();
        m_damageOn = userOptions.m_bDamageOn;
        userOptions.m_bDamageOn = 1;
        CMission::GetInstance()->Reset();
    }
    void TearDown() override
    {
        if (car)
            car->vid = m_vid;
        userOptions.m_bDamageOn = m_damageOn;
        CMission::GetInstance()->Reset();
        CarDrive::TearDown();
    }
    void Load(const van::Vehicle& v)
    {
        Plain(van::Write(v));
        car = Place(MAv3(0, 1, 0));
        ASSERT_NE(car, nullptr);
        m_vid = car->vid;
    }
    Cosmetic* Point(s32 id) const
    {
        for (int i = 0; i < car->nCosmeticsToUpdate; ++i)
            if (car->CosmeticsToUpdate[i]->Type() == id)
                return car->CosmeticsToUpdate[i];
        return nullptr;
    }
    // Fails the test unless the mission failed with `reason` (0: not failed); then resets it.
    void ExpectFailure(unsigned reason, const std::string& what)
    {
        EXPECT_EQ(CMission::GetInstance()->IsComplete() != 0, reason != 0) << what;
        if (reason) {
            EXPECT_EQ(CMission::GetInstance()->GetEndStatus(), reason) << what;
        }
        CMission::GetInstance()->Reset();
    }
    void SetMph(float mph) { car->cp.speed = mph / kMphPerMetrePerSecond; }

    // The car's world frame for the effect positions: turned a quarter about up (the car's x to
    // -z, its z to +x) and moved to (10, 2, 5); a point (x, y, z) lands at (z + 10, y + 2, 5 - x).
    static MAm4 Turned()
    {
        MAm4 m = MAm4::CreateIdentity();
        m[0] = MAv4(0, 0, -1, 0);
        m[1] = MAv4(0, 1, 0, 0);
        m[2] = MAv4(1, 0, 0, 0);
        m[3] = MAv4(10, 2, 5, 1);
        return m;
    }

    Car* car = nullptr;
    VEHICLE_ID m_vid = 0;
    BOOL m_damageOn = 0;
};

TEST_F(CosmeticPoints, EveryIdFillsItsEntryOfTheCarsTable)
{
    Load(van::Variant("cosmetics"));
    for (int id = 5; id <= 27; ++id) {
        if (id == 24)
            continue;
        const MAv3* p = car->GetCosmeticPosition(id, true);
        ASSERT_NE(p, nullptr) << id;
        if (id == 11 || id == 12 || id == 15 || id == 17)
            continue; // the canonical car's own points
        EXPECT_NEAR(p->x(), 0.01f * id, 1e-6f) << id;
        EXPECT_NEAR(p->z(), -0.02f * id, 1e-6f) << id;
        EXPECT_EQ(car->GetCosmeticDirection(id, true)->y(), 1.0f) << id;
    }
    // Only the points with behaviour are updated: the exhaust, the engine and both seats.
    EXPECT_EQ(car->nCosmeticsToUpdate, 4);
    EXPECT_NE(Point(COSMETIC_EXHAUST), nullptr);
    EXPECT_NE(Point(COSMETIC_ENGINE), nullptr);
    EXPECT_NE(Point(COSMETIC_DRIVER_SEAT), nullptr);
    EXPECT_NE(Point(COSMETIC_PASSENGER_SEAT), nullptr);
}

// More points asking for updates than the car's list holds: the list stops at 23, the fields
// after it are untouched, and the points past it (after the driver's seat, the engine and 21
// exhausts) are never updated.
TEST_F(CosmeticPoints, RegistrationStopsAtTwentyThree)
{
    Load(van::Variant("exhausts"));
    EXPECT_EQ(car->nCosmeticsToUpdate, kNumCosmetics);
    EXPECT_EQ(car->carDamageFactor, 1.0f);
    struct Count {
        int exhausts = 0, neverUpdated = 0;
    } count;
    for (int i = 0; i < 5; ++i)
        Step();
    car->GetParts()->Traverse(
        [](Part* p, char* data) {
            auto* c = reinterpret_cast<Count*>(data);
            if (p->Type() == COSMETIC_EXHAUST) {
                ++c->exhausts;
                c->neverUpdated += static_cast<Cosmetic*>(p)->blinkTime == 0;
            }
        },
        reinterpret_cast<char*>(&count));
    EXPECT_EQ(count.exhausts, 24);
    EXPECT_EQ(count.neverUpdated, 3);
}

TEST_F(CosmeticPoints, ExhaustSmokesOnlyNearlyAtRest)
{
    Load(van::SampleCar());
    Cosmetic* exhaust = Point(COSMETIC_EXHAUST);
    ASSERT_NE(exhaust, nullptr);
    CSfxExhaustSmoke* smoke = exhaust->m_SfxExhaustSmoke;
    ASSERT_NE(smoke, nullptr);
    const struct Case {
        float mph;
        bool detached, emitting;
        float alpha; // 15 x (1 - mph x 0.2)
    } cases[] = {
        {0.0f, false, true, 15.0f},
        {2.5f, false, true, 7.5f},
        {4.99f, false, true, 15.0f * (1.0f - 4.99f * 0.2f)},
        {5.01f, false, false, 0.0f},
        {30.0f, false, false, 0.0f},
        {0.0f, true, false, 0.0f}, // a detached exhaust keeps its effect but never smokes
    };
    MAm4 xf = Turned();
    MAv3 v(0, 0, 0), w(0, 0, 0);
    for (const Case& c : cases) {
        exhaust->state = c.detached ? PART_DETACHED : 0;
        SetMph(c.mph);
        smoke->StartEmittingSmoke();
        // One live particle: its life shows whether the smoke was updated.
        smoke->m_Smoke->Reset();
        smoke->m_Smoke->m_pParticlePool[0].uiLifeCounter = 10;
        smoke->m_Smoke->m_fParticlesCurrentNumber = 1.0f;
        exhaust->Update(*car, xf, v, w);
        EXPECT_EQ(smoke->m_Smoke->m_bEmitterIsEmitting == 1, c.emitting) << c.mph;
        EXPECT_EQ(smoke->m_Smoke->m_pParticlePool[0].uiLifeCounter, 9u) << c.mph << ": updated once";
        if (c.emitting) {
            EXPECT_NEAR(smoke->m_Smoke->m_fParticlesStartColorA, c.alpha, 1e-3f) << c.mph;
            // The sample car's exhaust at (-0.5, 0.25, -2.2) blowing backwards (0, 0, -1), the car
            // turned so that this is -x in the world: yaw a quarter turn, level.
            const Vector3_32 at = smoke->m_Smoke->GetEmitterPosition();
            EXPECT_NEAR(at.x, 7.8f, 1e-5f);
            EXPECT_NEAR(at.y, 2.25f, 1e-5f);
            EXPECT_NEAR(at.z, 5.5f, 1e-5f);
            EXPECT_NEAR(smoke->m_Smoke->m_fParticlesYaw, 1.57079633f, 1e-6f);
            EXPECT_NEAR(smoke->m_Smoke->m_fParticlesPitch, 0.0f, 1e-6f);
        }
    }
}

TEST_F(CosmeticPoints, EngineSmokesAndBurnsWithItsPanelsDamage)
{
    Load(van::SampleCar());
    Cosmetic* engine = Point(COSMETIC_ENGINE);
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine->parent, nullptr);
    ASSERT_EQ(engine->parent->part->subType, PANEL_ENGINE);
    auto* bonnet = static_cast<Panel*>(engine->parent);
    CSfxEngineSmoke* fx = engine->m_SfxEngineSmoke;
    ASSERT_NE(fx, nullptr);
    const struct Case {
        float damage, mph;
        bool smoke, fire;
        float alpha; // 20 x (1 - mph x 0.02) x (1 - damage)
    } cases[] = {
        {0.05f, 0.0f, false, true, 20.0f * 0.95f},
        {0.0999f, 0.0f, false, true, 20.0f * 0.9001f}, // fire up to the edge...
        {0.1f, 0.0f, true, false, 20.0f * 0.9f},       // ...and smoke from it
        {0.15f, 0.0f, true, false, 20.0f * 0.85f},
        {0.5f, 0.0f, true, false, 10.0f},
        {0.8999f, 0.0f, true, false, 20.0f * 0.1001f},
        {0.9f, 0.0f, false, false, 0.0f},
        {0.5f, 25.0f, true, false, 20.0f * 0.5f * 0.5f},
        {0.5f, 51.0f, false, false, 0.0f},
        {0.89f, 0.0f, true, false, 20.0f * 0.11f},
        {0.95f, 0.0f, false, false, 0.0f},
        {1.0f, 0.0f, false, false, 0.0f},
    };
    MAm4 xf = Turned();
    MAv3 v(0, 0, 0), w(0, 0, 0);
    for (const Case& c : cases) {
        bonnet->damage = c.damage;
        SetMph(c.mph);
        fx->StartEmittingSmoke();
        fx->StartEmittingFire();
        engine->Update(*car, xf, v, w);
        EXPECT_EQ(fx->m_WhiteSmoke->m_bEmitterIsEmitting == 1, c.smoke) << c.damage << " " << c.mph;
        EXPECT_EQ(fx->m_BlackSmoke->m_bEmitterIsEmitting == 1, c.fire) << c.damage << " " << c.mph;
        EXPECT_EQ(fx->m_Fire->m_bEmitterIsEmitting == 1, c.fire) << c.damage << " " << c.mph;
        if (c.smoke || c.fire) {
            for (const CParticlesEmitter* e : {fx->m_WhiteSmoke, fx->m_BlackSmoke, fx->m_Fire})
                EXPECT_NEAR(e->m_fParticlesStartColorA, c.alpha, 1e-3f) << c.damage << " " << c.mph;
            // The engine point (0, 0, 0.2) on the bonnet at (0, 0.6, 1.5): (0, 0.6, 1.7) in the car.
            const Vector3_32 at = fx->m_WhiteSmoke->GetEmitterPosition();
            EXPECT_NEAR(at.x, 11.7f, 1e-5f);
            EXPECT_NEAR(at.y, 2.6f, 1e-5f);
            EXPECT_NEAR(at.z, 5.0f, 1e-5f);
            EXPECT_NEAR(fx->m_BlackSmoke->GetEmitterPosition().y, 2.6f, 1e-5f);
            EXPECT_NEAR(fx->m_Fire->GetEmitterPosition().y, 2.3f, 1e-5f) << "the fire 0.3 below";
        }
    }
}

// An engine point that hangs from no panel (the tree's root here, or a wheel) marks nothing as
// the engine and, with no panel damage to read, never smokes.
TEST_F(CosmeticPoints, EngineWithoutAPanelStaysQuiet)
{
    for (bool underWheel : {false, true}) {
        van::Vehicle v;
        if (underWheel) {
            v.root = van::PanelPart({});
            van::Part w = van::WheelPart({});
            w.children.push_back(van::CosmeticPart(11, {0, 0, 0}));
            v.root.children.push_back(w);
        } else {
            v.root = van::CosmeticPart(11, {0, 0, 0});
        }
        Load(v);
        Cosmetic* engine = Point(COSMETIC_ENGINE);
        ASSERT_NE(engine, nullptr) << underWheel;
        ASSERT_NE(engine->m_SfxEngineSmoke, nullptr);
        if (underWheel) {
            EXPECT_EQ(engine->parent->Type(), VPART_WHEEL);
        } else {
            EXPECT_EQ(engine->parent, nullptr);
        }
        SetMph(0.0f);
        MAm4 xf = Turned();
        MAv3 a(0, 0, 0), b(0, 0, 0);
        engine->Update(*car, xf, a, b);
        EXPECT_EQ(engine->m_SfxEngineSmoke->m_WhiteSmoke->m_bEmitterIsEmitting, 0) << underWheel;
        EXPECT_EQ(engine->m_SfxEngineSmoke->m_Fire->m_bEmitterIsEmitting, 0) << underWheel;
        for (HOBJECT h : m_cars)
            g_pSystem->DeleteObject(h);
        m_cars.clear();
        car = nullptr;
        level().m_pTerrainGrid = nullptr;
        g_pSystem->DestroyPhysicsEngine();
        garage.Initialise();
        DestroyPhysMaterialManager();
    }
}

TEST(RiderFall, TheFurtherOverTheSmallerTheBlow)
{
    const struct Case {
        float j, upY;
        int hack;
        bool falls;
    } cases[] = {
        {301.0f, -0.8f, 0, true},   {300.0f, -0.8f, 0, false},  {2999.0f, -0.5f, 0, false},
        {3001.0f, 0.1f, 0, true},   {3001.0f, 0.2f, 0, false},  {7001.0f, 0.5f, 0, true},
        {7001.0f, 0.6f, 0, false},  {10001.0f, 0.7f, 0, true},  {10001.0f, 0.9f, 0, false},
        {15000.0f, 0.9f, 0, false}, {15001.0f, 0.9f, 0, true},  {501.0f, 0.9f, HACK_RIDERFALLS, true},
        {500.0f, 0.9f, HACK_RIDERFALLS, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RiderFalls(c.j, c.upY, c.hack), c.falls) << c.j << " " << c.upY;
    for (u32 model : {9u, 13u, 24u, 100u, 121u})
        EXPECT_TRUE(IsRiderModel(model)) << model;
    for (u32 model : {0u, 8u, 28u, 120u})
        EXPECT_FALSE(IsRiderModel(model)) << model;
}

// A snowmobile lying on its roof throws its rider at the smallest blow, once; a car never does.
TEST_F(CosmeticPoints, RiderFallsOffOnceAndFailsTheStunt)
{
    Load(van::CanonicalCar());
    MAq upsideDown(0.0f, 0.0f, 1.0f, 0.0f); // half a turn about the forward axis
    phObjectOrientationSet(&car->body->head, &upsideDown);
    ASSERT_LT((*phObjectTransform(&car->body->head))[1][1], -0.7f);
    Cosmetic* seat = car->driverCosmetic;
    ASSERT_NE(seat, nullptr);
    MAm4 identity = MAm4::CreateIdentity();
    MAv3 point(0, 0, 0);
    MAv3 blow(0, 301.0f, 0);

    MAv3 passed = blow;
    car->GetParts()->Dent(*car, identity, point, passed, blow); // a car: the driver stays
    EXPECT_FALSE(seat->state & PART_DETACHED);
    ExpectFailure(0, "a car");

    car->vid = 9;
    car->GetParts()->Dent(*car, identity, point, passed, blow);
    EXPECT_TRUE(seat->state & PART_DETACHED);
    ExpectFailure(6, "rider thrown");
    car->GetParts()->Dent(*car, identity, point, passed, blow);
    EXPECT_TRUE(seat->state & PART_DETACHED);
    ExpectFailure(0, "already thrown");
}

TEST_F(CosmeticPoints, LosingTheEngineOrTheDriverFailsTheStunt)
{
    Load(van::SampleCar());
    const struct Case {
        const char* what;
        s32 id;
        bool npc;
        int carFlags;
        BOOL damageOn;
        unsigned reason;
    } cases[] = {
        {"engine", COSMETIC_ENGINE, false, 0, 1, 4},
        {"engine, damage off", COSMETIC_ENGINE, false, 0, 0, 4},
        {"engine, npc", COSMETIC_ENGINE, true, 0, 1, 0},
        {"engine, ignoring destruction", COSMETIC_ENGINE, false, CARFLAG_IGNOREDESTROYED, 1, 0},
        {"driver", COSMETIC_DRIVER_SEAT, false, 0, 1, 6},
        {"driver, damage off", COSMETIC_DRIVER_SEAT, false, 0, 0, 0},
        {"driver, npc", COSMETIC_DRIVER_SEAT, true, 0, 1, 0},
        {"driver, ignoring driver detach", COSMETIC_DRIVER_SEAT, false, CARFLAG_IGNOREDRIVERDETACH, 1, 0},
        {"exhaust", COSMETIC_EXHAUST, false, 0, 1, 0},
    };
    MAm4 identity = MAm4::CreateIdentity();
    for (const Case& c : cases) {
        Cosmetic* p = Point(c.id);
        ASSERT_NE(p, nullptr) << c.what;
        p->state = 0;
        car->vid = c.npc ? (m_vid | 0x80) : m_vid;
        car->m_iCarFlags = c.carFlags;
        userOptions.m_bDamageOn = c.damageOn;
        p->Detach(*car, identity, 0);
        EXPECT_TRUE(p->state & PART_DETACHED) << c.what;
        ExpectFailure(c.reason, c.what);
        p->Detach(*car, identity, 0); // a second detach does nothing
        EXPECT_TRUE(p->state & PART_DETACHED) << c.what;
        ExpectFailure(0, std::string(c.what) + ", twice");
    }
    car->vid = m_vid;
}

} // namespace
