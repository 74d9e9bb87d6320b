// The wheel's suspension and tyre, step by step, on a real car from the vehicle writer standing on
// a flat plain (the default material, traction 1): the probe's reach and its answers, the
// spring/damper force, the spin, and the tyre's side grip, drive share and tilt.
#include "CarDriveFixture.h"

#include "Actors/Wheel.h"
#include "Mission/Base.h"
#include "pdl/PdlWriter.h"

#include <cmath>

namespace {

constexpr float kTraction1 = 32400.0f / 32768.0f + 0.1220703125f; // material traction 1, scaled

class WheelStep : public kvtest::CanonicalCarOnPlain {
protected:
    // The wheel's frame with the body's origin at height y, level.
    MAm4 Frame(Wheel* w, float y)
    {
        MAm4 body = MAm4::CreateIdentity();
        body[3] = MAv4(0.0f, y, 0.0f, 1.0f);
        return w->WorldMatrix(body);
    }
    void ClearSums()
    {
        car->cp.impulse = car->cp.twist = MAv3(0.0f, 0.0f, 0.0f);
        car->cp.momenthack = 1.0f;
        car->frictionScale = car->frontFS = car->rearFS = car->m_fDragScaler = 1.0f;
        car->cp.thrustPostBraking = 0.0f;
    }
};

TEST(WheelMaths, NormalOr0ScalesTinyVectorsAndGivesUpOnMixedSigns)
{
    struct Case {
        MAv3 in, out;
    } cases[] = {
        {MAv3(3, 4, 0), MAv3(0.6f, 0.8f, 0)},
        {MAv3(3e-9f, 4e-9f, 0), MAv3(0.6f, 0.8f, 0)},             // scaled by 1e16 first
        {MAv3(1e-20f, 2e-20f, 2e-20f), MAv3(1 / 3.0f, 2 / 3.0f, 2 / 3.0f)}, // all positive: by the smallest
        {MAv3(-1e-20f, 1e-20f, 1e-20f), MAv3(0, 0, 0)},
        {MAv3(0, 0, 0), MAv3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const MAv3 n = normalOr0(c.in);
        EXPECT_TRUE(n.isValid());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(n[i], c.out[i], 1e-5f) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    }
}

TEST_F(WheelStep, SuspensionForceIsSpringPlusDamperClampedAndScaled)
{
    TEVo preset{};
    preset.susStiffness = 2.0f;
    preset.susDamping = 0.5f;
    preset.susQDamping = 0.25f;
    struct Case {
        float oldComp, newComp;
        const TEVo* overrides;
        float force;
    } cases[] = {
        {0.05f, 0.1f, nullptr, (0.1f * 1.077f + 0.05f * 0.61f) * 1260.0f}, // 174.132
        {0.2f, 0.05f, nullptr, 0.0f},                                      // damping would pull: none
        {0.0f, 2.0f, nullptr, 1.077f * 1260.0f},                           // capped at the stiffness
        {0.1f, 0.2f, &preset, (0.2f * 2.0f + 0.1f * 0.5f + 0.25f * 30.0f * 0.1f * 0.1f) * 1260.0f},
        {0.2f, 0.2f, &preset, 0.2f * 2.0f * 1260.0f},
        {0.0f, 5.0f, &preset, 2.0f * 1260.0f},
    };
    for (const Case& c : cases) {
        car->cp.pOverrides = const_cast<TEVo*>(c.overrides);
        EXPECT_NEAR(front->ComputeSuspensionForce(*car, c.oldComp, c.newComp), c.force, 1e-2f) << c.oldComp << " " << c.newComp;
    }
    EXPECT_NEAR(front->ComputeSuspensionForce(*car, 0.05f, 0.1f), 0.0f + (0.1f * 2.0f + 0.05f * 0.5f + 0.25f * 30.0f * 0.0025f) * 1260.0f, 1e-2f);
}

struct Crunch {
    static inline std::vector<std::pair<float, Wheel*>> calls;
    static void Record(float d, Wheel* w) { calls.emplace_back(d, w); }
};

TEST_F(WheelStep, CrunchIsCalledOnlyWhenTheWheelLands)
{
    Crunch::calls.clear();
    car->crunchCallback = &Crunch::Record;
    front->ComputeSuspensionForce(*car, 0.0f, 0.08f); // lands
    front->ComputeSuspensionForce(*car, 0.08f, 0.1f); // already down
    front->ComputeSuspensionForce(*car, 0.0f, 0.0f);  // still in the air
    ASSERT_EQ(Crunch::calls.size(), 1u);
    EXPECT_NEAR(Crunch::calls[0].first, 8.0f, 1e-4f);
    EXPECT_EQ(Crunch::calls[0].second, front);
    car->crunchCallback = nullptr;
}

// The probe starts 0.3 above the tyre's bottom at the short end of travel and reaches the travel
// plus 0.3 (plus 0.4 more for player cars); compression is what is left of that reach.
TEST_F(WheelStep, ProbeReachCompressionAndTraction)
{
    const float travel = front->part->max - front->part->min; // the loader's 0.3
    ASSERT_NEAR(travel, 0.3f, 1e-6f);
    const float r = front->Radius();
    // Height of the body at which the tyre's bottom at full extension touches y = 0.
    MAm4 at0 = Frame(front, 0.0f);
    const float fullExtensionBottom = at0[3][1] - r - front->part->max;
    const float touch = -fullExtensionBottom;
    struct Case {
        float lift; // body height above `touch`
        bool npc;
        float compression, distance, traction;
    } cases[] = {
        {-0.1f, false, 0.1f, 0.0f, kTraction1},
        {-0.5f, false, 0.3f, 0.0f, kTraction1},              // limited to the travel
        {0.1f, false, 0.0f, 0.1f, kTraction1},               // 0.1 beyond: still grips in the air
        {0.3f, false, 0.0f, 0.3f, 0.1220703125f},            // beyond the air grip: traction 0
        {0.1f, true, 0.0f, 0.0f, 0.1220703125f},             // non-player cars search no further
        {-0.1f, true, 0.1f, 0.0f, kTraction1},
    };
    for (const Case& c : cases) {
        car->vid = c.npc ? 0x80 : 0;
        MAm4 M = Frame(front, touch + c.lift);
        float compression = -1, traction = -1;
        MAv3 contact;
        front->DoSuspensionProbe(*car, M, compression, contact, traction);
        EXPECT_NEAR(compression, c.compression, 1e-4f) << c.lift << " npc " << c.npc;
        EXPECT_NEAR(front->m_fDistanceToGround, c.distance, 1e-4f) << c.lift;
        EXPECT_NEAR(traction, c.traction, 1e-5f) << c.lift;
        if (c.compression > 0.0f) {
            EXPECT_NEAR(front->touchGroundPos.y(), 0.0f, 1e-4f);
            EXPECT_EQ(front->GetGroundMaterial(), 1);
        } else {
            EXPECT_EQ(front->GetGroundMaterial(), -1);
            EXPECT_NEAR(front->m_CollisionResult.normal.y(), 1.0f, 0.0f);
        }
    }
    car->vid = 0;
}

TEST_F(WheelStep, TractionScalesWithTheIceArenaFlagOrThePreset)
{
    TEVo preset{};
    preset.traction = 50.0f;
    struct Case {
        int hack;
        const TEVo* overrides;
        float scale;
    } cases[] = {{0, nullptr, 1.0f}, {HACK_ICEARENA, nullptr, 1.25f}, {0, &preset, 0.5f}, {HACK_ICEARENA, &preset, 1.25f}};
    MAm4 at0 = Frame(front, 0.0f);
    const float touch = -(at0[3][1] - front->Radius() - front->part->max);
    for (const Case& c : cases) {
        car->m_iHackFlags = c.hack;
        car->cp.pOverrides = const_cast<TEVo*>(c.overrides);
        MAm4 M = Frame(front, touch - 0.1f);
        float compression = 0, traction = 0;
        MAv3 contact;
        front->DoSuspensionProbe(*car, M, compression, contact, traction);
        EXPECT_NEAR(traction, c.scale * 32400.0f / 32768.0f + 0.1220703125f, 1e-5f) << c.scale;
    }
    car->m_iHackFlags = 0;
    car->cp.pOverrides = nullptr;
}

TEST_F(WheelStep, BumpyGroundRaisesTheInterceptByACosineOfThePosition)
{
    _pCPhysMaterialManager->m_fBumpiness[1] = 0.05f;
    MAm4 at0 = Frame(front, 0.0f);
    const float touch = -(at0[3][1] - front->Radius() - front->part->max);
    MAm4 M = Frame(front, touch - 0.1f);
    float compression = 0, traction = 0;
    MAv3 contact;
    front->DoSuspensionProbe(*car, M, compression, contact, traction);
    const MAv3 start = MAv3(M[3]) - MAv3(M[2]) * (front->Radius() + front->part->max - 0.6f);
    const float u = start.x() * 0.133333f - std::floor(start.x() * 0.133333f) - 0.5f;
    const float v = start.z() * 0.133333f - std::floor(start.z() * 0.133333f) - 0.5f;
    const float bump = 0.05f * std::cos(6.28f * 2.2998046875f * (u + v));
    EXPECT_NEAR(compression, 0.1f - bump, 1e-4f);
    EXPECT_NEAR(front->touchGroundPos.y(), 0.0f, 1e-4f); // the ground itself, without the bump
    _pCPhysMaterialManager->m_fBumpiness[1] = 0.0f;
}

TEST_F(WheelStep, FlagsReadTheLowBitsForVanFilesAndTheShiftedOnesOtherwise)
{
    for (bool gunv : {false, true}) {
        van::Vehicle v = van::CanonicalCar();
        v.gunv = gunv;
        for (HOBJECT h : m_cars)
            g_pSystem->DeleteObject(h);
        m_cars.clear();
        garage.Initialise();
        Disc(van::Write(v));
        Car* c = Place(MAv3(0, 1, 0));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->ver, gunv ? 1 : 0);
        EXPECT_EQ(c->drivenWheelCount, 2) << gunv;
        EXPECT_TRUE(c->wheels[0]->IsSteer() && !c->wheels[0]->IsDriven()) << gunv;
        EXPECT_TRUE(c->wheels[2]->IsDriven() && c->wheels[2]->IsHandBrake() && !c->wheels[2]->IsSteer()) << gunv;
    }
}

TEST_F(WheelStep, FirstUpdateProbesEvenOnAnEvenFrame)
{
    EXPECT_EQ(front->m_CollisionResult.normal.y(), kUnprobedNormalY);
    CBase::ResetGameFrame();
    CBase::IncreaseGameFrame();
    CBase::IncreaseGameFrame(); // even
    MAm4 body = *phObjectTransform(&car->body->head);
    MAv3 v(0, 0, 0), w(0, 0, 0);
    front->Update(*car, body, v, w);
    EXPECT_EQ(front->m_CollisionResult.result, PH_succeeded);
    EXPECT_GT(front->susCompression, 0.0f);
}

// Spin on an odd frame: wheelspin blends the fixed drive rate with the ground speed; touching
// wheels roll with the ground; airborne driven wheels spin at the fixed rate, not divided by r.
TEST_F(WheelStep, SpinRateAndAngle)
{
    CBase::ResetGameFrame();
    CBase::IncreaseGameFrame(); // odd
    MAv3 v(0, 0, 0), w(0, 0, 0);
    struct Case {
        float height; // body height; 5 is in the air
        int wheelspin;
        float thrust;
        float rate;
    } cases[] = {
        {-1, 50, 0.0f, 0.5f * 35.76f / 0.3f},       // 59.6 at rest on the ground
        {5, 0, 100.0f, 35.76f},                      // airborne, throttle
        {5, 0, -100.0f, -35.76f},                    // airborne, reverse
    };
    for (const Case& c : cases) {
        MAm4 body = *phObjectTransform(&car->body->head);
        if (c.height > 0)
            body[3] = MAv4(body[3][0], c.height, body[3][2], 1.0f);
        car->cp.wheelspin = c.wheelspin;
        car->cp.thrust = c.thrust;
        rear->oldCompression = rear->susCompression = 0.0f;
        rear->Update(*car, body, v, w);
        EXPECT_NEAR(rear->rollRate, c.rate, 1e-3f) << c.height << " " << c.wheelspin << " " << c.thrust;
    }
    // Airborne with no throttle, the spin decays; a locked wheel stops at once.
    MAm4 air = *phObjectTransform(&car->body->head);
    air[3] = MAv4(air[3][0], 5.0f, air[3][2], 1.0f);
    car->cp.thrust = 0.0f;
    rear->rollRate = 10.0f;
    rear->roll = 3.9f;
    rear->Update(*car, air, v, w);
    EXPECT_NEAR(rear->roll, 4.1f - 6.28318530718f, 1e-5f); // wrapped
    EXPECT_NEAR(rear->rollRate, 9.88f, 1e-5f);
    car->allwheelslocked = 1;
    rear->Update(*car, air, v, w);
    EXPECT_TRUE(rear->IsLocked());
    EXPECT_EQ(rear->rollRate, 0.0f);
    car->allwheelslocked = 0;
    CBase::ResetGameFrame();
}

// A wheel within the air-grip distance still runs its tyre and counts as on the ground, except
// on a snowmobile.
TEST_F(WheelStep, WheelJustAboveTheGroundStillCountsOnPlayerCars)
{
    CBase::ResetGameFrame();
    CBase::IncreaseGameFrame();
    MAm4 at0 = Frame(front, 0.0f);
    const float touch = -(at0[3][1] - front->Radius() - front->part->max);
    MAm4 body = MAm4::CreateIdentity();
    body[3] = MAv4(0.0f, touch + 0.1f, 0.0f, 1.0f);
    MAv3 v(0, 0, 0), w(0, 0, 0);
    car->wheelOnGroundCount = 0;
    front->oldCompression = front->susCompression = 0.0f;
    front->Update(*car, body, v, w);
    EXPECT_EQ(front->susCompression, 0.0f);
    EXPECT_NEAR(front->m_fDistanceToGround, 0.1f, 1e-4f);
    EXPECT_EQ(car->wheelOnGroundCount, 1);
    car->vid = 9; // a snowmobile
    car->wheelOnGroundCount = 0;
    front->Update(*car, body, v, w);
    EXPECT_EQ(car->wheelOnGroundCount, 0);
    car->vid = 0;
    CBase::ResetGameFrame();
}

// The tyre on level ground, with the contact frame the update builds: R forward, L to the right
// of it, N into the ground.
class Tyre : public WheelStep {
protected:
    MAv3 Force(Wheel* w, const MAv3& velocity, const MAv3& normalInto = MAv3(0, -1, 0))
    {
        ClearSums();
        MAm4 M = Frame(w, 0.0f);
        w->m_ContactFrame[2] = normalInto;
        w->m_ContactFrame[0] = normalInto.cross(MAv3(M[0])).getNormal();
        w->m_ContactFrame[1] = normalInto.cross(w->m_ContactFrame[0]);
        w->m_RubberDeformation = MAv3(0, 0, 0);
        float groundSpeed = 0;
        MAv3 zero(0, 0, 0);
        w->ApplyTyreForces(*car, 0.0f, 1.0f, MAv3(M[3]), velocity, zero, M, groundSpeed);
        return car->cp.impulse;
    }
};

TEST_F(Tyre, SideGripIsLinearThenCapped)
{
    car->vid = 0x80; // no tread memory, drag unscaled
    const MAv3 L = MAv3(0, -1, 0).cross(MAv3(0, -1, 0).cross(MAv3(1, 0, 0)).getNormal());
    struct Case {
        float speed, side;
    } cases[] = {{1.0f, 1.0f}, {100.0f, 100.0f}, {1000.0f, 692.138671875f}, {-1000.0f, -692.138671875f}};
    for (const Case& c : cases) {
        const MAv3 F = Force(front, L * c.speed);
        const MAv3 expected = L * (c.speed * -3.69140625f) - L * c.side;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(F[i], expected[i], 1e-2f) << c.speed;
        EXPECT_NEAR(front->QuerySkidAmount(), c.speed / 1260.0f, 1e-6f);
    }
    car->frontFS = 0.5f;
    car->vid = 0x80;
}

TEST_F(Tyre, TiltPassesTheForceFullyUpToSixtyDegrees)
{
    car->vid = 0x80;
    const MAv3 L = MAv3(0, -1, 0).cross(MAv3(0, -1, 0).cross(MAv3(1, 0, 0)).getNormal());
    const float full = Force(front, L).length();
    struct Case {
        float g, factor;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 1.0f}, {0.49999f, 0.75f}, {0.25f, 1.0f - 0.75f * 0.75f}, {0.0f, 0.0f}, {-0.5f, 0.0f}};
    for (const Case& c : cases) {
        // N tilted about the rolling direction (forward, z) so that N . down = g.
        const float s = std::sqrt(1.0f - c.g * c.g);
        const MAv3 N(s, -c.g, 0.0f);
        const MAv3 tiltedL = N.cross(N.cross(MAv3(1, 0, 0)).getNormal());
        const float got = Force(front, tiltedL, N).length();
        // Sliding along the tilted side direction: the force's size keeps only the tilt factor.
        EXPECT_NEAR(got, full * c.factor, 2e-3f * full) << c.g;
    }
    car->vid = 0;
}

