// Damage: the body damage value and the stunt failure it can cause, the panels' dents and
// break-ups, the friction halving of car-to-car contacts, the impact angle, and a whole car
// driven into the sample level's wall.
#include "CarDriveFixture.h"

#include "Actors/Panel.h"
#include "Actors/Wheel.h"
#include "Frontend/UserOptions.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Mission/Base.h"
#include "System/MemoryStream.h"
#include "System/PhysicsSetup.h"
#include "System/Serialise.h"
#include "System/SerialiseFields.h"

#include <cmath>

namespace {

class CarDamage : public kvtest::CarDrive {
protected:
    void SetUp() override
    {
        CarDrive::SetUp();
        m_damageOn = userOptions.m_bDamageOn;
        m_autoRight = userOptions.m_bAutoRight;
        userOptions.m_bDamageOn = 1;
        userOptions.m_bAutoRight = 0;
        CMission::GetInstance()->Reset();
    }
    void TearDown() override
    {
        userOptions.m_bDamageOn = m_damageOn;
        userOptions.m_bAutoRight = m_autoRight;
        CMission::GetInstance()->Reset();
        CarDrive::TearDown();
    }
    // Deletes the case's cars and the world they drove in, ready for the next case.
    void EndDrive()
    {
        for (HOBJECT h : m_cars)
            g_pSystem->DeleteObject(h);
        m_cars.clear();
        level().m_pTerrainGrid = nullptr;
        g_pSystem->DestroyPhysicsEngine();
        garage.Initialise();
        DestroyPhysMaterialManager();
    }
    Car* SampleCarOnPlain(float toughness = -1.0f, float fragility = -1.0f)
    {
        van::Vehicle v = van::SampleCar();
        v.toughness = toughness;
        v.fragility = fragility;
        Plain(van::Write(v));
        return Place(MAv3(0, 1, 0));
    }
    static Panel* FindPanel(Car* car, s32 kind, float z)
    {
        struct Find {
            s32 kind;
            float z;
            Panel* found;
        } f{kind, z, nullptr};
        car->GetParts()->Traverse(
            [](Part* p, char* data) {
                auto* f = reinterpret_cast<Find*>(data);
                if (p->Type() == VPART_PANEL && p->part->subType == f->kind) {
                    auto* panel = static_cast<Panel*>(p);
                    if (std::fabs(panel->panel->transform[14] - f->z) < 1e-3f)
                        f->found = panel;
                }
            },
            reinterpret_cast<char*>(&f));
        return f.found;
    }
    BOOL m_damageOn = 0, m_autoRight = 0;
};

TEST_F(CarDamage, BodyDamageGrowsAboveThirteenHundredAndFailsAtOne)
{
    struct Case {
        float toughness, impulse;
        int carFlags, hackFlags;
        BOOL damageOn;
        float damage;
        u32 reason;
    } cases[] = {
        {-1.0f, 1300.0f, 0, 0, 1, 0.0f, 0},                  // exactly 1300: nothing
        {-1.0f, 1300.3f, 0, 0, 1, 1300.3f / 300000.0f, 0},   // about 0.0043
        {0.1f, 300000.0f, 0, 0, 1, 1.0f, 4},                 // destroyed: reason 4
        {0.1f, 300000.0f, 0, 0, 0, 1.0f, 0},                 // damage option off
        {0.1f, 300000.0f, CARFLAG_IGNOREDESTROYED, 0, 1, 1.0f, 0},
        {0.1f, 300000.0f, 0, HACK_RIDERFALLS, 1, 1.0f, 0},
        {0.0f, 5000.0f, 0, 0, 1, 1.0f, 4},                   // toughness 0: the largest step
    };
    for (const Case& c : cases) {
        Car* car = SampleCarOnPlain(c.toughness);
        ASSERT_NE(car, nullptr);
        car->m_iCarFlags = c.carFlags;
        car->m_iHackFlags = c.hackFlags;
        userOptions.m_bDamageOn = c.damageOn;
        CMission::GetInstance()->Reset();
        MAv3 point(0, 5, 0), impulse(c.impulse, 0, 0); // far from every dent box
        car->Dent(point, impulse);
        EXPECT_NEAR(car->damage, c.damage, 1e-6f) << c.toughness << " " << c.impulse;
        EXPECT_EQ(CMission::GetInstance()->IsComplete() != 0, c.reason != 0) << c.toughness << " " << c.impulse;
        if (c.reason) {
            EXPECT_EQ(CMission::GetInstance()->GetEndStatus(), c.reason);
        }
        float reported = -1.0f;
        SendMessage(m_cars.back(), 184, &reported);
        EXPECT_LE(reported, 1.0f);
        EndDrive();
    }
}

// The door's dent box: half-extents (0.05, 0.35, 0.5) at (0.9, 0.5, 0.1) in the car.
constexpr float kDoorVolume = 0.05f * 0.35f * 0.5f;

TEST_F(CarDamage, PanelsDentNearTheirBoxAndBreakOffWhenHitHard)
{
    Car* car = SampleCarOnPlain(-1.0f, -1.0f);
    ASSERT_NE(car, nullptr);
    Panel* door = FindPanel(car, PANEL_DOOR, 0.1f);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(car->m_pDoor, door);
    EXPECT_NE(FindPanel(car, PANEL_ENGINE, 1.5f), nullptr); // the engine point marks the bonnet
    MAm4 identity = MAm4::CreateIdentity();
    const MAv3 centre(0.9f, 0.5f, 0.1f);
    const float reach = 1.3f * std::sqrt(0.05f * 0.05f + 0.35f * 0.35f + 0.5f * 0.5f);
    struct Case {
        MAv3 point;
        float impulse;
        float damageAfter; // from 1
        bool detached;
    } cases[] = {
        {centre, 1999.0f, 1.0f, false}, // below the dent threshold
        {centre, 2000.0f, 1.0f - 2000.0f / (7 * kDoorVolume) / 250000.0f, false},
        {centre + MAv3(reach + 1.01f, 0, 0), 5000.0f, 1.0f, false}, // beyond the falloff
        {centre + MAv3(reach + 0.5f, 0, 0), 5000.0f, 1.0f - 5000.0f / (1.0f + std::pow(0.8f * (reach + 0.5f), 3.0f)) / (7 * kDoorVolume) / 250000.0f, false},
        {centre, 9000.0f, 1.0f - 9000.0f / (7 * kDoorVolume) / 250000.0f, false}, // hard, but not yet fully dented
        {centre, 20000.0f, 0.0f, true}, // a full dent from 8000 up: off
    };
    for (const Case& c : cases) {
        door->damage = 1.0f;
        MAv3 point = c.point, impulse(-c.impulse, 0, 0), reference = impulse;
        door->Dent(*car, identity, point, impulse, reference);
        EXPECT_NEAR(door->damage, c.damageAfter, 1e-4f) << c.impulse;
        EXPECT_EQ((door->state & PART_DETACHED) != 0, c.detached) << c.impulse;
    }
    ASSERT_NE(door->body, nullptr);
    // The loose door starts where it hung, and is dented no more.
    EXPECT_NEAR(phObjectPosition(&door->body->head)->x(), 0.9f, 1e-3f);
    const float before = door->damage;
    MAv3 point = centre, impulse(-50000.0f, 0, 0), reference = impulse;
    door->Dent(*car, identity, point, impulse, reference);
    EXPECT_EQ(door->damage, before);
}

TEST_F(CarDamage, PassedOnImpulseShrinksByTheDentBoxVolume)
{
    Car* car = SampleCarOnPlain();
    ASSERT_NE(car, nullptr);
    Panel* door = FindPanel(car, PANEL_DOOR, 0.1f);
    ASSERT_NE(door, nullptr);
    MAm4 identity = MAm4::CreateIdentity();
    for (float distance : {0.0f, 5.0f}) { // also beyond the falloff, where nothing is dented
        MAv3 point(0.9f + distance, 0.5f, 0.1f), impulse(-3000.0f, 0, 0), reference = impulse;
        door->damage = 1.0f;
        door->Dent(*car, identity, point, impulse, reference);
        EXPECT_NEAR(impulse.x(), -3000.0f * (1.0f - kDoorVolume), 1e-2f) << distance;
    }
}

TEST(CarFriction, HalvedOnceAndRestoredFromTheSavedValues)
{
    const std::vector<uint8_t> file = cmat::WriteCmat(cmat::DefaultMaterials());
    ASSERT_NE(CreatePhysMaterialManager(file.data(), static_cast<unsigned>(file.size())), nullptr);
    const float mu33 = _pCPhysMaterialManager->mu(33), mu11 = _pCPhysMaterialManager->mu(11);
    CarFrictionHalve();
    CarFrictionHalve(); // a second contact before the first's pair: not halved again
    EXPECT_FLOAT_EQ(_pCPhysMaterialManager->mu(33), mu33 * 0.5f);
    EXPECT_FLOAT_EQ(_pCPhysMaterialManager->mu(11), mu11 * 0.5f);
    CarFrictionRestore();
    CarFrictionRestore(); // an unpaired restore: no doubling
    EXPECT_EQ(_pCPhysMaterialManager->mu(33), mu33);
    EXPECT_EQ(_pCPhysMaterialManager->mu(11), mu11);
    EXPECT_FALSE(CarFrictionIsHalved());
    DestroyPhysMaterialManager();
}

TEST(CarImpact, AngleByQuadrantAndAtTheCentre)
{
    struct Case {
        float x, z, degrees;
    } cases[] = {
        {-1, 1, 45}, {-1, -1, 135}, {1, 1, 315}, {1, -1, 45}, {1, 0, -90}, {-1, 0, 0},
        {0, 0, 0}, // the centre: no direction, finite
        {0, 1, 0}, {0, -1, 0}, // the rest of the x = 0 line: atan(0) untouched by the quadrants
    };
    for (const Case& c : cases) {
        const float a = ImpactAngle(c.x, c.z);
        EXPECT_TRUE(std::isfinite(a));
        EXPECT_NEAR(a, c.degrees, 1e-3f) << c.x << " " << c.z;
    }
}

TEST_F(CarDamage, DrivenIntoTheWallItDentsLosesThePanelAndFails)
{
    van::Vehicle v = van::SampleCar();
    v.toughness = 0.002f; // a crash at this speed destroys it
    v.fragility = 0.001f; // and tears off the bonnet
    SampleLevel(van::Write(v));
    kvtest::ScriptedInput input("0 1 plug dualshock2\n0 1 hold cross\n");
    Car* car = Place(MAv3(13, 1, 16), -90.0f, &input); // facing -x, the wall at x = 1
    ASSERT_NE(car, nullptr);
    Panel* bonnet = FindPanel(car, PANEL_ENGINE, 1.5f);
    ASSERT_NE(bonnet, nullptr);
    bool failedInFlight = false;
    for (int f = 0; f < 150; ++f) {
        input.SetFrame(f);
        Step();
        failedInFlight |= CMission::GetInstance()->IsComplete() && CMission::GetInstance()->GetEndStatus() == 4;
    }
    EXPECT_GT(car->damage, 0.0f);
    EXPECT_LT(bonnet->damage, 1.0f) << car->damage << " at " << At(*car).x();
    EXPECT_TRUE(bonnet->state & PART_DETACHED);
    ASSERT_NE(bonnet->body, nullptr);
    EXPECT_TRUE(failedInFlight) << car->damage << " " << CMission::GetInstance()->GetEndStatus();
    EXPECT_GT(At(*car).x(), 1.0f); // stopped by the wall
}

} // namespace

