// systemcnf: the boot file SYSTEM.CNF, parsed as start-up parses it; one line for its product code.
#include "Check.h"
#include "Loaders.h"

#include <climits>
#include <cstring>

#include "System/Heap/Heap.h"

namespace kvcheck {

bool LoadSystemCnf(const char* data, size_t size, PSXCONFIGURATION& config, std::string& error) {
    if (size > INT_MAX) {
        error = "SYSTEM.CNF is larger than the game can read";
        return false;
    }
    const char* why = nullptr;
    if (ParseSystemCNF(data, static_cast<int>(size), &config, &why)) return true;
    error = std::string("SYSTEM.CNF ") + (why ? why : "was refused");
    return false;
}

namespace {

// The region letter is the code's third; another letter sets no region.
const char* RegionName(const char* code) {
    switch (code[2]) {
    case 'E': return "European";
    case 'U': return "American";
    case 'P': return "Japanese";
    default: return "none";
    }
}

bool CheckSystemCnf(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    GameReady();
    // In the guest arena, as the game reads it; an empty file is passed as the game passes it.
    char* copy = nullptr;
    if (!bytes.empty()) {
        if (bytes.size() > INT_MAX || !(copy = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size())))))
            return report.Fail("SYSTEM.CNF does not fit in the game heap (%zu bytes)", bytes.size());
        std::memcpy(copy, bytes.data(), bytes.size());
    }
    PSXCONFIGURATION config{};
    std::string error;
    bool ok = LoadSystemCnf(copy, bytes.size(), config, error);
    HeapFree(copy);
    if (!ok) return report.Fail("%s", error.c_str());
    report.Record("product code %s, full code %s, region %s, %s", Printable(config.sProductCode).c_str(),
                  Printable(config.sFullCode).c_str(), RegionName(config.sProductCode),
                  config.ScreenMode == 2 ? "PAL (50 Hz)" : config.ScreenMode == 1 ? "60 Hz" : "video mode unset");
    return true;
}

const Register kSystemCnf({"systemcnf", "the boot file SYSTEM.CNF: its product code and region", &CheckSystemCnf});

} // namespace
} // namespace kvcheck
