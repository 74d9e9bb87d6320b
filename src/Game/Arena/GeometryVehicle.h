// CGeometryVehicle: the car preview of the arena editor's car select, the chosen car standing on
// its wheels on the podium. The car is built for drawing only (no body, no driving, no sound) and
// casts a dynamic shadow along the sun, refilled each drawn frame into one of two volumes by the
// frame's parity, so the volume being filled is never the one the renderer still draws.
#pragma once

#include "Actors/VehicleManager.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"

class Car;
class ModifiableModel;
struct ShadowModel;

class CGeometryVehicle {
    KV_HEAP_NEW

public:
    explicit CGeometryVehicle(VEHICLE_ID id);
    ~CGeometryVehicle();
    CGeometryVehicle(const CGeometryVehicle&) = delete;
    CGeometryVehicle& operator=(const CGeometryVehicle&) = delete;

    VEHICLE_ID GetVehicleId() const;
    // False when the vehicle has no model to show: Render then draws nothing.
    bool HasModel() const;
    // pos: where the wheels stand; angle: the heading as a fraction of a full turn.
    void Render(MAv3 pos, float angle);
    // The matrix Render draws the car with.
    MAm4 WorldMatrix(const MAv3& pos, float angle) const;

    Car* m_pCar = nullptr;
    ModifiableModel* m_paShadowModels[2] = {};
    // The renderer reads each volume's dequantisation vectors when it draws the frame.
    MAv4 m_aShadowScale[2] = {MAv4(1, 1, 1, 1), MAv4(1, 1, 1, 1)};
    MAv4 m_aShadowTranslate[2] = {MAv4(0, 0, 0, 0), MAv4(0, 0, 0, 0)};
};

// How far the car's origin must be lifted for its lowest wheel to touch the ground: the
// suspension's full extension less the lowest wheel bottom at its mount (a car without wheels
// stands at the full extension).
float getVehicleHeight(Car* pCar);
// The shadow of the model at the matrix into the frame's volume; it is queued except on frame 0.
void renderShadow(const MAm4& matrix, const ShadowModel* pShadowModel, ModifiableModel* const* models,
                  MAv4* pScales, MAv4* pTranslates);
