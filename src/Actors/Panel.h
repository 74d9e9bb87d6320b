// Panel: a body panel of a car, drawn as a morphing model whose dent weight is its damage. Hits
// near its dent box dent it; hard enough, a breakable panel comes off as a loose body of its own.
#pragma once

#include "Actors/Part.h"

class ModifiableModel;
struct OBobject;

// Part kinds (VEHICLE_PART.subType) that panels and the car act on.
enum : s32 { PANEL_DOOR = 1, PANEL_ROOF = 3, PANEL_BRAKELIGHT = 10, PANEL_REVERSINGLIGHT = 11, PANEL_STEER1 = 12,
             PANEL_STEER2 = 13, PANEL_ENGINE = 14, PANEL_SIREN = 16, PANEL_WHEELCOVER_FIRST = 17, PANEL_WHEELCOVER_LAST = 21 };

class Panel final : public Part {
public:
    Panel(VEHICLE_PART* record, Car* car);
    virtual ~Panel();

    void Initialise(Car* car, const MAm4& parentXF) override;
    void Render(Car& car, MAm4& parentXF, int lod) override;
    void Update(Car& car, MAm4& parentXF, MAv3& a, MAv3& b) override;
    void OnSerialise(ISerialise& s) override;
    void Dent(Car& car, MAm4& parentXF, MAv3& point, MAv3& impulse, MAv3& referenceImpulse) override;
    void Detach(Car& car, MAm4& parentXF, int recursive) override;
    void Delete() override;
    void TraverseAndTransform(TransformCallback callback, Car* car, MAm4* parentXF, void* data) override;
    void IndividualDetach(Car&, MAv4, int) override {}
    MAm4 GetPanel2CarTransform() override { return panel2Car; }
    MAm4 GetParentXF() override;

    // The panel's model table: a count of levels of detail, then one model per level.
    u32 LodCount() const;

    VEHICLE_PANEL* panel = nullptr;
    OBobject* body = nullptr;
    int state = 0;
    float damage = 1.0f;
    float fDoorAngle = 0.0f;
    MAm4 panel2Car = MAm4::CreateIdentity();
    ModifiableModel* shadowVolumes[2] = {};
    // Each volume's dequantisation, the panel's own: the car's belong to the car's volumes.
    MAv4 shadowScale[2] = {MAv4(1, 1, 1, 1), MAv4(1, 1, 1, 1)};
    MAv4 shadowTranslate[2] = {MAv4(0, 0, 0, 0), MAv4(0, 0, 0, 0)};
    // The log has said where the panel, come off, lies at rest.
    bool m_bRestReported = false;
};

// The impulses below which a panel takes no dent, and from which a breakable one may come off.
constexpr float DAMAGE_MIN_IMPULSE = 2000.0f, DAMAGE_MIN_DETACH = 8000.0f;

// The records of type 1 or 2 that carry a collision model and may break off (flags bit 0x2).
int QueryPotentialPhysicsObjects(VEHICLE* vehicle);
