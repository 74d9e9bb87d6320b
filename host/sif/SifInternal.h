// Hooks between the remote-call layer's own files, for the one public Reset.
#pragma once

namespace hw::sif::detail {
void ResetReboot();
void ResetModuleLoader();
void ResetIopHeap();
} // namespace hw::sif::detail
