#include "RendererFixture.h"

#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/vu1.h"
#include "hw/memory.h"
#include "sce/kernel.h"

namespace kvtest {

void ResetRendererConsole() {
    hw::ResetClock();
    hw::kernel::Reset();
    hw::ResetMainMemory();
    HeapInit();
    hw::dmac::Reset();
    hw::gs::Reset();
    hw::vu1::Reset();
}

} // namespace kvtest
