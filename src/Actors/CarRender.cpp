#include "Actors/CarRender.h"

#include "Renderer/FrontEnd.h"
#include "Renderer/Shadow.h"
#include "Renderer/ShadowPasses.h"

namespace {

bool DefaultVisible(const MAv3&, float, float* pClosestZ, bool* pClip)
{
    // Without a clip test of its own the renderer clips every car: correct, if not the fastest.
    *pClosestZ = 0.0f;
    *pClip = true;
    return true;
}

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

CarRenderSeam CarRenderDefault() { return {DefaultVisible, DefaultQueue, DefaultMakeShadow, DefaultQueueShadow}; }

CarRenderSeam& CarRender()
{
    static CarRenderSeam seam = CarRenderDefault();
    return seam;
}
