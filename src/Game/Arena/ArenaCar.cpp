/*
 * Turns the car's motion into remarks for the arena crowd. Update packs the motion into one record
 * for Observe, which times hard starts, feeds the spin and roll averages and then steps the jump
 * tracker. A ramp's trigger starts that tracker, and ObserveCollision can cancel a jump or begin
 * its landing check, so both paths share m_jump. The crowd may be absent; the state then advances
 * without remarks.
 */
#include "Game/Arena/ArenaCar.h"

#include <cmath>

#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Actors/Wheel.h"
#include "Mission/Base.h"
#include "Mission/SkillCheck.h"
#include "System/PhysicsSetup.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"
#include "hw/census.h"

IMPLEMENT_CREATECLASS(CArenaCar, "Car", 0)

namespace {

CArenaCar* s_pArenaPlayerCar = nullptr;

// Sampling: the yaw rate on frames 0 mod 35, roll and pitch on 1 mod 35; after a remark the next
// 11 samples are zeros.
constexpr u32 kSamplePeriod = 35, kInhibitSamples = 11;
constexpr float kSpinAverage = 2.275f, kRollAverage = 4.375f;
// Speeds of the acceleration remark, in the car's own speed units, and its window.
constexpr float kLowSpeed = 7.5f, kHighSpeed = 29.0f;
constexpr u32 kAccelerationFrames = 220;
// The jump: frames each stage may last, and the heights and counts of its verdicts.
constexpr u32 kPlanePassedFrames = 100, kRiseFrames = 200, kFallFrames = 300, kLandingFrames = 80;
constexpr float kHighJumpApex = 14.0f, kGoodJumpApex = 3.9f, kGroundHeight = 1.0f;
constexpr float kUprightUp = 0.96f, kUpsideDownUp = -0.5f, kOnRoofUp = -0.75f;
// Landing counts run over 79 frames: 28 needs all wheels down for 28 of them, or half the wheels
// for 56. The upside-down step is 1/80, so 0.3 is passed after roughly 24 frames.
constexpr float kLandWheelCount = 28.0f, kUpsideDownCount = 0.3f, kUpsideDownStep = 0.0125f;
constexpr float kCancelImpulse = 5000.0f;

CArenaSpectator* Crowd() { return g_pArenaSpectator; }

} // namespace

CArenaCar* saGetArenaPlayerCar() { return s_pArenaPlayerCar; }
void saSetArenaPlayerCar(CArenaCar* pCar) { s_pArenaPlayerCar = pCar; }

void CCountPot::Init(float average) {
    for (float& v : m_aPot) v = 0.0f;
    m_currentPot = 0;
    m_potTotal = 0.0f;
    m_triggerTotal = average * 7.0f;
}

bool CCountPot::AddValue(float v) {
    // The slot about to be overwritten holds the oldest sample, so the total stays the sum of the
    // last 7 without adding them all again.
    m_potTotal += v - m_aPot[m_currentPot];
    m_aPot[m_currentPot] = v;
    if (++m_currentPot == 7) m_currentPot = 0;
    return m_potTotal > m_triggerTotal;
}

CArenaCar::~CArenaCar() {
    // Another car may have been registered since, and its entry must stay.
    if (s_pArenaPlayerCar == this) s_pArenaPlayerCar = nullptr;
}

// The jump's stage is left as it is: with the time-out at 0, the next StepJump returns a watched
// jump to ready, and a landing check ends with a wheel count too low for a good landing.
void CArenaCar::ResetArenaState() {
    m_lastFrameAtLowSpeed = 0;
    m_potSpin.Init(kSpinAverage);
    m_iInhibitSpin = 0;
    m_potRoll.Init(kRollAverage);
    m_iInhibitRoll = 0;
    m_realMilesPerHour = 0.0f;
    m_wheelsOnSurfaceFraction = 1.0f;
    m_jump.timeout = 0;
    m_jump.countLandWheel = 0.0f;
}

void CArenaCar::OnInitialUpdate() {
    Car::OnInitialUpdate();
    ResetArenaState();
}

