// Handling figures of whole cars on the plain: the drag the wheels add by stunt type and wheel
// layout, the presets' bounce, grip, mass and tensor (the barrel preset by message, a non-player
// car's own), the share of a motorcycle's rear wheel on its centre line, the nose of a kicked car
// on level 7, and a bike righted in the air and slowed as it lands.
#include "CarDriveFixture.h"

#include "Actors/VehicleManager.h"
#include "Actors/Wheel.h"
#include "Game/PhysMaterialManager.h"
#include "Mission/Base.h"

#include <cmath>
#include <string>

namespace {

constexpr VEHICLE_ID kTukTuk = 8, kMotorcycle = 13;
constexpr float kWheelDrag = 3.69140625f; // one wheel's drag per unit of speed
constexpr float kDegree = 3.14159265f / 180.0f;

// A car's axes as rows (right, up, forward): heading `yaw` about up, nose raised by `pitch`,
// then rolled by `roll` about its forward axis, in degrees.
MAm4 Axes(float yaw, float pitch, float roll = 0.0f)
{
    const float y = yaw * kDegree, p = pitch * kDegree, r = roll * kDegree;
    const MAv3 forward(std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p));
    const MAv3 right0(std::cos(y), 0.0f, -std::sin(y));
    const MAv3 up0 = forward.cross(right0);
    MAm4 m = MAm4::CreateIdentity();
    m[0] = MAv4(right0 * std::cos(r) + up0 * std::sin(r));
    m[1] = MAv4(up0 * std::cos(r) - right0 * std::sin(r));
    m[2] = MAv4(forward);
    return m;
}

MAv3 Row(const MAm4& m, int i) { return MAv3(m[i][0], m[i][1], m[i][2]); }

class Handling : public kvtest::CarDrive {
protected:
    void SetUp() override
    {
        CarDrive::SetUp();
        Plain(van::Write(van::CanonicalCar()), {{vehicleDesc[kMotorcycle].sFile, van::Write(van::Variant("sidecar"))},
                                                {vehicleDesc[kTukTuk].sFile, van::Write(van::Variant("tuktuk"))}});
        CBase::ResetGameFrame();
    }
    void TearDown() override
    {
        CMission::GetInstance()->SetMissionTypeForTests(0);
        CMission::GetInstance()->SetMissionLevelForTests(0);
        // The cars first, then the mission image a non-player car's record lives in.
        for (HOBJECT h : m_cars)
            g_pSystem->DeleteObject(h);
        m_cars.clear();
        CMission::GetInstance()->Unload();
        CarDrive::TearDown();
    }

    // A car of model `id` at `at` with the given axes, out of its parked start.
    Car* Make(VEHICLE_ID id, MAv3 at, const MAm4& axes = MAm4::CreateIdentity(), HOBJECT* pHandle = nullptr)
    {
        Car* car = CarScene::Make(id, at, 0, pHandle);
        if (car == nullptr)
            return nullptr;
        MAq q(axes);
        phObjectOrientationSet(&car->body->head, &q);
        SendMessage(car->GetThisObject(), 386);
        return car;
    }

    // What the wheels still on add to the car's force when it slides nowhere and rolls at
    // `velocity`, on level ground, with no drive and no spring: each wheel's drag.
    static MAv3 RollingForce(Car* car, const MAv3& velocity, Wheel* only = nullptr)
    {
        car->cp.impulse = car->cp.twist = MAv3(0.0f, 0.0f, 0.0f);
        car->cp.thrustPostBraking = 0.0f;
        const MAm4 body = *phObjectTransform(&car->body->head);
        MAv3 zero(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < car->wheelCount; ++i) {
            Wheel* w = car->wheels[i];
            if ((w->state & PART_DETACHED) || (only && w != only))
                continue;
            w->state &= PART_DETACHED;
            MAm4 M = w->WorldMatrix(body);
            const MAv3 N(0.0f, -1.0f, 0.0f);
            w->m_ContactFrame[2] = N;
            w->m_ContactFrame[0] = N.cross(Row(M, 0)).getNormal();
            w->m_ContactFrame[1] = N.cross(w->m_ContactFrame[0]);
            w->m_RubberDeformation = zero;
            w->m_CollisionResult.hitObj = nullptr;
            float groundSpeed = 0.0f;
            w->ApplyTyreForces(*car, 0.0f, 1.0f, Row(M, 3), velocity, zero, M, groundSpeed);
        }
        return car->cp.impulse;
    }
};

