// CCountdown: the stunt's one on-screen countdown: frames that run down once per game frame,
// beeping over the last ten whole seconds, optionally failing the stunt at zero, shown as seconds
// and hundredths and, below ten seconds, as a digit floating at a point in the world.
#pragma once

#include "Renderer/Substance.h"
#include "system/Maths.h"
#include "system/Types.h"

class ISerialise;
class TaskParticle;

constexpr int gs_iCountdownXPos = 22, gs_iCountdownYPos = 371;
extern const int gs_iCountdownID[10];

class CCountdown {
public:
    static CCountdown* GetSingleton();
    static void Release();
    // Frees the floating digit's particle, made on the game heap when first drawn; the mission
    // calls it when it unloads.
    void ReleaseParticle();

    void Reset();
    BOOL Begin(float fSeconds);
    void End() { m_bPaused = 1; }
    void AddTime(float fSeconds);
    void SubtractTime(float fSeconds);
    void SetAutoFail(BOOL b) { m_bAutoFail = b ? 1 : 0; }
    void SetVisible3D(BOOL b) { m_bVisible3D = b ? 1 : 0; }
    void Show(BOOL b) { m_bVisible = b ? 1 : 0; }
    void Pause(BOOL b) { m_bPaused = b ? 1 : 0; }
    void SetPosition(const MAv3& v) { m_vectPosition = v; }
    BOOL IsActive() const { return m_bActive; }
    BOOL IsPaused() const { return m_bPaused; }
    s32 GetTimeLeft() const { return m_iTimeLimit; }
    void OnUpdate();
    void OnRender3D();
    void OnRender2D();
    void OnSerialise(ISerialise& s);

    BOOL m_bActive;
    BOOL m_bVisible;
    BOOL m_bVisible3D;
    BOOL m_bPaused;
    BOOL m_bAutoFail;
    s32 m_iTimeLimit;
    MAv3 m_vectPosition;
    Material* m_pNumerics;
    Material* m_pTimeCount;
    TaskParticle* m_pParticle; // the floating digit; null until first drawn
    RGBA m_ColWhite, m_ColRed, m_ColYellow;

private:
    CCountdown();
    static CCountdown* s_pInstance;
};
