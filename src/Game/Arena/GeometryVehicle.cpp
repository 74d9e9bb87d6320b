#include "Game/Arena/GeometryVehicle.h"

#include <cstdio>

#include "Actors/Car.h"
#include "Actors/CarShadow.h"
#include "Actors/Part.h"
#include "Actors/VehicleLoad.h"
#include "Actors/Wheel.h"
#include "Game/Arena/ArenaUtils.h"
#include "Renderer/Renderer.h"
#include "Renderer/Shadow.h"

CGeometryVehicle::CGeometryVehicle(VEHICLE_ID id) {
    m_pCar = new Car;
    if (!m_pCar->CreateGeometryOnly(id)) {
        std::printf("CGeometryVehicle: vehicle %u has no display model\n", static_cast<unsigned>(id));
        return;
    }
    m_pCar->m_vectScale = MAv4(1.0f, 1.0f, 1.0f, 0.0f);
    // Half as many batches again as the shadow needs at rest, as every car's volumes.
    CreateShadowVolumePair(m_pCar->GetVehicle()->shadow.get(), m_paShadowModels);
}

CGeometryVehicle::~CGeometryVehicle() {
    m_pCar->DeleteGeometricVehicle();
    freeShadowCache();
    // The frames in flight may still draw the shadow volumes.
    startFrame_renderer();
    startFrame_renderer();
    DeleteShadowVolumePair(m_paShadowModels);
    delete m_pCar;
}

VEHICLE_ID CGeometryVehicle::GetVehicleId() const { return m_pCar->getVehicleId(); }

bool CGeometryVehicle::HasModel() const { return m_pCar->GetVehicle() && m_pCar->GetParts(); }

float getVehicleHeight(Car* pCar) {
    bool bAny = false;
    float lowest = 0.0f;
    for (int i = 0; i < pCar->GetWheelCount(); ++i) {
        Wheel* pWheel = pCar->GetWheel(i);
        if (!pWheel) continue;
        // One radius below the wheel's centre in its own axes (x the axle, y along the car, z up),
        // taken into the car through its mount.
        const MAv3 bottom = pWheel->GetParentXF() * MAv3(0.0f, 0.0f, -pWheel->Radius());
        // Only the wheels decide: a car whose wheels all reach above its origin stands on them
        // rather than floating by that gap.
        if (!bAny || bottom[1] < lowest) lowest = bottom[1];
        bAny = true;
    }
    return kWheelMaxExtension - lowest;
}

MAm4 CGeometryVehicle::WorldMatrix(const MAv3& pos, float angle) const {
    const float lift = HasModel() ? getVehicleHeight(m_pCar) : 0.0f;
    MAm4 world(saGetMAqFromOrientY(angle), MAv3(pos[0], pos[1] + lift, pos[2]));
    for (int r = 0; r < 3; ++r) world[r] = world[r] * m_pCar->m_vectScale[r];
    return world;
}

void renderShadow(const MAm4& matrix, const ShadowModel* pShadowModel, ModifiableModel* const* models, MAv4* pScales,
                  MAv4* pTranslates) {
    // Rebuilt every drawn frame (counter 0): the preview turns and changes with the choice.
    RenderShadow(matrix, pShadowModel, models, pScales, pTranslates, 0);
}

void CGeometryVehicle::Render(MAv3 pos, float angle) {
    if (!HasModel()) return;
    MAm4 world = WorldMatrix(pos, angle);
    // A display-only car always counts as crossing the screen's edges.
    m_pCar->instance.closestZ = 0.0f;
    m_pCar->instance.clip = true;
    m_pCar->GetParts()->Render(*m_pCar, world, 0);
    renderShadow(world, m_pCar->GetVehicle()->shadow.get(), m_paShadowModels, m_aShadowScale, m_aShadowTranslate);
}
