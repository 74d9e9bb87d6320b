// The water's cost per drawn frame: the generated grid's waves (200 cosines, 231 grid points
// written to up to 800 vertices) and texture scroll, with the two middle-detail models of a
// level (12 x 12 quads each: 864 vertices in batches of 42) shimmering. The level is written by
// the level writer and loaded by the game's loader; the renderer's drawing is left out.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "Level/Level.h"
#include "Sfx/SfxWater.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"
#include "level/LevelWriter.h"

namespace {

std::string Square(float y, int n) {
    std::ostringstream o;
    const float step = 40.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            const float x0 = -20 + step * i, x1 = x0 + step, z0 = -20 + step * k, z1 = z0 + step;
            o << "face 0 " << x0 << ' ' << y << ' ' << z0 << ' ' << x0 << ' ' << y << ' ' << z1 << ' ' << x1 << ' ' << y
              << ' ' << z1 << ' ' << x1 << ' ' << y << ' ' << z0 << '\n';
        }
    return o.str();
}

void BM_WaterPerDrawnFrame(benchmark::State& state) {
    hw::ResetMainMemory();
    HeapInit();
    std::ostringstream d;
    d << "colour 0 40 80 200\n";
    for (int m = 0; m < 4; ++m) d << "model 0 0 0 30 1\n" << Square(-static_cast<float>(m % 2), m < 2 ? 1 : 12);
    d << "node - 0 0 0 1 0\nwater 0 2 1 3\n";
    const std::vector<uint8_t> file = kvlevel::Write(kvlevel::Parse(d.str()));
    SfxCreateWater();
    CLevel* level = new CLevel;
    if (!level->LoadLevelImage(file.data(), static_cast<unsigned>(file.size()))) {
        state.SkipWithError("the water level did not load");
        return;
    }
    gSfxWater->Initialise(level);
    for (auto _ : state) gSfxWater->Update();
    state.counters["mid vertices"] = 2 * 864;
    level->DestroyLevel();
    delete level;
    SfxDeleteWater();
}
BENCHMARK(BM_WaterPerDrawnFrame)->Unit(benchmark::kMicrosecond);

} // namespace
