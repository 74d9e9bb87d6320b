// Arbitrary arena layout files and card replay files (arena "r-", training "t-") through the
// savers' own loading functions, as kvcheck layout and kvcheck replay run them. The first byte
// picks the kind and whether the rest is used as it is, or first given the sizes and checksum a
// writer would put in its header, so the checks behind them (lengths against the arena's largest
// layout and the mission's stream, level, mission, car, the arena's verification, the stream) are
// reached.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Loaders.h"

namespace {

uint32_t Sum(const std::vector<uint8_t>& v, size_t from) {
    uint32_t s = 0;
    for (size_t i = from; i < v.size(); ++i) s += v[i];
    return s;
}

void Put(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    if (at + 4 <= v.size()) std::memcpy(v.data() + at, &x, 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 60000) return 0;
    const uint8_t how = data[0];
    std::vector<uint8_t> file(data + 1, data + size);
    std::string error;
    if ((how & 1) == 0) {
        if (how & 2) {
            Put(file, 0, static_cast<uint32_t>(file.size()));
            Put(file, 4, file.size() >= 12 ? static_cast<uint32_t>(file.size() - 12) : 0);
            Put(file, 8, file.size() >= 12 ? Sum(file, 12) : 0);
        }
        uint32_t length = 0;
        kvcheck::LoadLayoutFile(file.data(), file.size(), length, error);
        return 0;
    }
    if ((how & 2) && file.size() >= 32) {
        // Word 4 splits the rest between replay and layout; 0 makes a career or training replay.
        uint32_t layout = 0;
        std::memcpy(&layout, file.data() + 4, 4);
        const uint32_t rest = static_cast<uint32_t>(file.size() - 32);
        layout = (how & 4) ? layout % (rest + 1) : 0;
        Put(file, 0, rest - layout);
        Put(file, 4, layout);
        Put(file, 24, Sum(file, 32));
        Put(file, 28, static_cast<uint32_t>(file.size()));
    }
    kvcheck::CardReplayInfo info;
    kvcheck::LoadCardReplay(file.data(), file.size(), info, error);
    return 0;
}
