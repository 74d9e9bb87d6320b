#include "hw/trace.h"

#include <utility>

namespace hw::trace {
namespace {
bool g_enabled = false;
std::vector<std::string> g_entries;
} // namespace

void Enable(bool on) { g_enabled = on; }
bool Enabled() { return g_enabled; }

void Record(std::string entry) {
    if (g_enabled) g_entries.push_back(std::move(entry));
}

std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(g_entries);
    return out;
}

void Clear() { g_entries.clear(); }

} // namespace hw::trace
