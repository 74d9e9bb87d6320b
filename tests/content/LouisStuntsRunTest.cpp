// Louisiana's stunts and speed test played through the program, headless: each by its winning and
// its failing driving script (data/scripts/stunts/Louis/NAME.txt and NAME-fails.txt).
#include "StuntScriptRuns.h"

namespace {

using kvtest::StuntDrive;

class LouisStunts : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<StuntDrive> {};

TEST_P(LouisStunts, TheDrivingScriptEndsTheStuntAsItExpects) { Play("Louis", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Louis, LouisStunts,
                         ::testing::Values(StuntDrive{"Louis/stunt6.mps", "stunt6.txt"},
                                           StuntDrive{"Louis/stunt6.mps", "stunt6-fails.txt"},
                                           StuntDrive{"Louis/stunt7.mps", "stunt7.txt"},
                                           StuntDrive{"Louis/stunt7.mps", "stunt7-fails.txt"},
                                           StuntDrive{"Louis/stunt8.mps", "stunt8.txt"},
                                           StuntDrive{"Louis/stunt8.mps", "stunt8-fails.txt"},
                                           StuntDrive{"Minigame/speed2.mps", "speed2.txt"},
                                           StuntDrive{"Minigame/speed2.mps", "speed2-fails.txt"}),
                         kvtest::StuntDriveName);

} // namespace
