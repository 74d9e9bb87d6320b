// Cosmetic: a named point of a car (camera mounts, seats, engine, exhaust). It adds no transform
// to the tree: its children use its parent's frame. This stage registers points and keeps their
// state; figures and smoke effects come with their own subsystems.
#pragma once

#include "Actors/Part.h"

// Point ids (record types).
enum : s32 { COSMETIC_EXHAUST = 10, COSMETIC_ENGINE = 11, COSMETIC_CHASE_OFFSET = 12, COSMETIC_CHASE_POINT = 13,
             COSMETIC_DRIVER_VIEW = 15, COSMETIC_DRIVER_SEAT = 17, COSMETIC_PASSENGER_SEAT = 22 };
constexpr int kNumCosmetics = 23; // ids 5..27

class Cosmetic final : public Part {
public:
    Cosmetic(VEHICLE_PART* record, Car* car);
    virtual ~Cosmetic();

    static const MAv3 DEFAULT_CHASE_CAM;
    static const MAv3 DEFAULT_CHASE_FOCUS;
    static const MAv3 DEFAULT_DIRECTION;

    void Initialise(Car* car, const MAm4& parentXF) override;
    void Render(Car& car, MAm4& parentXF, int lod) override;
    void Update(Car& car, MAm4& parentXF, MAv3& a, MAv3& b) override;
    void OnSerialise(ISerialise& s) override;
    void Dent(Car& car, MAm4& parentXF, MAv3& point, MAv3& impulse, MAv3& referenceImpulse) override;
    void Detach(Car& car, MAm4& parentXF, int recursive) override;
    void Delete() override;
    void TraverseAndTransform(TransformCallback callback, Car* car, MAm4* parentXF, void* data) override;
    void IndividualDetach(Car& car, MAv4 kick, int n) override;
    MAm4 GetPanel2CarTransform() override { return MAm4::CreateIdentity(); }
    MAm4 GetParentXF() override;

    VEHICLE_COSMETIC* cosmetic = nullptr;
    int state = 0;
    int blinkTime = 0;
};
