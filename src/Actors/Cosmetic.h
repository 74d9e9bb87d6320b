// Cosmetic: a named point of a car (camera mounts, seats, engine, exhaust). It adds no transform
// to the tree: its children use its parent's frame. The exhaust and the engine give off smoke,
// the engine marks its parent panel as the engine, and the driver's seat decides when a rider
// falls off; losing the engine or the driver fails the stunt. The seats carry the driver and
// passenger figures, which the point makes, updates, draws, throws off and releases.
#pragma once

#include "Actors/Part.h"

class CSfxEngineSmoke;
class CSfxExhaustSmoke;
class CDriver;
class CPassenger;

// Point ids (record types).
enum : s32 { COSMETIC_EXHAUST = 10, COSMETIC_ENGINE = 11, COSMETIC_CHASE_OFFSET = 12, COSMETIC_CHASE_POINT = 13,
             COSMETIC_DRIVER_VIEW = 15, COSMETIC_DRIVER_SEAT = 17, COSMETIC_PASSENGER_SEAT = 22 };
constexpr int kNumCosmetics = 23; // ids 5..27

// Snowmobiles and motorcycles, whose riders can fall off (by model index).
bool IsRiderModel(u32 modelIndex);
// Whether the rider of a rider vehicle falls off at a blow of j with the body's up axis at y
// upY; hackFlags are the car's m_iHackFlags.
bool RiderFalls(float j, float upY, int hackFlags);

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

    // The point's world position and direction in the car's world frame carXF.
    MAv3 WorldPosition(const MAm4& carXF);
    MAv3 WorldDirection(const MAm4& carXF);

    VEHICLE_COSMETIC* cosmetic = nullptr;
    int state = 0;
    int blinkTime = 0;
    CSfxEngineSmoke* m_SfxEngineSmoke = nullptr;
    CSfxExhaustSmoke* m_SfxExhaustSmoke = nullptr;
    CDriver* m_Driver = nullptr;
    CPassenger* m_Passenger = nullptr;

private:
    // The worst the engine has shown: 0 nothing, 1 smoke, 2 fire (each told to the log once).
    int m_iEngineWorst = 0;
    void UpdateExhaust(float mph, const MAm4& carXF);
    void UpdateEngine(Car& car, float mph, const MAm4& carXF);
    // The figures sit still in the arena's non-player cars.
    static bool FiguresLive(const Car& car);
    // The driver breaks off at the seat's world matrix with the kick.
    void DetachDriver(Car& car, const MAm4& seatParentXF, MAv4 kick);
    // The damage of the panel the point hangs from, 1 (whole) when it hangs from no panel.
    float ParentPanelDamage() const;
};
