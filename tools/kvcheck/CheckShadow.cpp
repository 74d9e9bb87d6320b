// shadow: a stand-alone shadow file or a bare shadow model, relocated as the game relocates it;
// one line for the model and one for the volume it casts under a test light.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Renderer/Shadow.h"
#include "System/Heap/Heap.h"

namespace kvcheck {

namespace {
void* g_pShadow = nullptr;
} // namespace

bool LoadShadow(const uint8_t* data, size_t size, ShadowModel** model, std::string& error) {
    GameReady();
    HeapFree(g_pShadow);
    g_pShadow = nullptr;
    *model = nullptr;
    if (size > (16u << 20)) {
        error = "the file is larger than any shadow the game loads";
        return false;
    }
    g_pShadow = HeapAllocate(static_cast<unsigned>(size ? size : 1), 16);
    if (!g_pShadow) {
        error = "no room for the file";
        return false;
    }
    if (size) std::memcpy(g_pShadow, data, size);
    bool ok;
    if (size >= 4 && std::memcmp(data, "SHDW", 4) == 0) {
        auto* f = static_cast<ShadowFile*>(g_pShadow);
        ok = resolvePointers(f, static_cast<unsigned>(size));
        if (ok) *model = hw::ToHost<ShadowModel>(f->model);
    } else {
        *model = static_cast<ShadowModel*>(g_pShadow);
        ok = resolvePointers(*model, static_cast<unsigned>(size));
    }
    if (!ok) {
        *model = nullptr;
        error = shadowLastError();
    }
    return ok;
}

namespace {

bool CheckShadow(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    ShadowModel* m = nullptr;
    std::string error;
    if (!LoadShadow(bytes.data(), bytes.size(), &m, error)) return report.Fail("%s", error.c_str());
    ShadowInstanceData instance;
    instance.instanceToWorld = MAm4::CreateIdentity();
    instance.scale = MAv4(1, 1, 1, 0);
    MAv4 light(0.3f, -0.9f, 0.3f, 0.0f);
    int batches = batchesRequired(m, &instance, light);
    ModifiableModel* volume = createShadowVolumeModel(static_cast<unsigned>(batches));
    MAv4 scale, translate;
    int used = volume ? makeShadow(volume, m, &instance, light, &scale, &translate) : 0;
    deleteShadowVolumeModel(volume);
    report.Record("model: version %d, %d positions, %d normals, %d edges, %d polys", m->version,
                  m->numPositionTableEntries, m->numNormalTableEntries, m->numEdgeTableEntries, m->numPolyTableEntries);
    report.Record("volume: %d batch(es) required, %d used", batches, used);
    return true;
}

const Register kShadow({"shadow", "a shadow file or model: one line for the model and one for its volume", &CheckShadow});

} // namespace
} // namespace kvcheck
