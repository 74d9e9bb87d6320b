// Wheel: the car part that holds the car up and drives it. Each game frame it finds the ground
// under it (a line query on odd frames, the last answer re-used on even ones), turns the
// suspension's compression into a spring/damper force and hands it with the tyre's grip and drive
// to the car body's force sums. The design choice: forces are applied on odd frames only, so the
// even frame's guess feeds nothing but the next frame's damping.
#pragma once

#include "Actors/Part.h"
#include "physics/interface/phTypes.h"

class ModifiableModel;
struct OBobject;
class CSkidmark;
class CSfxSmoke;
class CSfxDust;
class CSfxSnow;

// Wheel state bits (PART_DETACHED is the other).
constexpr int WHEEL_LOCKED = 0x100;

// The surface effects a non-player car's wheels make, by the car's m_iCarFlags (player cars make
// all those their level allows).
enum : int { CARFLAG_TARMACMARK = 0x4, CARFLAG_GRASSMARK = 0x8, CARFLAG_SNOWMARK = 0x10, CARFLAG_SMOKE = 0x20,
             CARFLAG_DUST = 0x40, CARFLAG_SNOW = 0x80 };

// The effect family a ground material drives.
enum class WheelEffectFamily { None, Smoke, Dust, Snow };
WheelEffectFamily WheelEffectFamilyOf(int material);

class Wheel final : public Part {
public:
    Wheel(Car* car, VEHICLE_PART* record);
    virtual ~Wheel();

    void Initialise(Car* car, const MAm4& parentXF) override;
    void Render(Car& car, MAm4& parentXF, int lod) override;
    void Update(Car& car, MAm4& parentXF, MAv3& a, MAv3& b) override;
    void OnSerialise(ISerialise& s) override;
    void Dent(Car& car, MAm4& parentXF, MAv3& point, MAv3& impulse, MAv3& referenceImpulse) override;
    void Detach(Car& car, MAm4& parentXF, int recursive) override;
    void Delete() override;
    void TraverseAndTransform(TransformCallback callback, Car* car, MAm4* parentXF, void* data) override;
    void IndividualDetach(Car&, MAv4, int) override {}
    MAm4 GetPanel2CarTransform() override;
    MAm4 GetParentXF() override;

    // The marks, smoke, dust and snow of this frame from the ground under the wheel: side and
    // forward are the contact frame's, the ground object the one the wheel stands on, if any.
    void UpdateSpecialEffects(Car& car, const MAv3& side, const MAv3& forward, const MAv3& normal, PHobject* ground);
    // M becomes the wheel record's transform x M.
    void Transform(MAm4& M);

    bool IsDriven() const { return WheelFlag(wheel->flags, WHEEL_DRIVEN, ver) != 0; }
    bool IsSteer() const { return WheelFlag(wheel->flags, WHEEL_STEER, ver) != 0; }
    bool IsHandBrake() const { return WheelFlag(wheel->flags, WHEEL_HANDBRAKE, ver) != 0; }
    bool IsRoll() const { return WheelFlag(wheel->flags, WHEEL_ROLL, ver) != 0; }
    bool IsFront() const { return wheel->transform[14] > 0.0f; }
    bool IsLeft() const { return wheel->transform[12] > 0.0f; }
    bool IsLocked() const { return (state & WHEEL_LOCKED) != 0; }
    bool IsTouchingGround() const { return susCompression != 0.0f; }
    const MAv3& GetGroundPos() const { return touchGroundPos; }
    int GetGroundMaterial() const { return m_CollisionResult.material; }
    int GetWidth() const; // the skid mark's width: the tyre's, x 2000
    float QuerySkidAmount() const { return wheelSkidAmount; }
    float QueryRollRate() const { return rollRate; }
    float GetDistanceFromCentreToBase() const { return m_distanceFromCentreToBase; }

