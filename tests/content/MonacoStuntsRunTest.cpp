// Monaco's stunts and speed test played through the program, headless: each by its winning and its
// failing driving scripts (data/scripts/stunts/Monaco/NAME.txt and NAME-fails*.txt): the basin jump
// and the arrival at the tunnel of stunt 21; the wave over the basin and the stop on the pier of
// stunt 22; the chase of the camera car of stunt 23; the cutting jump, the crate wall and the
// arrival of stunt 24; the channel jump, the speed trap and the stop of stunt 25; the laps of
// speed 6.
#include "StuntScriptRuns.h"

namespace {

using kvtest::StuntDrive;

class MonacoStunts : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<StuntDrive> {};

TEST_P(MonacoStunts, TheDrivingScriptEndsTheStuntAsItExpects) { Play("Monaco", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Monaco, MonacoStunts,
                         ::testing::Values(StuntDrive{"Monaco/stunt21.mps", "stunt21.txt"},
                                           StuntDrive{"Monaco/stunt21.mps", "stunt21-fails.txt"},
                                           StuntDrive{"Monaco/stunt21.mps", "stunt21-fails-slow.txt"},
                                           StuntDrive{"Monaco/stunt22.mps", "stunt22.txt"},
                                           StuntDrive{"Monaco/stunt22.mps", "stunt22-fails.txt"},
                                           StuntDrive{"Monaco/stunt22.mps", "stunt22-fails-stop.txt"},
                                           StuntDrive{"Monaco/stunt23.mps", "stunt23.txt"},
                                           StuntDrive{"Monaco/stunt23.mps", "stunt23-fails.txt"},
                                           StuntDrive{"Monaco/stunt23.mps", "stunt23-fails-brake.txt"},
                                           StuntDrive{"Monaco/stunt24.mps", "stunt24.txt"},
                                           StuntDrive{"Monaco/stunt24.mps", "stunt24-fails.txt"},
                                           StuntDrive{"Monaco/stunt24.mps", "stunt24-fails-slow.txt"},
                                           StuntDrive{"Monaco/stunt25.mps", "stunt25.txt"},
                                           StuntDrive{"Monaco/stunt25.mps", "stunt25-fails.txt"},
                                           StuntDrive{"Monaco/stunt25.mps", "stunt25-fails-channel.txt"},
                                           StuntDrive{"Monaco/stunt25.mps", "stunt25-fails-slow.txt"},
                                           StuntDrive{"Minigame/speed6.mps", "speed6.txt"},
                                           StuntDrive{"Minigame/speed6.mps", "speed6-fails.txt"},
                                           StuntDrive{"Minigame/speed6.mps", "speed6-wrongway-fails.txt"}),
                         kvtest::StuntDriveName);

} // namespace
