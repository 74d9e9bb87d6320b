// Arbitrary toy archives (kvcheck::LoadToyArchiveEntry, as the won-toy gallery loads a toy): the
// header, the entry, the block, its relocation and the prop records, for the two entries the
// gallery may ask for and one chosen by the input's last byte.
#include <cstdint>
#include <string>

#include "Loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    int accepted = 0;
    const int chosen = size ? data[size - 1] % 40 : 0;
    for (int index : {0, 1, chosen}) {
        std::string line, error;
        accepted += kvcheck::LoadToyArchiveEntry(data, size, index, line, error);
    }
    return accepted < 0;
}
