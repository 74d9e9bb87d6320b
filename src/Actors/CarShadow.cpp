/*
 * Draws ground shadows for cars and other casters in two forms: shadow volumes rebuilt from a
 * shadow model, and a flat quad laid on the ground below a car. RenderShadows picks the form from
 * the car's depth on screen and leaves the quad hidden whenever it is not the one in use.
 * FramesToMakeShadowsFor decides whether a volume is rebuilt or reused; AdvanceShadowCounter moves
 * it on, but only after a draw that marked the car as near. The volumes and their scales and
 * translations belong to the caster and must outlive the call that queues them.
 */
#include "Actors/CarShadow.h"

#include "Actors/Car.h"
#include "Actors/CarRender.h"
#include "Frontend/FrontendGlobals.h"
#include "Mission/Base.h"
#include "Renderer/Renderer.h"
#include "Renderer/Shadow.h"
#include "Sfx/SfxPedShadow.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmModels.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"
#include "System/PhysicsSetup.h"

#include <cmath>

// Scales the box extents on each side of the centre: an extent of 1 gives a quad 3 wide.
float carShadowSizeCorrection = 1.5f;

namespace {

bool Finite(const MAm4& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m[r][c]))
                return false;
    return true;
}

} // namespace

void RenderShadow(const MAm4& P, const ShadowModel* pModel, ModifiableModel* const* ppVolumes, MAv4* pScales,
                  MAv4* pTranslates, int iCounter)
{
    if (!pModel || !ppVolumes || !Finite(P))
        return;
    const u32 uFrame = CBase::GetFrameCounter();
    const int i = static_cast<int>(uFrame & 1);
    ModifiableModel* pVolume = ppVolumes[i];
    if (!pVolume)
        return;
    // With a negative counter the volume and its scale and translation are reused from their last
    // rebuild, which is why each parity has its own entry in the caster's arrays.
    if (iCounter >= 0) {
        MAv4 sun(0.0f, 0.0f, 0.0f, 0.0f);
        GetSunDirection(&sun);
        const MAv4 light(-sun[0], -sun[1], -sun[2], 0.0f);
        const ShadowInstanceData instance{P, MAv4(1.0f, 1.0f, 1.0f, 1.0f)};
        CarRender().MakeShadow(pVolume, pModel, instance, light, &pScales[i], &pTranslates[i]);
    }
    // The first frame has no volume of the other parity built yet to pair with.
    if (uFrame != 0)
        CarRender().QueueShadow(pVolume, &pScales[i], &pTranslates[i]);
}

int ShadowVolumeBatches(const ShadowModel* pModel)
{
    if (!pModel)
        return 0;
    const ShadowInstanceData instance{MAm4::CreateIdentity(), MAv4(1.0f, 1.0f, 1.0f, 1.0f)};
    const int n = batchesRequired(pModel, &instance, MAv4(0.0f, 0.0f, 1.0f, 0.0f));
    // Integer arithmetic rounds the spare half down: 5 batches become 7.
    return n > 0 ? n * 3 / 2 : 0;
}

void CreateShadowVolumePair(const ShadowModel* pModel, ModifiableModel* (&volumes)[2])
{
    // Freeing first lets a caster call this again without leaking, but the entries must be null or
    // live volumes on entry.
    DeleteShadowVolumePair(volumes);
    const int n = ShadowVolumeBatches(pModel);
    if (n <= 0)
        return;
    for (ModifiableModel*& v : volumes)
        v = createShadowVolumeModel(static_cast<unsigned>(n));
    // One volume alone would flicker the shadow on every other frame.
    if (!volumes[0] || !volumes[1])
        DeleteShadowVolumePair(volumes);
}

void DeleteShadowVolumePair(ModifiableModel* (&volumes)[2])
{
    for (ModifiableModel*& v : volumes) {
        deleteShadowVolumeModel(v);
        v = nullptr;
    }
}

bool ShadowBodyMoving(OBobject* pBody)
{
    if (!pBody)
        return false;
    const MAv3 v = *phObjectVelocity(pBody), w = *phObjectAngularVelocity(pBody);
    // The limits are on squared lengths, so either speed has to exceed 0.01.
    return v.dot(v) > 0.0001f || w.dot(w) > 0.0001f;
}

int NextCarShadowCounter(int iCounter, bool bMoving)
{
    if (bMoving)
        return 2;
    // At rest the counter runs 2, 1, 0 with rebuilding, then -1 to -60 without; the step to -61
    // returns 2 and the cycle restarts.
    --iCounter;
    return iCounter < -60 ? 2 : iCounter;
}

