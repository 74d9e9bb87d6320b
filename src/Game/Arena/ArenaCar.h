// The player's car in the stunt arena: a car that watches its own motion and tells the crowd of
// sustained spins and rolls, a hard start, high jumps and how it lands, and every collision; it
// measures its true speed for the crowd, and its action button fires the arena's car launchers.
#pragma once

#include "Actors/Car.h"

// A moving sum of the last 7 samples.
class CCountPot {
public:
    void Init(float average);
    // True while the sum exceeds 7 × the average given to Init.
    bool AddValue(float v);

    u32 m_currentPot = 0;
    float m_potTotal = 0.0f;
    float m_triggerTotal = 0.0f;
    float m_aPot[7] = {};
};

// One frame of the car's motion as the arena reads it.
struct SArenaCarMotion {
    u32 frame;             // the game frame
    MAv3 velocity;         // the body's
    MAv3 angularVelocity;  // the body's
    float drivingSpeed;    // the car's own speed (cp.speed)
    float height;          // the body's world y
    float upY;             // the y of the body's up axis
    int wheelsOnGround;
    int wheelsAttached;
};

class CArenaCar : public Car {
    DECLARE_CREATECLASS(CArenaCar)

public:
    enum EStage {
        EStage_ready = 0, EStage_planePassed, EStage_rise, EStage_fall, EStage_checkLanding, EStage_landOnRoof,
    };

    ~CArenaCar() override;
    void Update() override;
    void OnInitialUpdate() override;
    void BeforeCollision(COLLISIONINFO* ci) override;
    void AfterCollision(COLLISIONINFO* ci) override;
    void ProcessCarPad(SCarControlPacket& packet) override;

    // The arena's half of the frame, from the motion the body reports.
    void Observe(const SArenaCarMotion& m);
    // The arena's half of a collision of this impulse.
    void ObserveCollision(float impulse);
    // The arena state a fresh drive starts from.
    void ResetArenaState();
    // A ramp's trigger plane: the jump tracker starts watching.
    int rampTrigger();

    float GetRealMilesPerHour() const { return m_realMilesPerHour; }
    float wheelsOnSurfaceFraction() const { return m_wheelsOnSurfaceFraction; }
    float GetAngularVelocityMag() const { return m_angVelMag; }

    unsigned m_compressedWheels = 0;
    float m_angVelMag = 0.0f;
    u32 m_lastFrameAtLowSpeed = 0;
    CCountPot m_potSpin;
    u32 m_iInhibitSpin = 0;
    CCountPot m_potRoll;
    u32 m_iInhibitRoll = 0;
    struct {
        u32 timeout = 0;
        float startHeight = 0.0f;
        float apex = 0.0f;
        EStage eStage = EStage_ready;
        float countLandWheel = 0.0f;
        float countUpsideDown = 0.0f;
    } m_jump;
    float m_wheelsOnSurfaceFraction = 1.0f;
    float m_realMilesPerHour = 0.0f;

private:
    void StepJump(const SArenaCarMotion& m);
    // The census's toys under the player's wheels.
    void NoteToysUnderWheels() const;
    float m_lastHeight = 0.0f; // for the ramp trigger, which has no motion of its own
};

CArenaCar* saGetArenaPlayerCar();
void saSetArenaPlayerCar(CArenaCar* pCar);
