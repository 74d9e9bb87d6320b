// Pictures for stream files: drawn in code, then encoded by the picture encoder into the form
// the movie decoder reads. Tests compare what the game shows with the drawn source.
#pragma once

#include <cstdint>
#include <vector>

namespace kvxav {

// A width x height RGBA test picture (alpha 255), different for every index: smooth colour ramps
// that drift with the index and a square of flat colour that moves across the picture. Smooth on
// purpose, so that scaling it to the screen changes little.
std::vector<uint8_t> DrawnPicture(int width, int height, uint32_t index);
// The picture encoded for the decoder (whole macroblocks only; the encoder's refusals throw).
std::vector<uint8_t> EncodedPicture(const std::vector<uint8_t>& rgba, int width, int height, int quantiser = 2);
// `count` drawn pictures, encoded.
std::vector<std::vector<uint8_t>> DrawnPictures(int width, int height, uint32_t count, int quantiser = 2);

} // namespace kvxav
