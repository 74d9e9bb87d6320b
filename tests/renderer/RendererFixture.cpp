#include "RendererFixture.h"

#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/memory.h"
#include "sce/kernel.h"

namespace kvtest {

void ResetRendererConsole() {
    hw::ResetClock();
    hw::kernel::Reset();
    hw::ResetMainMemory();
    HeapInit();
    rhw::Reset();
}

std::vector<uint64_t> GsWritesOf(uint8_t reg) {
    std::vector<uint64_t> out;
    for (const rhw::GsWrite& w : rhw::GsLog())
        if (w.reg == reg) out.push_back(w.value);
    return out;
}

} // namespace kvtest
