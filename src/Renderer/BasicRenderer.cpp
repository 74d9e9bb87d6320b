/*
 * Keeps the state that drawing code sets and reads: three transforms, their shared matrix stack,
 * the projection distance and two view frusta. The matrix methods reach their transform through
 * Select and do nothing for an unknown type. IsSphereVisible relies on frusta built by
 * CalculateViewFrustrum, which therefore has to run again after the field of view changes. The
 * frame, world and display calls leave a line in the trace, and the display calls also keep the
 * size.
 */
#include "Renderer/BasicRenderer.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>

#include "hw/trace.h"

IMPLEMENT_RUNTIMECLASS(CBasicRenderer)

CBasicRenderer::CBasicRenderer()
    : m_iDisplayHeight(-1), m_iDisplayWidth(-1), m_matObjectToWorld(MAm4::CreateIdentity()),
      m_matWorldToCamera(MAm4::CreateIdentity()), m_matCameraToScreen(MAm4::CreateIdentity()), m_fFov(60.0f),
      m_fDist(0.0f), m_bShadowsEnabled(0), m_bShadowsPending(1), m_bEnvMapEnabled(0), m_bOverheadMode(0),
      m_fOverheadHeight(70.0f), m_LODDistance{0.0f, 0.0f, 0.0f}, m_ClipMode(CLIP_NORMAL), m_RenderState{},
      m_bLightingEnabled(0), m_iMatrixStackPosition(0) {
    for (MAm4& m : m_MatrixStack) m.setId();
}

CBasicRenderer::~CBasicRenderer() = default;

// Null for a value outside the enum, which every caller tests before use.
MAm4* CBasicRenderer::Select(TRANSFORM_TYPE type) {
    switch (type) {
    case TRANSFORM_OBJECTTOWORLD: return &m_matObjectToWorld;
    case TRANSFORM_WORLDTOCAMERA: return &m_matWorldToCamera;
    case TRANSFORM_CAMERATOSCREEN: return &m_matCameraToScreen;
    }
    return nullptr;
}

float CBasicRenderer::SetLODDistance(unsigned long uIndex, float fDistance) {
    // Squared, so 20 is stored as 400 and must be compared with a squared distance.
    if (uIndex < 3) m_LODDistance[uIndex] = fDistance * fDistance;
    return 0.0f;
}

