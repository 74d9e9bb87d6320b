// Hooks between the remote-call layer's own files and the servers it plays.
#pragma once

#include <cstdint>

namespace hw::sif::detail {
void ResetReboot();
void ResetModuleLoader();
void ResetIopHeap();
void ResetRpc();
void ResetCmd();

// A server runs one call: the request as it was when the call was issued, and the caller's
// receive buffer (the answer is cut to rsize bytes).
using ServerFn = void (*)(unsigned int fno, const uint8_t* send, int ssize, uint8_t* receive, int rsize);
void RunHeapServer(unsigned int fno, const uint8_t* send, int ssize, uint8_t* receive, int rsize);
} // namespace hw::sif::detail
