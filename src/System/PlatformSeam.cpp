// TEMPORARY: see PlatformSeam.h.
#include "System/PlatformSeam.h"

#include "hw/trace.h"

namespace platseam {

void CreateDevices() {
    for (const char* p : {"CreateDevice", "CreateGamepad", "CreateUSBDevice", "CreateUSBGamepad", "CreateMemory",
                          "CreateMemorySettings"})
        hw::trace::Record(p);
}

void ResetDma() { hw::trace::Record("ResetDma"); }

} // namespace platseam