TEST_F(Handling, TheWheelsDragLikeTheLayoutInCareerAndTrailerStuntsAndLikeFourWheelsElsewhere)
{
    Car* car = Make(0, MAv3(-20, 1, 0));
    Car* bike = Make(kMotorcycle, MAv3(0, 1, 0)); // front, rear on the centre line, sidecar at the right
    Car* tuktuk = Make(kTukTuk, MAv3(20, 1, 0));
    ASSERT_TRUE(car && bike && tuktuk);
    ASSERT_EQ(bike->wheelCount, 3);
    ASSERT_EQ(tuktuk->wheelCount, 3);
    struct Case {
        const char* what;
        Car* car;
        int missionType;
        int off;      // the wheel knocked off, or -1
        float wheels; // the whole drag, in wheels' drags
    } cases[] = {
        {"four wheels, career", car, 1, -1, 4},
        {"four wheels, one off, trailer", car, 6, 3, 4},
        {"four wheels, one off, arena game", car, 2, 3, 4},
        {"three wheels, career", tuktuk, 1, -1, 3},
        {"three wheels, no stunt", tuktuk, 0, -1, 4},
        {"three wheels, one off, trailer", tuktuk, 6, 1, 3},
        // The bike's front wheel has no drag, its rear wheel takes 1.3335 of it and the sidecar's
        // 0.6665, so the two drag as two wheels.
        {"bike and sidecar, career", bike, 1, -1, 2},
        {"bike and sidecar, trailer", bike, 6, -1, 2},
        {"bike and sidecar, arena editor", bike, 3, -1, 4},
        {"bike without its sidecar, career", bike, 1, 2, 2 * 1.3335f},
        {"bike without its sidecar, no stunt", bike, 0, 2, 4 * 1.3335f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMission::GetInstance()->SetMissionTypeForTests(c.missionType);
        for (int i = 0; i < c.car->wheelCount; ++i)
            c.car->wheels[i]->state = i == c.off ? PART_DETACHED : 0;
        c.car->AddTyreForces(); // an even frame: the scaler, and the wheels' step without forces
        const MAv3 velocity(0.0f, 0.0f, 10.0f);
        const MAv3 F = RollingForce(c.car, velocity);
        const MAv3 expected = velocity * (-kWheelDrag * c.wheels);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(F[k], expected[k], 1e-3f) << k;
    }
}

TEST_F(Handling, ABikesRearWheelOnItsCentreLineTakesTheLargerShare)
{
    Car* bike = Make(kMotorcycle, MAv3(0, 1, 0));
    ASSERT_NE(bike, nullptr);
    Wheel* rear = bike->wheels[1];
    ASSERT_EQ(rear->Position().x(), 0.0f);
    ASSERT_LE(rear->Position().z(), 0.0f);
    bike->m_fDragScaler = 1.0f;
    struct Case {
        float x, share;
    } cases[] = {{-0.9f, 0.6665f}, {-0.001f, 0.6665f}, {0.0f, 1.3335f}, {0.4f, 1.3335f}};
    const float stored = rear->wheel->transform[12];
    for (const Case& c : cases) {
        rear->wheel->transform[12] = c.x;
        const MAv3 velocity(0.0f, 0.0f, 10.0f);
        EXPECT_NEAR(RollingForce(bike, velocity, rear).z(), -10.0f * kWheelDrag * c.share, 1e-3f) << c.x;
    }
    rear->wheel->transform[12] = stored;
}

TEST_F(Handling, Message801PutsItsPresetsBounceGripMassAndTensorOnTheCarAtItsNextTyrePass)
{
    HOBJECT h = nullptr;
    Car* car = Make(0, MAv3(0, 1, 0), MAm4::CreateIdentity(), &h);
    ASSERT_NE(car, nullptr);
    struct Case {
        const char* what;
        DWORD param;
        float e, et, mu, mass;
        MAv3 tensor;
    } cases[] = {
        {"the barrel stunt's preset", 1, 0.104196f, 1.0f, 0.84f, 1260.0f, MAv3(1920.0f, 1920.0f, 80.0773f) * (0.403991f * 2.5f)},
        {"the model's own again", 0, 0.501999f, 1.0f, 0.84f, 1260.0f, MAv3(2206.16f, 2206.16f, 426.312f) * (0.404736f * 2.5f)},
    };
    CPhysMaterialManager& materials = *_pCPhysMaterialManager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        materials.Sete(kCarMaterial, 0.9f);
        materials.SeteT(kCarMaterial, 0.3f);
        materials.Setmu(kCarMaterial, 0.1f);
        phObjectMassSet(car->body, 1.0f);
        EXPECT_EQ(SendMessage(h, 801, nullptr, c.param), 0u);
        EXPECT_FLOAT_EQ(materials.e(kCarMaterial), 0.9f) << "not before the tyre pass";
        car->AddTyreForces();
        EXPECT_FLOAT_EQ(materials.e(kCarMaterial), c.e);
        EXPECT_FLOAT_EQ(materials.eT(kCarMaterial), c.et);
        EXPECT_FLOAT_EQ(materials.mu(kCarMaterial), c.mu);
        EXPECT_FLOAT_EQ(phObjectMass(car->body), c.mass);
        const MAv3 t = *phObjectMassTensor(car->body);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(t[k], c.tensor[k], 1e-2f) << k;
        EXPECT_FALSE(car->m_iHackFlags & HACK_PRESET);
    }
}

