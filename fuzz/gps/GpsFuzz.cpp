// Arbitrary exported geometry files of the three kinds (kvcheck::LoadGps, as loadLod0FromGps2,
// loadLod0FromCps2 and loadLod0FromKps2 read them): the loader either refuses or returns a model
// whose buffers and raw geometry lie in its block.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Loaders.h"
#include "Renderer/Geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    RendererModel* m = nullptr;
    std::string error;
    if (!kvcheck::LoadGps(data, size, &m, error)) return 0;
    for (u32 i = 0; i < m->numBuffers; ++i) {
        const GeometryBuffer* g = m->buffer[i].geometry.get();
        if (!g || !m->buffer[i].material) std::abort();
        const unsigned char* raw = g->rawGeometry.get();
        if (g->quadwordSize && (!raw || raw[16u * g->quadwordSize - 1] > 0xFF)) std::abort();
        if (rawGeometrySize(g->encodingFormat, g->numEntries) > 16u * g->quadwordSize) std::abort();
    }
    return 0;
}
