/*
 * Adds a parked state to the recorded input stream: command 2 sets ISF_PARKED, which later changes
 * both the pad data and the trailer snapshot.
 */
#include "System/NPCInputStream.h"

CNPCInputStream::CNPCInputStream(PADSCANTYPE pad, unsigned int bRecord, IStream* pStream)
    : CInputStream(pad, bRecord, pStream), m_uTrailerType(IST_PadRecordedData) {}

void CNPCInputStream::SetOwner(__tagHOBJECT* hOwner) {
    CInputStream::SetOwner(hOwner);
    // An owner given to an inactive stream is told at once that it is idle.
    if (!IsActive()) SendMessage(m_hOwner, MSG_INPUT_NPCIDLE);
}

DWORD CNPCInputStream::OnCommand(int iCommand) {
    DWORD dwResult = CInputStream::OnCommand(iCommand);
    if (iCommand == 2) m_uFlags |= ISF_PARKED;
    return dwResult;
}

void CNPCInputStream::GetPadData(_tagJOYPADSCAN* pScan, unsigned int bPrevious) {
    CInputStream::GetPadData(pScan, bPrevious);
    // Set after the base call, which fills the scan.
    if (m_uFlags & ISF_PARKED) pScan->iCircle = 255;
}

void CNPCInputStream::OnSnapshotBegin() {
    if (m_uFlags & ISF_PARKED) m_uTrailerType = IST_Parked;
    else CInputStream::OnSnapshotBegin();
}

BOOL CNPCInputStream::WriteSnapshot(IStream* pStream) {
    // A parked stream has no recording to write, so it returns 0.
    return m_uTrailerType == IST_PadRecordedData ? CInputStream::WriteSnapshot(pStream) : 0;
}
