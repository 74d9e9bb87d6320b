// shadow: a stand-alone shadow file or a bare shadow model, relocated as the game relocates it;
// a line for the file's header, one for the model and one for the volume it casts under a test
// light.
#include "Check.h"
#include "Loaders.h"

#include <cstring>
#include <string_view>

#include "Renderer/Shadow.h"
#include "System/Heap/Heap.h"

namespace kvcheck {

namespace {
KeptBlock g_shadow;
} // namespace

bool LoadShadow(const uint8_t* data, size_t size, ShadowModel** model, std::string& error, const ShadowFile** file) {
    GameReady();
    g_shadow.Release();
    *model = nullptr;
    if (file) *file = nullptr;
    if (size > (16u << 20)) {
        error = "the file is larger than any shadow the game loads";
        return false;
    }
    g_shadow.Keep(HeapAllocate(static_cast<unsigned>(size ? size : 1), 16));
    if (!g_shadow.p) {
        error = "no room for the file";
        return false;
    }
    // A stand-alone file is read as the game reads one, whatever its id (nothing gives the id a
    // value). Bytes that are no shadow file are read as a bare model, the form packages embed.
    if (size) std::memcpy(g_shadow.p, data, size);
    auto* f = static_cast<ShadowFile*>(g_shadow.p);
    if (resolvePointers(f, static_cast<unsigned>(size))) {
        *model = hw::ToHost<ShadowModel>(f->model);
        if (file) *file = f;
        return true;
    }
    const std::string asFile = shadowLastError();
    // From a fresh copy, so the model is read from the file's own bytes whatever the first try did.
    if (size) std::memcpy(g_shadow.p, data, size);
    if (resolvePointers(static_cast<ShadowModel*>(g_shadow.p), static_cast<unsigned>(size))) {
        *model = static_cast<ShadowModel*>(g_shadow.p);
        return true;
    }
    error = "neither a shadow file (" + asFile + ") nor a shadow model (" + shadowLastError() + ")";
    return false;
}

namespace {

bool CheckShadow(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    ShadowModel* m = nullptr;
    const ShadowFile* file = nullptr;
    std::string error;
    if (!LoadShadow(bytes.data(), bytes.size(), &m, error, &file)) return report.Fail("%s", error.c_str());
    if (file) {
        // The name runs to its first zero within the header's length.
        const std::string_view name(reinterpret_cast<const char*>(file) + kShadowFileHeader,
                                    static_cast<size_t>(file->strLength));
        report.Record("file: id \"%s\", version %d, object \"%s\"",
                      Printable(std::string_view(file->id, 4)).c_str(), file->version,
                      Printable(name.substr(0, name.find('\0'))).c_str());
    }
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

const Register kShadow({"shadow", "a shadow file or a bare model: its header, the model and its volume", &CheckShadow});

} // namespace
} // namespace kvcheck
