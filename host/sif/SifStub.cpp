// Temporary: every request succeeds. Replaced by the remote-call and module stand-ins.
#include "sce/sif.h"

namespace {
std::vector<std::string> g_loaded;
}
void sceSifInitRpc(unsigned int) {}
void sceSifExitRpc() {}
int sceSifRebootIop(const char*) { return 1; }
int sceSifSyncIop() { return 1; }
int sceSifInitIopHeap() { return 0; }
int sceSifLoadModule(const char* path, int, const char*) { g_loaded.emplace_back(path); return 0; }
namespace hw::sif {
void RefuseReboots(int) {}
void SyncAfterPolls(int) {}
void FailModuleLoad(int, int) {}
const std::vector<std::string>& LoadedModules() { return g_loaded; }
void RegisterModule(const char*) {}
void Reset() { g_loaded.clear(); }
} // namespace hw::sif
