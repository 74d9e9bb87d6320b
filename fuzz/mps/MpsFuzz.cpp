// Arbitrary mission files: the check on an exact-size host buffer (so a read past the end shows),
// then the load (check and relocation in place) on a copy in main memory, as the game's completed
// read does (geometry and collision blocks included); a refused file must also be refused by the
// check alone.
#include <cstdint>
#include <string>
#include <vector>

#include "Loaders.h"
#include "Mission/MissionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The geometry checks take their claim maps from the game heap.
    kvcheck::GameReady();
    std::vector<uint8_t> exact(data, data + size);
    MissionLayout layout;
    const char* why = nullptr;
    const BOOL checked = MissionCheckImage(exact.data(), static_cast<unsigned>(size), &layout, &why);
    std::string error;
    const bool loaded = kvcheck::LoadMissionImage(data, size, layout, error);
    if (loaded && !checked) __builtin_trap();
    char name[96];
    const std::string text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    MissionRecordingName(text.c_str(), 1, 3, name, sizeof name);
    return 0;
}
