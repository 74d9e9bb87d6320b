// Arbitrary bytes as a collision-model block: the game's loader relocates them in a heap block,
// then every model it accepts is walked, bounded and relocated a second time.
#include "System/Heap/Heap.h"
#include "physics/model/mmNarrowPhase.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] { HeapInit(); return true; }();
    (void)ready;
    if (size == 0 || size > (1u << 20))
        return 0;
    char* block = static_cast<char*>(HeapAllocate(static_cast<unsigned>(size), 16));
    if (block == nullptr)
        return 0;
    std::memcpy(block, data, size);
    MMmodelList* list = nullptr;
    mmResolveModelsSized(block, static_cast<unsigned>(size), &list);
    if (list != nullptr) {
        MAm4 identity = MAm4::CreateIdentity();
        for (int i = 0; i < mmModelsCount(list); ++i) {
            PHcollisionModel* m = mmGetModel(list, i);
            MAv3 lo, hi;
            mmBuildTightBounds(m, &lo, &hi, &identity);
        }
        MMmodelList* again = nullptr;
        mmResolveModelsSized(block, static_cast<unsigned>(size), &again);
        if (again != list)
            __builtin_trap();
    }
    HeapFree(block);
    return 0;
}
