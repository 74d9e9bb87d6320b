// What a crash shows, sounds and feels like: sparks, debris and its smoke by the contact's impulse
// (player-model cars only), the crash sound of every contact, the pad's shake in live play (and
// its rumble from the ground under a driving car), the splash and the momentum impulse of a car falling into water, the debris a spinning car sheds,
// and the debris effect's spin steps that flying pieces turn by.
#include "CarFixture.h"
#include "sound/ImpactProbe.h"

#include "Actors/Wheel.h"
#include "Frontend/UserOptions.h"
#include "Mission/PropSeams.h"
#include "Renderer/FrontEnd.h"
#include "Sfx/SfxDriver.h"
#include "Sfx/SfxRand.h"
#include "Sfx/SfxServices.h"
#include "Sound/ee/CrashSound.h"
#include "System/PhysicsSetup.h"
#include "System/Rumble.h"
#include "System/USBDevice.h"
#include "physics/interface/phEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Pieces of the shared debris pool in the air.
int FlyingDebris()
{
    int n = 0;
    for (const tCSfxDebrisInstance& piece : gSfxDebris->m_DebrisInstance)
        n += piece.life > 0;
    return n;
}

// A console pad that is always plugged in and does nothing: the rumbler shakes only a usable pad.
class PluggedPad : public IGamepad {
public:
    bool Update() override { return true; }
    bool GetPadState(GAMEPAD_ID, PADSTATE* pState) const override
    {
        pState->flags = 0;
        pState->type = EPadType_DualShock2;
        return true;
    }
    bool IsPressed(GAMEPAD_ID, GAMEPAD_BUTTON) const override { return false; }
    bool WasPressed(GAMEPAD_ID, GAMEPAD_BUTTON) const override { return false; }
    u8 GetButton(GAMEPAD_ID, GAMEPAD_BUTTON) const override { return 0; }
    s8 GetStick(GAMEPAD_ID, GAMEPAD_STICK) const override { return 0; }
    void EnableCentring(GAMEPAD_ID, bool) const override {}
    void SetCentrePosition(GAMEPAD_ID, int) const override {}
    void SetForceMagnitude(GAMEPAD_ID, float) const override {}
    bool SetForceEffect(GAMEPAD_ID, EForceHandle handle, const FORCE_EFFECT* pEffect) const override
    {
        if (handle == eForceHandle_1 && pEffect == &Rumbler.pRumbleSave->SurfaceRumbler)
            ++surfaceArmed;
        return true;
    }
    bool GetPortSettings(GAMEPAD_ID, GAMEPAD_INFO*) const override { return false; }
    bool IsUSB() const override { return true; }

    mutable int surfaceArmed = 0; // the ground's rumble started on the large motor
};

// The sample car on flat ground.
class CrashEffects : public kvtest::CarScene {
protected:
    void SetUp() override
    {
        CarScene::SetUp();
        m_vibration = userOptions.m_bVibrationOn;
        m_recording = CMission::GetInstance()->m_bRecording;
        m_usb = g_IUSBGamepad;
        userOptions.m_bVibrationOn = 0;
        Disc(van::Write(van::SampleCar()));
        InitSfx(); // the shared splash and debris smoke, on this test's heap
        m_pImpacts = std::make_unique<kvtest::ImpactProbe>();
        Ground();
        car = Place(MAv3(0, 1, 0));
        ASSERT_NE(car, nullptr);
    }
    // A car at `at`, moving (out of its parked start).
    Car* Place(MAv3 at, VEHICLE_ID vid = 0)
    {
        HOBJECT h = nullptr;
        Car* c = Make(vid, at, 0, &h);
        if (c)
            SendMessage(h, 386);
        return c;
    }
    void Step()
    {
        phEngineRun(g_pPhysicsEngine, 0.02f);
        CBase::IncreaseGameFrame();
        for (HOBJECT h : m_cars)
            SendMessage(h, MSG_UPDATE);
    }
    static MAv3 At(const Car& c) { return *phObjectPosition(&c.body->head); }
    void TearDown() override
    {
        userOptions.m_bVibrationOn = m_vibration;
        CMission::GetInstance()->m_bRecording = m_recording;
        g_IUSBGamepad = m_usb;
        Rumbler.Stop();
        CarFrictionRestore();
        CMission::GetInstance()->Reset();
        CBase::ResetGameFrame();
        m_pImpacts.reset();
        // The shared effects go as the game lets them go, after the cars that hold shadow slots in
        // them and before the heap starts over: left, the next test's cars would take slots from
        // a pool in freed memory.
        for (HOBJECT h : m_cars)
            g_pSystem->DeleteObject(h);
        m_cars.clear();
        TerminateSfx();
        CarScene::TearDown();
    }
    // A post-collision contact at the car's top (far from every dent box, on the x = z = 0 line).
    static COLLISIONINFO Contact(MAv3 impulse)
    {
        COLLISIONINFO ci;
        std::memset(static_cast<void*>(&ci), 0, sizeof ci);
        ci.worldImpactPoint = MAv3(1, 2, 3);
        ci.objectImpactPoint = MAv3(0, 5, 0);
        ci.impulse = impulse;
        return ci;
    }
    Car* car = nullptr;
    BOOL m_vibration = 0, m_recording = 0;
    IGamepad* m_usb = nullptr;
    std::unique_ptr<kvtest::ImpactProbe> m_pImpacts;
};

