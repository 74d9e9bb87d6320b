// The nodes that work the mission's clocks: ClockControlNode applies one command to the timer or
// the countdown, once per load; MissionIntroNode holds the clock while it counts "3", "2", "1" in
// the middle of the screen, then shows "ACTION!" ("GO!" in arena games) and starts it.
#pragma once

#include "Mission/MissionNode.h"

class ClockControlNode : public CMissionNode {
    DECLARE_CREATECLASS(ClockControlNode)

public:
    enum {
        CLOCK_TIMER_RESET = 1,
        CLOCK_TIMER_SET,
        CLOCK_TIMER_ADD,
        CLOCK_TIMER_SUBTRACT,
        CLOCK_TIMER_STOP,
        CLOCK_TIMER_START,
        CLOCK_COUNTDOWN_RESET,
        CLOCK_NOTHING,
        CLOCK_COUNTDOWN_PAUSE,
        CLOCK_COUNTDOWN_UNPAUSE,
        CLOCK_COUNTDOWN_ADD,
        CLOCK_COUNTDOWN_SUBTRACT,
        CLOCK_COUNTDOWN_SHOW,
        CLOCK_COUNTDOWN_HIDE,
        CLOCK_COUNTDOWN_3D_ON,
        CLOCK_COUNTDOWN_3D_OFF,
    };

    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    // A record without "pCommand" leaves 0: the node changes no clock but still reports success.
    int m_iCommand = 0;
    float m_fTime = 0.0f;
    // Set once the command has run; never cleared, so the node acts once per mission load.
    BOOL m_bEnabled = 0;
};

class MissionIntroNode : public CMissionNode {
    DECLARE_CREATECLASS(MissionIntroNode)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;

    // The text shown and how: its alpha and scale for the time t since enabling; false when
    // nothing is drawn at t.
    static BOOL GetTextLook(float t, BOOL bGameStarted, int& iAlpha, float& fScale);
    // The text being shown, shared by every intro node ("" before the first count).
    static const char* GetText() { return s_szText; }
    // Copies at most INTRO_TEXT_SIZE - 1 characters: a longer language text is cut.
    static void SetText(const char* pszText);

    enum { INTRO_X = 320, INTRO_Y = 256, INTRO_TEXT_SIZE = 20 };

    BOOL m_bComplete = 0;
    BOOL m_bGameStarted = 0;
    int m_iFrameBegin = 0;
    float m_fIntroTime = 3.0f;
    float m_fGoTime = 1.0f;

private:
    static char s_szText[INTRO_TEXT_SIZE];
};