void CArenaCar::Update() {
    Car::Update();
    if (!body) return;
    SArenaCarMotion m{};
    m.frame = CBase::GetGameFrame();
    m.velocity = *phObjectVelocity(body);
    phObjectGetAngularVelocity(body, &m.angularVelocity);
    m.drivingSpeed = cp.speed;
    // Row 3 of the transform is the position and row 1 the up axis, so upY is 1 when level and -1
    // on the roof.
    const MAm4& xf = *phObjectTransform(&body->head);
    m.height = xf[3][1];
    m.upY = xf[1][1];
    m.wheelsOnGround = wheelOnGroundCount;
    m.wheelsAttached = GetTotalAttachWheels();
    Observe(m);
    if (hw::census::g_bOn) [[unlikely]]
        NoteToysUnderWheels();
}

void CArenaCar::NoteToysUnderWheels() const {
    // A toy car of the arena is a car too; only the player's wheels ride the toys.
    if (this != saGetArenaPlayerCar()) return;
    for (int i = 0; i < wheelCount; ++i) {
        const Wheel* w = wheels[i];
        if (!w || w->m_CollisionResult.result != PH_succeeded) continue;
        if (w->m_CollisionResult.hitObj)
            saNoteToyRidden(&w->m_CollisionResult.hitObj->head);
        else if (saIsOnPodium(w->GetGroundPos()))
            hw::census::Keep("toy-ridden", static_cast<int>(SA_ETG_Podium));
    }
}

void CArenaCar::Observe(const SArenaCarMotion& m) {
    m_lastHeight = m.height;
    m_realMilesPerHour = m.velocity.length() * kMphPerMetrePerSecond;
    // Wheels come off in the arena: with none left the car is on no surface at all, rather than
    // 0 / 0, which would make every later comparison of the jump and the loop false.
    m_wheelsOnSurfaceFraction =
        m.wheelsAttached > 0 ? static_cast<float>(m.wheelsOnGround) / static_cast<float>(m.wheelsAttached) : 0.0f;

    if (m.drivingSpeed <= kLowSpeed) {
        // Slow at frame 1000, the car earns the remark by reaching 29 up to frame 1219; at 1220
        // the window has closed.
        m_lastFrameAtLowSpeed = m.frame;
    } else if (m.drivingSpeed >= kHighSpeed && m.frame - m_lastFrameAtLowSpeed < kAccelerationFrames) {
        if (Crowd()) Crowd()->TriggerAcceleration();
        // Once the game frame has reached 220, zero lies outside the window, so the remark can't
        // repeat until the car has been slow again.
        m_lastFrameAtLowSpeed = 0;
    }

    const MAv3& w = m.angularVelocity;
    m_angVelMag = w.length();
    const u32 phase = m.frame % kSamplePeriod;
    if (phase == 0) {
        if (m_iInhibitSpin > 0) {
            // Zeros push the old samples out: 7 of the 11 empty the window, so the next remark is
            // earned from nothing.
            m_potSpin.AddValue(0.0f);
            --m_iInhibitSpin;
        } else if (m_potSpin.AddValue(std::fabs(w[1]))) {
            if (Crowd()) Crowd()->TriggerSpin();
            m_iInhibitSpin = kInhibitSamples;
        }
    } else if (phase == 1) {
        if (m_iInhibitRoll > 0) {
            m_potRoll.AddValue(0.0f);
            --m_iInhibitRoll;
        } else if (m_potRoll.AddValue(std::fabs(w[0]) + std::fabs(w[2]))) {
            if (Crowd()) Crowd()->TriggerRoll();
            m_iInhibitRoll = kInhibitSamples;
        }
    }
    StepJump(m);
}

