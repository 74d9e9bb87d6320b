// TEMPORARY seam to the device layers that platform start-up creates: the DMA controller reset,
// which is wired when the renderer's DMA layer lands. The pad, USB and memory-card devices are
// the real ones; CreateDevices makes them in start-up's order.
#pragma once

namespace platseam {

void CreateDevices();
// The pad device's Initialise(nPorts, bLock) as the memory-card device calls it: it starts the
// card library when the pads have not. True when the device is there.
bool InitialisePadDevice(unsigned char nPorts, bool bLock);
void ResetDma();

} // namespace platseam