void CBasicRenderer::CalculateProjectionMatrix(float fFov, MAm4* pOut) {
    char text[64];
    std::snprintf(text, sizeof text, "CalculateProjectionMatrix(%.1f)", fFov);
    hw::trace::Record(text);
    // Half the angle in radians. 256 is half the 512 screen width of CalculateViewFrustrum, so 60
    // degrees gives 256 / tan 30 = about 443.4.
    float d = 256.0f / std::tan(fFov * 0.5f * 0.0174532924f);
    m_fDist = d;
    // Rows of the two factors; the product maps a camera-space point to screen x, y and depth.
    const float a[4][4] = {{d, 0, 0, 0}, {0, d, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}};
    // The product turns (x, y, z, 1) into a vector with w = z. After division by w the screen
    // position is 2048 - d * x / z and 2048 - 0.47 * d * y / z, and depth is 16777470 / z - 255,
    // so nearer points have greater depth: about 16777215 at z = 1.
    const float b[4][4] = {{-1, 0, 0, 0}, {0, -0.47f, 0, 0}, {0, 0, 16777470.0f, 0}, {2048, 2048, -255.003876f, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
            (*pOut)[i][j] = s;
        }
}

// All three transforms share one stack and an entry does not record its type. Pops must mirror the
// pushes with the same types, or a matrix lands in another transform.
void CBasicRenderer::PushMatrix(TRANSFORM_TYPE type) {
    MAm4* m = Select(type);
    if (!m) return;
    assert(m_iMatrixStackPosition < kMatrixStackDepth && "matrix stack overflow");
    if (m_iMatrixStackPosition >= kMatrixStackDepth) return;
    m_MatrixStack[m_iMatrixStackPosition++] = *m;
}

void CBasicRenderer::PopMatrix(TRANSFORM_TYPE type) {
    MAm4* m = Select(type);
    if (!m) return;
    assert(m_iMatrixStackPosition > 0 && "matrix stack underflow");
    if (m_iMatrixStackPosition <= 0) return;
    *m = m_MatrixStack[--m_iMatrixStackPosition];
}

void CBasicRenderer::LoadIdentity(TRANSFORM_TYPE type) {
    if (MAm4* m = Select(type)) m->setId();
}

void CBasicRenderer::SetTransform(TRANSFORM_TYPE type, const MAm4& m) {
    hw::trace::Record("SetTransform(" + std::to_string(type) + ")");
    if (MAm4* p = Select(type)) *p = m;
}

void CBasicRenderer::GetTransform(TRANSFORM_TYPE type, MAm4& m) const {
    // The cast only reaches Select, which changes nothing; for an unknown type m keeps its value.
    if (const MAm4* p = const_cast<CBasicRenderer*>(this)->Select(type)) m = *p;
}

void CBasicRenderer::MultMatrix(TRANSFORM_TYPE type, const MAm4* m) {
    if (MAm4* c = Select(type)) *c = *c * *m;
}

void CBasicRenderer::CalculateViewFrustrum() {
    // The screen frustum comes first, because the guard band takes its m_fDist and so has the same
    // projection over a wider area.
    m_ScreenFrustrum.Calculate(512, 512, m_fFov);
    m_GuardBandFrustrum.CalculateFromDist(4080, 4080, m_ScreenFrustrum.m_fDist);
}

// Moves the sphere by the object-to-world matrix and scales its radius by the largest axis scale,
// so the result encloses a stretched object: radius 2 under scales 1, 3, 1 becomes 6. The squared
// lengths are compared so that one square root is enough.
int CBasicRenderer::IsSphereVisible(MAv3 vectCentre, float fRadius) {
    MAv3 c = m_matObjectToWorld * vectCentre;
    float s = 0.0f;
    for (int j = 0; j < 3; ++j) {
        float l = 0.0f;
        for (int i = 0; i < 3; ++i) l += m_matObjectToWorld[i][j] * m_matObjectToWorld[i][j];
        if (l > s) s = l;
    }
    float r = fRadius * std::sqrt(s);
    int iResult = m_ScreenFrustrum.IsSphereVisible(c, r);
    if (iResult == FRUSTRUM_CROSSING) iResult = m_GuardBandFrustrum.IsSphereVisible(c, r);
    return iResult;
}

BOOL CBasicRenderer::EnableLighting(BOOL b) {
    BOOL old = m_bLightingEnabled;
    m_bLightingEnabled = b;
    return old;
}

BOOL CBasicRenderer::EnableShadows(BOOL b) {
    // Only the request is stored. The return value and ShadowsEnabled() give the state in force,
    // which this call leaves unchanged.
    m_bShadowsPending = b;
    return m_bShadowsEnabled;
}

BOOL CBasicRenderer::EnableEnvMap(BOOL b) {
    BOOL old = m_bEnvMapEnabled;
    m_bEnvMapEnabled = b;
    return old;
}

BOOL CBasicRenderer::EnableOverheadMode(BOOL b) {
    BOOL old = m_bOverheadMode;
    m_bOverheadMode = b;
    return old;
}

int CBasicRenderer::EndOfFrame() {
    hw::trace::Record("EndOfFrame");
    return 1;
}

int CBasicRenderer::StartOfFrame() {
    hw::trace::Record("StartOfFrame");
    return 0;
}

void CBasicRenderer::OnExitWorld() { hw::trace::Record("OnExitWorld"); }
void CBasicRenderer::OnFrameBegin() { hw::trace::Record("OnFrameBegin"); }
void CBasicRenderer::OnPreLoadWorld() { hw::trace::Record("OnPreLoadWorld"); }
void CBasicRenderer::OnPostLoadWorld() { hw::trace::Record("OnPostLoadWorld"); }
void CBasicRenderer::OnEndOf3DRendering() { hw::trace::Record("OnEndOf3DRendering"); }

void CBasicRenderer::CloseDisplay() {
    hw::trace::Record("CloseDisplay");
    // -1 in both is the constructor's value too, meaning no display.
    m_iDisplayHeight = m_iDisplayWidth = -1;
}

int CBasicRenderer::CreateDisplay(int iWidth, int iHeight, int iDepth) {
    hw::trace::Record("CreateDisplay(" + std::to_string(iWidth) + "," + std::to_string(iHeight) + "," +
                      std::to_string(iDepth) + ")");
    m_iDisplayWidth = iWidth;
    m_iDisplayHeight = iHeight;
    return 1;
}
