// Bangkok's stunts and speed test played through the program, headless: each by its winning script
// and its failing ones (data/scripts/stunts/Bangkok/NAME.txt and NAME-...fails.txt), whose
// "# expect:" lines are what the log must show, in order: the goals' nodes, the score entries and
// the end line with its status (the failure's reason) and score. The failures cover each way the
// stunts' descriptions say they are lost: too slow into a skill's volume, the chase car lost, the
// signal missed, the crates' middle pile missed, a drop into the river, a late arrival, a
// wrong-way reverse and the clock.
#include "StuntScriptRuns.h"

namespace {

using kvtest::StuntDrive;

class BangkokStunts : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<StuntDrive> {};

TEST_P(BangkokStunts, TheDrivingScriptEndsTheStuntAsItExpects) { Play("Bangkok", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Bangkok, BangkokStunts,
                         ::testing::Values(StuntDrive{"Bangkok/stunt9.mps", "stunt9.txt"},
                                           StuntDrive{"Bangkok/stunt9.mps", "stunt9-fails.txt"},
                                           StuntDrive{"Bangkok/stunt9.mps", "stunt9-canal-fails.txt"},
                                           StuntDrive{"Bangkok/stunt10.mps", "stunt10.txt"},
                                           StuntDrive{"Bangkok/stunt10.mps", "stunt10-fails.txt"},
                                           StuntDrive{"Bangkok/stunt11.mps", "stunt11.txt"},
                                           StuntDrive{"Bangkok/stunt11.mps", "stunt11-fails.txt"},
                                           StuntDrive{"Bangkok/stunt11.mps", "stunt11-crates-fails.txt"},
                                           StuntDrive{"Bangkok/stunt12.mps", "stunt12.txt"},
                                           StuntDrive{"Bangkok/stunt12.mps", "stunt12-fails.txt"},
                                           StuntDrive{"Bangkok/stunt12.mps", "stunt12-river-fails.txt"},
                                           StuntDrive{"Bangkok/stunt12.mps", "stunt12-late-fails.txt"},
                                           StuntDrive{"Minigame/speed3.mps", "speed3.txt"},
                                           StuntDrive{"Minigame/speed3.mps", "speed3-fails.txt"},
                                           StuntDrive{"Minigame/speed3.mps", "speed3-wrongway-fails.txt"}),
                         kvtest::StuntDriveName);

} // namespace
