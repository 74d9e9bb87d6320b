/*
 * Draws opaque test pictures in code and hands them to the picture encoder. DrawnPictures runs
 * both steps for indexes 0 to count - 1, and its result has the shape of XavDesc::pictures, one
 * block per picture. Nothing is random or kept between calls, so the source of an encoded picture
 * can be drawn again from its size and index.
 */
#include "xav/XavPictures.h"

#include "mpic/PicEncoder.h"

namespace kvxav {

std::vector<uint8_t> DrawnPicture(int width, int height, uint32_t index) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const int side = height / 4 > 16 ? height / 4 : 16;
    const int span = width > side ? width - side : 1;
    // At 320 x 240 the side is 60 and the span 260, so index 40 puts the square at 280 % 260 = 20.
    const int left = static_cast<int>(index * 7 % static_cast<uint32_t>(span));
    const int top = (height - side) / 2;
    const int shift = static_cast<int>(index * 5 % 64);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            if (x >= left && x < left + side && y >= top && y < top + side) {
                p[0] = 230;
                p[1] = 200;
                p[2] = 40;
            } else {
                // The ramps peak at 180 + 31 in red and 200 + 15 in blue, so no byte wraps.
                p[0] = static_cast<uint8_t>(30 + 150 * x / (width > 1 ? width - 1 : 1) + shift / 2);
                p[1] = static_cast<uint8_t>(40 + 140 * y / (height > 1 ? height - 1 : 1));
                p[2] = static_cast<uint8_t>(200 - 150 * (x + y) / (width + height) + shift / 4);
            }
            p[3] = 255;
        }
    return rgba;
}

std::vector<uint8_t> EncodedPicture(const std::vector<uint8_t>& rgba, int width, int height, int quantiser) {
    mpic::PicDesc desc;
    desc.quantiser = quantiser;
    return mpic::EncodePicture(rgba.data(), rgba.size(), width, height, desc);
}

std::vector<std::vector<uint8_t>> DrawnPictures(int width, int height, uint32_t count, int quantiser) {
    std::vector<std::vector<uint8_t>> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(EncodedPicture(DrawnPicture(width, height, i), width, height, quantiser));
    return out;
}

} // namespace kvxav
