// The stunts built on the briefing, checkpoint-countdown, gate-counting, damage-watch, broadcast,
// clock and visible-zone nodes, played through the program headless: each by its winning and its
// failing driving script (data/scripts/stunts/CITY/NAME.txt and NAME-fails.txt).
#include "content/StuntScriptRuns.h"

namespace {

using kvtest::StuntDrive;

class BriefingStunts : public kvtest::StuntScriptRun, public ::testing::WithParamInterface<StuntDrive> {};

TEST_P(BriefingStunts, TheDrivingScriptEndsTheStuntAsItExpects) {
    const std::string mission = GetParam().mission;
    Play(mission.substr(0, mission.find('/')), GetParam());
}

INSTANTIATE_TEST_SUITE_P(NewStunts, BriefingStunts,
                         ::testing::Values(StuntDrive{"Switz/checkpts.mps", "checkpts.txt"},
                                           StuntDrive{"Switz/checkpts.mps", "checkpts-fails.txt"},
                                           StuntDrive{"Bangkok/careful.mps", "careful.txt"},
                                           StuntDrive{"Bangkok/careful.mps", "careful-fails.txt"},
                                           StuntDrive{"Monaco/pitstop.mps", "pitstop.txt"},
                                           StuntDrive{"Monaco/pitstop.mps", "pitstop-fails.txt"}),
                         kvtest::StuntDriveName);

} // namespace
