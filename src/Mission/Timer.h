// CTimer: the mission clock in game frames of 0.02 s, counting up, or down from a time limit,
// and drawn as minutes, seconds and hundredths. Frame numbers are unsigned and compared with the
// game frame, so a pause is kept out of the time by moving the clock's base forward.
#pragma once

#include "Renderer/Substance.h"
#include "system/Types.h"

class ISerialise;

// Overlay layout of the clock and its glyphs (pixels, origin top left).
constexpr int gs_iTimerXPos = 22, gs_iTimerYPos = 398;
constexpr int gs_iTimerWidth = 16, gs_iTimerHeight = 22, gs_iCharHeight = 22;
constexpr int gs_iTimeCountWidth = 32, gs_iTimeCountHeight = 22;

// Seconds to frames: the product with 50 truncated towards zero; kept within 31 bits, so a huge
// limit is the longest clock there is rather than a wrapped one.
s32 SecondsToFrames(float fSeconds);

class CTimer {
public:
    CTimer();

    void Reset();
    void Start();
    void Stop();
    void OnUpdate();
    u32 GetFrameTime() const;
    float GetTime() const { return static_cast<float>(GetFrameTime()) * 0.02f; }
    u32 GetElapsedFrameTime() const { return m_iElapsedTime; }
    float GetElapsedTime() const { return static_cast<float>(m_iElapsedTime) * 0.02f; }
    void SetTime(float fSeconds);
    void Add(float fSeconds);
    void Subtract(float fSeconds);
    u32 GetTimeLimitFrames() const { return m_iTimeLimit; }
    float GetTimeLimitSecs() const { return static_cast<float>(m_iTimeLimit) * 0.02f; }
    void SetTimeLimitSecs(float fSeconds);
    BOOL IsPaused() const { return m_bPaused; }
    void OnRender();
    void OnSerialise(ISerialise& s);

    // One glyph of the digit strip (0-9, 10 the separator) at (x, y); shared with the countdown.
    static void RenderDigit(Material* pNumerics, int iDigit, int x, int y, RGBA colour);
    // Two digits, tens at x and units at x + the glyph width.
    static void RenderPair(Material* pNumerics, int iValue, int x, int y, RGBA colour);
    static void RenderSymbol(Material* pTimeCount, int x, int y, RGBA colour);

    BOOL m_bPaused;
    u32 m_iBaseFrame;
    u32 m_iCurFrame;
    u32 m_iElapsedTime;
    u32 m_iTimeLimit;
    Material* m_pNumerics;
    Material* m_pTimeCount;
};
