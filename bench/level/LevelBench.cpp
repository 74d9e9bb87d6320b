// The level's hot paths: a terrain face query at random points of a large grid, the read and
// relocation of a 10 MB level body (loaded from memory; the plain copy of the same bytes is the
// reference), the static shadow volumes of a tree's casters built for the sun, and one frame's
// walk of a 10,000-node tree, alone and with the renderer.
#include "Level/Level.h"
#include "Level/LevelServices.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Renderer.h"
#include "hw/memory.h"
#include "System/Heap/Heap.h"
#include "level/LevelWriter.h"
#include "shadow/ShadowWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

void HeapReady()
{
    static const bool ready = [] { HeapInit(); return true; }();
    (void)ready;
}

// 64 x 64 top cells of 4 m: a bumpy height field of 2 m quads, with a fan of slanted triangles
// in every 16 m block so that branch trees appear too.
std::vector<kvgrid::Triangle> LargeTerrain()
{
    std::vector<kvgrid::Triangle> t;
    auto h = [](float x, float z) { return 0.1f * x + 0.05f * z + ((static_cast<int>(x + z) % 6 == 0) ? 0.5f : 0.0f); };
    for (float bx = 0; bx < 256; bx += 16)
        for (float bz = 0; bz < 256; bz += 16) {
            for (float x = bx; x < bx + 16; x += 2)
                for (float z = bz; z < bz + 16; z += 2)
                    if (!(x >= bx + 4 && x < bx + 12 && z >= bz + 4 && z < bz + 12))
                        kvgrid::Quad(t, x, z, x + 2, z + 2, h(x, z), h(x + 2, z), h(x, z + 2), h(x + 2, z + 2), 1);
            const float ring[][2] = {{4, 4}, {8, 4}, {12, 4}, {12, 8}, {12, 12}, {8, 12}, {4, 12}, {4, 8}};
            for (int i = 0; i < 8; ++i) {
                const float ax = bx + ring[i][0], az = bz + ring[i][1];
                const float cx = bx + ring[(i + 1) % 8][0], cz = bz + ring[(i + 1) % 8][1];
                t.push_back({{{{bx + 8, 2, bz + 8}, {ax, h(ax, az), az}, {cx, h(cx, cz), cz}}}, 2, std::nullopt});
            }
        }
    return t;
}

void BM_QueryFace(benchmark::State& state)
{
    HeapReady();
    kvgrid::Layout l;
    l.cellSize = 4.0f;
    l.columns = l.rows = 64;
    l.maxDepth = 2;
    const std::vector<uint8_t> bytes = kvgrid::Write(LargeTerrain(), l);
    char* section = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
    std::memcpy(section, bytes.data(), bytes.size());
    TCworldGrid* grid = nullptr;
    tcGridResolve(section, &grid);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> any(0.0f, 256.0f);
    std::vector<std::pair<float, float>> points(4096);
    for (auto& p : points)
        p = {any(rng), any(rng)};
    size_t i = 0;
    for (auto _ : state) {
        TCface* f = nullptr;
        const auto& p = points[i++ & 4095];
        benchmark::DoNotOptimize(tcQueryFace(grid, p.first, p.second, &f));
        benchmark::DoNotOptimize(f);
    }
    state.counters["grid_bytes"] = static_cast<double>(bytes.size());
    HeapFree(section);
}
BENCHMARK(BM_QueryFace);

// A tree of 1 + 100 + 100 x 99 nodes; every node placed, the leaves small and near.
kvlevel::Level BigTree(int mid, int leaves)
{
    kvlevel::Level l;
    auto model = [](float radius, float threshold) {
        kvlevel::Model m;
        m.sphere = {{0, 0, 0}, radius};
        m.threshold = threshold;
        return m;
    };
    l.models.push_back(model(2000.0f, 0.0f)); // always hands over
    l.models.push_back(model(40.0f, 0.0f));
    l.models.push_back(model(2.0f, 1e9f));
    l.nodes.push_back({kvlevel::Placed(0, 0, 0, 0), {}});
    for (int m = 0; m < mid; ++m) {
        const int index = static_cast<int>(l.nodes.size());
        l.nodes[0].children.push_back(index);
        l.nodes.push_back({kvlevel::Placed(1, 50.0f * (m % 10), 0, 50.0f * (m / 10)), {}});
        for (int k = 0; k < leaves; ++k) {
            l.nodes[index].children.push_back(static_cast<int>(l.nodes.size()));
            l.nodes.push_back({kvlevel::Placed(2, 50.0f * (m % 10) + (k % 10) * 4.0f, 0, 50.0f * (m / 10) + (k / 10) * 4.0f), {}});
        }
    }
    return l;
}