TEST_F(Handling, ANonPlayerCarTakesItsModelsMassAndTensorAndLeavesTheCarMaterialAlone)
{
    van::Vehicle v = van::CanonicalCar();
    ASSERT_NE(EmbedMissionCar(v), nullptr);
    CPhysMaterialManager& materials = *_pCPhysMaterialManager;
    materials.Sete(kCarMaterial, 0.9f);
    materials.Setmu(kCarMaterial, 0.1f);
    struct Case {
        const char* what;
        u32 row;
        float mass;
        MAv3 tensor; // (pitch, yaw, roll) x momenthack x 2.5
    } cases[] = {
        {"model 1's preset", 0, 1260.0f, MAv3(2206.16f, 2206.16f, 426.312f) * (0.404736f * 2.5f)},
        {"model 0's preset", 124, 1260.0f, MAv3(829.141f, 829.141f, 1409.8f) * (0.414306f * 2.5f)},
        {"the ice racing car's", 29, 850.558f, MAv3(1827.54f, 1827.54f, 384.0f) * (0.503864f * 2.5f)},
        {"a model without one", 41, 1260.0f, MAv3(1921.75f, 1921.75f, 384.351f) * 2.5f},
    };
    float x = -30.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Car* npc = CarScene::Make(kMissionCar1 - 5 + c.row, MAv3(x += 10.0f, 1, 0));
        ASSERT_NE(npc, nullptr);
        ASSERT_NE(npc->body, nullptr);
        EXPECT_NEAR(phObjectMass(npc->body), c.mass, 1e-3f);
        const MAv3 t = *phObjectMassTensor(npc->body);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(t[k], c.tensor[k], 1e-2f) << k;
    }
    EXPECT_FLOAT_EQ(materials.e(kCarMaterial), 0.9f);
    EXPECT_FLOAT_EQ(materials.mu(kCarMaterial), 0.1f);
}

