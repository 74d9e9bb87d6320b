// Part: a node of a car's part tree, mirroring the vehicle file's VEHICLE_PART records. Three
// kinds derive from it (Panel, Wheel, Cosmetic). The one design choice: every operation walks
// the tree itself, each node passing its own frame to its child and the frame it was given to
// its sibling, so the car only ever calls the root.
#pragma once

#include "Actors/Vehicle.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"

class Car;
class ISerialise;
class ModifiableModel;
struct OBobject;

// A part that has broken off the car (panel, wheel) or no longer belongs to it (cosmetic point).
constexpr int PART_DETACHED = 0x10000;

class Part {
public:
    using TransformCallback = void (*)(Part*, Car*, MAm4*, void*);
    using Callback = void (*)(Part*, char*);

    virtual void Initialise(Car* car, const MAm4& parentXF) = 0;
    virtual void Render(Car& car, MAm4& parentXF, int lod) = 0;
    virtual void Update(Car& car, MAm4& parentXF, MAv3& a, MAv3& b) = 0;
    virtual void OnSerialise(ISerialise& s) = 0;
    virtual void Dent(Car& car, MAm4& parentXF, MAv3& point, MAv3& impulse, MAv3& referenceImpulse) = 0;
    virtual void Detach(Car& car, MAm4& parentXF, int recursive) = 0;
    virtual void Delete() = 0;
    virtual void TraverseAndTransform(TransformCallback callback, Car* car, MAm4* parentXF, void* data) = 0;
    virtual void IndividualDetach(Car& car, MAv4 kick, int n) = 0;
    virtual MAm4 GetPanel2CarTransform() = 0;
    virtual MAm4 GetParentXF() = 0;

    // Pre-order: this node, its child's subtree, then its sibling's.
    void Traverse(Callback callback, char* data);

    s32 Type() const { return part ? part->type : 0; }

    Part* child = nullptr;
    Part* sibling = nullptr;
    Part* parent = nullptr;
    int ver = 0;
    VEHICLE_PART* part = nullptr;

    KV_HEAP_NEW

protected:
    Part() = default;
    ~Part() = default;

    // What deleting a panel or a wheel shares: its two shadow volumes freed, then the sibling's
    // and the child's subtrees, then its loose body killed (the caller then deletes itself).
    void DeleteVolumesAndLinks(ModifiableModel* (&volumes)[2], OBobject* body);
    // Visits this part in its own frame (local), its child in that frame and its sibling in the
    // parent's.
    void TraverseInFrame(TransformCallback callback, Car* car, MAm4* parentXF, MAm4 local, void* data);
};

// A part coming off as a loose body: made from its collision model at the world pose W (identity
// orientation when W's rotation is not orthonormal), in `group`, line-check mask 9, with its mass
// and diagonal tensor, turning at 1 rad/s about each of its own axes. Null when the pool is full.
struct PHcollisionModel;
OBobject* PartMakeLooseBody(const MAm4& W, PHcollisionModel* model, unsigned group, float mass, const float tensor[4]);

// Whether the arena's crowd hears of the parts this car loses: only the player's car's, and only
// while the arena's crowd is there.
bool PartCrowdWatches(const Car& car);

// Builds the tree for a record (Car::CreatePart) and frees it; both live with the car.
