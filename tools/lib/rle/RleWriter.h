// Run-length coder of front-end images: one plane per byte of a 32-bit pixel, packets of
// literals (code c < 128: c + 1 bytes) and runs (code c >= 128: one byte, c - 127 times). Also
// makers of broken images for the tests of the decoder's limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvrle {

// Codes n bytes taken every stride bytes from data; runs of 3 or more become run packets.
std::vector<uint8_t> EncodePlane(const uint8_t* data, size_t n, size_t stride = 1);
// A coded RGBA image: four plane offsets, then planes 0-3 (bytes 0, 1, 2, 3 of each 4-byte group).
// With shareBoundaryBytes, a plane whose coding starts with the byte the previous plane's coding
// ends with starts on that byte: the previous plane's last packet then runs into it, which the
// decoder completes.
std::vector<uint8_t> EncodeRGBA(const uint8_t* data, size_t bytes, bool shareBoundaryBytes = false);

// Broken variants of a coded RGBA image.
std::vector<uint8_t> WithPlaneOffset(std::vector<uint8_t> coded, int plane, uint32_t offset);
// The last packet of the alpha plane claims more literal bytes than the image holds: it runs past
// the end of the image, not just of its plane.
std::vector<uint8_t> WithOverlongLastPacket(std::vector<uint8_t> coded);

} // namespace kvrle
