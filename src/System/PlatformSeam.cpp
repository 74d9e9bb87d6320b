// TEMPORARY: see PlatformSeam.h.
#include "System/PlatformSeam.h"

#include "System/Memory.h"
#include "System/MemorySettings.h"
#include "hw/trace.h"
#include "sce/libmc.h"

namespace platseam {

void CreateDevices() {
    for (const char* p : {"CreateDevice", "CreateGamepad", "CreateUSBDevice", "CreateUSBGamepad"})
        hw::trace::Record(p);
    CreateMemory();
    CreateMemorySettings();
}

bool InitialisePadDevice(unsigned char, bool) {
    sceMcInit();
    return true;
}

void ResetDma() { hw::trace::Record("ResetDma"); }

} // namespace platseam
