// Arbitrary shadow files and models (kvcheck::LoadShadow, as the game relocates them): a model
// that is accepted then casts a volume for two lights, sized by batchesRequired and also one
// batch too small, and neither may write outside its volume.
#include <cstdint>
#include <string>

#include "Loaders.h"
#include "Renderer/Shadow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    ShadowModel* m = nullptr;
    std::string error;
    if (!kvcheck::LoadShadow(data, size, &m, error)) return 0;
    ShadowInstanceData instance;
    instance.instanceToWorld = MAm4::CreateIdentity();
    instance.scale = MAv4(1, 1, 1, 0);
    const MAv4 lights[2] = {MAv4(0.3f, -0.9f, 0.3f, 0), MAv4(0, 1, 0, 0)};
    for (const MAv4& light : lights) {
        int batches = batchesRequired(m, &instance, light);
        for (int n : {batches, batches - 1}) {
            if (n <= 0 || n > 20000) continue;
            ModifiableModel* volume = createShadowVolumeModel(static_cast<unsigned>(n));
            MAv4 scale, translate;
            if (volume) makeShadow(volume, m, &instance, light, &scale, &translate);
            deleteShadowVolumeModel(volume);
        }
        getShadowBoundingSphere(m, &instance, light);
    }
    return 0;
}
