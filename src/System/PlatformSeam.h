// The device layers that platform start-up creates and resets, kept apart from CSystem so that
// tests of the card or the pads alone can stand up the same devices in start-up's order.
#pragma once

namespace platseam {

void CreateDevices();
// The pad device's Initialise(nPorts, bLock) as the memory-card device calls it: it starts the
// card library when the pads have not. True when the device is there.
bool InitialisePadDevice(unsigned char nPorts, bool bLock);
void ResetDma();

} // namespace platseam
