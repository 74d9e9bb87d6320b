// Binary PPM images (P6, 8 bits a channel), the picture encoder command's input: any image tool
// writes them, and the parser is small enough to check whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mpic {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // alpha 255
};

// False with a reason for anything but a whole P6 image of 1..4095 pixels a side, maximum 255.
bool ReadPpm(const std::vector<uint8_t>& bytes, RgbaImage& out, std::string& error);

} // namespace mpic
