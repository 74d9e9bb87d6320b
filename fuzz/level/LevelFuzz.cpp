// Arbitrary bytes as a level file: the game's CLevel checks and relocates them in a heap block;
// an accepted level has its tree walked, its ground queried and its static objects counted, and
// gives every byte back. Each input is tried as the file itself and XORed over a written level.
#include "FuzzSupport.h"
#include "Level/Level.h"
#include "System/Heap/Heap.h"
#include "level/LevelWriter.h"
#include "physics/model/mmModels.h"

#include <cstdint>
#include <vector>

namespace {

void Load(const uint8_t* data, size_t size)
{
    static CLevel level;
    const unsigned before = totalFree;
    if (level.LoadLevelImage(data, static_cast<unsigned>(size))) {
        level.OnRender3D(nullptr);
        TCface* f = nullptr;
        for (float x = -8.0f; x < 40.0f; x += 1.5f)
            tcQueryFace(level.GetTerrain(), x, x * 0.5f, &f);
        if (level.GetPhysicsModels() != nullptr && mmModelsCount(level.GetPhysicsModels()) != level.GetPhysicsHeader()->nObjects)
            __builtin_trap();
    }
    level.DestroyLevel();
    if (totalFree != before)
        __builtin_trap();
}

const std::vector<uint8_t>& Template()
{
    static const std::vector<uint8_t> file = kvlevel::Write(kvlevel::EverySection());
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kvfuzz::RawAndOverTemplate(data, size, Template(), Load);
}