TEST_F(Handling, OnLevelSevenAKickedCarsNoseTurnsDownOnceWhicheverWayItHeads)
{
    struct Case {
        const char* what;
        int level;
        float yaw, pitch;
        float rate; // the turn about the car's right axis, nose down
    } cases[] = {
        {"heading +z, nose 30 up", 7, 0, 30, 0.882353f * 0.5f},
        {"heading +x, nose 30 up", 7, 90, 30, 0.882353f * 0.5f},
        {"heading -z, nose 30 up", 7, 180, 30, 0.882353f * 0.5f},
        {"heading -x, nose 45 up", 7, 270, 45, 0.882353f * 0.70710678f},
        {"nose 10 down", 7, 0, -10, 0.0f},
        {"another level", 3, 0, 30, 0.0f},
    };
    float x = -40.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMission::GetInstance()->SetMissionLevelForTests(c.level);
        const MAm4 axes = Axes(c.yaw, c.pitch);
        Car* car = Make(0, MAv3(x += 12.0f, 10, 0), axes); // in the air
        ASSERT_NE(car, nullptr);
        EXPECT_EQ((car->m_iHackFlags & HACK_LEVEL7) != 0, c.level == 7);
        CBase::ResetGameFrame();
        CBase::IncreaseGameFrame(); // the first odd frame off the ground
        car->AddTyreForces();
        const MAv3 w = *phObjectAngularVelocity(car->body);
        const MAv3 expected = Row(axes, 0) * c.rate;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(w[k], expected[k], 1e-4f) << k;
        if (c.rate > 0.0f) {
            EXPECT_LT(w.cross(Row(axes, 2)).y(), 0.0f) << "the nose goes down";
        }
        // Once only: the next odd frame in the air adds nothing.
        const MAv3 L = *phObjectAngularMomentum(car->body);
        CBase::IncreaseGameFrame();
        car->AddTyreForces();
        CBase::IncreaseGameFrame();
        car->AddTyreForces();
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR((*phObjectAngularMomentum(car->body))[k], L[k], 1e-3f) << k;
    }
}