void CArenaCar::StepJump(const SArenaCarMotion& m) {
    auto& j = m_jump;
    // These stages are abandoned when their time runs out; the landing check is left out because
    // it gives its verdict at that moment. The count drops before the test, so a limit of 100
    // allows 99 looks.
    if (j.eStage == EStage_planePassed || j.eStage == EStage_rise || j.eStage == EStage_fall) {
        if (j.timeout == 0 || --j.timeout == 0) {
            j.eStage = EStage_ready;
            return;
        }
    }
    switch (j.eStage) {
    case EStage_ready: break;
    case EStage_planePassed:
        if (m_wheelsOnSurfaceFraction < 1.0f) {
            j.eStage = EStage_rise;
            j.timeout = kRiseFrames;
        }
        break;
    case EStage_rise:
        // The apex follows the climb, and the first frame that is no higher ends it. It is a world
        // height, not one above the ramp.
        if (m.height > j.apex) {
            j.apex = m.height;
        } else {
            if (j.apex >= kHighJumpApex && Crowd()) Crowd()->TriggerHighJump();
            j.eStage = EStage_fall;
            j.timeout = kFallFrames;
        }
        break;
    case EStage_fall:
        // One wheel touching is enough; the height test also ends the fall of a car with no wheel
        // down.
        if (m_wheelsOnSurfaceFraction != 0.0f || m.height < kGroundHeight) {
            j.eStage = EStage_checkLanding;
            j.timeout = kLandingFrames;
            j.countLandWheel = j.countUpsideDown = 0.0f;
        }
        break;
    case EStage_checkLanding:
        if (j.timeout > 0) --j.timeout;
        if (j.timeout > 0) {
            j.countLandWheel += m_wheelsOnSurfaceFraction;
            if (m.upY < kUpsideDownUp) j.countUpsideDown += kUpsideDownStep;
            break;
        }
        // Between -0.75 and 0.96 the car is tilted or on its side, and the landing passes without
        // a remark.
        if (m.upY < kOnRoofUp) {
            if (j.countUpsideDown > kUpsideDownCount && Crowd()) Crowd()->TriggerLandRoof();
        } else if (m.upY >= kUprightUp && j.apex > kGoodJumpApex && j.countLandWheel >= kLandWheelCount) {
            if (Crowd()) Crowd()->TriggerLandOk();
        }
        j.eStage = EStage_ready;
        break;
    case EStage_landOnRoof:
        if (Crowd()) Crowd()->TriggerLandRoof();
        j.eStage = EStage_ready;
        break;
    }
}

// Restarts the tracker from whatever stage it is in. The apex begins at the present height, so the
// rise has to exceed it to go on.
int CArenaCar::rampTrigger() {
    m_jump.eStage = EStage_planePassed;
    m_jump.timeout = kPlanePassedFrames;
    m_jump.startHeight = m_jump.apex = body ? (*phObjectTransform(&body->head))[3][1] : m_lastHeight;
    return 1;
}

void CArenaCar::BeforeCollision(COLLISIONINFO* ci) {
    Car::BeforeCollision(ci);
    // Every contact of the body comes here first, a trigger volume's too, which refuses the
    // contact that follows.
    if (hw::census::g_bOn) [[unlikely]]
        if (ci && this == saGetArenaPlayerCar()) saNoteToyRidden(ci->pOtherObject);
}

void CArenaCar::AfterCollision(COLLISIONINFO* ci) {
    Car::AfterCollision(ci);
    if (ci) ObserveCollision(ci->impulse.length());
}

void CArenaCar::ObserveCollision(float impulse) {
    // A knock above 5000 ends the jump without a verdict, while a lighter one lets the rise go on;
    // in the fall any contact, however light, opens the landing check.
    if (m_jump.eStage == EStage_rise && impulse > kCancelImpulse) {
        m_jump.eStage = EStage_ready;
    } else if (m_jump.eStage == EStage_fall) {
        m_jump.eStage = EStage_checkLanding;
        m_jump.timeout = kLandingFrames;
        m_jump.countLandWheel = 0.0f;
    }
    if (Crowd()) Crowd()->TriggerImpact(impulse);
}

void CArenaCar::ProcessCarPad(SCarControlPacket& packet) {
    Car::ProcessCarPad(packet);
    if (static_cast<int>(SendMessage(m_hThisObject, MSG_QUERYACTIONBUTTON)) >= 1 && g_pArenaObjects)
        g_pArenaObjects->fireArenaCarLauncher();
}
