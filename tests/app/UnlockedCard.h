// A card folder whose options open the first speed test and the first barrel chase, which a fresh
// card keeps locked, for the stored scripts that play them from the TRAINING menu.
#pragma once

#include <filesystem>
#include <fstream>
#include <vector>

#include "saves/SaveFileWriter.h"

namespace kvtest {

inline void WriteUnlockedTrainingOptions(const std::filesystem::path& card) {
    kvsave::ConfigRecord options;
    options.trackLocks[0] = 2;
    options.barrelLocks[0] = 2;
    const std::vector<uint8_t> config = kvsave::ConfigFile(options);
    const std::filesystem::path folder = card / "BESLES-12345KVCONFIG";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Config", std::ios::binary)
        .write(reinterpret_cast<const char*>(config.data()), std::streamsize(config.size()));
}

} // namespace kvtest
