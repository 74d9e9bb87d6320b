/*
 * Calls the base class first, so its scan cannot overwrite the forced Circle value.
 */
#include "System/ParkedInputStream.h"

void CParkedInputStream::GetPadData(_tagJOYPADSCAN* pScan, unsigned int bPrevious) {
    CInputStream::GetPadData(pScan, bPrevious);
    pScan->iCircle = 255;
}

void CParkedInputStream::SetOwner(__tagHOBJECT* hOwner) {
    CInputStream::SetOwner(hOwner);
    SendMessage(m_hOwner, MSG_INPUT_PARK, nullptr, 1);
}