TEST_F(CrashEffects, SparksFromFifteenHundredDebrisAndSmokeFromTwentyFiveHundred)
{
    struct Case {
        float j;
        bool player;
        bool sparks, debris;
        float amount;
    } cases[] = {
        {1499.0f, true, false, false, 0.0f},
        {1500.0f, true, true, false, 0.0f},
        {2499.0f, true, true, false, 0.0f},
        {2500.0f, true, true, true, 0.0f},
        {17500.0f, true, true, true, 0.5f},
        {40000.0f, true, true, true, 1.0f}, // the amount stops at 1
        {40000.0f, false, false, false, 0.0f},
    };
    const VEHICLE_ID vid = car->vid;
    for (const Case& c : cases) {
        car->m_SfxSparks->Reset();
        gSfxDebrisSmoke->Reset();
        gSfxDebris->Reset();
        CSfxDebris::currentDebrisTag = 0;
        const unsigned seed = 500u + static_cast<unsigned>(c.j);
        SfxSeedRand(seed);
        car->vid = c.player ? vid : (vid | 0x80);
        const size_t sounds = kvtest::ImpactProbe::Started().size();
        kvtest::ImpactProbe::Quiet();
        *phObjectVelocity(car->body) = MAv3(3, 0, 4);
        // Into the ground and sideways: the sparks fly up, never into it.
        COLLISIONINFO ci = Contact(MAv3(0.6f, -0.8f, 0.0f) * c.j);
        SendMessage(m_cars.back(), MSG_COLLISION, &ci);
        EXPECT_EQ(car->m_SfxSparks->m_bExploding, c.sparks) << c.j << " " << c.player;
        if (c.sparks) {
            const CParticlesEmitter* e = car->m_SfxSparks->m_Sparks;
            EXPECT_EQ(e->GetEmitterPosition().x, 1.0f);
            EXPECT_EQ(e->GetEmitterPosition().z, 3.0f);
            // Along (0.6, 0.8, 0), at 0.05 x the strength j / 10000.
            EXPECT_NEAR(e->m_fParticlesPitch, std::asin(0.8f), 1e-5f) << c.j;
            EXPECT_NEAR(e->m_fParticlesYaw, std::atan2(-0.6f, 0.0f), 1e-5f) << c.j;
            EXPECT_NEAR(e->m_fParticlesStartSpeed, c.j * 0.0001f * 0.05f, 1e-6f);
        }
        // A smash of amount a throws int(42 a) + 6 pieces from the contact, in the car's paint
        // row, each with the car's velocity x -0.101 plus the spray, scaled by 0.07 a.
        const int pieces = c.debris ? static_cast<int>(c.amount * 42.0f) + 6 : 0;
        EXPECT_EQ(FlyingDebris(), pieces) << c.j << " " << c.player;
        EXPECT_EQ(gSfxDebrisSmoke->m_bRunning, c.debris) << c.j << " " << c.player;
        if (c.debris) {
            const tCSfxDebrisCode& code = gSfxCarDebrisCode[SpinDebrisCode(ModelIndex(vid))];
            SfxSeedRand(seed);
            for (int k = 0; k < pieces; ++k) {
                const tCSfxDebrisInstance& piece = gSfxDebris->m_DebrisInstance[k];
                EXPECT_EQ(piece.debrisType, code.tag[k % code.nTags]) << k;
                EXPECT_TRUE(MAv3(piece.matrix[3][0], piece.matrix[3][1], piece.matrix[3][2]).approxEqual(MAv3(1, 2, 3), 0.0f));
                for (int a = 0; a < 3; ++a)
                    SfxRand(); // the piece's turn
                const float rx = (SfxRand() & 0xfff) * 0.0004151404f, ry = (SfxRand() & 0xfff) * 0.0002197802f,
                            rz = (SfxRand() & 0xfff) * 0.0004151404f;
                const MAv3 v = MAv3(-0.303f - 0.85f + rx, 0.7f + ry, -0.404f - 0.85f + rz) * (c.amount * 0.014f * 5.0f);
                EXPECT_TRUE(piece.velocity.approxEqual(v, 1e-5f)) << c.j << " piece " << k;
            }
            EXPECT_EQ(gSfxDebrisSmoke->m_Smoke->GetEmitterPosition().y, 2.0f);
        }
        // Every contact out of the hold-off sounds, whatever its strength, where the car is.
        const std::vector<kvtest::ImpactProbe::Made> made = kvtest::ImpactProbe::Started();
        ASSERT_EQ(made.size(), sounds + 1u) << c.j << " " << c.player;
        EXPECT_TRUE(made.back().at.approxEqual(*phObjectPosition(&car->body->head), 0.0f));
    }
    car->vid = vid;
}

