// Writes memory-card images ("KVMC", read by hw::mc::ParseCardImage) and builds the card states that
// tests start from: no card, unformatted, empty, the game's save folder, nearly full, numbered files
// and a full folder listing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "hw/mc.h"

namespace kvmc {

std::vector<uint8_t> WriteCardImage(const hw::mc::CardImage& card);
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error);

// Stamps for fixtures: a fixed date plus k seconds, so listings keep a known order.
sceMcStDateTime Stamp(int k);

hw::mc::CardFile File(const std::string& name, size_t size, uint8_t fill = 0x5A);
hw::mc::CardFolder Folder(const std::string& name, std::vector<hw::mc::CardFile> files = {});

hw::mc::CardImage NoCard();
hw::mc::CardImage Unformatted();
hw::mc::CardImage Empty();
// The save folder (product code + suffix) with "icon.sys", the icon and the folder-named file,
// plus the given game files.
hw::mc::CardImage SaveFolderCard(const std::string& folder, const std::string& iconName,
                                 std::vector<hw::mc::CardFile> files = {});
// A card whose free clusters are exactly `free` (the filler lives in its own folder).
hw::mc::CardImage NearlyFull(int free, const std::string& filler = "FILLER");
// A folder holding "File1" .. "FileN" of one byte each.
hw::mc::CardImage NumberedFiles(const std::string& folder, int n);

} // namespace kvmc
