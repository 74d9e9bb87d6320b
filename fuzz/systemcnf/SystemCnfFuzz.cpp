// Feeds arbitrary bytes to the boot-file parser (kvcheck::LoadSystemCnf, as the check and the game
// parse it): it must never read outside the buffer, and the codes it leaves must be terminated
// strings of their fixed sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that any read past the end is caught.
    std::vector<char> buffer(data, data + size);
    PSXCONFIGURATION config{};
    std::string error;
    bool found = kvcheck::LoadSystemCnf(buffer.data(), buffer.size(), config, error);
    size_t product = strnlen(config.sProductCode, sizeof config.sProductCode);
    size_t full = strnlen(config.sFullCode, sizeof config.sFullCode);
    if (product == sizeof config.sProductCode || full == sizeof config.sFullCode) std::abort();
    // The code's bytes are copied as they stand (a NUL among them only shortens the text).
    if (found && (config.sProductCode[4] != '-' || config.sProductCode[10] != 0)) std::abort();
    if (!found && (product != 0 || full != 0 || error.empty())) std::abort();
    return 0;
}
