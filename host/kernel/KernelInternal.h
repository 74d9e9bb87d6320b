// Hooks between the kernel's own files: the resets that the public Reset calls fan out to.
#pragma once

namespace hw::detail {
void ResetSemaphores();
void ResetRetryCap();
} // namespace hw::detail
