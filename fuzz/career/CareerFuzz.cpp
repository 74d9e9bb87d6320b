// Feeds arbitrary bytes to the career file's loader: it must never read outside the buffer, and a
// record it accepts must pass the record's own checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Game/SaveFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buffer(data, data + size);
    static CCareer career;
    const char* why = nullptr;
    if (CareerFileParse(buffer.data(), buffer.size(), career, &why) != mcOK) {
        if (!why) std::abort();
        return 0;
    }
    if (!CareerIsValid(career, nullptr)) std::abort();
    return 0;
}
