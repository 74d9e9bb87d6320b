/*
 * Mission nodes that drive the timer and the countdown, which belong to the mission and are
 * fetched from it on use. The control node does its work inside OnEnable and reports success
 * there. The intro node spreads its work over time: OnEnable stops the clocks and notes the game
 * frame, OnUpdate derives the elapsed time from that frame at 0.02 s each, picks the text,
 * releases the clocks and at last disables the node, and GetTextLook gives size and fade.
 */
#include "Mission/ClockNodes.h"

#include <cstdio>

#include "Game/InGameStates/BasicGameState.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/PropStreamIn.h"
#include "System/OverlayTexture.h"
#include "System/language/LocalText.h"
#include "felib/Source/IFrontend.h"
#include "hw/census.h"
#include "hw/trace.h"

IMPLEMENT_CREATECLASS(ClockControlNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(MissionIntroNode, "CMissionNode", 0)

char MissionIntroNode::s_szText[MissionIntroNode::INTRO_TEXT_SIZE] = {};

BOOL ClockControlNode::OnEnable(_tagMESSAGE*) {
    if (m_bEnabled) return 0;
    // Set before the success message goes out, so an enable that arrives in answer to it does not
    // run the command twice.
    m_bEnabled = 1;
    NoteActedOnEnable();
    hw::census::Note("clock-command", m_iCommand);
    CMission* pMission = CMission::GetInstance();
    CTimer* pTimer = pMission->GetTimer();
    CCountdown* pCountdown = pMission->GetCountdown();
    switch (m_iCommand) {
    case CLOCK_TIMER_RESET: pTimer->Reset(); break;
    case CLOCK_TIMER_SET: pTimer->SetTime(m_fTime); break;
    case CLOCK_TIMER_ADD: pTimer->Add(m_fTime); break;
    case CLOCK_TIMER_SUBTRACT: pTimer->Subtract(m_fTime); break;
    case CLOCK_TIMER_STOP: pTimer->Stop(); break;
    case CLOCK_TIMER_START: pTimer->Start(); break;
    case CLOCK_COUNTDOWN_RESET: pCountdown->Reset(); break;
    case CLOCK_COUNTDOWN_PAUSE: pCountdown->Pause(1); break;
    case CLOCK_COUNTDOWN_UNPAUSE: pCountdown->Pause(0); break;
    case CLOCK_COUNTDOWN_ADD: pCountdown->AddTime(m_fTime); break;
    case CLOCK_COUNTDOWN_SUBTRACT: pCountdown->SubtractTime(m_fTime); break;
    case CLOCK_COUNTDOWN_SHOW: pCountdown->Show(1); break;
    case CLOCK_COUNTDOWN_HIDE: pCountdown->Show(0); break;
    case CLOCK_COUNTDOWN_3D_ON: pCountdown->SetVisible3D(1); break;
    case CLOCK_COUNTDOWN_3D_OFF: pCountdown->SetVisible3D(0); break;
    default: break; // CLOCK_NOTHING and commands out of range
    }
    // The clocks' readings after the command: a stopped clock shows the same reading when started.
    hw::trace::Report("Clock control: command %d at game frame %u, timer %.2f s, countdown %.2f s\n", m_iCommand,
                CBase::GetGameFrame(), static_cast<double>(pTimer->GetTime()),
                static_cast<double>(pCountdown->GetTimeLeft()) * 0.02);
    SendSuccessMsg();
    return 0;
}

void ClockControlNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropEnum("pCommand", m_iCommand);
    pStream->ReadPropFloat("pTime", m_fTime);
}

void MissionIntroNode::SetText(const char* pszText) {
    std::snprintf(s_szText, sizeof s_szText, "%s", pszText ? pszText : "");
}

void MissionIntroNode::OnInitialUpdate() {
    m_iFrameBegin = 0;
    m_bComplete = 0;
}