namespace {

class Overturned : public CarDamage {
protected:
    // The sample car dropped onto its roof on the plain.
    Car* OnItsRoof()
    {
        Car* car = SampleCarOnPlain();
        if (!car)
            return nullptr;
        MAm4 r = MAm4::CreateIdentity();
        r[1] = MAv4(0, -1, 0, 0);
        r[0] = MAv4(-1, 0, 0, 0);
        MAq q(r);
        MAv3 at(0, 1.2f, 0);
        phObjectOrientationSet(&car->body->head, &q);
        phObjectPositionSet(&car->body->head, &at);
        return car;
    }
};

TEST_F(Overturned, OnItsRoofTheStuntFailsAfterAHundredFrames)
{
    Car* car = OnItsRoof();
    ASSERT_NE(car, nullptr);
    int failedAt = -1;
    bool asleepThen = false;
    for (int f = 0; f < 400 && failedAt < 0; ++f) {
        Step();
        if (CMission::GetInstance()->IsComplete()) {
            failedAt = f;
            asleepThen = car->IsSleeping();
        }
    }
    ASSERT_GT(failedAt, 100);
    EXPECT_EQ(CMission::GetInstance()->GetEndStatus(), asleepThen ? 4u : 7u);
    EXPECT_LT((*phObjectTransform(&car->body->head))[1][1], 0.2f);
}

TEST_F(Overturned, RightedWithTheAutoRightOptionOrInArenaGames)
{
    struct Case {
        BOOL autoRight;
        int missionType;
        int flags;
    } cases[] = {{1, 0, 0}, {0, kMissionTypeArenaGame, 0}, {0, kMissionTypeArenaEditor, 0}};
    for (const Case& c : cases) {
        userOptions.m_bAutoRight = c.autoRight;
        CMission::GetInstance()->SetMissionTypeForTests(c.missionType);
        Car* car = OnItsRoof();
        ASSERT_NE(car, nullptr);
        const MAv3 forward((*phObjectTransform(&car->body->head))[2]);
        for (int f = 0; f < 400; ++f)
            Step();
        CMission::GetInstance()->SetMissionTypeForTests(0);
        EXPECT_FALSE(CMission::GetInstance()->IsComplete()) << c.autoRight << " " << c.missionType;
        const MAm4& xf = *phObjectTransform(&car->body->head);
        EXPECT_GT(xf[1][1], 0.9f) << c.autoRight << " " << c.missionType; // back on its wheels
        EXPECT_GT(MAv3(xf[2]).dot(forward), 0.9f);                        // facing the same way
        EndDrive();
        CMission::GetInstance()->Reset();
    }
}

TEST_F(Overturned, IgnoredWhenTheMissionSaysSo)
{
    Car* car = OnItsRoof();
    ASSERT_NE(car, nullptr);
    car->m_iCarFlags |= CARFLAG_IGNOREOVERTURNED;
    for (int f = 0; f < 300; ++f)
        Step();
    EXPECT_FALSE(CMission::GetInstance()->IsComplete());
}

} // namespace

