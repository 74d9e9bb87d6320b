// TEMPORARY: see CareerFlowSeam.h.
#include "Game/CareerFlowSeam.h"

#include "Game/LevelList.h"

CareerFlowSeam& GetCareerFlowSeam() {
    static CareerFlowSeam s_Seam;
    return s_Seam;
}

int CareerLevelMissionCount(int level) { return gs_LevelList.GetNumMissions(level < 0 ? -2 : level); }
