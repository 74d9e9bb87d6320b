// The sample disc's licence movie, "MOVIES\LICENSE.XAV": four seconds of a licence card drawn in
// code (an emblem in a ring over three lines of small print, on a dark field) that fades in from
// black and out again, over a soft chord. Whole-game tests compare the screen with these pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "xav/XavWriter.h"

namespace kvxav {

constexpr int kLicenceWidth = 192, kLicenceHeight = 144; // 4:3: the display's whole screen, from
                                                         // few macroblocks (each run decodes it)
constexpr uint32_t kLicencePictures = 101;               // four seconds at 25 a second

// Picture `index` (0 .. kLicencePictures - 1), RGBA.
std::vector<uint8_t> LicencePicture(uint32_t index);
XavDesc LicenceMovie();

} // namespace kvxav