TEST_F(Tyre, DriveShareSplitsOverTheDrivenWheels)
{
    car->vid = 0x80;
    TEVo preset{};
    preset.power = 50.0f;
    preset.mass = 1260.0f;
    preset.COGh = 257.0f;
    struct Case {
        int hack;
        const TEVo* overrides;
        float share;
    } cases[] = {{0, nullptr, 2.0f / 2}, {HACK_ICEARENA, nullptr, 2.5f / 2}, {0, &preset, 0.5f}, {HACK_ICEARENA, &preset, 2.5f / 2}};
    for (const Case& c : cases) {
        car->m_iHackFlags = c.hack;
        car->cp.pOverrides = const_cast<TEVo*>(c.overrides);
        ClearSums();
        car->cp.thrustPostBraking = 100.0f;
        MAm4 M = Frame(rear, 0.0f);
        rear->m_ContactFrame[2] = MAv3(0, -1, 0);
        rear->m_ContactFrame[0] = MAv3(0, -1, 0).cross(MAv3(M[0])).getNormal();
        rear->m_ContactFrame[1] = MAv3(0, -1, 0).cross(rear->m_ContactFrame[0]);
        float groundSpeed = 0;
        MAv3 zero(0, 0, 0);
        rear->ApplyTyreForces(*car, 0.0f, 1.0f, MAv3(M[3]), zero, zero, M, groundSpeed);
        EXPECT_NEAR(car->cp.impulse.dot(rear->m_ContactFrame[0]), c.share * 100.0f, 1e-3f) << c.hack;
        EXPECT_NEAR(rear->m_ContactFrame[0].z(), 1.0f, 1e-6f); // forward is the car's front
    }
    car->m_iHackFlags = 0;
    car->cp.pOverrides = nullptr;
    car->vid = 0;
}

TEST_F(Tyre, PushOnAMovableGroundObjectIsCappedAtOneAndAHalfTimesItsMass)
{
    PHcollisionModel* m = mmGetModel(kvpdl::Load({kvpdl::Model{{kvpdl::Box(1, 1, 1)}, {}}}), 0);
    MAv3 at(10, 0.5f, 10);
    MAq q;
    OBobject* box = nullptr;
    ASSERT_EQ(phObjectCreate(g_pPhysicsEngine, m, &at, &q, &box), PH_succeeded);
    phObjectMassSet(box, 10.0f);
    front->m_CollisionResult.hitObj = box;
    struct Case {
        float force, dv;
    } cases[] = {{100.0f, 1.5f}, {10.0f, 1.0f}};
    for (const Case& c : cases) {
        MAv3 zero(0, 0, 0);
        phObjectVelocitySet(box, &zero);
        front->PushGroundObject(at, MAv3(c.force, 0, 0));
        EXPECT_NEAR(phObjectVelocity(box)->x(), -c.dv, 1e-4f) << c.force;
    }
    front->m_CollisionResult.hitObj = nullptr;
}

} // namespace
