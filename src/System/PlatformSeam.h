// TEMPORARY seam to the device layers that platform start-up creates: the pad device and
// gamepad, the USB device and gamepad, the memory-card device and settings (CreateDevice,
// CreateGamepad, CreateUSBDevice, CreateUSBGamepad, CreateMemory, CreateMemorySettings and the
// g_I* pointers), and the DMA controller reset. Wired to those layers when they land.
#pragma once

namespace platseam {

void CreateDevices();
void ResetDma();

} // namespace platseam
