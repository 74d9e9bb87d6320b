// kvcheck pdl FILE: a collision-model block, relocated by the game's own loader in a heap block;
// one line per model.
#include "Check.h"
#include "Loaders.h"

#include "System/Heap/Heap.h"
#include "physics/model/mmNarrowPhase.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Copies a collision-model block into the game heap, lets mmResolveModelsSized resolve the copy,
// and prints each model's radius and a short text for each of its primitives. TypeName supplies
// the shape word in that text. The block is released on the refused path and after the last line
// that reads a model.
const char* TypeName(int type)
{
    switch (type) {
    case MM_BOX: return "box";
    case MM_CYLINDER: return "cylinder";
    case MM_SPHERE: return "sphere";
    default: return "unknown";
    }
}

bool CheckPdl(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report)
{
    kvcheck::GameReady(); // the process's one game heap
    // The model list header must be there in full before the resolver is given the block.
    if (bytes.size() < sizeof(MMmodelList))
        return report.Fail("%zu bytes: shorter than the 32-byte header", bytes.size());
    char* block = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
    if (block == nullptr)
        return report.Fail("%zu bytes: no room in main memory", bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    MMmodelList* list = nullptr;
    const unsigned result = mmResolveModelsSized(block, static_cast<unsigned>(bytes.size()), &list);
    // A null list is the refusal. A list can also come with a result other than MM_NO_ERROR, which
    // is reported after the models without failing the check.
    if (list == nullptr) {
        HeapFree(block);
        return report.Fail("refused: %u %s", result, mmErrorString(result));
    }
    for (int i = 0; i < mmModelsCount(list); ++i) {
        PHcollisionModel* m = mmGetModel(list, i);
        std::string kinds;
        for (int j = 0; j < phCMGetCount(m); ++j) {
            PHprimitive* p = phCMGetPrimitive(m, j);
            // Holds one primitive's text, and snprintf cuts anything longer. A disabled box of
            // material 3 in second place becomes " box/3(off)".
            char one[48];
            std::snprintf(one, sizeof one, "%s%s/%d%s", j ? " " : "", TypeName(mmPrimitiveType(p)),
                          phCMPrimitiveGetMaterial(p), mmPrimitiveDisabled(p) ? "(off)" : "");
            kinds += one;
        }
        report.Record("model %d: %d primitives, radius %g: %s", i, phCMGetCount(m), static_cast<double>(m->boundingRadius),
                      kinds.c_str());
    }
    if (result != MM_NO_ERROR)
        report.Record("loaded with %u %s", result, mmErrorString(result));
    HeapFree(block);
    return true;
}

const kvcheck::Register kRegister({"pdl", "collision-model block (\"PDL001.002.003a\")", CheckPdl});

} // namespace