// Read and relocate: the body copied into its heap block, every offset checked and turned into
// an address. The static shadow volumes are a renderer step after that, measured below.
void BM_ReadAndRelocateLevel10MB(benchmark::State& state)
{
    HeapReady();
    // About 90,000 placed nodes make a 10 MB body.
    const std::vector<uint8_t> file = kvlevel::Write(BigTree(300, 299));
    CLevel level;
    SetInGameShadowsEnabled(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(level.LoadLevelImage(file.data(), static_cast<unsigned>(file.size())));
        state.PauseTiming();
        level.DestroyLevel();
        state.ResumeTiming();
    }
    SetInGameShadowsEnabled(1);
    state.counters["body_MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_ReadAndRelocateLevel10MB)->Unit(benchmark::kMillisecond);

// Shadow casters built: the tree of 10,001 nodes whose 100 middle instances cast a box's
// shadow, loaded with the in-game shadows off; each iteration builds every caster's volume
// for the sun, as a load with them on does (and gives them back, untimed).
void BM_ShadowCastersBuilt(benchmark::State& state)
{
    HeapReady();
    kvlevel::Level l = BigTree(100, 99);
    l.models[1].type = 1;
    l.models[1].shadowMesh = kvtools::shadow::Box({-2, 0, -2}, {2, 4, 2});
    l.models[1].shadowModel = kvtools::shadow::WriteShadowModel(l.models[1].shadowMesh, 1);
    const std::vector<uint8_t> file = kvlevel::Write(l);
    CLevel level;
    SetInGameShadowsEnabled(0);
    level.LoadLevelImage(file.data(), static_cast<unsigned>(file.size()));
    SetInGameShadowsEnabled(1);
    MAv4 sun(0.0f, 0.0f, 0.0f, 0.0f);
    GetSunDirection(&sun);
    const MAv4 light(-sun[0], -sun[1], -sun[2], 0.0f);
    for (auto _ : state) {
        level.m_pLodTree->buildStaticShadows(light);
        state.PauseTiming();
        level.m_pLodTree->releaseStaticShadows();
        state.ResumeTiming();
    }
    state.counters["nodes"] = 10001;
    state.counters["casters"] = 100;
}
BENCHMARK(BM_ShadowCastersBuilt)->Unit(benchmark::kMicrosecond);

void BM_CopyLevel10MB(benchmark::State& state)
{
    const std::vector<uint8_t> file = kvlevel::Write(BigTree(300, 299));
    std::vector<uint8_t> to(file.size());
    for (auto _ : state) {
        std::memcpy(to.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyLevel10MB)->Unit(benchmark::kMillisecond);

// The copy alone into the level's heap block, as the load makes it (a piece at a time): what
// the load costs before the relocation starts.
void BM_CopyLevel10MBIntoHeap(benchmark::State& state)
{
    HeapReady();
    const std::vector<uint8_t> file = kvlevel::Write(BigTree(300, 299));
    const unsigned size = static_cast<unsigned>(file.size());
    auto* to = static_cast<uint8_t*>(HeapAllocate(size, 128));
    for (auto _ : state) {
        constexpr unsigned kPiece = 64 * 1024;
        for (unsigned done = 0; done < size; done += kPiece)
            std::memcpy(to + done, file.data() + done, size - done < kPiece ? size - done : kPiece);
        benchmark::ClobberMemory();
    }
    HeapFree(to);
}
BENCHMARK(BM_CopyLevel10MBIntoHeap)->Unit(benchmark::kMillisecond);

// The walk reads the renderer's frame: a camera 30 m above the middle looking down, every
// node in view.
void LookDown()
{
    FrameData& f = renderer_m().frameData;
    f.cameraPosition = MAv4(250.0f, 30.0f, 250.0f, 1.0f);
    renderer_m().tanHalfFieldOfView = 0.577f;
    for (MAv4& p : f.frustra[0].plane_m)
        p = MAv4(0.0f, 0.0f, 0.0f, 1e6f);
    f.frustra[1] = f.frustra[0];
    f.frustra[1].plane_m[0] = MAv4(0.0f, -1.0f, 0.0f, 30.0f);
}

// The walk alone: the tree's models have no geometry, so nothing reaches the display list.
void BM_TreeWalk10000(benchmark::State& state)
{
    HeapReady();
    const std::vector<uint8_t> file = kvlevel::Write(BigTree(100, 99));
    CLevel level;
    level.LoadLevelImage(file.data(), static_cast<unsigned>(file.size()));
    LookDown();
    for (auto _ : state)
        level.m_pLodTree->render();
    state.counters["nodes"] = 10001;
}
BENCHMARK(BM_TreeWalk10000)->Unit(benchmark::kMicrosecond);

// The walk with the renderer: every model is a one-substance model, so each drawn node becomes
// an instance record in the display list being built (the list is emptied, untimed, between
// frames; nothing is sent).
void BM_TreeWalk10000WithRenderer(benchmark::State& state)
{
    HeapReady();
    initialise_renderer(1);
    setRenderingGame(true);
    auto* nop = static_cast<u64*>(hw::StaticAlloc(16, 16, "bench packet"));
    nop[0] = 1ull << 15 | 1ull << 60;
    nop[1] = 0xF;
    VuInstanceGifPacket packet;
    packet.sizeInQuadWords = 1;
    packet.packet = hw::GPtr<unsigned char>::FromGuest(hw::ToGuest(nop));
    const std::vector<uint8_t> file = kvlevel::Write(BigTree(100, 99));
    CLevel level;
    level.LoadLevelImage(file.data(), static_cast<unsigned>(file.size()));
    GSSetter model(packet, 3);
    for (int i = 0; i < level.m_pModelHeader->nModels; ++i)
        level.GetModel(i)->model_m = hw::ToGuest(model.getRendererModel());
    LookDown();
    int added = 0;
    for (auto _ : state) {
        addedInstances = 0;
        level.m_pLodTree->render();
        added = addedInstances;
        state.PauseTiming();
        reinit_renderer();
        renderer_m().frame += 1;
        state.ResumeTiming();
    }
    state.counters["nodes"] = 10001;
    state.counters["instances"] = added;
}
BENCHMARK(BM_TreeWalk10000WithRenderer)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
