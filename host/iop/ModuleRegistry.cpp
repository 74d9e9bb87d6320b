#include "ModuleRegistry.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace hw::iop {
namespace {

// The platform's modules (serial bus, memory card, pads, sound library, heap server) and the
// game's own sound module and stream player, in the order start-up loads them.
constexpr const char* kDefaultModules[] = {
    "sio2man.irx", "mcman.irx", "mcserv.irx", "padman.irx",
    "libsd.irx",   "iopheap.irx", "soundm.irx", "xavstrm.irx",
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::set<std::string> Defaults() { return {std::begin(kDefaultModules), std::end(kDefaultModules)}; }

std::set<std::string>& Registered() {
    static std::set<std::string> names = Defaults();
    return names;
}

} // namespace

void RegisterModule(const std::string& fileName) {
    if (!fileName.empty()) Registered().insert(Lower(fileName));
}

bool IsModuleRegistered(const std::string& fileName) { return Registered().count(Lower(fileName)) != 0; }

void ResetModules() { Registered() = Defaults(); }

} // namespace hw::iop
