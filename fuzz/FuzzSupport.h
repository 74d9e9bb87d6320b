// Shared by the fuzz targets of relocated blocks: random bytes alone rarely get past a block's
// first checks, so each input is also laid over a valid block (XOR), which reaches the checks
// behind them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "System/Heap/Heap.h"

namespace kvfuzz {

// Loads the input as it is, then XORed over the valid block. Inputs over 1 MiB are skipped.
template <typename LoadFn>
int RawAndOverTemplate(const uint8_t* data, size_t size, const std::vector<uint8_t>& valid, LoadFn load) {
    static const bool ready = [] {
        HeapInit();
        return true;
    }();
    (void)ready;
    if (size == 0 || size > (1u << 20)) return 0;
    load(data, size);
    std::vector<uint8_t> patched = valid;
    for (size_t i = 0; i < size && i < patched.size(); ++i) patched[i] ^= data[i];
    load(patched.data(), patched.size());
    return 0;
}

} // namespace kvfuzz