TEST_F(Handling, ABikeHighInTheAirIsHeldFromTurningFurtherOverAndLandsWithSeventyPercentOfItsFall)
{
    Car* bike = Make(kMotorcycle, MAv3(0, 1, 0));
    ASSERT_NE(bike, nullptr);
    OBobject* body = bike->body;
    const float Tx = phObjectMassTensor(body)->x();
    // Heights are the body's origin above the plain; the look down reaches 20.
    struct Case {
        const char* what;
        float height, roll;
        float highBefore;
        float spin; // angular momentum along the righting axis (up x world up), per unit of it
        MAv3 velocity;
        float highAfter;
        float righting;  // the twist added along that axis, in Tx x 0.12 per unit of it
        float keptFall;  // the share of the vertical speed kept
    } cases[] = {
        {"way up: marked", 5.0f, 0, 0, 0, MAv3(1, -10, 2), 1, 0, 1},
        {"beyond the look down: marked", 30.0f, 0, 0, 0, MAv3(1, -10, 2), 1, 0, 1},
        {"between: the mark stays", 1.5f, 0, 1, 0, MAv3(1, -10, 2), 1, 0, 1},
        {"low without the mark: nothing", 0.5f, 0, 0, 0, MAv3(1, -10, 2), 0, 0, 1},
        {"landing", 0.5f, 0, 1, 0, MAv3(1, -10, 2), 0, 0, 0.7f},
        {"leaning, turning further over", 5.0f, 30, 0, -100, MAv3(0, 0, 0), 1, 1, 1},
        {"leaning, turning back", 5.0f, 30, 0, 100, MAv3(0, 0, 0), 1, 0, 1},
        {"leaning low, not marked", 1.5f, 30, 0, -100, MAv3(0, 0, 0), 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MAv3 at(0.0f, c.height, 0.0f);
        MAq q(Axes(0, 0, c.roll));
        phObjectPositionSet(&body->head, &at);
        phObjectOrientationSet(&body->head, &q);
        const MAm4& xf = *phObjectTransform(&body->head);
        const MAv3 axis = Row(xf, 1).cross(MAv3(0, 1, 0));
        MAv3 L = axis * c.spin;
        phObjectAngularMomentumSet(body, &L);
        bike->SetVelocity(c.velocity);
        bike->m_bWayUpHigh = c.highBefore;
        bike->HappyLandings();
        EXPECT_EQ(bike->m_bWayUpHigh, c.highAfter);
        const MAv3 dL = *phObjectAngularMomentum(body) - L;
        const MAv3 twist = axis * (Tx * 0.12f * c.righting);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(dL[k], twist[k], 1e-2f) << k;
        const MAv3 v = bike->GetVelocity();
        EXPECT_FLOAT_EQ(v.x(), c.velocity.x());
        EXPECT_FLOAT_EQ(v.y(), c.velocity.y() * c.keptFall);
        EXPECT_FLOAT_EQ(v.z(), c.velocity.z());
    }
}

TEST_F(Handling, ABikeThrownOverInTheAirStopsTurningOverWhereACarKeepsOn)
{
    // Both leave 12 m up leaning 20 degrees, turning further over at 1 rad/s about their forward
    // axis; the bike's righting meets that turn on every odd frame, the car's nothing does.
    Car* bike = Make(kMotorcycle, MAv3(-10, 12, 0), Axes(0, 0, 20));
    Car* car = Make(0, MAv3(10, 12, 0), Axes(0, 0, 20));
    ASSERT_TRUE(bike && car);
    auto lean = [](const Car* c) { return std::acos(std::min(1.0f, (*phObjectTransform(&c->body->head))[1][1])) / kDegree; };
    for (Car* c : {bike, car}) {
        // The righting axis (up x world up) lies along the forward axis here: turning against it
        // is turning further over.
        const MAm4& xf = *phObjectTransform(&c->body->head);
        MAv3 L = Row(xf, 1).cross(MAv3(0, 1, 0)).getNormal() * (-phObjectMassTensor(c->body)->z());
        phObjectAngularMomentumSet(c->body, &L);
    }
    std::vector<float> bikeLean, carLean;
    for (int f = 0; f < 40; ++f) {
        Step();
        bikeLean.push_back(lean(bike));
        carLean.push_back(lean(car));
    }
    EXPECT_GT(carLean.back(), 60.0f) << "the car turns on";
    EXPECT_LT(bikeLean.back(), 30.0f) << "the bike stops turning over";
    EXPECT_NEAR(bikeLean[39], bikeLean[29], 0.5f) << "and stays so";
    EXPECT_NE(bike->m_bWayUpHigh, 0.0f);
}

TEST_F(Handling, ABikeDroppedFromFiveMetresKeepsSeventyPercentOfItsFallAsItComesDown)
{
    Car* bike = Make(kMotorcycle, MAv3(0, 5, 0));
    ASSERT_NE(bike, nullptr);
    bool landed = false;
    for (int f = 0; f < 100 && !landed; ++f) {
        phEngineRun(g_pPhysicsEngine, 0.02f);
        CBase::IncreaseGameFrame();
        const float before = bike->GetVelocity().y();
        const bool high = bike->m_bWayUpHigh != 0.0f;
        SendMessage(bike->GetThisObject(), MSG_UPDATE);
        if (high && bike->m_bWayUpHigh == 0.0f) {
            landed = true;
            // Still clear of the ground: only the landing's cut acts on the fall in that frame.
            EXPECT_LT(before, -7.0f);
            EXPECT_NEAR(bike->GetVelocity().y(), 0.7f * before, 1e-3f);
            EXPECT_LT(phObjectPosition(&bike->body->head)->y(), 1.0f);
        }
    }
    EXPECT_TRUE(landed);
}

} // namespace
