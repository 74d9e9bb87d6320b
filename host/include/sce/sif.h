// The sub-processor interface: remote-call layer, I/O-processor reboot and module loading.
// Module files are looked up on the disc; a module loads only when its file is there and an
// in-process stand-in of that name is registered (host/iop).
#pragma once

#include <string>
#include <vector>

void sceSifInitRpc(unsigned int mode);
void sceSifExitRpc();
// Reboots the I/O processor with a replacement image: 1 when the request was accepted, 0 when
// refused (the image is not on the disc, or a test refused it).
int sceSifRebootIop(const char* image);
// 1 once the I/O processor has finished rebooting, else 0. Each poll lets the console run
// (hw::Idle), as the processor only gets there while time passes.
int sceSifSyncIop();
int sceSifInitIopHeap(); // 0
// Loads and starts a module: >= 0 on success, negative on failure (one of the values below,
// or the result a test injected).
int sceSifLoadModule(const char* path, int argLength, const char* args);
constexpr int SIF_MODULE_NO_FILE = -2;     // the module file is not on the disc
constexpr int SIF_MODULE_UNKNOWN = -3;     // no stand-in plays a module of that name

namespace hw::sif {
// Tests: refuse the next n reboot requests; after an accepted reboot, the first n polls of
// sceSifSyncIop answer 0 and the next one 1 (default n = 2).
void RefuseReboots(int n);
void SyncAfterPolls(int n);
// Accepted reboot requests so far (refused ones are not counted).
int RebootCount();
// Tests: the k-th module load from now (1 = the next one) returns result (negative), whether
// or not its file and stand-in exist. Several injections may be pending at once.
void FailModuleLoad(int k, int result);
// Every path passed to sceSifLoadModule that loaded, in order.
const std::vector<std::string>& LoadedModules();
// The stand-ins register the module names they play ("SIO2MAN.IRX", ...), matched without
// regard to case against the file name of the loaded path. The eight modules the game loads at
// start-up are registered from the beginning.
void RegisterModule(const char* fileName);
// Tests: no refusals or injected failures, sync after the default polls, an empty load log,
// only the default modules registered.
void Reset();
} // namespace hw::sif
