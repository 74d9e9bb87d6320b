// The sample disc holds what the game asks for when it plays Monaco: the five courses, the film's
// stunts, free drives, recording set-up and speed test, the music's streams the level list names
// on its Monaco rows, and the prize car each of the film's five stunts wins.
#include "DiscFixture.h"

#include "System/SystemUtilities.h"

namespace {

using MonacoDisc = kvtest::SampleDiscTest;

TEST_F(MonacoDisc, EveryFileTheLevelListNamesForMonacoIsOnTheDisc) { ExpectLevelListFilesOnDisc("Monaco"); }

// Each of the film's five boxes on the career stunts screen opens: its level and mission are there.
TEST_F(MonacoDisc, EachCareerStuntsBoxFindsItsFiles) { ExpectCareerStuntsOnDisc(MONACO_FILM); }

TEST_F(MonacoDisc, EachStuntsPrizeCarIsOnTheDisc) { ExpectPrizeCarsOnDisc(MONACO_FILM, 5); }

// The film's trailer plays in its trailer mission on its trailer course.
TEST_F(MonacoDisc, TheTrailerMissionIsOnTheDisc) { EXPECT_TRUE(OnDisc("stunts\\Monaco\\trailer.mps")); }

} // namespace
