#include "Mission/TrailerInputStream.h"

#include "Mission/Base.h"
#include "Mission/ObjectApi.h"

CTrailerInputStream::CTrailerInputStream(PADSCANTYPE pad, IStream* pStream)
    : CInputStream(pad, 0, pStream), m_bWakeOwner((m_uFlags & ISF_ACTIVE) ? 0 : 1) {}

void CTrailerInputStream::Update() {
    // The live stream sent its start before the frame's scan, on an even frame only.
    if (m_bWakeOwner && m_hOwner && (CBase::GetGameFrame() & 1) == 0) {
        m_bWakeOwner = 0;
        SendMessage(m_hOwner, MSG_INPUT_STARTED);
    }
    CInputStream::Update();
}
