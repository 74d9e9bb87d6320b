// TEMPORARY: see PedSound.h.
#include "Sound/ee/PedSound.h"

#include "Mission/Mission.h"

void CPedSound::Update(const MAv3* pPosition)
{
    if (pPosition) {
        velocity = *pPosition - position;
        position = *pPosition;
    }
    if (delay > 0)
        --delay;
}

void CPedSound::Trigger(int iSkin)
{
    if (delay > 0)
        return;
    const CMission* pMission = CMission::GetInstance();
    if (pMission && pMission->IsFlyBy())
        return;
    ++m_nShouts;
    m_iLastSkin = iSkin;
    delay = kRetriggerDelay;
}
