// Arbitrary bytes as a level file: the game's CLevel checks and relocates them in a heap block;
// an accepted level has its tree drawn into the renderer's display list as a frame draws it, its
// ground queried and its static objects counted, and gives every byte back. Each input is tried
// as the file itself and XORed over a written level; the disc's levels seed it.
#include "FuzzSupport.h"
#include "Level/Level.h"
#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "System/Heap/Heap.h"
#include "level/LevelWriter.h"
#include "physics/model/mmModels.h"

#include <cstdint>
#include <vector>

namespace {

// The renderer as the game starts it (the heap is made before the first input), looking down the
// level's z axis from above its origin, where the disc's levels are built around.
void RendererReady()
{
    static const bool ready = [] {
        initialise_renderer(2);
        MAm4 view = MAm4::CreateIdentity();
        view[3] = MAv4(0.0f, -20.0f, 0.0f, 1.0f);
        const MAv4 one(1.0f, 1.0f, 1.0f, 0.0f);
        setPerFrameData_renderer(1.04719758f, &view, one, one, one);
        return true;
    }();
    (void)ready;
}

void Load(const uint8_t* data, size_t size)
{
    static CLevel level;
    RendererReady();
    const unsigned before = totalFree;
    if (level.LoadLevelImage(data, static_cast<unsigned>(size))) {
        // Each input draws into an emptied list, so that no number of inputs fills it.
        startDisplayList(renderer_m().building);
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
