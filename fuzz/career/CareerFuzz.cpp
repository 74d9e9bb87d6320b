// Feeds arbitrary bytes to the career file's loader: it must never read outside the buffer, and a
// record it accepts must pass the record's own checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Game/SaveFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buffer(data, data + size);
    // Few inputs have the one accepted size and checksum: give every other one both, so the
    // record's own checks are reached.
    if (size && (data[0] & 1)) {
        buffer.resize(CAREER_FILE_SIZE, 0);
        u32 words[2] = {CAREER_FILE_SIZE, CMemCardSaver::ChecksumGenerator(buffer.data() + 8, CAREER_RECORD_SIZE)};
        std::memcpy(buffer.data(), words, sizeof words);
    }
    static CCareer career;
    const char* why = nullptr;
    if (CareerFileParse(buffer.data(), buffer.size(), career, &why) != mcOK) {
        if (!why) std::abort();
        return 0;
    }
    if (!CareerIsValid(career, nullptr)) std::abort();
    return 0;
}
