// TEMPORARY seam to the memory-card settings (g_IMemorySettings) and memory-card device
// (g_IMemory) as start-up uses them. Wired to those objects when the memory-card layer lands.
#pragma once

#include "system/Types.h"

namespace mcseam {

// IMemorySettings
void SettingsInitialise();
// Takes only a code of exactly 12 characters.
BOOL SetProductCode(const char* pszCode);
// Takes only 1 to 8 characters.
BOOL SetDirectory(const char* pszDirectory);

// IMemory
void Initialise();
void SetDevice(unsigned char uDevice);
int WaitForCompletion();
bool HasDeviceChanged(bool bPeek);

} // namespace mcseam
