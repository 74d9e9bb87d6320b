// Pixel tests draw through the real renderer onto the GS stand-in. StartRendererOnGs gives each
// test a fresh machine (clock, kernel, main memory and game heap, DMA, GS, vector unit 1) with
// the renderer initialised on it in game mode, so no picture depends on an earlier test.
#pragma once

#include <cstdint>

#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"

namespace kvtest {

inline void StartRendererOnGs(uint32_t background) {
    hw::ResetClock();
    hw::kernel::Reset();
    hw::ResetMainMemory();
    HeapInit();
    hw::dmac::Reset();
    hw::gs::Reset();
    hw::vu1::Reset();
    defaultBackgroundColour_g = background;
    initialise_renderer(2);
    setRenderingGame(true);
}

} // namespace kvtest