void Car::CreateShadowVolumes() { CreateShadowVolumePair(pVehicle ? pVehicle->shadow.get() : nullptr, shadowVolumes); }

void Car::DeleteShadowVolumes() { DeleteShadowVolumePair(shadowVolumes); }

void Car::RenderShadows(const MAm4& world)
{
    // Cleared first so that the early return below also stops AdvanceShadowCounter.
    m_bProjectedShadow = false;
    if (!InGameShadowsEnabled()) {
        DisableFakeShadow();
        return;
    }
    const bool bNear = instance.closestZ < kCarShadowRange || !IsNonPlayer();
    // The attached parts' shadows share the car's rebuild counter, so they are cast only while
    // the car keeps it running; a far car's parts would leave theirs behind where it was built.
    m_bProjectedShadow = bNear;
    // Raised before drawing, so a car that has just been set moving has its volume rebuilt in this
    // same draw.
    if (bNear && ShadowBodyMoving(body))
        FramesToMakeShadowsFor = 2;
    // The near flag stays as set above even when the car itself has no shadow model.
    if (!pVehicle->shadow) {
        DisableFakeShadow();
        return;
    }
    if (bNear) {
        RenderShadow(world, pVehicle->shadow.get(), shadowVolumes, shadowScale, shadowTranslate, FramesToMakeShadowsFor);
        DisableFakeShadow();
    } else if (instance.closestZ < kCarBlobShadowRange) {
        RenderFakeShadow(world);
    } else {
        DisableFakeShadow();
    }
}

void Car::AdvanceShadowCounter()
{
    if (m_bProjectedShadow)
        FramesToMakeShadowsFor = NextCarShadowCounter(FramesToMakeShadowsFor, ShadowBodyMoving(body));
}

void Car::RenderFakeShadow(const MAm4& world)
{
    PHcollisionModel* pModel = pVehicle ? pVehicle->collision.get() : nullptr;
    if (shadowIndex < 0 || !g_pPhysicsEngine || !pModel || phCMGetCount(pModel) < 1 || !Finite(world)) {
        DisableFakeShadow();
        return;
    }
    const MAv3 at(world[3][0], world[3][1], world[3][2]);
    PHLineCollisionParameters q{};
    q.exclude = body;
    q.point = at;
    q.direction = MAv3(0.0f, -1.0f, 0.0f);
    q.length = kCarBlobShadowProbe;
    q.lineCheck = 1;
    PHLineCollisionResult hit{};
    // The negated comparison also turns away an intercept that is not a number.
    if (phLineCollision(g_pPhysicsEngine, &q, &hit, 1) != PH_succeeded || !(hit.intercept >= 0.0f) ||
        hit.intercept > kCarBlobShadowProbe) {
        DisableFakeShadow();
        return;
    }
    MAv3 box(0.0f, 0.0f, 0.0f);
    phCMPrimitiveGetBox(phCMGetPrimitive(pModel, 0), &box);
    // The car's own axes laid flat: a car on its side still casts a quad, never a sliver of NaN.
    MAv3 side(world[0][0], 0.0f, world[0][2]), ahead(world[2][0], 0.0f, world[2][2]);
    side.Normalize();
    ahead.Normalize();
    // On its side a car's side row is vertical and flattens to zero. With ahead (0, 0, 1) the
    // rebuilt side is (1, 0, 0), at right angles and still flat.
    if (side.dot(side) == 0.0f)
        side = MAv3(ahead[2], 0.0f, -ahead[0]);
    if (ahead.dot(ahead) == 0.0f)
        ahead = MAv3(-side[2], 0.0f, side[0]);
    const MAv3 x = side * (std::fabs(box[0]) * carShadowSizeCorrection);
    const MAv3 z = ahead * (std::fabs(box[2]) * carShadowSizeCorrection);
    const MAv3 centre = at + q.direction * hit.intercept + MAv3(0.0f, kCarBlobShadowLift, 0.0f);
    // Back left, back right, front left, front right: the order of the pool's four-vertex strip.
    if (gSfxCarShadow)
        gSfxCarShadow->SetShadow(shadowIndex, centre - x - z, centre + x - z, centre - x + z, centre + x + z, true);
}

void Car::DisableFakeShadow()
{
    // A negative index means the car holds no slot in the pool.
    if (shadowIndex < 0)
        return;
    const MAv3 nowhere(0.0f, 0.0f, 0.0f);
    if (gSfxCarShadow)
        gSfxCarShadow->SetShadow(shadowIndex, nowhere, nowhere, nowhere, nowhere, false);
}
