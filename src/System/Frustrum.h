// The view volume of the current camera: four side planes through the camera position, from the
// screen size and a projection distance (or a horizontal field of view), tested against spheres.
// Two global switches turn culling off (everything crossing) or cull everything, for debugging.
#pragma once

#include "system/Maths.h"
#include "system/Types.h"

enum { FRUSTRUM_OUTSIDE = 0, FRUSTRUM_INSIDE = 1, FRUSTRUM_CROSSING = 2 };

class CFrustrum {
public:
    CFrustrum() = default;
    virtual ~CFrustrum() = default;

    // Field of view horizontal, in degrees.
    void Calculate(int iWidth, int iHeight, float fFieldOfView);
    void CalculateFromDist(int iWidth, int iHeight, float fDist);
    float GetDist() const { return m_fDist; }
    // 0 outside, 1 wholly inside, 2 crossing a plane (or culling switched off).
    int IsSphereVisible(const MAv3& vectCentre, float fRadius) const;

    float m_fDist = 0.0f;
    CPlane m_Frustrum[4] = {}; // left, right, bottom, top
};

BOOL EnableFrustrumCulling(BOOL bEnable);
BOOL EnableCullAll(BOOL bEnable);
BOOL FrustrumCullingIsEnabled();
BOOL CullAllIsEnabled();
// The plane through points[0..2] whose normal is (points[1] - points[0]) x (points[1] - points[2]),
// at the current camera's position.
void CalculatePlane(const MAv3* pPoints, CPlane* pPlane);