BOOL MissionIntroNode::OnEnable(_tagMESSAGE*) {
    // An intro that is running or complete ignores a further enable, which would stop and reset
    // the timer during play.
    if (m_bComplete || IsLogicNodeEnabled(m_hThisObject)) return 0;
    CMission* pMission = CMission::GetInstance();
    CTimer* pTimer = pMission->GetTimer();
    pTimer->Stop();
    pTimer->Reset();
    const int iSubType = pMission->GetMissionSubType();
    if (pMission->GetMissionType() == EMS_MT_ArenaGame && (iSubType == 1 || iSubType == 2)) {
        // Barrel chase and auto test: the countdown carries the time limit, the timer counts up.
        CCountdown* pCountdown = pMission->GetCountdown();
        // The limit is cut to whole seconds, 90.5 to 90, and must be read before the timer's own
        // limit is set to 0 below. The countdown then stays paused until OnUpdate releases it.
        pCountdown->Begin(static_cast<float>(static_cast<int>(pTimer->GetTimeLimitSecs())));
        pCountdown->Pause(1);
        pCountdown->SetAutoFail(1);
        pCountdown->Show(1);
        pCountdown->SetVisible3D(0);
        pTimer->SetTimeLimitSecs(0.0f);
        pTimer->Reset();
    }
    m_iFrameBegin = static_cast<int>(CBase::GetGameFrame());
    return 1;
}

BOOL MissionIntroNode::OnDisable(_tagMESSAGE*) {
    // A disable that finds the node not enabled does not use up the intro.
    if (IsLogicNodeEnabled(m_hThisObject) && !m_bComplete) m_bComplete = 1;
    return 1;
}

// The fraction of t's current second drives both values. Before the start it runs backwards, so a
// figure shrinks and fades: t = 0.25 gives f = 0.75, alpha 191, scale 3. Afterwards the text grows
// as it fades: t = 3.25 gives f = 0.25, alpha 220 - 63 = 157, scale 1.
BOOL MissionIntroNode::GetTextLook(float t, BOOL bGameStarted, int& iAlpha, float& fScale) {
    float f = t - static_cast<float>(static_cast<int>(t));
    if (!bGameStarted) f = 1.0f - f;
    // Bounds in double: a count a tenth into its second has f = 0.9f, which is drawn (alpha 229).
    if (!(f > 0.02 && f < 0.9)) return 0;
    iAlpha = static_cast<int>(f * 255.0f);
    if (bGameStarted) iAlpha = 220 - iAlpha;
    // Late in the growing phase the alpha is negative: f = 0.89 gives 220 - 226 = -6, which the
    // cast to unsigned char would turn into a nearly opaque 250.
    if (iAlpha <= 1) iAlpha = 0;
    fScale = f * 4.0f;
    return 1;
}

void MissionIntroNode::OnUpdate(_tagMESSAGE*) {
    const float t = static_cast<float>(static_cast<int>(CBase::GetGameFrame()) - m_iFrameBegin) * 0.02f;
    CMission* pMission = CMission::GetInstance();
    if (t <= m_fIntroTime) {
        char szCount[12];
        // With 3 s of intro, t = 0.5 gives 2 + 1 = 3 and t = 2.5 gives 0 + 1 = 1. The first frame,
        // t = 0, gives 4, but GetTextLook draws nothing then.
        std::snprintf(szCount, sizeof szCount, "%d", static_cast<int>(m_fIntroTime - t) + 1);
        SetText(szCount);
    } else if (t <= m_fIntroTime + m_fGoTime) {
        // The go phase lasts many updates; the flag lets the clocks start and success go out on
        // the first alone.
        if (!m_bGameStarted) {
            m_bGameStarted = 1;
            SetText(lgGetText(pMission->GetMissionType() == EMS_MT_ArenaGame ? T_Go : T_Action));
            pMission->GetTimer()->Start();
            pMission->GetCountdown()->Pause(0);
            hw::trace::Report("Mission intro: %s\n", s_szText);
            SendSuccessMsg();
        }
    } else {
        DisableLogicNode(m_hThisObject);
    }
    // Tested after the clock work, so switching the overlays off hides the text without holding up
    // the start.
    if (!OverlaysEnabled()) return;
    int iAlpha = 0;
    float fScale = 0.0f;
    IFrontend* pFrontend = CBasicGameState::m_pFrontendInterface;
    if (!pFrontend || !GetTextLook(t, m_bGameStarted, iAlpha, fScale)) return;
    pFrontend->DrawString(s_szText, INTRO_X, INTRO_Y, 0, fScale, fScale, 255, 255, 255,
                          static_cast<unsigned char>(iAlpha), 2);
}
