// A mission's non-player car driven by a recording. It never reports finishing; told to stop
// (command 2) it parks and holds Circle, and a parked car's trailer snapshot rebuilds it as a
// parked stream instead of recording it.
#pragma once

#include "System/InputStream.h"

class CNPCInputStream : public CInputStream {
public:
    CNPCInputStream(PADSCANTYPE pad, unsigned int bRecord, IStream* pStream);

    BOOL HasFinished() const override { return 0; }
    void SetOwner(__tagHOBJECT* hOwner) override;
    DWORD OnCommand(int iCommand) override;
    void GetPadData(_tagJOYPADSCAN* pScan, unsigned int bPrevious) override;
    void OnSnapshotBegin() override;
    void OnSnapshotEnd() override { CInputStream::OnSnapshotEnd(); }
    EInputStreamType GetTrailerInputType() override { return static_cast<EInputStreamType>(m_uTrailerType); }
    BOOL WriteSnapshot(IStream* pStream) override;

    u32 m_uTrailerType;
};
