// The pad stream that drives a car through a trailer clip. The mission starts every trailer
// stream at once (command 7), so the recorded scans play from the clip's first frame as they were
// recorded. A car whose stream had not started yet when its clip began was still standing static
// then, and the live stream's start is what woke it, on the first even game frame; the trailer
// stream wakes it on that same frame, or the car would never leave its pose.
#pragma once

#include "System/InputStream.h"

class CTrailerInputStream : public CInputStream {
public:
    // pStream: the clip's "CRDP" snapshot of the car's stream.
    CTrailerInputStream(PADSCANTYPE pad, IStream* pStream);

    void Update() override;

    // The recording began before its stream had started: the car still waits for its wake-up.
    BOOL IsWaitingToStart() const { return m_bWakeOwner; }

private:
    BOOL m_bWakeOwner;
};
