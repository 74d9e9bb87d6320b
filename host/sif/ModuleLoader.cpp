// Module loading never runs module code: a load succeeds when the file is on the disc and a
// stand-in plays that module, and is logged so that start-up's order can be checked.
#include "sce/sif.h"

#include "../iop/ModuleRegistry.h"
#include "SifInternal.h"
#include "hw/disc.h"

#include <algorithm>

namespace {

struct Injection {
    int callsLeft; // 1 = the next load
    int result;
};

std::vector<std::string> g_loaded;
std::vector<Injection> g_injections;
int g_nextModuleId = 1;

// Counts this load against every pending injection; returns the injected result, if due.
bool InjectedFailure(int& result) {
    bool due = false;
    for (Injection& i : g_injections) {
        if (--i.callsLeft == 0 && !due) {
            due = true;
            result = i.result;
        }
    }
    std::erase_if(g_injections, [](const Injection& i) { return i.callsLeft <= 0; });
    return due;
}

std::string FileName(const char* path) {
    std::string rel = hw::disc::RelativeName(path);
    auto slash = rel.rfind('/');
    return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

} // namespace

int sceSifLoadModule(const char* path, int, const char*) {
    int injected = 0;
    if (InjectedFailure(injected)) return injected;
    std::string hostPath;
    if (!path || !hw::disc::Find(path, hostPath)) return SIF_MODULE_NO_FILE;
    if (!hw::iop::IsModuleRegistered(FileName(path))) return SIF_MODULE_UNKNOWN;
    g_loaded.emplace_back(path);
    return g_nextModuleId++;
}

namespace hw::sif {

void FailModuleLoad(int k, int result) {
    if (k > 0) g_injections.push_back({k, result});
}

const std::vector<std::string>& LoadedModules() { return g_loaded; }

void RegisterModule(const char* fileName) {
    if (fileName) hw::iop::RegisterModule(fileName);
}

namespace detail {
void ResetModuleLoader() {
    g_loaded.clear();
    g_injections.clear();
    g_nextModuleId = 1;
    hw::iop::ResetModules();
}
} // namespace detail

} // namespace hw::sif
