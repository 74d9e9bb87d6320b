// TEMPORARY stand-in for the render-state class: only what start-up, the main loop and the
// camera preparation call, each call noted for tests. Replaced by the renderer's own
// CBasicRenderer (which derives from CBase and carries the full render state).
#pragma once

#include "System/Heap/HeapNew.h"
#include "system/Maths.h"
#include "system/Types.h"

class CBasicRenderer {
    KV_HEAP_NEW
public:
    enum TRANSFORM_TYPE {
        TRANSFORM_OBJECTTOWORLD = 100,
        TRANSFORM_WORLDTOCAMERA = 200,
        TRANSFORM_CAMERATOSCREEN = 300,
    };

    CBasicRenderer();
    virtual ~CBasicRenderer();

    // Field of view in degrees; also stores the projection distance.
    virtual void CalculateProjectionMatrix(float fFov, MAm4* pOut);
    virtual int Initialize();
    // Vertical blanks since the previous frame start, at most 3.
    virtual int EndOfFrame();
    virtual void OnExitWorld();
    virtual int StartOfFrame();
    virtual void OnFrameBegin();
    virtual void CloseDisplay();
    virtual void OnPreLoadWorld();
    virtual void OnPostLoadWorld();
    virtual void OnEndOf3DRendering();
    virtual int CreateDisplay(int iWidth, int iHeight, int iDepth);

    void SetTransform(TRANSFORM_TYPE type, const MAm4& m);
    void GetTransform(TRANSFORM_TYPE type, MAm4& m) const;

    int m_iDisplayHeight;
    int m_iDisplayWidth;
    MAm4 m_matObjectToWorld;
    MAm4 m_matWorldToCamera;
    MAm4 m_matCameraToScreen;
    float m_fFov;
    float m_fDist;
};