TEST_F(CrashEffects, ThePadShakesOnlyInLivePlayWithRumbleOnForThePlayersCar)
{
    static PluggedPad pad;
    g_IUSBGamepad = &pad;
    struct Case {
        BOOL rumble, recording;
        bool player;
        int shake;
    } cases[] = {
        {1, 1, true, CPadRumble::SHAKE_MEDIUM},
        {0, 1, true, CPadRumble::SHAKE_NONE},
        {1, 0, true, CPadRumble::SHAKE_NONE}, // a replay
        {1, 1, false, CPadRumble::SHAKE_NONE},
    };
    const VEHICLE_ID vid = car->vid;
    for (const Case& c : cases) {
        Rumbler.Stop();
        userOptions.m_bVibrationOn = c.rumble;
        CMission::GetInstance()->m_bRecording = c.recording;
        car->vid = c.player ? vid : (vid | 0x80);
        COLLISIONINFO ci = Contact(MAv3(8000.0f, 0, 0));
        ci.objectImpactPoint = MAv3(1, 0, 0); // on the z = 0 line: the angle is -90
        car->AfterCollision(&ci);
        EXPECT_EQ(Rumbler.padRumble.shakeType, c.shake) << c.rumble << c.recording << c.player;
    }
    car->vid = vid;
}

// The ground's rumble follows the first driven wheel's ground (grass here) and the car's speed,
// every update while that wheel touches; only the player's car makes it, only in live play.
TEST_F(CrashEffects, ThePadRumblesWithTheGroundUnderTheDrivenWheelInLivePlay)
{
    static PluggedPad pad;
    g_IUSBGamepad = &pad;
    Car* high = Place(MAv3(6, 20, 0)); // too high for set-up to find the ground: it starts falling
    ASSERT_NE(high, nullptr);
    struct Case {
        const char* what;
        BOOL rumble, recording;
        bool player, inTheAir;
        bool rumbles;
    } cases[] = {
        {"live play", 1, 1, true, false, true},
        {"rumble off", 0, 1, true, false, false},
        {"a replay", 1, 0, true, false, false},
        {"a mission car", 1, 1, false, false, false},
        {"in the air", 1, 1, true, true, false},
    };
    for (const Case& c : cases) {
        Car* subject = c.inTheAir ? high : car;
        Car* other = c.inTheAir ? car : high; // a mission car for the case: it makes no rumble
        const VEHICLE_ID vid = subject->vid;
        userOptions.m_bVibrationOn = c.rumble;
        CMission::GetInstance()->m_bRecording = c.recording;
        subject->vid = c.player ? vid : (vid | 0x80);
        other->vid = vid | 0x80;
        *phObjectVelocity(subject->body) = MAv3(0, 0, 6);
        Step(); // an odd frame: the wheels probe and the speed is taken
        pad.surfaceArmed = 0;
        CRumbler::SurfaceRumbleWF[0] = -1.0f;
        Step();
        Step();
        const Wheel* w = subject->GetDrivingWheel(0);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->IsTouchingGround(), !c.inTheAir) << c.what;
        EXPECT_EQ(pad.surfaceArmed, c.rumbles ? 2 : 0) << c.what;
        if (c.rumbles) {
            EXPECT_EQ(w->GetGroundMaterial(), GRASS);
            EXPECT_GT(subject->cp.speed, 1.0f) << c.what;
            const float strength = std::min(Rumbler.pRumbleSave->PadGroundValues[GRASS] * subject->cp.speed * Rumbler.pRumbleSave->fPadSurfaceComp, 1.0f);
            EXPECT_NEAR(CRumbler::SurfaceRumbleWF[0], strength, 1e-6f) << c.what;
        } else {
            EXPECT_EQ(CRumbler::SurfaceRumbleWF[0], -1.0f) << c.what;
        }
        subject->vid = other->vid = vid;
    }
}

