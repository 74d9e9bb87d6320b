// A fresh machine for the benchmarks that draw: the clock, kernel, main memory with the game heap,
// DMA, GS and vector unit 1 as at power-on, then the renderer on them. Each benchmark that calls
// it draws on a machine no earlier benchmark has touched.
#pragma once

#include "Renderer/FrontEnd.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"

#include "RendererRig.h"

namespace kvbench {

// The machine as at power-on, as the tests' rig has it.
inline void ResetConsole() { kvtest::PowerOnMachine(); }

// The renderer with iFrameBuffers buffers, drawing the game's frames (not the front end's) when
// bGame is set.
inline void StartRenderer(int iFrameBuffers, bool bGame = true) {
    ResetConsole();
    initialise_renderer(iFrameBuffers);
    if (bGame) setRenderingGame(true);
}

} // namespace kvbench
