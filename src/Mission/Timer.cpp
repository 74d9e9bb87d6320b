/*
 * Keeps time as the difference between two game frame numbers, the current frame and a movable
 * base, and draws it on the overlay. OnUpdate advances the current frame; the setters shift the
 * base or the limit instead of storing a time, and GetFrameTime derives the reading from them. A
 * limit of zero means counting up, and any other limit turns the same difference into time
 * remaining. The elapsed count stands apart from this: it counts unpaused updates and ignores time
 * that is set, added or subtracted.
 */
#include "Mission/Timer.h"

#include "Game/LevelList.h"
#include "Mission/Base.h"
#include "Mission/HudDraw.h"
#include "Renderer/MaterialGroup.h"
#include "System/OverlayTexture.h"
#include "System/Serialise.h"
#include "System/SystemUtilities.h"

namespace {
constexpr RGBA kGrey = {127, 127, 127, 127};
constexpr float kMaxFrames = 2147483520.0f; // the largest float below 2^31
} // namespace

s32 SecondsToFrames(float fSeconds) {
    float f = fSeconds * 50.0f;
    // NaN is the one value unequal to itself; it gives 0 because converting it to an integer is
    // undefined.
    if (!(f == f)) return 0;
    // The limits are tested before the cast, since a float outside the s32 range has no defined
    // conversion.
    if (f >= kMaxFrames) return 0x7FFFFFFF;
    if (f <= -kMaxFrames) return -0x7FFFFFFF;
    return static_cast<s32>(f);
}

CTimer::CTimer()
    : m_bPaused(0), m_iBaseFrame(0), m_iCurFrame(0), m_iElapsedTime(0), m_iTimeLimit(0), m_pNumerics(nullptr),
      m_pTimeCount(nullptr) {}

// The limit and the pause state survive a reset, so a limited clock reads its full limit again.
void CTimer::Reset() {
    m_iElapsedTime = 0;
    m_iBaseFrame = m_iCurFrame = CBase::GetGameFrame();
}

void CTimer::Start() {
    // A running clock is left alone: moving its base here would lose the frames since its last
    // update.
    if (!m_bPaused) return;
    m_bPaused = 0;
    // The time stands where it stopped; the current frame moves with the base, or a timer started
    // by a node after this frame's clock update would read as run out until its next update.
    m_iBaseFrame += CBase::GetGameFrame() - m_iCurFrame;
    m_iCurFrame = CBase::GetGameFrame();
}

void CTimer::Stop() { m_bPaused = 1; }

void CTimer::OnUpdate() {
    if (m_bPaused) return;
    m_iCurFrame = CBase::GetGameFrame();
    ++m_iElapsedTime;
}

u32 CTimer::GetFrameTime() const {
    // Unsigned subtraction stays right even when the base has wrapped below zero: base 4294967196
    // and current frame 100 give 200.
    u32 t = m_iCurFrame - m_iBaseFrame;
    if (!m_iTimeLimit) return t;
    return m_iTimeLimit > t ? m_iTimeLimit - t : 0;
}

void CTimer::SetTime(float fSeconds) {
    u32 uFrames = static_cast<u32>(SecondsToFrames(fSeconds));
    // With a limit the new time becomes the whole limit, counted from now. Without one the base is
    // set back, so 4 seconds puts it 200 frames behind the current frame.
    if (m_iTimeLimit) {
        m_iTimeLimit = uFrames;
        m_iBaseFrame = m_iCurFrame;
    } else {
        m_iBaseFrame = m_iCurFrame - uFrames;
    }
}

void CTimer::Add(float fSeconds) {
    u32 uFrames = static_cast<u32>(SecondsToFrames(fSeconds));
    if (m_iTimeLimit)
        m_iTimeLimit += uFrames;
    else
        m_iBaseFrame -= uFrames;
}