TEST_F(CrashEffects, FallingIntoWaterSplashesAndTheImpulseIsThePairsMomentum)
{
    Car* other = Place(MAv3(10, 1, 0)); // a moving body of its own in the water
    ASSERT_NE(other, nullptr);
    const float m = phObjectMass(car->body), mOther = phObjectMass(other->body);
    struct Case {
        int material;
        float vy;
        bool player, withOther;
        bool splash;
    } cases[] = {
        {19, -1.5f, true, false, true},
        {19, -1.5f, true, true, true},
        {19, -1.0f, true, false, false}, // not falling fast enough
        {18, -5.0f, true, false, false},
        {19, -5.0f, false, false, false},
    };
    const VEHICLE_ID vid = car->vid;
    for (const Case& c : cases) {
        gSfxSplash->Reset();
        kvtest::ImpactProbe::Quiet();
        const size_t sounds = kvtest::ImpactProbe::Started().size();
        car->vid = c.player ? vid : (vid | 0x80);
        const MAv3 v(2.0f, c.vy, 0.0f);
        *phObjectVelocity(car->body) = v;
        COLLISIONINFO ci = Contact(MAv3(7, 7, 7));
        ci.material[0] = PHYS_MATERIAL_PLAYER_CAR;
        ci.material[1] = c.material;
        const MAv3 otherVelocity(0.0f, -0.5f, 1.0f);
        if (c.withOther) {
            ci.pOtherObject = &other->body->head;
            ci.otherVelocity = otherVelocity;
        }
        car->BeforeCollision(&ci);
        EXPECT_EQ(gSfxSplash->m_bRunning, c.splash) << c.material << " " << c.vy << " " << c.player;
        EXPECT_EQ(kvtest::ImpactProbe::Started().size(), sounds + (c.splash ? 1u : 0u));
        if (!c.splash) {
            EXPECT_TRUE(ci.impulse.approxEqual(MAv3(7, 7, 7), 0.0f));
            continue;
        }
        const Vector3_32 splash = gSfxSplash->m_Water->GetEmitterPosition();
        EXPECT_TRUE(MAv3(splash.x, splash.y, splash.z).approxEqual(At(*car), 0.0f));
        // Without an object of its own the water is still and adds no mass.
        const MAv3 expected = c.withOther ? (v - otherVelocity) * (m + mOther) : v * m;
        EXPECT_TRUE(ci.impulse.approxEqual(expected, 1e-2f)) << c.withOther;
    }
    car->vid = vid;
}

TEST_F(CrashEffects, OnlyThePlayersModelsHaveSparksAndTheyAreUpdatedAndDrawnWithTheCar)
{
    Car* npc = Place(MAv3(10, 1, 0), 0x80);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->m_SfxSparks, nullptr);
    ASSERT_NE(car->m_SfxSparks, nullptr);
    // One live spark: its life shows how often the car updated the sparks.
    CParticlesEmitter* sparks = car->m_SfxSparks->m_Sparks;
    sparks->m_pParticlePool[0].uiLifeCounter = 10;
    sparks->m_fParticlesCurrentNumber = 1.0f;
    Step();
    Step();
    EXPECT_EQ(sparks->m_pParticlePool[0].uiLifeCounter, 8u);
    const s32 queued = addedInstances;
    SendMessage(m_cars.front(), 21);
    EXPECT_GT(addedInstances, queued) << "drawn with the car";
}

