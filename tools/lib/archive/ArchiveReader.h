// Reads a disc archive image the way the game does (the directory is descrambled only when the
// header checksum matches it) and checks it more strictly than the game needs: every problem
// found is reported, and entries that cannot be trusted are never read through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kvarchive {

struct DirectoryEntry {
    std::string name; // as stored (up to the terminator)
    uint32_t sector = 0;
    uint32_t size = 0;
    bool usable = false; // terminated and inside the archive
};

struct Directory {
    bool magicOk = false;
    bool scrambled = false; // the checksum matched, so the directory was descrambled
    std::vector<DirectoryEntry> entries;
    // Faults the game would refuse (directory too large, unterminated names, entries outside the
    // archive) and those a well-formed archive never has (bad magic, lower case, duplicates,
    // overlapping files).
    std::vector<std::string> problems;
};

// False only when no directory can be read at all (shorter than the header, or a directory
// larger than the file); the reason is then the first problem.
bool ReadDirectory(const uint8_t* image, size_t size, Directory& out);

bool ReadImage(const std::filesystem::path& path, std::vector<uint8_t>& image, std::string& error);

// Writes every usable entry below folder, backslashes made folders.
bool ExtractAll(const std::vector<uint8_t>& image, const Directory& directory, const std::filesystem::path& folder,
                std::string& error);

} // namespace kvarchive
