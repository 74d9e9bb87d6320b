// An input stream for tests and benchmarks that only hands its owner pad scans: no menu input,
// no recording, never finished. A subclass says which scan; the base gives a centred, idle pad.
#pragma once

#include "System/InputStream.h"

namespace kvtest {

class PadScanStream : public IInputStream {
public:
    unsigned AddRef() override { return 1; }
    unsigned Release() override { return 1; }
    void Update() override {}
    unsigned GetMenuInput() override { return 0; }
    BOOL HasFinished() const override { return 0; }
    DWORD OnCommand(int) override { return 0; }
    BOOL Write(IStream*) override { return 0; }
    void SetOwner(__tagHOBJECT*) override {}
    void GetPadData(_tagJOYPADSCAN* pScan, unsigned) override { *pScan = {}; }
    BOOL IsActive() override { return 1; }
    void OnSnapshotEnd() override {}
    void OnSnapshotBegin() override {}
    EInputStreamType GetTrailerInputType() override { return IST_PadRecordedData; }
    BOOL WriteSnapshot(IStream*) override { return 0; }
};

} // namespace kvtest
