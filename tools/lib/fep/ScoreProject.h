// The score screen's project as the sample disc and the tests have it: one screen whose text
// icons ask the game for items 0-22 (value queries 128 for the texts, state queries 130 for the
// flags 14, 15, 17, 18 and 22), laid out in rows, and its sprite set "GRAPHICS\\WIN.TSC".
#pragma once

#include "fep/FepWriter.h"

namespace kvfep {

constexpr const char* kScoreName = "FRONTEND\\SCORE\\SCORE.FEP";
constexpr const char* kScoreSpriteSet = "FRONTEND\\SCORE\\GRAPHICS\\WIN.TSC";

// Where item i's text icon lies: a box of kScoreRowW x kScoreRowH at ScoreItemX(i), ScoreItemY(i).
constexpr int kScoreRowW = 300, kScoreRowH = 20;
int ScoreItemX(int item);
int ScoreItemY(int item);

Project ScoreProject();
// The sprite set: ten 8 x 8 single-colour textures, one substance and one material each.
std::vector<uint8_t> ScoreSpriteSet();

} // namespace kvfep
