/*
 * Works in two halves: OnUpdate moves the needle's angle and nothing else, and OnRender turns that
 * angle and the car's present speed into sprites. Both return at once without a player car, which
 * the helpers rely on. The materials are fetched on the first render, not in the constructor, and
 * the dial texture's validity tells whether that still has to be done.
 */
#include "Mission/Speedo.h"

#include <cassert>
#include <cmath>

#include "Mission/HudDraw.h"
#include "Actors/Car.h"
#include "Renderer/MaterialGroup.h"

const RGBA gs_rgbaMax = {127, 117, 0, 127};
const RGBA gs_rgbaBrake = {128, 0, 0, 128};
const RGBA gs_rgbaAcceleration = {0, 80, 0, 80};

namespace {
constexpr RGBA kGrey = {127, 127, 127, 127};
constexpr RGBA kFull = {128, 128, 128, 128};
constexpr float kDegrees = 0.017453292f;
// GS register TEST_1: alpha test "greater or equal" against the reference in bits 4-11, depth
// test "greater or equal".
constexpr u64 kGsTest1 = 0x47, kBarTest = 0x5000D;

// The absolute value makes a reversing car read as a positive speed. gs_pPlayerCar must not be
// null here.
float DriveshaftMph() { return std::fabs(gs_pPlayerCar->cp.speedAsSeenByDriveshaft) * gs_fSpeedoMph; }

// Whether the car answers the input-object query (message 187): only a car driven by an input
// stream shows its pedals.
bool HasInputObject(Car* pCar) {
    _tagMESSAGE m{};
    m.hTarget = pCar->GetThisObject();
    m.dwMessageID = 187;
    return pCar->MessageHandler(&m) != 0;
}
} // namespace

CSpeedo::CSpeedo()
    : m_pNeedle(nullptr), m_pPressureMask(nullptr), m_pBrakeGradient(nullptr), m_pAccelerationGradient(nullptr),
      m_pNumerics(nullptr), m_pDashboard(&m_Dashboard), m_fNeedleAngle(0.0f) {}

void CSpeedo::OnUpdate() {
    if (!gs_pPlayerCar) return;
    float v = DriveshaftMph();
    if (v > gs_fSpeedoMax) v = gs_fSpeedoMax;
    // The scale spans 90 degrees and gs_fSpeedoMax is also 90, so 45 mph gives a target of 45
    // degrees.
    float fTarget = v * 90.0f / gs_fSpeedoMax;
    // From rest, with the car at 90 mph, the needle stands at 9 degrees after one update and 17.1
    // after two.
    m_fNeedleAngle = 0.9f * m_fNeedleAngle + 0.1f * fTarget * kDegrees;
}

void CSpeedo::OnRender() {
    if (!OverlaysEnabled() || !gs_pPlayerCar) return;
    if (!m_pDashboard->IsValid()) {
        m_pNumerics = GetMaterial(MAT_OVERLAYS, 3);
        m_pNeedle = GetMaterial(MAT_OVERLAYS, 4);
        m_pPressureMask = GetMaterial(MAT_OVERLAYS, 13);
        m_pBrakeGradient = GetMaterial(MAT_OVERLAYS, 14);
        m_pAccelerationGradient = GetMaterial(MAT_OVERLAYS, 15);
        // When this fails nothing is drawn, and a later render tries again while the dial is still
        // not valid.
        if (!m_pDashboard->Create(MAT_OVERLAYS, 8)) return;
    }
    Material* pDial = m_pDashboard->GetSprite().material;
    huddraw::SendSprite(pDial, kFull, gs_iSpeedoX, gs_iSpeedoY, gs_iSpeedoX + gs_iSpeedoWidth,
                        gs_iSpeedoY + gs_iSpeedoHeight, 0.5f, 0.5f, gs_iSpeedoWidth + 0.5f, gs_iSpeedoHeight + 0.5f);

    if (m_pNumerics) {
        // The read-out is not held to the dial's 90: at 120 mph the needle settles at full scale
        // and the digits show 120. The cap of 999 keeps the hundreds to one digit.
        int iSpeed = static_cast<int>(DriveshaftMph() < 999.0f ? DriveshaftMph() : 999.0f);
        const int aDigits[3] = {iSpeed / 100, iSpeed / 10 % 10, iSpeed % 10};
        for (int i = 0; i < 3; ++i) {
            int x = gs_iSpeedoX + gs_iSpeedOffsetX + i * gs_iSpeedDistance, y = gs_iSpeedoY + gs_iSpeedOffsetY;
            // The digits are stacked in the texture 36 texels apart: 87 mph takes the rows
            // starting at 0, 288 and 252.
            float v = static_cast<float>(gs_iNumericHeight * aDigits[i]);
            huddraw::SendSprite(m_pNumerics, kGrey, x, y, x + gs_iNumericWidth, y + gs_iNumericHeight, 0.5f, v + 0.5f,
                                gs_iNumericWidth - 0.5f, v + gs_iNumericHeight - 1.5f);
        }
    }
    if (m_pNeedle) RenderNeedle();

    if (HasInputObject(gs_pPlayerCar) && m_pPressureMask) {
        int x = gs_iSpeedoX + gs_iPressureXOffset, y = gs_iSpeedoY + gs_iPressureYOffset;
        huddraw::SendSprite(m_pPressureMask, kFull, x, y, x + gs_iPressureSize, y + gs_iPressureSize, 0.5f, 0.5f,
                            gs_iPressureSize - 0.5f, gs_iPressureSize - 0.5f);
        RenderBar(m_pBrakeGradient, gs_pPlayerCar->GetYellowBarValue(), x + 1, y, gs_rgbaBrake);
        RenderBar(m_pAccelerationGradient, gs_pPlayerCar->GetGreenBarValue(), x, y, gs_rgbaAcceleration);
    }
}

