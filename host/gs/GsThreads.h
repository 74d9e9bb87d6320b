// What the GS stand-in's register, transfer and display code needs of the drawing threads
// (GsThreads.cpp): waiting for the queued drawing before touching local memory.
#pragma once

#include "GsState.h"

#include <cstddef>
#include <cstdint>

namespace hw::gs::detail {

// Waits for every queued primitive to be drawn, and counts its pixels in the state.
void JoinDrawing(GsState& s);
// A vertical blank, the drawing adaptation's clock (SetDrawingAdaptation).
void DrawingFieldPassed(GsState& s);
// Waits only if queued drawing writes a block of the buffer's rectangle, or (written: the caller
// writes it) reads one.
void JoinDrawingTouching(GsState& s, uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1,
                         bool written);

// The pixels of a buffer's rectangle, row by row from its corner, as a queued transfer sent them.
struct SentRectangle {
    const uint32_t* first = nullptr;
    uint32_t stride = 0;
    uint32_t At(uint32_t x, uint32_t y) const { return first[y * stride + x]; }
};
// Whether a queued transfer, in the buffer's own format, sent every pixel of its rectangle and no
// queued work writes those blocks after it: then those are its pixels (out), whatever the workers
// have written yet, and a reader need not wait for them.
bool QueuedTransferPixels(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1, SentRectangle& out);

// Whether a host-to-local transfer into the buffer's rectangle, which queued drawing touches,
// goes into the queue behind that drawing, for a drawing thread to write, instead of waiting
// for it; its image data then goes to QueueImageBytes.
bool QueueTransferTouching(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1);
// Image data of a queued transfer: kept for the queue, the cursor moved on.
void QueueImageBytes(GsState& s, uint32_t bits, const uint8_t* data, size_t bytes);
// Queues the image data kept so far, and ends the queued transfer (a new one starts).
void EndQueuedTransfer(GsState& s);

} // namespace hw::gs::detail
