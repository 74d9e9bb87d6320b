#include "System/PlatformSeam.h"

#include "System/Device.h"
#include "System/Gamepad.h"
#include "System/Memory.h"
#include "System/MemorySettings.h"
#include "System/USBDevice.h"
#include "hw/trace.h"
#include "sce/libdma.h"
#include "sce/libmc.h"

namespace platseam {

void CreateDevices() {
    hw::trace::Record("CreateDevice");
    CreateDevice();
    hw::trace::Record("CreateGamepad");
    CreateGamepad();
    hw::trace::Record("CreateUSBDevice");
    CreateUSBDevice();
    hw::trace::Record("CreateUSBGamepad");
    CreateUSBGamepad();
    hw::trace::Record("CreateMemory");
    CreateMemory();
    hw::trace::Record("CreateMemorySettings");
    CreateMemorySettings();
}

bool InitialisePadDevice(unsigned char nPorts, bool bLock) {
    if (g_IDevice) return g_IDevice->Initialise(nPorts, bLock);
    // No pad device (a test of the card alone): start the card library as the device would.
    sceMcInit();
    return true;
}

void ResetDma() {
    hw::trace::Record("ResetDma");
    sceDmaReset(1);
}

} // namespace platseam
