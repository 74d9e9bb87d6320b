/*
 * Switches rasterising by storing one flag, without waiting for queued drawing.
 */
#include "hw/gsraster.h"

namespace hw::gs {

void SetRasterising(bool on) { gRasterising = on; }

} // namespace hw::gs
