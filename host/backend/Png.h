// PNG files of RGBA pictures, for screenshots and for the pictures tests dump on a mismatch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace backend {

// pixels: width x height values 0xAABBGGRR, rows top to bottom. False (with a message on stderr)
// when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

} // namespace backend
