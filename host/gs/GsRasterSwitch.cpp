#include "hw/gsraster.h"

namespace hw::gs {
namespace {
bool g_rasterising = true;
} // namespace

void SetRasterising(bool on) { g_rasterising = on; }
bool Rasterising() { return g_rasterising; }

} // namespace hw::gs
