/*
 * Translates a mission sound bank number into the driver's, or -1 without mission sounds.
 */
#include "Mission/Mission.h"

int CMission::MapSoundBank(int iBank) const { return m_pMissionSounds ? m_pMissionSounds->DriverBank(iBank) : -1; }
