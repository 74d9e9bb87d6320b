// TEMPORARY: see PlatformSeam.h.
#include "System/PlatformSeam.h"

#include "System/Device.h"
#include "System/USBDevice.h"
#include "hw/trace.h"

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
    for (const char* p : {"CreateMemory", "CreateMemorySettings"}) hw::trace::Record(p);
}

void ResetDma() { hw::trace::Record("ResetDma"); }

} // namespace platseam
