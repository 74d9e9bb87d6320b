// The sample disc's licence movie, "MOVIES\LICENSE.XAV": four seconds of a licence card drawn in
// code (an emblem in a ring over the game's name and two lines of the licence in the drawn font's
// letters, on a dark field) that fades in from black and out again, over a soft chord. Whole-game
// tests compare the screen with these pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xav/XavWriter.h"

namespace kvxav {

constexpr int kLicenceWidth = 192, kLicenceHeight = 144; // 4:3: the display's whole screen, from
                                                         // few macroblocks (each run decodes it)
constexpr uint32_t kLicencePictures = 101;               // four seconds at 25 a second

// The card's lines of words, centred, in the movie's pixels: the top of each and the size of the
// font's grid cell (not whole pixels: the letters' edges are soft, as the coder wants them).
struct LicenceLine {
    const char16_t* text;
    double top, cell;
};
constexpr LicenceLine kLicenceLines[] = {{u"KESTRAVA", 100.0, 1.6},
                                         {u"LICENSED FOR HOME PLAY", 114.0, 1.4},
                                         {u"NO COPYING OR HIRE", 126.0, 1.4}};
constexpr uint8_t kLicenceInk = 210; // the words' grey at full brightness

// Picture `index` (0 .. kLicencePictures - 1), RGBA.
std::vector<uint8_t> LicencePicture(uint32_t index);
XavDesc LicenceMovie();

} // namespace kvxav
