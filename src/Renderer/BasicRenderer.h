// The render state through which the game draws: the three transforms with a 32-entry matrix
// stack, field of view and projection, the screen and guard-band frusta, the switches for
// lighting, shadows, environment map and overhead view, and the clip mode. Every drawing caller
// reaches the one CRenderer as a CBasicRenderer*.
#pragma once

#include "Mission/Base.h"
#include "System/Frustrum.h"
#include "system/Maths.h"
#include "system/Types.h"

struct _tagOBJECT;
struct _tagLIGHTSOURCE;

enum CLIP_MODE { CLIP_NONE = 0, CLIP_NORMAL = 1, CLIP_ALL = 2 };

struct _tagRENDERSTATE {
    int AlphaReference;
    BOOL bDepthWrite;
    BOOL bDepthRead;
    BOOL bDestinationAlpha;
    int DepthTest;
    int AlphaTest;
};

constexpr int kMatrixStackDepth = 32;

class CBasicRenderer : public CBase {
    DECLARE_RUNTIMECLASS(CBasicRenderer)
public:
    enum TRANSFORM_TYPE {
        TRANSFORM_OBJECTTOWORLD = 100,
        TRANSFORM_WORLDTOCAMERA = 200,
        TRANSFORM_CAMERATOSCREEN = 300,
    };

    CBasicRenderer();
    ~CBasicRenderer() override;

    void Dump() override {}
    BOOL AssertValid() const override { return 1; }
    CClassInfo* GetClassInfo() const override { return nullptr; }
    virtual void OnUpdate() {}
    virtual float GetLOD(const MAv3*) { return 0.0f; }
    // Index 0-2: stores the squared distance; others change nothing. Returns 0.
    virtual float SetLODDistance(unsigned long uIndex, float fDistance);
    // Field of view in degrees; also stores the projection distance.
    virtual void CalculateProjectionMatrix(float fFov, MAm4* pOut);
    virtual void ProcessVertices(MAv3*, unsigned long, unsigned long) {}
    virtual int Initialize() { return 0; }
    // Slots 14-25: what a renderer must do. These bodies only note the call (tests drive the
    // main loop with renderers of their own); CRenderer does the work.
    virtual int EndOfFrame();
    virtual void OnExitWorld();
    virtual int StartOfFrame();
    virtual void OnFrameBegin();
    virtual void CloseDisplay();
    virtual void OnPreLoadWorld();
    virtual void OnPostLoadWorld();
    virtual void OnEndOf3DRendering();
    virtual void DrawObject(_tagOBJECT*) {}
    virtual void SetLight(int, const _tagLIGHTSOURCE*) {}
    virtual int CreateDisplay(int iWidth, int iHeight, int iDepth);
    virtual void InitializeLights() {}

    // Depth 32 is the limit: a push beyond it and a pop at depth 0 are ignored.
    void PushMatrix(TRANSFORM_TYPE type);
    void PopMatrix(TRANSFORM_TYPE type);
    void LoadIdentity(TRANSFORM_TYPE type);
    void SetTransform(TRANSFORM_TYPE type, const MAm4& m);
    void GetTransform(TRANSFORM_TYPE type, MAm4& m) const;
    // The selected matrix C becomes m x C: m is applied to points first.
    void MultMatrix(TRANSFORM_TYPE type, const MAm4* m);
    MAm4 GetCameraToScreenMatrix() const { return m_matCameraToScreen; }
    void CalculateViewFrustrum();
    // Codes of CFrustrum::IsSphereVisible, with the guard band deciding spheres across the screen.
    int IsSphereVisible(MAv3 vectCentre, float fRadius);

    BOOL EnableLighting(BOOL b);
    BOOL EnableShadows(BOOL b);
    BOOL EnableEnvMap(BOOL b);
    BOOL EnableOverheadMode(BOOL b);
    BOOL LightingEnabled() const { return m_bLightingEnabled; }
    BOOL ShadowsEnabled() const { return m_bShadowsEnabled; }
    BOOL EnvMapEnabled() const { return m_bEnvMapEnabled; }
    BOOL OverheadModeEnabled() const { return m_bOverheadMode; }
    CLIP_MODE GetClipMode() const { return m_ClipMode; }
    void SetClipMode(CLIP_MODE mode) { m_ClipMode = mode; }
    float GetFieldOfView() const { return m_fFov; }
    void SetFieldOfView(float f) { m_fFov = f; }
    int GetMatrixStackPosition() const { return m_iMatrixStackPosition; }

    int m_iDisplayHeight;
    int m_iDisplayWidth;
    MAm4 m_matObjectToWorld;
    MAm4 m_matWorldToCamera;
    MAm4 m_matCameraToScreen;
    float m_fFov;
    float m_fDist;
    BOOL m_bShadowsEnabled;
    BOOL m_bShadowsPending;
    BOOL m_bEnvMapEnabled;
    BOOL m_bOverheadMode;
    float m_fOverheadHeight;
    float m_LODDistance[3];
    CLIP_MODE m_ClipMode;
    _tagRENDERSTATE m_RenderState;
    BOOL m_bLightingEnabled;
    CFrustrum m_ScreenFrustrum;
    CFrustrum m_GuardBandFrustrum;
    int m_iMatrixStackPosition;
    MAm4 m_MatrixStack[kMatrixStackDepth];

private:
    MAm4* Select(TRANSFORM_TYPE type);
};
