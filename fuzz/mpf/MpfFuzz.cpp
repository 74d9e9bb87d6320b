// The mission memory pool's sizes: the reader the game and kvcheck share, with and without the
// record visitor, then a pool sized by the record it found, emptied and refilled.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Mission/MemPool.h"
#include "System/Heap/Heap.h"

namespace {

void Count(void* pUser, u32, u32, const MemFileEntry*) { ++*static_cast<int*>(pUser); }

// Distinct addresses that are never touched.
ModifiableModel* FakeShadow(unsigned int) {
    static uintptr_t s_next = 0x1000;
    s_next += 16;
    return reinterpret_cast<ModifiableModel*>(s_next);
}
void FakeDelete(ModifiableModel*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        HeapInit();
        CMemPool::SetShadowModelFunctions(&FakeShadow, &FakeDelete);
        return true;
    }();
    (void)ready;
    if (size > (1u << 16)) return 0;
    const u32 n = static_cast<u32>(size);
    MemFileEntry e{};
    char date[MEMPOOL_MAX_DATE];
    int nRecords = 0;
    MemPoolScanFile(data, n, 8, 1, &e, date, &Count, &nRecords);
    if (MemPoolScanFile(data, n, 8, 1, &e) != MEMPOOL_FOUND) return 0;
    // The pool's own checks see the record as stored; only the sizes are kept small.
    for (s32* c = &e.m_npart; c <= &e.m_nshad96; ++c)
        if (*c > 0) *c %= 70;
    CMemPool* pool = new CMemPool(e);
    if (!pool) return 0;
    std::vector<CPart*> parts;
    std::vector<CProp*> props;
    std::vector<ModifiableModel*> shadows;
    for (int i = 0; i < 72; ++i) {
        parts.push_back(pool->NewPart());
        props.push_back(pool->NewProp());
        shadows.push_back(pool->NewShadow(1 + (i * 7) % 100));
    }
    for (size_t i = 0; i < parts.size(); i += 2) {
        pool->DeletePart(parts[i]);
        pool->DeleteProp(props[i]);
        pool->DeleteShadow(shadows[i]);
    }
    for (size_t i = 1; i < parts.size(); i += 2) {
        pool->DeletePart(parts[i]);
        pool->DeleteProp(props[i]);
        pool->DeleteShadow(shadows[i]);
    }
    delete pool;
    return 0;
}
