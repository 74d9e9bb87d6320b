// Skin banks (asResolveSkinPointers, as asLoadSkinBank and kvcheck call it): the bank is refused
// or every entry's skin hands out a model whose buffers and raw geometry lie in the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Animation/Skin.h"
#include "Renderer/Geometry.h"
#include "System/Heap/Heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (HeapInit(), true);
    (void)ready;
    if (size > (1u << 20)) return 0;
    auto* block = static_cast<unsigned char*>(HeapAllocate(static_cast<unsigned>(size + 16), 128));
    if (!block) return 0;
    if (size) std::memcpy(block, data, size);
    static a_ASSkinBank bank;
    std::memset(&bank, 0, sizeof bank);
    if (asResolveSkinPointers(&bank, block, static_cast<unsigned>(size))) {
        if (bank.skinCount > AS_MAX_SKINS) std::abort();
        for (unsigned i = 0; i < bank.skinCount; ++i) {
            s_ASSkin* skin = asGetSkin(&bank, i);
            if (!skin) std::abort();
            if (const RendererModel* m = skin->character)
                for (u32 b = 0; b < m->numBuffers; ++b) {
                    const GeometryBuffer* g = m->buffer[b].geometry.get();
                    const unsigned char* raw = g->rawGeometry.get();
                    if (raw < block || raw + 16u * g->quadwordSize > block + size) std::abort();
                    if (!m->buffer[b].material) std::abort();
                }
            HeapFree(skin);
        }
    }
    HeapFree(block);
    return 0;
}
