// What the GS stand-in's register, transfer and display code needs of the drawing threads
// (GsThreads.cpp): waiting for the queued drawing before touching local memory.
#pragma once

#include "GsState.h"

#include <cstdint>

namespace hw::gs::detail {

// Waits for every queued primitive to be drawn, and counts its pixels in the state.
void JoinDrawing(GsState& s);
// Waits only if queued drawing writes a block of the buffer's rectangle, or (written: the caller
// writes it) reads one.
void JoinDrawingTouching(GsState& s, uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1,
                         bool written);

} // namespace hw::gs::detail
