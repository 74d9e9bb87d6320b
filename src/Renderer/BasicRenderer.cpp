// TEMPORARY: see BasicRenderer.h.
#include "Renderer/BasicRenderer.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "hw/trace.h"

CBasicRenderer::CBasicRenderer()
    : m_iDisplayHeight(-1), m_iDisplayWidth(-1), m_matObjectToWorld(MAm4::CreateIdentity()),
      m_matWorldToCamera(MAm4::CreateIdentity()), m_matCameraToScreen(MAm4::CreateIdentity()), m_fFov(60.0f),
      m_fDist(0.0f) {}

CBasicRenderer::~CBasicRenderer() = default;

void CBasicRenderer::CalculateProjectionMatrix(float fFov, MAm4* pOut) {
    char text[64];
    std::snprintf(text, sizeof text, "CalculateProjectionMatrix(%.1f)", fFov);
    hw::trace::Record(text);
    float d = 256.0f / std::tan(fFov * 0.5f * 0.0174532924f);
    m_fDist = d;
    // Rows of the two factors; the product maps a camera-space point to screen x, y and depth.
    const float a[4][4] = {{d, 0, 0, 0}, {0, d, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}};
    const float b[4][4] = {{-1, 0, 0, 0}, {0, -0.47f, 0, 0}, {0, 0, 16777470.0f, 0}, {2048, 2048, -255.003876f, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
            (*pOut)[i][j] = s;
        }
}

int CBasicRenderer::Initialize() {
    hw::trace::Record("Renderer::Initialize");
    return 0;
}

int CBasicRenderer::EndOfFrame() {
    hw::trace::Record("EndOfFrame");
    return 1;
}

void CBasicRenderer::OnExitWorld() { hw::trace::Record("OnExitWorld"); }

int CBasicRenderer::StartOfFrame() {
    hw::trace::Record("StartOfFrame");
    return 0;
}

void CBasicRenderer::OnFrameBegin() { hw::trace::Record("OnFrameBegin"); }

void CBasicRenderer::CloseDisplay() {
    hw::trace::Record("CloseDisplay");
    m_iDisplayHeight = m_iDisplayWidth = -1;
}

void CBasicRenderer::OnPreLoadWorld() { hw::trace::Record("OnPreLoadWorld"); }
void CBasicRenderer::OnPostLoadWorld() { hw::trace::Record("OnPostLoadWorld"); }
void CBasicRenderer::OnEndOf3DRendering() { hw::trace::Record("OnEndOf3DRendering"); }

int CBasicRenderer::CreateDisplay(int iWidth, int iHeight, int iDepth) {
    hw::trace::Record("CreateDisplay(" + std::to_string(iWidth) + "," + std::to_string(iHeight) + "," +
                      std::to_string(iDepth) + ")");
    m_iDisplayWidth = iWidth;
    m_iDisplayHeight = iHeight;
    return 1;
}

void CBasicRenderer::SetTransform(TRANSFORM_TYPE type, const MAm4& m) {
    hw::trace::Record("SetTransform(" + std::to_string(type) + ")");
    switch (type) {
    case TRANSFORM_OBJECTTOWORLD: m_matObjectToWorld = m; break;
    case TRANSFORM_WORLDTOCAMERA: m_matWorldToCamera = m; break;
    case TRANSFORM_CAMERATOSCREEN: m_matCameraToScreen = m; break;
    }
}

void CBasicRenderer::GetTransform(TRANSFORM_TYPE type, MAm4& m) const {
    switch (type) {
    case TRANSFORM_OBJECTTOWORLD: m = m_matObjectToWorld; break;
    case TRANSFORM_WORLDTOCAMERA: m = m_matWorldToCamera; break;
    case TRANSFORM_CAMERATOSCREEN: m = m_matCameraToScreen; break;
    }
}
