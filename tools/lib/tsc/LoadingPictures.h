// The loading screen's pictures as the sample disc has them, drawn in code: three 512 x 512
// pictures (the first load, the mission load, and the mission load that follows one with replays
// off), each a dark vertical gradient in its own hue with a lighter band across the middle, and
// the spinning strip of sixteen 32 x 32 frames side by side. Tests compute what the loading
// screen must show from the same pictures.
#pragma once

#include "tsc/TscWriter.h"

namespace tsc {

// The three pictures' hues, by the files' names: "2LOAD", "1LOAD", "WLOAD".
struct LoadingHue {
    unsigned r, g, b;
};
constexpr LoadingHue kFirstLoadHue{255, 160, 64}, kMissionLoadHue{64, 160, 255}, kNoReplayLoadHue{96, 255, 96};
// The band's rows: shade rises by kLoadingBandLift for kLoadingBandTop < y < kLoadingBandBottom.
constexpr unsigned kLoadingBandTop = 224, kLoadingBandBottom = 288, kLoadingBandLift = 60;

Image LoadingPicture(LoadingHue hue);
// Sixteen frames of a dot circling the frame's centre, 512 x 32.
Image LoadingStrip();

} // namespace tsc
