// Two single-purpose nodes. CTrailerClipStartNode opens a clip for the film's trailer when the
// career chose that clip ("pTrailerClip") for it, and succeeds when the clip is done; otherwise,
// and in a trailer's playback, it succeeds at once. CAudioEffect switches the reverb to "pType" at
// "pIntensity" while it is enabled and puts back the reverb it found when disabled.
#pragma once

#include "Mission/MissionNode.h"
#include "Sound/ee/SoundAdmin.h"

class CTrailerClipStartNode : public CMissionNode {
    DECLARE_CREATECLASS(CTrailerClipStartNode)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    void OnTrailerBegin() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    // Every record carries all three; a record without them names no clip and passes at once.
    int m_iTrailerClip = -1;
    float m_fMinClipTime = 0.0f;
    float m_fMaxClipTime = 0.0f;
};

class CAudioEffect : public CMissionNode {
    DECLARE_CREATECLASS(CAudioEffect)

public:
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    // The reverb mode of a "pType" value.
    static int ReverbMode(int iType);

    BOOL m_bEnabled = 0;
    REVERB_SETTINGS m_ReverbSettings{}; // the reverb to put back
    int m_iType = 0;
    float m_fIntensity = 0.0f;
};
