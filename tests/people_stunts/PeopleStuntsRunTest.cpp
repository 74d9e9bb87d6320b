// The people stunts played through the program, headless, by their driving scripts
// (data/scripts/stunts/CITY/NAME.txt wins, NAME-fails*.txt fails): extras on a waypoint path cued
// by character control nodes with actor sets switched round them and traffic driven by a parked
// stream and two recordings (Arena/crossing.mps), and a camera on a dolly path whose pausing
// waypoint cues the jump (London/dolly.mps).
#include "content/StuntScriptRuns.h"

namespace {

using kvtest::StuntDrive;

class PeopleStunts : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<StuntDrive> {};

TEST_P(PeopleStunts, TheDrivingScriptEndsTheStuntAsItExpects) { Play(GetParam().mission[0] == 'A' ? "Arena" : "London", GetParam()); }

INSTANTIATE_TEST_SUITE_P(People, PeopleStunts,
                         ::testing::Values(StuntDrive{"Arena/crossing.mps", "crossing.txt"},
                                           StuntDrive{"Arena/crossing.mps", "crossing-fails.txt"},
                                           StuntDrive{"Arena/crossing.mps", "crossing-fails-box.txt"},
                                           StuntDrive{"Arena/crossing.mps", "crossing-fails-camcar.txt"},
                                           StuntDrive{"Arena/crossing.mps", "crossing-fails-time.txt"},
                                           StuntDrive{"London/dolly.mps", "dolly.txt"},
                                           StuntDrive{"London/dolly.mps", "dolly-fails.txt"},
                                           StuntDrive{"London/dolly.mps", "dolly-fails-slow.txt"}),
                         kvtest::StuntDriveName);

} // namespace
