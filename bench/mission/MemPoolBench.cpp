// The mission memory pool's hand-out costs: a part taken and given back on a 1,000-slot pool that is
// 90 % full (the first fit skips 28 full words), and a shadow model when the first three classes
// are full (the search moves up to class 32).
#include <benchmark/benchmark.h>

#include <vector>

#include "Mission/MemPool.h"
#include "System/Heap/Heap.h"

namespace {

// Distinct addresses that are never touched.
ModifiableModel* FakeShadow(unsigned int) {
    static uintptr_t s_next = 0x1000;
    s_next += 16;
    return reinterpret_cast<ModifiableModel*>(s_next);
}
void FakeDelete(ModifiableModel*) {}

void BM_PartTakeAndGiveBack(benchmark::State& state) {
    HeapInit();
    CMemPool::SetShadowModelFunctions(&FakeShadow, &FakeDelete);
    {
        CMemPool pool(MemFileEntry{1000, 0, 0, 0, 0, 0, 0, 0});
        g_pMemPool = &pool;
        for (int i = 0; i < 900; ++i) pool.NewPart();
        for (auto _ : state) {
            CPart* p = pool.NewPart();
            benchmark::DoNotOptimize(p);
            pool.DeletePart(p);
        }
        g_pMemPool = nullptr;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PartTakeAndGiveBack);

void BM_ShadowWithTheFirstClassesFull(benchmark::State& state) {
    HeapInit();
    CMemPool::SetShadowModelFunctions(&FakeShadow, &FakeDelete);
    {
        CMemPool pool(MemFileEntry{0, 0, 8, 8, 8, 8, 8, 8});
        for (int i = 0; i < 8; ++i) {
            pool.NewShadow(4);
            pool.NewShadow(8);
            pool.NewShadow(16);
        }
        for (auto _ : state) {
            ModifiableModel* m = pool.NewShadow(4);
            benchmark::DoNotOptimize(m);
            pool.DeleteShadow(m);
        }
    }
    CMemPool::SetShadowModelFunctions(nullptr, nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShadowWithTheFirstClassesFull);

} // namespace
