// TEMPORARY seam to the device layers that platform start-up creates: the pad device and
// gamepad, the USB device and gamepad (CreateDevice, CreateGamepad, CreateUSBDevice,
// CreateUSBGamepad and their g_I* pointers), and the DMA controller reset. Wired to those layers
// when they land. The memory-card device and settings are the real ones already.
#pragma once

namespace platseam {

void CreateDevices();
// The pad device's Initialise(nPorts, bLock) as the memory-card device calls it: it starts the
// card library when the pads have not. True when the device is there.
bool InitialisePadDevice(unsigned char nPorts, bool bLock);
void ResetDma();

} // namespace platseam
