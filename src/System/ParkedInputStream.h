// A parked car: never active, holds Circle, and tells its car to park when it gets one. Also what
// a trailer snapshot of a parked car is rebuilt as.
#pragma once

#include "System/InputStream.h"

class CParkedInputStream : public CInputStream {
public:
    CParkedInputStream(PADSCANTYPE pad, unsigned int bRecord, IStream* pStream) : CInputStream(pad, bRecord, pStream) {}

    void GetPadData(_tagJOYPADSCAN* pScan, unsigned int bPrevious) override;
    void SetOwner(__tagHOBJECT* hOwner) override;
    BOOL IsActive() override { return 0; }
    EInputStreamType GetTrailerInputType() override { return IST_Parked; }
    void OnSnapshotBegin() override {}
    void OnSnapshotEnd() override {}
    BOOL WriteSnapshot(IStream*) override { return 0; }
};