namespace {

// The parts' snapshot records: a wheel's 68 bytes, a panel's 72 and a cosmetic point's 8, the
// first two followed by the present word of their loose body (and the body itself when loose).
class PartRecords : public CarDamage {
protected:
    void SetUp() override
    {
        CarDamage::SetUp();
        ASSERT_TRUE(stream.Open(MEMSTREAM_DATA, 4096));
        car = SampleCarOnPlain();
        ASSERT_NE(car, nullptr);
    }
    unsigned Write(Part* p)
    {
        stream.MoveTo(0);
        SerialiseOut out(&stream);
        p->OnSerialise(out);
        return stream.GetPosition();
    }
    void Read(Part* p)
    {
        stream.MoveTo(0);
        SerialiseIn in(&stream);
        p->OnSerialise(in);
    }
    float FloatAt(unsigned at)
    {
        float f;
        std::memcpy(&f, static_cast<u8*>(stream.GetRawBuffer()) + at, 4);
        return f;
    }
    CMemoryStream stream;
    Car* car = nullptr;
};

TEST_F(PartRecords, WheelPanelAndCosmeticSizesAndOffsets)
{
    Wheel* w = car->wheels[0];
    w->oldCompression = 0.05f;
    w->roll = 1.5f;
    w->touchGroundPos = MAv3(1, 2, 3);
    w->m_RubberDeformation = MAv3(0.01f, 0, 0.02f);
    w->damage = 0.75f;
    EXPECT_EQ(Write(w), 68u + 4u);
    EXPECT_EQ(FloatAt(0), 0.05f);
    EXPECT_EQ(FloatAt(16), 1.5f);
    EXPECT_EQ(FloatAt(28), 1.0f); // touchGroundPos
    EXPECT_EQ(FloatAt(48), 0.01f); // m_RubberDeformation
    EXPECT_EQ(FloatAt(64), 0.75f);
    EXPECT_EQ(FloatAt(68), 0.0f); // no loose body
    w->damage = 1.0f;
    w->roll = 0.0f;
    Read(w);
    EXPECT_EQ(w->damage, 0.75f);
    EXPECT_EQ(w->roll, 1.5f);
    EXPECT_EQ(w->m_RubberDeformation.z(), 0.02f);

    Panel* door = FindPanel(car, PANEL_DOOR, 0.1f);
    ASSERT_NE(door, nullptr);
    door->damage = 0.5f;
    EXPECT_EQ(Write(door), 72u + 4u);
    EXPECT_EQ(FloatAt(4), 0.5f);

    Part* cosmetic = car->driverCosmetic;
    ASSERT_NE(cosmetic, nullptr);
    EXPECT_EQ(Write(cosmetic), 8u);
}

TEST_F(PartRecords, ALoosePanelComesBackWithItsBody)
{
    Panel* door = FindPanel(car, PANEL_DOOR, 0.1f);
    ASSERT_NE(door, nullptr);
    MAm4 identity = MAm4::CreateIdentity();
    door->Detach(*car, identity, 0);
    ASSERT_NE(door->body, nullptr);
    const unsigned n = Write(door);
    EXPECT_GT(n, 76u);
    const MAv3 at = *phObjectPosition(&door->body->head);
    phObjectKill(&door->body->head);
    door->body = nullptr;
    door->state = 0;
    Read(door);
    ASSERT_NE(door->body, nullptr);
    EXPECT_TRUE(door->state & PART_DETACHED);
    EXPECT_TRUE(phObjectPosition(&door->body->head)->approxEqual(at, 0.0f));
}

} // namespace

