// Switzerland's stunts and speed test played through the program, headless: each by its winning and
// its failing driving scripts (data/scripts/stunts/Switz/NAME.txt and NAME-fails*.txt): the jump and
// the speed trap of stunt 13, the crates and the arrival of stunt 14, the signal and the stop of
// stunt 16, the laps of speed 4.
#include "StuntScriptRuns.h"

namespace {

using kvtest::StuntDrive;

class SwitzStunts : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<StuntDrive> {};

TEST_P(SwitzStunts, TheDrivingScriptEndsTheStuntAsItExpects) { Play("Switz", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Switz, SwitzStunts,
                         ::testing::Values(StuntDrive{"Switz/stunt13.mps", "stunt13.txt"},
                                           StuntDrive{"Switz/stunt13.mps", "stunt13-fails.txt"},
                                           StuntDrive{"Switz/stunt13.mps", "stunt13-fails-slow.txt"},
                                           StuntDrive{"Switz/stunt14.mps", "stunt14.txt"},
                                           StuntDrive{"Switz/stunt14.mps", "stunt14-fails.txt"},
                                           StuntDrive{"Switz/stunt16.mps", "stunt16.txt"},
                                           StuntDrive{"Switz/stunt16.mps", "stunt16-fails.txt"},
                                           StuntDrive{"Switz/stunt16.mps", "stunt16-fails-stop.txt"},
                                           StuntDrive{"Minigame/speed4.mps", "speed4.txt"},
                                           StuntDrive{"Minigame/speed4.mps", "speed4-fails.txt"}),
                         kvtest::StuntDriveName);

} // namespace
