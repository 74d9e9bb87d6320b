// TEMPORARY seam to the device layers that platform start-up creates: the pad devices (wired:
// CreateDevice, CreateGamepad, CreateUSBDevice, CreateUSBGamepad), the memory-card device and
// settings (CreateMemory, CreateMemorySettings), and the DMA controller reset. The card and DMA
// parts are wired when those layers land.
#pragma once

namespace platseam {

void CreateDevices();
void ResetDma();

} // namespace platseam
