// The sample disc the build wrote holds what the game asks for when it plays Egypt: every level,
// mission and music file the level list names on its Egypt rows, and the prize car the scoring
// unlocks for each of the film's stunts.
#include "DiscFixture.h"

#include "System/SystemUtilities.h"

namespace {

using EgyptDisc = kvtest::SampleDiscTest;

TEST_F(EgyptDisc, EveryFileTheLevelListNamesForEgyptIsOnTheDisc) { ExpectLevelListFilesOnDisc("Egypt"); }

TEST_F(EgyptDisc, EachStuntsPrizeCarIsOnTheDisc) { ExpectPrizeCarsOnDisc(EGYPT_FILM, 4); }

} // namespace
