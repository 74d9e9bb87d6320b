// gps: an exported geometry file of any of the exporter's three kinds (Gps2 ".gps", Cps2 ".cps",
// Kps2 ".kps", told by the file's extension as the game tells them by the loader it calls), read
// with the loaders' one reading of the container; a line naming the kind, then one line per model
// of its geometry block and per buffer of each.
#include "Check.h"
#include "Loaders.h"

#include <cctype>
#include <cstring>

#include "Renderer/Geometry.h"
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"

namespace kvcheck {

namespace {

KeptBlock g_gps;
KeptBlock g_oneMaterial;

// A table of one material without substances: models then draw untextured. Made afresh with each
// file (and freed with it), so that a game heap started over between two checks leaves no table
// behind that points into it.
const Tsm* OneMaterial() {
    constexpr unsigned kMaterialAt = 16; // the table's 8 bytes, the material on a quadword
    auto* p = static_cast<unsigned char*>(g_oneMaterial.Keep(HeapAllocate(kMaterialAt + sizeof(Material), 16)));
    if (!p) return nullptr;
    std::memset(p, 0, kMaterialAt + sizeof(Material));
    auto* t = reinterpret_cast<Tsm*>(p);
    t->numMaterials = 1;
    t->material[0] = reinterpret_cast<Material*>(p + kMaterialAt);
    return t;
}

} // namespace

bool LoadGps(const uint8_t* data, size_t size, RendererModel** model, std::string& error,
             const SCompiledTsdHeader* set) {
    GameReady();
    g_gps.Release();
    g_oneMaterial.Release();
    *model = nullptr;
    if (size > 0x7FFFFFFFu) {
        error = "the file is larger than the console's memory";
        return false;
    }
    CMemoryStream stream;
    stream.Open(const_cast<uint8_t*>(data), static_cast<unsigned>(size));
    void* block = nullptr;
    *model = loadLod0FromExport(&stream, set ? tsm(set) : OneMaterial(), &block);
    g_gps.Keep(block);
    stream.Close();
    if (*model) return true;
    error = geometryLastError();
    return false;
}

namespace {

const char* KindOf(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".cps") return "a Cps2 export";
    if (ext == ".kps") return "a Kps2 export";
    if (ext == ".gps") return "a Gps2 export";
    return "an export of unknown kind (read as the three kinds are)";
}

bool CheckGps(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, Report& report) {
    RendererModel* m = nullptr;
    std::string error;
    const char* kind = KindOf(file);
    if (!LoadGps(bytes.data(), bytes.size(), &m, error)) return report.Fail("%s: %s", kind, error.c_str());
    report.Record("%s", kind);
    const auto* g = reinterpret_cast<const ConvertedGeometry*>(static_cast<uint8_t*>(g_gps.p) + kGpsGeometryStart);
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

const Register kGps({"gps", "an exported geometry file (.gps, .cps, .kps): one line per model and per buffer", &CheckGps});

} // namespace
} // namespace kvcheck
