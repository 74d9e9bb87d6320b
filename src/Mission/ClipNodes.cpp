/*
 * Mission nodes for trailer recording and for sound. The trailer node asks the mission to open a
 * clip and then waits: success comes later, by message or through OnTrailerBegin, or straight from
 * OnEnable when there is nothing to record. The reverb node holds a saved copy of the settings
 * between OnEnable and OnDisable, and m_bEnabled tells whether that copy is in use.
 */
#include "Mission/ClipNodes.h"

#include "Game/Career.h"
#include "Mission/Mission.h"
#include "Mission/PropStreamIn.h"
#include "System/SerialiseFields.h"
#include "System/System.h"

IMPLEMENT_CREATECLASS(CTrailerClipStartNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CAudioEffect, "CMissionNode", 0)

namespace {

enum : DWORD { MSG_CLIPRECORDED = 322 };

} // namespace

// ---- CTrailerClipStartNode ----------------------------------------------------------------------

DWORD CTrailerClipStartNode::MessageHandler(_tagMESSAGE* m) {
    if (m->dwMessageID == MSG_CLIPRECORDED) {
        // The message ends here; CMissionNode's handler does not see it.
        SendSuccessMsg();
        return 1;
    }
    return CMissionNode::MessageHandler(m);
}

void CTrailerClipStartNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropInt("pTrailerClip", m_iTrailerClip);
    pStream->ReadPropFloat("pMinClipTime", m_fMinClipTime);
    pStream->ReadPropFloat("pMaxClipTime", m_fMaxClipTime);
}

BOOL CTrailerClipStartNode::OnEnable(_tagMESSAGE*) {
    NoteActedOnEnable();
    CMission* pMission = CMission::GetInstance();
    if (pMission->IsTrailer()) {
        SendSuccessMsg();
        return 0;
    }
    int iMission = 0;
    // Without a system iFilm is -1, and the test below reports success without asking the career.
    const int iFilm = g_pSystem ? g_pSystem->GetFilmAndMissionNum(iMission) : -1;
    // An empty slot of the career's list holds -1: a node naming no clip must not match it.
    if (m_iTrailerClip < 0 || iFilm < 0 || !Career.IsClipRequired(static_cast<eFilms>(iFilm), m_iTrailerClip)) {
        SendSuccessMsg();
        return 0;
    }
    pMission->BeginTrailerClip(m_hThisObject, m_iTrailerClip, m_fMinClipTime, m_fMaxClipTime);
    return 0;
}

void CTrailerClipStartNode::OnTrailerBegin() { SendSuccessMsg(); }

BOOL CTrailerClipStartNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    return 1;
}

// ---- CAudioEffect -------------------------------------------------------------------------------

int CAudioEffect::ReverbMode(int iType) {
    // Types count from 1, the table from 0: type 4 reads kModes[3], the hall. Type 0 and others
    // outside 1 to 6 give the room.
    static const int kModes[] = {eReverb_StudioA, eReverb_StudioB, eReverb_StudioC, eReverb_Hall, eReverb_Space, eReverb_Pipe};
    return iType >= 1 && iType <= 6 ? kModes[iType - 1] : eReverb_Room;
}

void CAudioEffect::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropEnum("pType", m_iType);
    pStream->ReadPropFloat("pIntensity", m_fIntensity);
}

void CAudioEffect::OnInitialUpdate() { m_bEnabled = 0; }

BOOL CAudioEffect::OnEnable(_tagMESSAGE*) {
    // A second enable would save this node's own reverb as the one to put back and lose the
    // earlier one.
    if (m_bEnabled) return 0;
    SoundAdmin* pAdmin = SoundAdmin::get(SoundAdmin::IN_GAME);
    m_ReverbSettings = *pAdmin->GetReverbSettings();
    const REVERB_SETTINGS settings{1, ReverbMode(m_iType), m_fIntensity};
    pAdmin->SetReverbSettings(&settings);
    m_bEnabled = 1;
    return 1;
}

BOOL CAudioEffect::OnDisable(_tagMESSAGE*) {
    if (m_bEnabled) {
        SoundAdmin::get(SoundAdmin::IN_GAME)->SetReverbSettings(&m_ReverbSettings);
        m_bEnabled = 0;
    }
    return 1;
}

BOOL CAudioEffect::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    // The saved reverb travels with the flag, so a node restored as enabled can still put it back.
    SerialiseBOOL(s, m_bEnabled);
    Serialise(s, m_ReverbSettings.on);
    Serialise(s, m_ReverbSettings.mode);
    Serialise(s, m_ReverbSettings.intensity);
    return 1;
}
