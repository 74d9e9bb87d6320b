// _tagSCORE_ENTRY: one score of a mission, held in the loaded mission image; the score bar keeps
// a pointer to the mission's entries and changes the last three fields in place.
#pragma once

#include "system/Types.h"

struct _tagSCORE_ENTRY {
    s32 iPercent; // what the entry is worth, in percent of the stunt
    s32 x;        // start of its block in the row, in percent
    s32 y;        // vertical offset of its block, pixels
    s32 iFlags;   // SCORE_* below
};
static_assert(sizeof(_tagSCORE_ENTRY) == 16);

enum {
    SCORE_HIDDEN = 2,
    SCORE_WON = 4,
    SCORE_FAILED = 8,
    SCORE_PREPARED = 16,
    SCORE_BLOCK_UNDRAWN = 32,
};
