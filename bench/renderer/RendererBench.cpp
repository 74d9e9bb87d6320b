// Renderer throughput: instances added to a display list, the cost of closing a frame and
// sending it through the graphics stand-in, and 2D sprites added to a list. Rates are reported
// as items per second (divide by 1,000 for items per millisecond).
#include <benchmark/benchmark.h>

#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsPackets.h"
#include "Renderer/Substance.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"
#include "../BenchRenderer.h"

namespace {

struct alignas(16) Fixture {
    TexturePartition partition;
    alignas(16) Texture texture;
    alignas(16) Substance substance;
    alignas(16) Material material;
    alignas(16) uint64_t packet[2][2];
    alignas(16) RendererModel model;
    alignas(16) GeometryBuffer geometry;
    alignas(16) unsigned char raw[64];
    alignas(16) unsigned char pixels[32 * 32 * 4];
};

Fixture* Setup() {
    kvbench::StartRenderer(2, false);
    auto* f = static_cast<Fixture*>(hw::StaticAlloc(sizeof(Fixture), 128, "bench"));
    f->partition.bin = BinId{0, 6};
    f->partition.frame = 0xFFFFFFFFu;
    f->partition.numClumps = 1;
    f->partition.clump[0].partition = &f->partition;
    f->texture.TEX0 = 5ull << 26 | 5ull << 30;
    f->texture.rawTexture = f->pixels;
    f->texture.clump = &f->partition.clump[0];
    f->texture.previousInstance = 0xFFFFFFFFu;
    gifTagRegList(f->packet[0], 1, 2, GS_PRIM | GS_TEX0_1 << 4, false);
    f->packet[1][0] = 0x156;
    f->substance.gifPacket.sizeInQuadWords = 2;
    f->substance.gifPacket.packet = reinterpret_cast<unsigned char*>(f->packet);
    f->substance.numTextureReferences = 1;
    f->substance.texture[0].texture = &f->texture;
    f->material.numSubstances = 1;
    f->material.substance[0] = &f->substance;
    f->model.scale = {1, 1, 1, 1};
    f->model.numBuffers = 1;
    f->model.buffer[0].geometry = &f->geometry;
    f->model.buffer[0].material = &f->material;
    f->geometry.rawGeometry = f->raw;
    f->geometry.quadwordSize = 4;
    f->geometry.textureClump = &f->partition.clump[0];
    f->geometry.previousInstance.frame = 0xFFFFFFFFu;
    return f;
}

void ResetList(DisplayList* l) {
    DmaChain* vif = l->vif1Chain.chain.get();
    DmaChain* gif = l->gifChain.chain.get();
    initialiseDmaChain(vif, 1, static_cast<int>(kVifChainBytes / 16));
    initialiseDmaChain(gif, 2, static_cast<int>(kGifChainBytes / 16));
    initialiseDisplayList(l, vif, gif);
}

// 1,000 instances of one model per list, the list rebuilt between rounds.
void BM_AddInstances(benchmark::State& state) {
    Fixture* f = Setup();
    DisplayList* l = renderer_m().building;
    MAm4 m = MAm4::CreateIdentity();
    MAv4 s(1, 1, 1, 1);
    unsigned frame = 100;
    for (auto _ : state) {
        state.PauseTiming();
        ResetList(l);
        ++frame;
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            InstanceData d;
            setNormalInstance(&d, &m, &s, 0.0f, false);
            addInstance(l, &f->model, &d, frame);
        }
    }
    state.SetItemsProcessed(1000 * state.iterations());
}
BENCHMARK(BM_AddInstances)->Unit(benchmark::kMicrosecond);

// Closing a frame of 200 instances and sending it: the frame start, the transfer through DMA,
// VIF1, the microcode and the GS, and the service passes.
void BM_CloseAndSendFrame(benchmark::State& state) {
    Fixture* f = Setup();
    setRenderingGame(true);
    MAm4 m = MAm4::CreateIdentity();
    MAv4 s(1, 1, 1, 1);
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            NormalInstanceData d{&m, &s, 0.0f, 0};
            addNormalInstance_renderer(&f->model, &d);
        }
        startFrame_renderer();
    }
}
BENCHMARK(BM_CloseAndSendFrame)->Unit(benchmark::kMicrosecond);

// 1,000 sprites of one overlay material per list.
void BM_AddSprites(benchmark::State& state) {
    Fixture* f = Setup();
    DisplayList* l = renderer_m().building;
    Sprite sp{&f->material, RGBA{255, 255, 255, 128}, {{UV{0, 0}, XYZ{0, 0, 0}}, {UV{512, 512}, XYZ{512, 512, 0}}}};
    for (auto _ : state) {
        state.PauseTiming();
        ResetList(l);
        ++renderer_m().frame;
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) addSprite(l, &sp, renderer_m().frame);
    }
    state.SetItemsProcessed(1000 * state.iterations());
}
BENCHMARK(BM_AddSprites)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
