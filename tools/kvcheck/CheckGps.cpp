// gps: an exported geometry file, read with loadLod0FromGps2 as the game reads the winner's
// floor; one line per model of its geometry block and per buffer of the first.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Renderer/Geometry.h"
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"

namespace kvcheck {

namespace {

void* g_pGps = nullptr;
Tsm* g_pOneMaterial = nullptr;

// A table of one material without substances: models then draw untextured.
const Tsm* OneMaterial() {
    if (!g_pOneMaterial) {
        auto* m = static_cast<Material*>(HeapAllocate(sizeof(Material), 16));
        std::memset(static_cast<void*>(m), 0, sizeof(Material));
        g_pOneMaterial = static_cast<Tsm*>(HeapAllocate(sizeof(Tsm), 16));
        g_pOneMaterial->numMaterials = 1;
        g_pOneMaterial->material[0] = m;
    }
    return g_pOneMaterial;
}

} // namespace

bool LoadGps(const uint8_t* data, size_t size, RendererModel** model, std::string& error,
             const SCompiledTsdHeader* set) {
    GameReady();
    HeapFree(g_pGps);
    g_pGps = nullptr;
    *model = nullptr;
    if (size > 0x7FFFFFFFu) {
        error = "the file is larger than the console's memory";
        return false;
    }
    CMemoryStream stream;
    stream.Open(const_cast<uint8_t*>(data), static_cast<unsigned>(size));
    *model = loadLod0FromGps2(&stream, set ? tsm(set) : OneMaterial(), &g_pGps);
    stream.Close();
    if (*model) return true;
    error = geometryLastError();
    return false;
}

namespace {

bool CheckGps(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    RendererModel* m = nullptr;
    std::string error;
    if (!LoadGps(bytes.data(), bytes.size(), &m, error)) return report.Fail("%s", error.c_str());
    const auto* g = reinterpret_cast<const ConvertedGeometry*>(static_cast<uint8_t*>(g_pGps) + kGpsGeometryStart);
    for (u32 i = 0; i < g->numRendererModels; ++i) {
        const RendererModel* x = g->model[i].get();
        report.Record("model %u: %u buffer(s), flags 0x%02x, scale %g %g %g", i, x->numBuffers, x->objectFlags,
                      static_cast<double>(x->scale.x), static_cast<double>(x->scale.y), static_cast<double>(x->scale.z));
        for (u32 k = 0; k < x->numBuffers; ++k) {
            const GeometryBuffer* b = x->buffer[k].geometry.get();
            report.Record("model %u buffer %u: format %u, %u entries, %u quadwords", i, k, b->encodingFormat,
                          b->numEntries, b->quadwordSize);
        }
    }
    return true;
}

const Register kGps({"gps", "an exported geometry file: one line per model and per buffer", &CheckGps});

} // namespace
} // namespace kvcheck
