// The head-up overlay of the arena mini-games: the counters of the game being played and the
// short flashes of its events.
#include <algorithm>
#include <cstdio>

#include "Game/Arena/ArenaGames.h"
#include "System/SystemUtilities.h"
#include "System/language/LocalText.h"
#include "felib/Source/IFrontend.h"

namespace {

// Full strength until the timer falls below 0.25, then a straight fade to 0: 0.125 gives 0.5 and
// so alpha 127. Callers pass timers above 0 only, which keeps the cast to u8 in range.
u8 FadeAlpha(float fTimer) { return static_cast<u8>(std::min(fTimer * 4.0f, 1.0f) * 255.0f); }
// The same ramp as a factor for the vertical scale, so a flash shrinks in height as it fades.
float Fade(float fTimer) { return std::min(fTimer * 4.0f, 1.0f); }
// On while the tenths digit is odd: 0.95 is on, 0.85 off. At update()'s step of 0.005 each phase
// lasts about 20 updates.
bool Blink(float fTimer) { return (static_cast<int>(fTimer * 10.0f) & 1) != 0; }

void LapTimeText(char* pszOut, size_t uSize, const char* pszLabel, u32 uFrames) {
    u8 m = 0, s = 0, h = 0;
    // The conversion takes an int, so the count is capped at the largest one rather than turning
    // negative.
    GetPrettyTimeFromUpdateFrames(&m, &s, &h, static_cast<int>(std::min<u32>(uFrames, 0x7FFFFFFF)));
    // Parts of 1, 5 and 9 print as 1'05"09, with the first padded to two places.
    std::snprintf(pszOut, uSize, "%s: %2d'%02d\"%02d", pszLabel, m, s, h);
}

} // namespace

void renderText(IFrontend* pFrontend, const char* pszText, short x, short y, float fScaleX, float fScaleY, u8 r, u8 g,
                u8 b, u8 a) {
    // The shadow goes first so that the text covers it, and it shares the text's alpha so that
    // both fade together.
    pFrontend->DrawString(pszText, static_cast<short>(x + 2), static_cast<short>(y + 2), 0, fScaleX, fScaleY, 0, 0, 0, a, 0);
    pFrontend->DrawString(pszText, x, y, 0, fScaleX, fScaleY, r, g, b, a, 0);
}

void CArenaGames::renderOverlays(IFrontend* pFrontend) {
    if (!pFrontend) return;
    // One buffer serves every line of the overlay, so each text has to be drawn before the next is
    // formatted.
    char text[128];
    switch (m_gameType) {
    case EMS_MST_ArenaGame_BarrelChase:
        std::snprintf(text, sizeof text, "%s %d/%d", lgGetText(T_Tokens), m_barrelHunt.barrelsHit, m_barrelHunt.barrelsTotal);
        renderText(pFrontend, text, 100, 50, 1.0f, 1.0f, 255, 255, 255, 255);
        if (m_display.barrelHit > 0.0f)
            renderText(pFrontend, lgGetText(T_Token), 300, 100, 1.0f, Fade(m_display.barrelHit), 190, 255, 40,
                       FadeAlpha(m_display.barrelHit));
        break;
    case EMS_MST_ArenaGame_AutoTest:
        std::snprintf(text, sizeof text, "%s %d/%d", lgGetText(T_Gate), m_autoTest.currentGate, m_autoTest.totalGates);
        renderText(pFrontend, text, 100, 50, 1.0f, 1.0f, 255, 255, 255, 255);
        if (m_display.penaltyAward > 0.0f) {
            std::snprintf(text, sizeof text, "-%d\"", m_display.penaltyAmount);
            // Both scales are 1.5 until the last quarter of the flash; from there only the height
            // shrinks.
            renderText(pFrontend, text, 290, 150, 1.5f, Fade(m_display.penaltyAward) * 1.5f, 255, 60, 90,
                       FadeAlpha(m_display.penaltyAward));
        }
        break;
    case EMS_MST_ArenaGame_RaceTrack: {
        // The current lap goes one past the total when the race is over; the smaller of the two
        // keeps a 3-lap race at 3/3 instead of 4/3.
        std::snprintf(text, sizeof text, "%s %d/%d [%s %d/%d]", lgGetText(T_Lap),
                      std::min(m_raceTrack.currentLap, m_raceTrack.totalLaps), m_raceTrack.totalLaps, lgGetText(T_Gate),
                      m_raceTrack.currentGate, m_raceTrack.totalGatesInRace);
        renderText(pFrontend, text, 60, 50, 1.0f, 1.0f, 255, 255, 255, 255);
        LapTimeText(text, sizeof text, lgGetText(T_This_Lap), getCurrentLapTime());
        renderText(pFrontend, text, 270, 100, 1.0f, 1.0f, 255, 255, 255, 255);
        if (m_display.bonusTimeAward > 0.0f) {
            std::snprintf(text, sizeof text, "+%d\"", m_display.bonusTimeAmount);
            renderText(pFrontend, text, 290, 150, 1.5f, Fade(m_display.bonusTimeAward) * 1.5f, 190, 255, 40,
                       FadeAlpha(m_display.bonusTimeAward));
        }
        // Zero means no lap has been completed yet, so dashes take the place of a time.
        if (m_raceTrack.fastLapTime == 0) {
            std::snprintf(text, sizeof text, "%s: --'--\"--", lgGetText(T_Fast_Lap));
            renderText(pFrontend, text, 60, 100, 1.0f, 1.0f, 190, 255, 40, 255);
        } else {
            LapTimeText(text, sizeof text, lgGetText(T_Fast_Lap), m_raceTrack.fastLapTime);
            // At rest the time is steady green; during the flash it alternates between white and a
            // dim, half-transparent green.
            if (m_display.lapTimeFlash <= 0.0f)
                renderText(pFrontend, text, 60, 100, 1.0f, 1.0f, 190, 255, 40, 255);
            else if (Blink(m_display.lapTimeFlash))
                renderText(pFrontend, text, 60, 100, 1.0f, 1.0f, 255, 255, 255, 255);
            else
                renderText(pFrontend, text, 60, 100, 1.0f, 1.0f, 95, 127, 20, 127);
        }
        // Both messages use the same spot, so the wrong-way warning takes precedence. The
        // final-lap text blinks by being drawn with alpha 0 in its off phases.
        if (m_display.bWrongWay)
            renderText(pFrontend, lgGetText(T_Wrong_Way), 280, 200, 1.0f, 1.0f, 255, 60, 90, 255);
        else if (m_display.finalLap > 0.0f)
            renderText(pFrontend, lgGetText(T_Final_Lap), 280, 200, 1.0f, 1.0f, 255, 255, 255,
                       Blink(m_display.finalLap) ? 255 : 0);
        break;
    }
    default: break;
    }
}
