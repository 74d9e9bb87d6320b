/*
 * Puts the console into a fresh state before each RendererTest, through one PowerOnMachine() call.
 */
#include "RendererFixture.h"

#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/vu1.h"
#include "hw/memory.h"
#include "sce/kernel.h"
#include "RendererRig.h"

namespace kvtest {

void ResetRendererConsole() {
    PowerOnMachine();
}

} // namespace kvtest
