// The developer switch behind kestrava --no-draw: with rasterising off the GS stand-in still takes
// every packet, register write and transfer (so FINISH, SIGNAL, the read-back FIFO's length and
// every register read answer as in a drawing run) and writes no pixel of a primitive or of a
// transfer, loads no CLUT, and VU1 passes over the drawing routines, whose strips only draw.
// Local memory is read by nothing but drawing and a grab, which the switch refuses. The game's
// logic, log, saves and virtual time are those of a drawing run; only the pictures stay as they
// were.
#pragma once

namespace hw::gs {

// On at start-up. Set before the game starts; a run does not change it.
void SetRasterising(bool on);
// Read for every vertex, so inlined.
inline bool gRasterising = true;
inline bool Rasterising() { return gRasterising; }

} // namespace hw::gs
