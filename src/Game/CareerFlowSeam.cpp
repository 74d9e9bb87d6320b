// TEMPORARY: see CareerFlowSeam.h.
#include "Game/CareerFlowSeam.h"

CareerFlowSeam& GetCareerFlowSeam() {
    static CareerFlowSeam s_Seam;
    return s_Seam;
}

bool IsGameLocked() { return GetCareerFlowSeam().bGameLocked; }
bool RecordReplay() { return GetCareerFlowSeam().bRecordReplay; }
int CareerLevelMissionCount(int) { return 5; }
