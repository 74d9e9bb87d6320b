// The sub-processor interface: remote-call layer, I/O-processor reboot and module loading.
// Module files are looked up on the disc; a module loads only when its file is there and an
// in-process stand-in of that name is registered (host/iop).
#pragma once

#include <string>
#include <vector>

void sceSifInitRpc(unsigned int mode);
void sceSifExitRpc();
// Reboots the I/O processor with a replacement image: 1 when the request was accepted.
int sceSifRebootIop(const char* image);
// 1 once the I/O processor has finished rebooting.
int sceSifSyncIop();
int sceSifInitIopHeap();
// Loads and starts a module: >= 0 on success, negative on failure.
int sceSifLoadModule(const char* path, int argLength, const char* args);

namespace hw::sif {
// Tests: refuse the next n reboot requests; report synchronised only after n polls.
void RefuseReboots(int n);
void SyncAfterPolls(int n);
// Tests: the k-th module load from now (1 = the next one) returns result (negative).
void FailModuleLoad(int k, int result);
// Every path passed to sceSifLoadModule that loaded, in order.
const std::vector<std::string>& LoadedModules();
// The stand-ins register the module names they play ("SIO2MAN.IRX", ...).
void RegisterModule(const char* fileName);
void Reset();
} // namespace hw::sif
