// The pictures the sample disc shows while it loads, drawn in code: a city at dusk (a sky darkening
// upwards in the picture's hue, a skyline of towers with lit windows, the street under it) as the
// three 512 x 512 loading pictures (the first load, the mission load, and the mission load that
// follows one with replays off) and, under the game's name, as the front end's 640 x 512 title
// picture; and the loading screen's spinning strip of sixteen 32 x 32 frames side by side. Tests
// compute what the screens must show from the same pictures.
#pragma once

#include <string>

#include "tsc/TscWriter.h"

namespace tsc {

// The three pictures' hues, by the files' names: "2LOAD", "1LOAD", "WLOAD"; the title's.
struct LoadingHue {
    unsigned r, g, b;
};
constexpr LoadingHue kFirstLoadHue{255, 160, 64}, kMissionLoadHue{64, 160, 255}, kNoReplayLoadHue{96, 255, 96};
constexpr LoadingHue kTitleHue{255, 120, 72};

// The city in that hue, width x height (the street from 7/9 of the height down).
Image CityPicture(LoadingHue hue, uint32_t width, uint32_t height);
Image LoadingPicture(LoadingHue hue);

// The title picture: the city in the title's hue with the game's name over its sky, in the drawn
// font's letters of kTitleCell pixels a cell, gold with a dark shadow kTitleShadow pixels down and
// right, its top at kTitleTop and centred; the words under it at kTaglineCell from kTaglineTop.
constexpr uint32_t kTitleWidth = 640, kTitleHeight = 512;
constexpr int kTitleCell = 8, kTitleTop = 96, kTitleShadow = 4;
constexpr int kTaglineCell = 3, kTaglineTop = 176;
inline const std::u16string kTitleWords = u"KESTRAVA", kTaglineWords = u"STUNT DRIVER";
constexpr uint32_t kTitleInk = 0x8040C8F0u, kTaglineInk = 0x80F0F0F0u, kTitleShade = 0x80100808u; // a, b, g, r
Image TitlePicture();

// Sixteen frames of a white dot circling the frame's centre on a grey track, 512 x 32; the rest
// of each frame clear (alpha 0), so the picture under it shows.
Image LoadingStrip();

} // namespace tsc
