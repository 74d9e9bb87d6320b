// The save folder's system files as fixtures and sample-disc content: a browser icon file (the game
// carries its bytes without looking inside) and a 964-byte "icon.sys" record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvmc {

// Deterministic icon bytes: a small header naming the icon, padded to size (rounded up to 16).
std::vector<uint8_t> MakeIcon(const std::string& label, size_t size = 512);
// "icon.sys" with the game's colours and lights, the title (letters, digits and spaces; other
// characters become spaces) and the icon name in its three fields.
std::vector<uint8_t> MakeIconSys(const std::string& title, const std::string& iconName);

} // namespace kvmc
