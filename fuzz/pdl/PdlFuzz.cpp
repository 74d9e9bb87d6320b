// Arbitrary bytes as a collision-model block: the game's loader relocates them in a heap block,
// then every model it accepts is walked, bounded and relocated a second time. Each input is tried
// twice: as the block itself, and as a pattern XORed over a valid block from the writer, so that
// the fuzzer spends its time near blocks the loader accepts.
#include "FuzzSupport.h"
#include "System/Heap/Heap.h"
#include "pdl/PdlWriter.h"
#include "physics/model/mmNarrowPhase.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Load(const uint8_t* data, size_t size)
{
    char* block = static_cast<char*>(HeapAllocate(static_cast<unsigned>(size), 16));
    if (block == nullptr)
        return;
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
}

const std::vector<uint8_t>& Template()
{
    static const std::vector<uint8_t> block = kvpdl::Write(
        {kvpdl::Model{{kvpdl::Box(1, 2, 3, 4)}, {}},
         kvpdl::Model{{kvpdl::Box(1, 1, 1), kvpdl::At(kvpdl::Cylinder(0.5f, 2), 2, 0, 0), kvpdl::Sphere(0.5f)}, {}}});
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kvfuzz::RawAndOverTemplate(data, size, Template(), Load);
}
