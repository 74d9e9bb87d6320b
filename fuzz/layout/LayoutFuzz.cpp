// Arbitrary bytes as an arena layout image through the layout pack's own loading (the copy into
// the general buffer and its verification, as the card's loaders do), then, for an image that
// verifies, its groups built and written back: no read or write outside the buffers, no group past
// the arena's limits, and the image written back verifies with the groups in the same order.
#include <cstdint>
#include <cstdlib>

#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/Arena/ArenaObjects.h"
#include "System/Heap/Heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static const bool once = (HeapInit(), g_pArenaObjects = new CArenaObjects, true);
    (void)once;
    CArenaLayoutPack& pack = *g_pArenaLayoutPack;
    if (!pack.LoadGeneralBuffer(data, static_cast<unsigned>(size))) return 0;
    if (size > CArenaLayoutPack::kMaxSize) std::abort();
    const unsigned n = saLayoutGroupCount(data);
    if (!pack.GeneralBufferToObjects()) std::abort();
    CArenaObjects& objects = *g_pArenaObjects;
    if (objects.GetGroupCount() > n || objects.GetWorldInstanceCount() > CArenaObjects::MAX_WORLD_INSTANCES) std::abort();
    pack.ObjectsToEditBuffer();
    const u8* written = pack.getBufferStart(CArenaLayoutPack::EBuffer_Edit);
    if (objects.GetGroupCount() > 0 && !pack.readLayout(CArenaLayoutPack::EReadMode_Verify, CArenaLayoutPack::EBuffer_Edit))
        std::abort();
    for (unsigned i = 0; i < objects.GetGroupCount(); ++i)
        if (static_cast<u32>(objects.GetGroup(i)->getToyGroupType()) != saLayoutRecord(written, i).type) std::abort();
    objects.deleteAllToyGroups();
    return 0;
}