void CTimer::Subtract(float fSeconds) {
    u32 uFrames = static_cast<u32>(SecondsToFrames(fSeconds));
    if (m_iTimeLimit) {
        m_iBaseFrame -= uFrames;
        // Time used is capped at the limit, so a later Add takes effect at once. With limit 500
        // and 400 used, subtracting 200 would make 600; the cap makes it 500, and adding 50 then
        // reads 50.
        if (m_iTimeLimit < m_iCurFrame - m_iBaseFrame) m_iBaseFrame = m_iCurFrame - m_iTimeLimit;
    } else {
        m_iBaseFrame += uFrames;
        // The signed view of the difference shows a base that has passed the current frame; the
        // clock then reads zero.
        if (static_cast<s32>(m_iCurFrame - m_iBaseFrame) < 0) m_iBaseFrame = m_iCurFrame;
    }
}

void CTimer::SetTimeLimitSecs(float fSeconds) {
    // Negative values and NaN fail the comparison and give 0, which means no limit. The base stays
    // put, so frames already counted use up the new limit.
    m_iTimeLimit = static_cast<u32>(SecondsToFrames(fSeconds > 0.0f ? fSeconds : 0.0f));
}

// The order and the 4-byte sizes are the saved layout, 20 bytes that the mission's snapshot state
// counts on.
void CTimer::OnSerialise(ISerialise& s) {
    s.Serialise(&m_bPaused, 4);
    s.Serialise(&m_iCurFrame, 4);
    s.Serialise(&m_iBaseFrame, 4);
    s.Serialise(&m_iTimeLimit, 4);
    s.Serialise(&m_iElapsedTime, 4);
}

void CTimer::RenderDigit(Material* pNumerics, int iDigit, int x, int y, RGBA colour) {
    // Glyphs are stacked vertically, 22 texels apart: digit 3 starts at 66 and is sampled from
    // 66.5 to 86.5, inside its own cell.
    float v = static_cast<float>(gs_iTimerHeight * iDigit);
    huddraw::SendSprite(pNumerics, colour, x, y, x + gs_iTimerWidth, y + gs_iCharHeight, 0.5f, v + 0.5f,
                        gs_iTimerWidth - 0.5f, v + gs_iTimerHeight - 1.5f);
}

void CTimer::RenderPair(Material* pNumerics, int iValue, int x, int y, RGBA colour) {
    // Hundreds are dropped: 123 is drawn as 23.
    RenderDigit(pNumerics, iValue / 10 % 10, x, y, colour);
    RenderDigit(pNumerics, iValue % 10, x + gs_iTimerWidth, y, colour);
}

void CTimer::RenderSymbol(Material* pTimeCount, int x, int y, RGBA colour) {
    if (!pTimeCount) return;
    huddraw::SendSprite(pTimeCount, colour, x, y, x + gs_iTimeCountWidth, y + gs_iTimeCountHeight, 0.5f, 0.5f,
                        gs_iTimeCountWidth - 0.5f, gs_iTimeCountHeight - 0.5f);
}

void CTimer::OnRender() {
    // Materials are looked up on first drawing and again on later calls while still null.
    if (!m_pNumerics) m_pNumerics = GetMaterial(MAT_OVERLAYS, 1);
    if (!m_pTimeCount) m_pTimeCount = GetMaterial(MAT_OVERLAYS, 2);
    if (!m_pNumerics || !OverlaysEnabled() || gs_LevelList.IsArena()) return;
    u8 uMinutes, uSeconds, uHundredths;
    u32 t = GetFrameTime();
    GetPrettyTimeFromUpdateFrames(&uMinutes, &uSeconds, &uHundredths, t > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(t));
    const int X = gs_iTimerXPos, Y = gs_iTimerYPos, W = gs_iTimerWidth;
    // The symbol is two glyphs wide, so the first separator starts at 2 * W, and the last digit at
    // 10 * W.
    RenderSymbol(m_pTimeCount, X, Y, kGrey);
    RenderDigit(m_pNumerics, 10, X + 2 * W, Y, kGrey);
    RenderPair(m_pNumerics, uMinutes, X + 3 * W, Y, kGrey);
    RenderDigit(m_pNumerics, 10, X + 5 * W, Y, kGrey);
    RenderPair(m_pNumerics, uSeconds, X + 6 * W, Y, kGrey);
    RenderDigit(m_pNumerics, 10, X + 8 * W, Y, kGrey);
    RenderPair(m_pNumerics, uHundredths, X + 9 * W, Y, kGrey);
}