void CSpeedo::RenderNeedle() {
    const float px = static_cast<float>(gs_iSpeedoX + gs_iNeedleOffsetX);
    const float py = static_cast<float>(gs_iSpeedoY + gs_iNeedleOffsetY);
    // Both terms are negated so that angle 0 points left and 90 degrees points up the screen: the
    // tip moves from (479, 420) to (585, 314).
    const float c = -std::cos(m_fNeedleAngle), s = -std::sin(m_fNeedleAngle);
    const float fTip = static_cast<float>(gs_iSpeedoRadius);
    const float fTail = static_cast<float>(gs_iSpeedoRadius - gs_iNeedleWidth);
    const float fHalf = gs_iNeedleHeight * 0.5f;
    // r runs along the needle from the pivot and t across it; only the radius from 74 to 106 is
    // drawn.
    struct {
        float r, t, u, v;
    } const aCorners[4] = {{fTip, fHalf, 0.5f, gs_iNeedleHeight - 0.5f},
                           {fTail, fHalf, gs_iNeedleWidth - 0.5f, gs_iNeedleHeight - 0.5f},
                           {fTip, -fHalf, 0.5f, 0.5f},
                           {fTail, -fHalf, gs_iNeedleWidth - 0.5f, 0.5f}};
    Quad q{};
    q.material = m_pNeedle;
    q.colour = kGrey;
    for (int i = 0; i < 4; ++i) {
        float x = px + aCorners[i].r * c + aCorners[i].t * s;
        float y = py + aCorners[i].r * s - aCorners[i].t * c;
        q.vertex[i].uv = {static_cast<u16>(aCorners[i].u * 16.0f), static_cast<u16>(aCorners[i].v * 16.0f)};
        q.vertex[i].xyz = {static_cast<s16>(x * 16.0f), static_cast<s16>(y * 16.0f), huddraw::kOverlayDepth};
    }
    huddraw::SendQuad(q);
}

void CSpeedo::RenderBar(Material* pGradient, float fValue, int x, int y, RGBA colour) {
    assert(0 <= fValue && "0<=fValue");
    assert(1 >= fValue && "1>=fValue");
    if (!pGradient) return;
    // Outside 0 ... 1 only through a programming error; kept on the scale in a release build.
    if (!(fValue >= 0.0f)) fValue = 0.0f;
    // A NaN has already become 0, since the negated comparison above catches it too; the integer
    // conversion below needs a finite value.
    if (fValue > 1.0f) fValue = 1.0f;
    int iLevel = static_cast<int>(fValue * gs_fPressureScale);
    // A higher level lowers the alpha reference, so more of the gradient passes: 0 gives reference
    // 127, 0.5 gives level 59 and reference 68, and 1 gives 8. It has to be set before the sprite
    // is sent.
    huddraw::SetGSRegister(pGradient, kGsTest1, kBarTest | static_cast<u64>(127 - iLevel) << 4);
    // Level 117 is reached at a value of about 0.983.
    huddraw::SendSprite(pGradient, iLevel >= 117 ? gs_rgbaMax : colour, x, y, x + gs_iPressureSize,
                        y + gs_iPressureSize, 0.5f, 0.5f, gs_iPressureSize - 0.5f, gs_iPressureSize - 0.5f);
}
