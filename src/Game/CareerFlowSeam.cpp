/*
 * Keeps one shared record of the player's place in the level list and copies the list's and the
 * mission's values into it on request.
 */
#include "Game/CareerFlowSeam.h"

#include "Game/LevelList.h"
#include "Mission/Mission.h"

CareerFlowSeam& GetCareerFlowSeam() {
    static CareerFlowSeam s_Seam;
    return s_Seam;
}

CareerFlowSeam& SyncCareerFlowSeam() {
    CareerFlowSeam& s = GetCareerFlowSeam();
    if (!s.bFromLevelList) return s;
    s.iLevelIndex = gs_LevelList.GetLevelIndex();
    s.iMissionIndex = gs_LevelList.GetMissionIndex();
    s.iMissionsInLevel = gs_LevelList.GetNumMissions(-1);
    s.pszLevelName = gs_LevelList.GetLevelName();
    s.pszMissionName = gs_LevelList.GetMissionName();
    // Without a mission, the two type fields keep their previous values.
    if (CMission* pMission = CMission::GetInstance()) {
        s.iMissionType = pMission->GetMissionType();
        s.iMissionSubType = pMission->GetMissionSubType();
    }
    return s;
}

int CareerLevelMissionCount(int level) {
    // The range test also stops -1, which SyncCareerFlowSeam passes for the current level.
    return level >= 0 && level < gs_LevelList.GetNumLevels() ? gs_LevelList.GetNumMissions(level) : 0;
}
