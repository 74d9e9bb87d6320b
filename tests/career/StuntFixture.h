// The stunt being played, as the scoring, the score screen and the saves read it: the level
// list's cursor, the mission's type and subtype, the countdown's frames left and the career mode.
#pragma once

#include "Game/CareerState.h"
#include "Game/LevelList.h"
#include "Mission/Countdown.h"
#include "Mission/Mission.h"

namespace kvtest {

// Mission types and subtypes the career tells apart.
constexpr int kArenaGame = 2, kArenaEditor = 3, kChase = 4;

inline void PlayStunt(int level, int mission, int frames = 625, int type = 0, int subType = 0) {
    gs_LevelList.SetLevel(level);
    gs_LevelList.SetMission(mission);
    CMission::GetInstance()->SetMissionTypeForTests(type);
    CMission::GetInstance()->SetMissionSubTypeForTests(subType);
    CCountdown::GetSingleton()->m_iTimeLimit = frames;
}

// Back to no stunt: the list at its start, an ordinary mission, outside the career.
inline void LeaveStunt() {
    PlayStunt(0, 0, 0);
    gs_LevelList.Rewind();
    CareerMode = NOVALUE;
}

} // namespace kvtest
