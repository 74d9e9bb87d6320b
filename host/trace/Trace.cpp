#include "hw/trace.h"

#include <cstdarg>
#include <cstdio>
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

namespace {
std::FILE* g_null = nullptr;
std::FILE* g_stdout = nullptr;
std::FILE* g_stderr = nullptr;
} // namespace

// The standard streams are swapped rather than their descriptors, so that whatever still holds
// the real streams (or writes to the descriptors) keeps working.
void SetGameLogQuiet(bool quiet) {
    if (quiet == (g_null != nullptr)) return;
    std::fflush(stdout);
    std::fflush(stderr);
    if (quiet) {
        g_null = std::fopen("/dev/null", "w");
        if (!g_null) return;
        g_stdout = stdout;
        g_stderr = stderr;
        stdout = g_null;
        stderr = g_null;
    } else {
        stdout = g_stdout;
        stderr = g_stderr;
        std::fclose(g_null);
        g_null = nullptr;
    }
}

bool GameLogQuiet() { return g_null != nullptr; }

namespace {
bool g_playReports = true;
} // namespace

void SetPlayReports(bool on) { g_playReports = on; }
bool PlayReports() { return g_playReports; }

void Report(const char* format, ...) {
    if (!g_playReports) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

} // namespace hw::trace
