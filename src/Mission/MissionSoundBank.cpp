#include "Mission/Mission.h"
#include "Mission/MissionStandIns.h"

int CMission::MapSoundBank(int iBank) const {
    if (!m_pMissionSounds) return -1;
    for (int i = 0; i < 4; ++i)
        if (m_pMissionSounds->m_Requests[i].bank == iBank) return 16 + i;
    return -1;
}
