// The water surface over level models of any batch shape: the input gives the level's four
// water model numbers (some missing, some beyond the level's models), five models of 0 to 255
// triangles in one or two buffers at a size of its choosing (so batches of 42 and a shorter last
// one of any length, and models with nothing to draw), and how many frames to run. The level is
// written, loaded by the game's loader, and the water initialised (twice, as a restarted play
// may), updated and released. Every level model must have its own header back afterwards, and
// the level give every byte back when it goes.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Level/Level.h"
#include "Level/LodTree.h"
#include "Renderer/Model.h"
#include "Sfx/SfxWater.h"
#include "System/Heap/Heap.h"
#include "gps/GpsWriter.h"
#include "level/LevelWriter.h"
#include "tsc/TscWriter.h"

namespace {

constexpr int kModels = 5;

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// n triangles of a flat strip of half-size `half`, in the given colour.
std::vector<gps::Triangle> Triangles(int n, float half, uint8_t colour) {
    std::vector<gps::Triangle> t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float x = -half + 2.0f * half * static_cast<float>(i % 16) / 16.0f, z = -half + 0.1f * static_cast<float>(i / 16);
        for (int k = 0; k < 3; ++k) {
            gps::Vertex& v = t[static_cast<size_t>(i)].v[k];
            v.x = x + (k == 1 ? 0.1f : 0.0f);
            v.z = z + (k == 2 ? 0.1f : 0.0f);
            v.r = v.g = v.b = colour;
        }
    }
    return t;
}

kvlevel::Level Describe(Input& in) {
    kvlevel::Level l;
    for (int m = 0; m < kModels; ++m) {
        const int triangles = in.Byte();
        const int buffers = 1 + in.Byte() % 2;
        const float half = 0.5f + static_cast<float>(in.Byte());
        kvlevel::Model model;
        model.sphere.radius = 2.0f * half + 30.0f;
        if (triangles > 0) {
            gps::ModelDesc desc;
            for (int b = 0; b < buffers; ++b) desc.buffers.push_back({0, Triangles(triangles, half, static_cast<uint8_t>(40 * m))});
            model.geometry = gps::WriteGeometry({desc});
        }
        l.models.push_back(model);
    }
    l.nodes.push_back({});
    std::array<int, 4> water{};
    for (int& w : water) w = static_cast<int>(in.Byte() % 8) - 2; // -2 to 5: missing, present, beyond
    l.water = water;
    l.textures = tsc::UntexturedSet();
    return l;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        HeapInit();
        SfxCreateWater();
        return true;
    }();
    (void)ready;
    if (size > 64) return 0;
    Input in(data, size);
    const std::vector<uint8_t> file = kvlevel::Write(Describe(in));
    const int frames = in.Byte() % 8;
    static CLevel level;
    const unsigned before = totalFree;
    if (level.LoadLevelImage(file.data(), static_cast<unsigned>(file.size()))) {
        unsigned char headers[kModels][CSfxWater::kSavedHeaderBytes] = {};
        for (int m = 0; m < kModels; ++m)
            if (const LodModel* lm = level.GetModel(m); lm && lm->rendererModel())
                std::memcpy(headers[m], lm->rendererModel(), sizeof headers[m]);
        for (int round = 0; round < 2; ++round) {
            gSfxWater->Initialise(&level);
            for (int f = 0; f < frames; ++f) gSfxWater->Update();
        }
        gSfxWater->Release();
        for (int m = 0; m < kModels; ++m)
            if (const LodModel* lm = level.GetModel(m); lm && lm->rendererModel())
                if (std::memcmp(headers[m], lm->rendererModel(), sizeof headers[m]) != 0) __builtin_trap();
        gSfxWater->Initialise(&level); // the level going releases it
    }
    level.DestroyLevel();
    if (gSfxWater->m_pModifiableModel || gSfxWater->m_pWaterTopMidLodModifiableModel) __builtin_trap();
    if (totalFree != before) __builtin_trap();
    return 0;
}
