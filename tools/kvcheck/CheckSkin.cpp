// kvcheck skin: a skin bank resolved in place by asResolveSkinPointers (what asLoadSkinBank and
// the mission loader call) on a copy in the game heap; one line per entry.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Animation/Skin.h"
#include "Renderer/Geometry.h"
#include "System/Heap/Heap.h"

namespace {

// Copies a skin bank into the game heap, has asResolveSkinPointers resolve it in place, and
// records a line per entry from the result. The entries point into that copy, so the block must
// stay allocated until the last line is recorded; it is freed on the refused path as well.
bool CheckSkin(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    kvcheck::GameReady();
    if (bytes.size() > 0x7FFFFFFFu) return report.Fail("the file is larger than the console's memory");
    void* block = HeapAllocate(static_cast<unsigned>(bytes.size() + 16), 128);
    if (!block) return report.Fail("the file does not fit the game heap");
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    // Static storage keeps its contents between calls, so it is cleared here before another file
    // is resolved into it.
    static a_ASSkinBank bank;
    std::memset(&bank, 0, sizeof bank);
    if (!asResolveSkinPointers(&bank, block, static_cast<unsigned>(bytes.size()))) {
        HeapFree(block);
        return report.Fail("%s", asSkinBankLastError());
    }
    const unsigned char* base = static_cast<const unsigned char*>(block);
    for (u32 i = 0; i < bank.skinCount; ++i) {
        const s_ASSkinBankEntry& e = bank.entries[i];
        const auto* g = reinterpret_cast<const ConvertedGeometry*>(e.skin + AS_SKIN_RECORD_HEADER);
        // With no models there is no model[0] to follow; m stays null and the line shows 0
        // buffers.
        const RendererModel* m = g->numRendererModels ? g->model[0].get() : nullptr;
        report.Record("skin %u: index %u, record at %u, %u model(s), first with %u buffer(s)", i, e.old_index,
                      static_cast<unsigned>(e.skin - base), g->numRendererModels, m ? m->numBuffers : 0u);
    }
    HeapFree(block);
    return true;
}

const kvcheck::Register s_register({"skin", "skin bank: one line per entry", &CheckSkin});

} // namespace
