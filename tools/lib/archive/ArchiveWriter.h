// Writes the disc archive ("IMG2"): upper-case backslash names, files on 2,048-byte sectors, the
// directory scrambled with the key the game descrambles with, or stored plain with a checksum
// that deliberately does not match (the game then uses it as stored).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kvarchive {

struct Entry {
    std::string name; // as given; stored upper-cased with backslashes ("media/a.tsc" -> "MEDIA\A.TSC")
    std::vector<uint8_t> data;
};

struct WriteOptions {
    bool scrambled = true;
};

// The stored form of a name: upper case, '/' made '\', no leading separators. Empty when the name
// cannot be stored (empty, 48 characters or more, or a ".." element).
std::string ArchiveName(const std::string& name);

// The whole archive image. Entries keep their order; a name that cannot be stored or appears twice
// fails with a message in error.
bool BuildArchive(const std::vector<Entry>& entries, const WriteOptions& options, std::vector<uint8_t>& image,
                  std::string& error);

// Every regular file below folder, in name order, named by its path relative to folder.
bool CollectFolder(const std::filesystem::path& folder, std::vector<Entry>& entries, std::string& error);

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error);
bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& out, const WriteOptions& options,
                std::string& error);

} // namespace kvarchive
