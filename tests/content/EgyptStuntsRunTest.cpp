// Egypt's stunts and speed test played through the program, headless: each by its winning and its
// failing driving scripts (data/scripts/stunts/Egypt/NAME.txt and NAME-fails*.txt): the jump, the
// crate wall and the arrival of stunt 17; the jump and the speed trap of stunt 18; the chase of the
// camera car and the finish of stunt 19; the signal and the stop of stunt 20; the laps of speed 5.
#include "StuntScriptRuns.h"

namespace {

using kvtest::StuntDrive;

class EgyptStunts : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<StuntDrive> {};

TEST_P(EgyptStunts, TheDrivingScriptEndsTheStuntAsItExpects) { Play("Egypt", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Egypt, EgyptStunts,
                         ::testing::Values(StuntDrive{"Egypt/stunt17.mps", "stunt17.txt"},
                                           StuntDrive{"Egypt/stunt17.mps", "stunt17-fails.txt"},
                                           StuntDrive{"Egypt/stunt18.mps", "stunt18.txt"},
                                           StuntDrive{"Egypt/stunt18.mps", "stunt18-fails.txt"},
                                           StuntDrive{"Egypt/stunt18.mps", "stunt18-fails-slow.txt"},
                                           StuntDrive{"Egypt/stunt19.mps", "stunt19.txt"},
                                           StuntDrive{"Egypt/stunt19.mps", "stunt19-fails.txt"},
                                           StuntDrive{"Egypt/stunt20.mps", "stunt20.txt"},
                                           StuntDrive{"Egypt/stunt20.mps", "stunt20-fails.txt"},
                                           StuntDrive{"Egypt/stunt20.mps", "stunt20-fails-stop.txt"},
                                           StuntDrive{"Minigame/speed5.mps", "speed5.txt"},
                                           StuntDrive{"Minigame/speed5.mps", "speed5-fails.txt"}),
                         kvtest::StuntDriveName);

} // namespace
