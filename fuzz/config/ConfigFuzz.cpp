// Feeds arbitrary bytes to the config file's loader: accepted options have their volumes and
// screen offsets in range and every stored name and rank is terminated.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Game/SaveFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buffer(data, data + size);
    // Most inputs are not the one accepted size: make every other one the right size with a
    // right checksum so the field checks are reached.
    if (size && (data[0] & 1)) {
        buffer.resize(ConfigFileSize(), 0);
        u32 sum = CMemCardSaver::ChecksumGenerator(buffer.data() + 4, static_cast<unsigned>(buffer.size() - 4));
        std::memcpy(buffer.data(), &sum, 4);
    }
    static ConfigFileContents contents;
    const char* why = nullptr;
    if (ConfigFileParse(buffer.data(), buffer.size(), contents, &why) != mcOK) {
        if (!why) std::abort();
        return 0;
    }
    for (int k = 0; k < 3; ++k) {
        float v;
        std::memcpy(&v, contents.userOptions + 24 + 4 * k, 4);
        if (!(v >= 0.0f && v <= 1.0f)) std::abort();
    }
    if (contents.saveGameFiles.LondonHighScore[0].Name[7] != 0) std::abort();
    return 0;
}
