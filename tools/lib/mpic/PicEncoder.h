// The movie picture encoder: an RGBA image in, one intra picture out in the form the console's
// image processing unit decodes (a flag byte, the macroblocks of the whole picture with no
// headers, zero bits to a byte boundary and a closing start code), for every combination of the
// picture flags of ipu/PicCode.h. The same picture can also be written as a standard intra-only
// video elementary stream (one slice covering the picture, the same macroblock bits), which any
// MPEG video decoder reads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace mpic {

struct PicDesc {
    uint8_t flags = 0;  // pic::kFlag... (bit 3 unused)
    int quantiser = 2;  // quantiser_scale_code 1..31 of the whole picture
};

// Refused descriptions and images (a size below one macroblock, a quantiser out of range, flags
// with bit 3 set, a buffer too small for the size).
struct EncodeError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// width x height RGBA pixels, rows top first (4 bytes a pixel, alpha ignored). Only whole
// macroblocks are coded: width / 16 x height / 16, as the decoder reads them.
std::vector<uint8_t> EncodePicture(const uint8_t* rgba, size_t bytes, int width, int height, const PicDesc& desc);
std::vector<uint8_t> EncodeElementaryStream(const uint8_t* rgba, size_t bytes, int width, int height,
                                            const PicDesc& desc);

} // namespace mpic
