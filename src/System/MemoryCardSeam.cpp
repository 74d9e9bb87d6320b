// TEMPORARY: see MemoryCardSeam.h.
#include "System/MemoryCardSeam.h"

#include <cstring>
#include <string>

#include "hw/trace.h"

namespace mcseam {

void SettingsInitialise() { hw::trace::Record("MemorySettings::Initialise"); }

// The call is recorded before the length test, so a refused code still shows in the trace, with
// null recorded as an empty argument.
BOOL SetProductCode(const char* pszCode) {
    hw::trace::Record(std::string("SetProductCode(") + (pszCode ? pszCode : "") + ")");
    return pszCode && std::strlen(pszCode) == 12;
}

BOOL SetDirectory(const char* pszDirectory) {
    hw::trace::Record(std::string("SetDirectory(") + (pszDirectory ? pszDirectory : "") + ")");
    // Null counts as length 0 and fails the same range test as an empty string.
    size_t n = pszDirectory ? std::strlen(pszDirectory) : 0;
    return n >= 1 && n <= 8;
}

void Initialise() { hw::trace::Record("Memory::Initialise"); }
// std::to_string takes the device as a number, so 1 is recorded as "1" and not as a raw character.
void SetDevice(unsigned char uDevice) { hw::trace::Record("SetDevice(" + std::to_string(uDevice) + ")"); }
int WaitForCompletion() {
    hw::trace::Record("WaitForCompletion");
    return -1;
}
bool HasDeviceChanged(bool bPeek) {
    hw::trace::Record(std::string("HasDeviceChanged(") + (bPeek ? "1" : "0") + ")");
    return false;
}

} // namespace mcseam