    // The wheel's frame in the world: its record's transform, its parent part's, then the body's.
    MAm4 WorldMatrix(const MAm4& bodyXF);
    void DoSuspensionProbe(Car& car, MAm4& M, float& compression, MAv3& contactPoint, float& traction);
    void DoSuspensionGuess(Car& car, MAm4& M, float& compression, MAv3& contactPoint, float& traction);
    float ComputeSuspensionForce(Car& car, float oldComp, float newComp);
    void ApplyTyreForces(Car& car, float suspensionForce, float traction, const MAv3& contactPoint, const MAv3& velocity,
                         const MAv3& angular, MAm4& M, float& groundSpeed);

    // Pushes back on the movable object the wheel stands on (m_CollisionResult.hitObj).
    void PushGroundObject(const MAv3& contactPoint, const MAv3& force);

    float Radius() const;
    float CylinderHeight() const; // the stored half-height, which the tyre code calls its width
    float Width() const; // the cylinder's half-height doubled
    // The wheel's position in the car (row 3 of its record's transform).
    MAv3 Position() const { return MAv3(wheel->transform[12], wheel->transform[13], wheel->transform[14]); }

    VEHICLE_WHEEL* wheel = nullptr;
    OBobject* body = nullptr;
    int state = 0;
    float oldCompression = 0, susCompression = 0, wheelSkidAmount = 0, roll = 0;
    int rollFrame = -1;
    float rollRate = 0, damage = 1.0f;
    MAv3 touchGroundPos = MAv3(0.0f, 0.0f, 0.0f);
    ModifiableModel* shadowVolumes[2] = {};
    MAv4 shadowScale[2] = {MAv4(1, 1, 1, 1), MAv4(1, 1, 1, 1)};
    MAv4 shadowTranslate[2] = {MAv4(0, 0, 0, 0), MAv4(0, 0, 0, 0)};
    float m_distanceFromCentreToBase = 0.3f;
    float m_fDistanceToGround = 0.0f;
    float m_fSteeringInDaAir = 0.0f;
    // Rows: rolling direction, lateral direction, inward normal (into the ground).
    MAv3 m_ContactFrame[3] = {MAv3(1, 0, 0), MAv3(0, 1, 0), MAv3(0, 0, 1)};
    PHLineCollisionResult m_CollisionResult{};
    MAv3 m_RubberDeformation = MAv3(0.0f, 0.0f, 0.0f);
    CSkidmark* m_TarmacSkidmark = nullptr;
    CSkidmark* m_GrassSkidmark = nullptr;
    CSkidmark* m_SnowSkidmark = nullptr;
    CSfxSmoke* m_SfxSmoke = nullptr;
    CSfxDust* m_SfxDust = nullptr;
    CSfxSnow* m_SfxSnow = nullptr;
    // The log has said where the wheel, come off, lies at rest.
    bool m_bRestReported = false;

private:
    // Made by Initialise for the car and the level (a second Initialise remakes them).
    void CreateEffects(Car& car);
    void DeleteEffects();
    // The marks always; the smoke, snow and dust when in-game smoke is on.
    void RenderEffects();
    // The probe's start and length along down, shared by the probe and the guess.
    struct Reach {
        MAv3 down, start;
        float travel, length;
    };
    Reach ReachFor(Car& car, const MAm4& M) const;
    float MaterialTraction(int material) const;
    void RunForces(Car& car, float newCompression, const MAv3& contactPoint, float traction, const MAv3& velocity,
                   const MAv3& angular, MAm4& M, float& groundSpeed);
};

// The mark a wheel's normal carries until its first probe.
constexpr float kUnprobedNormalY = -0.75f;

// The wheel's own turn in its axes (x the axle, y along the car, z up): its spin when it has the
// roll flag, then its steering when steered, hanging `max` below its mount at zero compression.
MAm4 CalcWheelTurnTransform(const Wheel& w, const Car& car, const VEHICLE_PART& part);

// The unit vector of v; tiny vectors are first scaled up so they still give a direction.
MAv3 normalOr0(MAv3 v);

extern float g_fSteeringInDaAir;
extern float g_fDistanceToSearchBeyondSuspensionRange;
extern float snowLength, snowWidth, snowofse, snowBeltFactor;
extern float RubberParameters[4];
extern int nSegs;