TEST_F(CrashEffects, AFastSpinningCarShedsAPieceEveryFourthUpdate)
{
    car->vid = 43; // its own paint row
    *phObjectVelocity(car->body) = MAv3(10, 0, 0);
    *phObjectAngularVelocity(car->body) = MAv3(0, 3.5f, 0); // not above 3.5
    car->m_uiSpinDebrisCounter = 0;
    gSfxDebris->Reset();
    CSfxDebris::currentDebrisTag = 0;
    car->SpinDebris();
    EXPECT_EQ(FlyingDebris(), 0);

    *phObjectAngularVelocity(car->body) = MAv3(0, 2.5f, 2.5f); // 3.54
    GameSrand(77);
    int draws[6];
    for (int& d : draws)
        d = GameRand() & 0xfff;
    GameSrand(77);
    // Piece k flies with the car's velocity x 0.022 plus 0.085 along the direction of draws 3k..3k+2.
    auto velocity = [&](int k) {
        const MAv3 r(draws[3 * k] / 2048.0f - 1.0f, draws[3 * k + 1] / 2048.0f - 1.0f, draws[3 * k + 2] / 2048.0f - 1.0f);
        return MAv3(10, 0, 0) * 0.022f + r / r.length() * 0.085f;
    };
    const bool shed[] = {true, false, false, false, true};
    unsigned spins = 0;
    // A shed piece flies at its own velocity x 0.5, in the car's paint row (34: fragments, then white).
    const tCSfxDebrisCode& code = gSfxCarDebrisCode[34];
    for (int i = 0; i < 5; ++i) {
        car->SpinDebris();
        spins += shed[i];
        ASSERT_EQ(FlyingDebris(), static_cast<int>(spins)) << i;
        if (shed[i]) {
            const tCSfxDebrisInstance& piece = gSfxDebris->m_DebrisInstance[spins - 1];
            EXPECT_TRUE(piece.velocity.approxEqual(velocity(static_cast<int>(spins) - 1) * 0.5f, 1e-5f)) << i;
            EXPECT_EQ(piece.debrisType, code.tag[(spins - 1) % code.nTags]) << i;
            EXPECT_TRUE(MAv3(piece.matrix[3][0], piece.matrix[3][1], piece.matrix[3][2]).approxEqual(At(*car), 0.0f));
        }
    }
}

} // namespace

// The debris spin steps turn a point about x, then y, then z by their angles in degrees.
TEST(DebrisSpinSteps, TurnAboutXThenYThenZ)
{
    const float angles[6][3] = {{-5.0f, 7.7f, 2.3f}, {1.1f, -4.3f, 7.0f}, {4.4f, 8.4f, -2.3f},
                                {-7.3f, 4.5f, 3.8f}, {6.4f, 4.0f, -4.3f}, {5.3f, -5.5f, -6.8f}};
    // Right-handed turn of p about a unit axis (Rodrigues).
    auto turn = [](MAv3 p, MAv3 axis, float degrees) {
        const float a = degrees * 3.14159265f / 180.0f;
        return p * std::cos(a) + axis.cross(p) * std::sin(a) + axis * (axis.dot(p) * (1.0f - std::cos(a)));
    };
    const MAv3 p(0.3f, -0.7f, 1.1f);
    for (int i = 0; i < 6; ++i) {
        MAm4 m;
        CSfxDebris::SetSpinMatrix(&m, angles[i][0], angles[i][1], angles[i][2]);
        MAv3 turned(0, 0, 0);
        for (int row = 0; row < 3; ++row)
            turned += MAv3(m[row][0], m[row][1], m[row][2]) * p[row]; // p as a row vector times m
        MAv3 expected = turn(p, MAv3(1, 0, 0), angles[i][0]);
        expected = turn(expected, MAv3(0, 1, 0), angles[i][1]);
        expected = turn(expected, MAv3(0, 0, 1), angles[i][2]);
        EXPECT_TRUE(turned.approxEqual(expected, 1e-5f)) << i;
        EXPECT_EQ(m[3][0], 0.0f);
        EXPECT_EQ(m[3][3], 1.0f);
    }
}
