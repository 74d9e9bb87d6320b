/*
 * Holds the car's drawing calls as a replaceable table of functions, whose defaults forward to the
 * renderer. DefaultVisible yields a closest depth and a clip flag, the same kind of values
 * DefaultQueue takes from its instance. CarRender hands out the one shared table, and
 * CarRenderDefault builds a fresh default set.
 */
#include "Actors/CarRender.h"

#include "Renderer/Camera.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Shadow.h"
#include "Renderer/ShadowPasses.h"

namespace {

bool DefaultVisible(const MAv3& centre, float radius, float* pClosestZ, bool* pClip)
{
    // The identity matrix leaves the centre unmoved, so callers must pass it already in world
    // space.
    static const MAm4 kIdentity = MAm4::CreateIdentity();
    static const MAv4 kUnitScale(1.0f, 1.0f, 1.0f, 1.0f);
    BoundingSphere sphere;
    sphere.initialise(MAv4(centre.x(), centre.y(), centre.z(), 1.0f), radius);
    // A culled sphere returns before *pClip is written, so the clip flag counts only after a true
    // result.
    if (isCulled_renderer(kIdentity, kUnitScale, sphere))
        return false;
    *pClip = isClipped_renderer(kIdentity, kUnitScale, sphere, pClosestZ);
    return true;
}

float DefaultProjectionScale() { return renderer_m().fieldOfView; }

void DefaultQueue(const CarRenderInstance& i)
{
    static const MAv4 kUnitScale(1.0f, 1.0f, 1.0f, 1.0f);
    if (!i.model)
        return;
    InstanceData data;
    setNormalInstance(&data, &i.instanceToWorld, &kUnitScale, i.closestZ, i.clip);
    if (i.morph) {
        setMorphingInstance(&data, i.damage);
        setDamageAmount(&data, i.damage);
    }
    // A negative substance leaves the instance's id unset; 0 is passed on as an id.
    if (i.substance >= 0)
        setSubstanceId(&data, static_cast<u32>(i.substance));
    addInstance_renderer(i.model, &data);
}

void DefaultMakeShadow(ModifiableModel* volume, const ShadowModel* model, const ShadowInstanceData& instance,
                       const MAv4& light, MAv4* scale, MAv4* translate)
{
    makeShadow(volume, model, &instance, light, scale, translate);
}

void DefaultQueueShadow(ModifiableModel* volume, const MAv4* scale, const MAv4* translate)
{
    const ShadowVolumeInstanceData data{scale, translate, 1};
    addShadowVolumeInstance_renderer(volume, &data);
}

} // namespace

CarRenderSeam CarRenderDefault() { return {DefaultVisible, DefaultQueue, DefaultProjectionScale, DefaultMakeShadow, DefaultQueueShadow}; }

CarRenderSeam& CarRender()
{
    // Built on the first call and returned by reference, so a replaced entry stays in force for
    // later callers.
    static CarRenderSeam seam = CarRenderDefault();
    return seam;
}
