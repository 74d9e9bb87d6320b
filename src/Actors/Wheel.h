// Wheel: the car part that holds the car up and drives it. This stage builds the wheel (its
// registration in the car's wheel arrays, its flags and radius), initialises, draws it at rest and
// deletes it; the suspension probe and tyre forces come with the wheels-and-damage stage.
#pragma once

#include "Actors/Part.h"

class ModifiableModel;
struct OBobject;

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

    bool IsDriven() const { return WheelFlag(wheel->flags, WHEEL_DRIVEN, ver) != 0; }
    bool IsSteer() const { return WheelFlag(wheel->flags, WHEEL_STEER, ver) != 0; }
    bool IsHandBrake() const { return WheelFlag(wheel->flags, WHEEL_HANDBRAKE, ver) != 0; }
    bool IsRoll() const { return WheelFlag(wheel->flags, WHEEL_ROLL, ver) != 0; }
    float Radius() const;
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
    float m_distanceFromCentreToBase = 0.3f;
    float m_fDistanceToGround = 0.0f;
    float m_fSteeringInDaAir = 0.0f;
};

extern float g_fSteeringInDaAir;