namespace {

// Wheels under impact: the blow is 0.3 of the impulse; a wheel comes off fully dented by a blow
// from 8000, never on a tuk-tuk, never when its record's bit 0x100 is set (the driven bit of
// the shifted flag layout), and at any dent on models 16 and 19 once their damage factor drops.
TEST_F(CarDamage, WheelsDentAndComeOff)
{
    struct Case {
        bool gunv;
        VEHICLE_ID vid;
        float factor;
        int wheel;
        float impulse, distance;
        bool detached;
        float damage;
    } cases[] = {
        {false, 1, 1.0f, 0, 6666.0f, 0.5f, false, 1.0f},  // blow 1999.8: nothing
        {false, 1, 1.0f, 0, 1e6f, 0.5f, true, 0.0f},      // fully dented and off
        {false, 1, 1.0f, 2, 1e6f, 0.0f, true, 0.0f},      // a hit at the centre: finite, off
        {true, 1, 1.0f, 2, 1e6f, 0.5f, false, 0.0f},      // driven wheel of a ver-1 file stays on
        {true, 1, 1.0f, 0, 1e6f, 0.5f, true, 0.0f},       // its steered wheel does not
        {false, 8, 1.0f, 0, 1e6f, 0.5f, false, 0.0f},     // tuk-tuks keep their wheels
        {false, 16, 0.3f, 0, 1000.0f, 5.0f, true, 0.0f},  // model 16, factor 0.3: off at any dent
        {false, 16, 1.0f, 0, 1000.0f, 5.0f, false, 1.0f},
    };
    for (const Case& c : cases) {
        van::Vehicle v = van::SampleCar();
        v.gunv = c.gunv;
        Plain(van::Write(v));
        Car* car = Place(MAv3(0, 1, 0));
        ASSERT_NE(car, nullptr);
        car->vid = c.vid;
        car->carDamageFactor = c.factor;
        Wheel* w = car->wheels[c.wheel];
        MAm4 identity = MAm4::CreateIdentity();
        const MAv3 centre = MAv3(identity * VehicleMatrix(w->wheel->transform)[3]);
        MAv3 point = centre + MAv3(c.distance, 0, 0), impulse(-c.impulse, 0, 0), reference = impulse;
        w->Dent(*car, identity, point, impulse, reference);
        EXPECT_EQ((w->state & PART_DETACHED) != 0, c.detached) << c.vid << " " << c.impulse << " " << c.gunv;
        EXPECT_EQ(w->body != nullptr, c.detached);
        EXPECT_NEAR(w->damage, c.damage, 1e-6f) << c.vid << " " << c.impulse;
        EXPECT_TRUE(std::isfinite(w->damage));
        if (c.detached) {
            // The loose wheel starts where it hung and is no longer stepped.
            EXPECT_LT((*phObjectPosition(&w->body->head) - (At(*car) + centre)).length(), 0.5f);
            const float before = w->susCompression;
            MAm4 body = *phObjectTransform(&car->body->head);
            MAv3 zero(0, 0, 0), zero2(0, 0, 0);
            CBase::IncreaseGameFrame();
            w->Update(*car, body, zero, zero2);
            EXPECT_EQ(w->susCompression, before);
        }
        EndDrive();
    }
}

// The arena's crowd hears of the wheels and panels the player's car loses, and of no other car's.
TEST_F(CarDamage, OnlyThePlayersLostPartsReachTheArenaCrowd)
{
    CArenaSpectator crowd;
    g_pArenaSpectator = &crowd;
    for (const bool player : {false, true}) {
        Car* car = SampleCarOnPlain();
        ASSERT_NE(car, nullptr);
        gs_pPlayerCar = player ? car : nullptr;
        MAm4 identity = MAm4::CreateIdentity();
        car->wheels[0]->Detach(*car, identity, 0);
        Panel* door = FindPanel(car, PANEL_DOOR, 0.1f);
        ASSERT_NE(door, nullptr);
        door->Detach(*car, identity, 0);
        ASSERT_NE(car->wheels[0]->body, nullptr);
        ASSERT_NE(door->body, nullptr);
        EXPECT_EQ(crowd.m_wheelOff, player ? 1u : 0u) << player;
        EXPECT_EQ(crowd.m_doorOff, player ? 1u : 0u) << player;
        EXPECT_EQ(crowd.m_partOff, player ? 1u : 0u) << player;
        gs_pPlayerCar = nullptr;
        EndDrive();
    }
    g_pArenaSpectator = nullptr;
}

} // namespace
