// CSpecialVolume: a second kind of trigger volume. It is a CTestVolume in every respect (its
// geometry, pinning, drawing and contacts) and keeps a "pType" for the mission's use, on which
// nothing of the volume depends. Race gates and other watching nodes take either kind.
#pragma once

#include "Mission/TestVolume.h"

class CSpecialVolume : public CTestVolume {
    DECLARE_CREATECLASS(CSpecialVolume)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    int m_iSpecialType = 0;
};
