// The task-icon group: the icons a task shows (on the head-up display and floating in the
// world), the board a counted task floats behind its digit, and the digits 0 to 9 the counters
// show. Materials 0 to 3 are the four quarters of the icon sheet, 4 to 9 the board, 10 to 19 the
// digits; each a blended sprite substance of its own 64-texel-wide picture (the icons in 32-bit
// colour, the white board and digits in 4 bits).
#pragma once

#include <string>

#include "tsc/TscWriter.h"

namespace tsc {

constexpr uint32_t kTaskIcons = 4, kTaskBoard = 4, kTaskFirstDigit = 10, kTaskIconMaterials = 20;
constexpr uint32_t kTaskIconSize = 64, kTaskDigitHeight = 96, kTaskDigitTexture = 128;

// The picture of icon q (0 to 3): quarter q of the sheet (left to right, then top to bottom)
// scaled up to 64 x 64 and stored bottom row first, since the head-up display reads an icon's
// rows from the last to the first.
Image TaskIcon(const Image& sheet, uint32_t q);
// Digit d in the first 96 rows of a 64 x 128 texture: seven white segments in the lower two
// thirds of an upright 64 x 96 picture, stored turned half a turn, as the world's counters read
// it (u and v both from the last texel to the first).
Image TaskDigit(uint32_t d);
// The board in the first 96 rows of a 64 x 128 texture: a white frame.
Image TaskBoard();

// The whole set from the icon sheet (a picture whose sides are even); false with a reason when
// the sheet is unusable.
bool TaskIconSet(const Image& sheet, SetDesc& out, std::string& error);

} // namespace tsc
