// The game's own car on the sample level under a mission written from description lines: the
// disc holds the car, the sample level and the mission; the level is opened over the physics
// engine and the mission loaded and begun on it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "System/Director/GameState.h"
#include "mps/MpsText.h"
#include "vehicles/CarDriveFixture.h"

namespace kvtest {

// The player's car at the start of the sample stunt: on the flat, facing +x.
inline const std::string kSampleStuntCar = "settings type=1 level=1 timelimit=0 missionid=8\n"
                                           "stream type=0 key=1,1\n"
                                           "instance class=2 key=1,1 pos=4,0,16\nyaw 90\n"
                                           "prop text pCarModel 0 0\nprop stream pInputStream 0\nprop int pCarFlags 0\n"
                                           "player-vehicles 0\n";

class CarMission : public CarDrive {
protected:
    static CMission* mission() { return CMission::GetInstance(); }

    void BeginMission(const std::string& lines) {
        // Room for the mission's volumes beside the level's static objects.
        SampleLevel(van::Write(van::CanonicalCar()), {{"stunts\\bench.mps", mps::Write(mps::ParseText(lines))}}, 8);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(mission()->LoadMission("bench.mps"));
        for (int n = 0; n < 1000 && !mission()->HasLoaded() && mission()->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
        ASSERT_TRUE(mission()->HasLoaded()) << mission()->GetLoadRefusal();
        mission()->Initialize(1);
        CBase::m_uGameFrame = 0;
        mission()->Begin();
        ASSERT_NE(mission()->GetPlayer(), nullptr);
    }
};

} // namespace kvtest
