// CSpeedo: the speedometer of the head-up display: a dial, a needle that eases towards the
// player car's speed (0.9 of the old angle per frame), a three-digit read-out and two pressure
// bars whose gradients are revealed by an alpha test as the pedals go down.
#pragma once

#include "Renderer/Substance.h"
#include "System/OverlayTexture.h"
#include "system/Types.h"

constexpr int gs_iSpeedoX = 379, gs_iSpeedoY = 310;
constexpr int gs_iSpeedoWidth = 256, gs_iSpeedoHeight = 128;
constexpr int gs_iSpeedOffsetX = 160, gs_iSpeedOffsetY = 76;
constexpr int gs_iSpeedDistance = 28;
constexpr int gs_iNumericWidth = 32, gs_iNumericHeight = 36;
constexpr int gs_iNeedleOffsetX = 206, gs_iNeedleOffsetY = 110;
constexpr int gs_iSpeedoRadius = 106;
constexpr int gs_iNeedleWidth = 32, gs_iNeedleHeight = 10;
constexpr int gs_iPressureXOffset = 127, gs_iPressureYOffset = -1;
constexpr int gs_iPressureSize = 128;
constexpr float gs_fPressureScale = 119.0f;
constexpr float gs_fSpeedoMax = 90.0f;
// Metres per second to miles per hour, as the dial reads it.
constexpr float gs_fSpeedoMph = 2.2374f;

extern const RGBA gs_rgbaMax, gs_rgbaBrake, gs_rgbaAcceleration;

class CSpeedo {
public:
    CSpeedo();
    CSpeedo(const CSpeedo&) = delete;
    CSpeedo& operator=(const CSpeedo&) = delete;

    void ResetNeedle() { m_fNeedleAngle = 0.0f; }
    void OnUpdate();
    void OnRender();

    Material* m_pNeedle;
    Material* m_pPressureMask;
    Material* m_pBrakeGradient;
    Material* m_pAccelerationGradient;
    Material* m_pNumerics;
    COverlayTexture* m_pDashboard;
    float m_fNeedleAngle;

    // One pressure bar: the value (0 ... 1, as the car reports it) sets the gradient's alpha test.
    void RenderBar(Material* pGradient, float fValue, int x, int y, RGBA colour);

private:
    COverlayTexture m_Dashboard; // what m_pDashboard points at, for the speedometer's whole life
    void RenderNeedle();
};
