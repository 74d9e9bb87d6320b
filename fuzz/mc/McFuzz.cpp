// Feeds arbitrary bytes to the card image loader: it must never read outside the buffer, and what
// it accepts must be a card the stand-in can hold (valid names, within the capacity).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "hw/mc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buffer(data, data + size); // exact size, so a read past the end is caught
    hw::mc::CardImage card;
    std::string error;
    if (!hw::mc::ParseCardImage(buffer.data(), buffer.size(), card, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (hw::mc::UsedClusters(card) > kMcCardClusters) std::abort();
    for (const hw::mc::CardFolder& d : card.folders) {
        if (!hw::mc::ValidName(d.name)) std::abort();
        for (const hw::mc::CardFile& f : d.files)
            if (!hw::mc::ValidName(f.name)) std::abort();
    }
    return 0;
}
