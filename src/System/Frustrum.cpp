/*
 * Builds four side planes from the camera's orientation and position and tests spheres against
 * them. CalculateFromDist stores the planes and IsSphereVisible only reads them, so they must be
 * calculated again after the camera or the screen size changes. The two culling switches are
 * shared by all frustums and read at each test, so changing one takes effect without a
 * recalculation.
 */
#include "System/Frustrum.h"

#include <cmath>

#include "Mission/ObjectApi.h"
#include "System/System.h"

namespace {

BOOL gs_bCullFrustrum = TRUE;
BOOL gs_bCullAll = FALSE;

HOBJECT CurrentCamera() { return g_pSystem ? g_pSystem->GetCamera() : nullptr; }

} // namespace

BOOL EnableFrustrumCulling(BOOL bEnable) {
    BOOL bOld = gs_bCullFrustrum;
    gs_bCullFrustrum = bEnable;
    return bOld;
}

BOOL EnableCullAll(BOOL bEnable) {
    BOOL bOld = gs_bCullAll;
    gs_bCullAll = bEnable;
    return bOld;
}

BOOL FrustrumCullingIsEnabled() { return gs_bCullFrustrum; }
BOOL CullAllIsEnabled() { return gs_bCullAll; }

void CalculatePlane(const MAv3* pPoints, CPlane* pPlane) {
    MAv3 a = pPoints[1] - pPoints[0], b = pPoints[1] - pPoints[2];
    MAv3 n = a.cross(b);
    float fLength = n.length();
    if (fLength > 0.0f) n = n * (1.0f / fLength);
    HOBJECT hCamera = CurrentCamera();
    MAv3 vectCamera = hCamera ? GetObjectPosition(hCamera) : MAv3(0.0f, 0.0f, 0.0f);
    pPlane->a = n.m_Vector[0];
    pPlane->b = n.m_Vector[1];
    pPlane->c = n.m_Vector[2];
    pPlane->d = n.dot(vectCamera);
}

void CFrustrum::Calculate(int iWidth, int iHeight, float fFieldOfView) {
    // Half the width over the tangent of half the angle, in radians: 640 wide at 90 degrees gives
    // 320 / tan(45) = 320.
    float fDist = static_cast<float>(iWidth) * 0.5f / std::tan(fFieldOfView * 0.5f * 0.017453292f);
    CalculateFromDist(iWidth, iHeight, fDist);
}

void CFrustrum::CalculateFromDist(int iWidth, int iHeight, float fDist) {
    m_fDist = fDist;
    MAm4 matOrientation = MAm4::CreateIdentity();
    if (HOBJECT hCamera = CurrentCamera()) GetObjectOrientation(hCamera, matOrientation);
    float hw = static_cast<float>(iWidth) * 0.5f, hh = static_cast<float>(iHeight) * 0.5f;
    // With w = 0 the corners are only rotated, as directions from the camera; its position comes
    // in once, through d in CalculatePlane.
    auto corner = [&](float x, float y) { return MAv3(matOrientation * MAv4(x, y, -fDist, 0.0f)); };
    MAv3 topLeft = corner(-hw, hh), bottomLeft = corner(-hw, -hh), bottomRight = corner(hw, -hh),
         topRight = corner(hw, hh);
    MAv3 origin(0.0f, 0.0f, 0.0f);
    const MAv3 planes[4][3] = {{origin, topLeft, bottomLeft},
                               {origin, bottomRight, topRight},
                               {origin, bottomLeft, bottomRight},
                               {origin, topRight, topLeft}};
    for (int i = 0; i < 4; ++i) CalculatePlane(planes[i], &m_Frustrum[i]);
}

int CFrustrum::IsSphereVisible(const MAv3& vectCentre, float fRadius) const {
    // Tested first, so cull-all has no effect while culling is off.
    if (!gs_bCullFrustrum) return FRUSTRUM_CROSSING;
    if (gs_bCullAll) return FRUSTRUM_OUTSIDE;
    bool bCrossing = false;
    for (const CPlane& p : m_Frustrum) {
        // Signed distance from the plane, positive on the outer side: with radius 5, a distance of
        // 6 is outside, 3 crosses, and -5 is wholly inside this plane.
        float s = vectCentre.DotProduct(p) - p.d;
        if (s > fRadius) return FRUSTRUM_OUTSIDE;
        if (s > -fRadius) bCrossing = true;
    }
    return bCrossing ? FRUSTRUM_CROSSING : FRUSTRUM_INSIDE;
}
