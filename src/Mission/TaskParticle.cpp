/*
 * Draws one camera-facing sprite per object by filling entry 0 of its particle batch and queueing
 * it. The caller sets position, colour and material first; the render methods then write size and
 * texture corners, and RenderParticle adds the distance fade, colour and position. A counted task
 * uses two objects, because the digit would overwrite the board's only entry.
 */
#include "Mission/TaskParticle.h"

#include <cmath>

#include "Mission/HudDraw.h"
#include "Mission/ObjectApi.h"
#include "Mission/TaskManager.h"
#include "Renderer/MaterialGroup.h"
#include "System/System.h"

const float gs_fNearFade = 2.0f, gs_fFadeDistance = 15.0f;
const int iWorldTaskWidth = 4, iWorldTaskHeight = 5;

namespace {
// The batch holds sizes in sixteenths of a world unit and texture corners in sixteenths of a
// texel.
constexpr float kSizeUnits = 16.0f, kTexelUnits = 16.0f;
constexpr float kNearTexel = 0.5f, kIconFarTexel = 63.5f, kBoardFarTexel = 95.5f;
constexpr int kBoardExtraHeight = 2;

// Truncates to u16, so the value must be non-negative and below 4096 at 16 units: 63.5 texels
// become 1016.
u16 Fixed(float f, float units) { return static_cast<u16>(f * units); }
} // namespace

TaskParticle::TaskParticle()
    : Particles(1, 0, GetMaterialGroup(MAT_TASKICONS)), m_vectPosition(0.0f, 0.0f, 0.0f), m_bFlipped(0),
      m_bMirrored(0), m_pTsc(GetMaterialGroup(MAT_TASKICONS)), m_Rgba{90, 70, 0, 96}, m_ParticleInstance{0.0f, 1, 0, 0} {}

TaskParticle::~TaskParticle() = default;

void TaskParticle::SetPosition(const MAv3& v) {
    m_vectPosition = v;
    m_vectPosition[1] += 1.0f;
}

void TaskParticle::Shape(int iWidth, int iHeight, float u0, float v0, float u1, float v1) {
    if (!rendererModel_m) return;
    setSize(0, Pps2BatchFormat::Size{Fixed(static_cast<float>(iWidth), kSizeUnits), Fixed(static_cast<float>(iHeight), kSizeUnits), 0, 0});
    setUv(0, Pps2BatchFormat::Uv{Fixed(u0, kTexelUnits), Fixed(v0, kTexelUnits), Fixed(u1, kTexelUnits), Fixed(v1, kTexelUnits)});
}

void TaskParticle::Render() {
    if (!m_pTsc) return;
    const float u0 = m_bMirrored ? kNearTexel : kIconFarTexel, u1 = m_bMirrored ? kIconFarTexel : kNearTexel;
    const float v0 = m_bFlipped ? kIconFarTexel : kNearTexel, v1 = m_bFlipped ? kNearTexel : kIconFarTexel;
    Shape(iWorldTaskWidth, iWorldTaskHeight, u0, v0, u1, v1);
    RenderParticle(m_Rgba);
}

void TaskParticle::RenderWithTimer(int iSeconds, TaskParticle& digit) {
    if (!m_pTsc) return;
    const float u0 = m_bMirrored ? kNearTexel : kIconFarTexel, u1 = m_bMirrored ? kIconFarTexel : kNearTexel;
    // The board is 7 units high instead of 5 and samples 96 texels down instead of 64. Mirroring
    // applies to it, flipping does not.
    Shape(iWorldTaskWidth, iWorldTaskHeight + kBoardExtraHeight, u0, kNearTexel, u1, kBoardFarTexel);
    RenderParticle(m_Rgba);
    // gs_iCountdownID has ten entries, so a count of 12 shows the bare board until 9 is reached.
    if (iSeconds < 0 || iSeconds > 9) return;
    // SetPosition raises the point again, so the digit sits one unit above the board's position.
    digit.SetPosition(m_vectPosition);
    digit.setMaterial(static_cast<unsigned>(gs_iCountdownID[iSeconds]));
    // Red for 3 seconds and less. GetStatusColor is used because the fading variant would advance
    // the shared failure fade.
    digit.SetColor(CTaskManager::GetStatusColor(iSeconds >= 4 ? TSTATUS_NORMAL : TSTATUS_FAILED));
    digit.Shape(iWorldTaskWidth, iWorldTaskHeight + kBoardExtraHeight, kIconFarTexel, kBoardFarTexel, kNearTexel, kNearTexel);
    digit.RenderParticle(digit.m_Rgba);
}

void TaskParticle::RenderParticle(RGBA colour) {
    const HOBJECT hCamera = g_pSystem ? g_pSystem->GetCamera() : nullptr;
    if (!m_pTsc || !hCamera || !rendererModel_m) return;
    const MAv3 eye = GetObjectPosition(hCamera);
    const float dx = m_vectPosition[0] - eye[0], dy = m_vectPosition[1] - eye[1], dz = m_vectPosition[2] - eye[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Returning here also keeps the fade below from going negative before its cast to u8.
    if (d < gs_fNearFade) return;
    // This alpha replaces the colour's own and rises linearly from 0 at 2 units to nearly 127 at
    // 15: at 8.5 units it is 63. Farther out the caller's alpha is used unchanged.
    if (d < gs_fFadeDistance)
        colour.alpha = static_cast<u8>((d - gs_fNearFade) / (gs_fFadeDistance - gs_fNearFade) * 127.0f);
    setRgba(0, Pps2BatchFormat::Rgba{colour.red, colour.green, colour.blue, colour.alpha});
    setPosition(0, Vector3_32{m_vectPosition[0], m_vectPosition[1], m_vectPosition[2]});
    m_ParticleInstance.closestZ = d;
    huddraw::SendParticles(*this, &m_ParticleInstance);
}
