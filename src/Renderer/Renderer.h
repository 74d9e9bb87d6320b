// The renderer object: frames each rendered frame for the front end (camera, field of view and
// global lights at its start, the frame's pacing at its end), submits models under the current
// object-to-world transform, places drawable objects, and keeps the four lights. Beside it, the
// global lighting style and the sun direction of the loaded level.
#pragma once

#include "Renderer/BasicRenderer.h"
#include "Renderer/Model.h"
#include "sce/libdma.h"
#include "sce/libgraph.h"

enum LIGHT_TYPE { LIGHT_INVALID = 0, LIGHT_AMBIENT = 1, LIGHT_DIRECTIONAL = 2, LIGHT_POINT = 3, LIGHT_SPOT = 4 };

struct _tagLIGHTSOURCE {
    LIGHT_TYPE Type;
    MAv4 vectPosition;
    MAv4 vectDirection;
};

enum _SUN_DIRECTION {
    SUN_LONDON = 0,
    SUN_LOUIS = 1,
    SUN_BANGKOK1 = 2,
    SUN_BANGKOK2 = 3,
    SUN_SWITZ = 4,
    SUN_EGYPT = 5,
    SUN_MONACO1 = 6,
    SUN_MONACO2 = 7,
    SUN_ARENA = 8,
    MAX_SUN_DIRECTIONS = 9,
};

class CRenderer : public CBasicRenderer {
    DECLARE_RUNTIMECLASS(CRenderer)
public:
    CRenderer();
    ~CRenderer() override;

    void Dump() override {}
    BOOL AssertValid() const override { return 1; }
    CClassInfo* GetClassInfo() const override { return nullptr; }
    void OnUpdate() override {}
    int Initialize() override;
    int EndOfFrame() override;
    void OnExitWorld() override;
    int StartOfFrame() override;
    void OnFrameBegin() override;
    void CloseDisplay() override;
    void OnPreLoadWorld() override;
    void OnPostLoadWorld() override;
    void OnEndOf3DRendering() override;
    void DrawObject(_tagOBJECT* pObject) override;
    // Index 0-3; others are ignored. Colours are clamped to 127.
    void SetLight(int iIndex, const _tagLIGHTSOURCE* pLight) override;
    int CreateDisplay(int iWidth, int iHeight, int iDepth) override;
    void InitializeLights() override {}
    virtual void SendModel(RendererModel* pModel, unsigned long uClip);
    virtual void PrepareGlobalLighting(MAv4* pDirection, MAv4* pColour, MAv4* pAmbient);
    virtual int GetRenderStatus() { return 0; }

    u64* m_pGifDataStart = nullptr;
    u64* m_pGifDataCurr = nullptr;
    u64* m_pGifPacketStart = nullptr;
    DWORD m_dwPrimitiveCount = 0;
    DWORD m_dwGifDataSize = 0;
    BOOL m_bPrimListUsed = 0;
    int m_nWait = 0;
    sceGsDBuff m_DoubleBuffer{};
    sceDmaChan* m_pGifDMA = nullptr;
    sceDmaChan* m_pVifDMA = nullptr;
    MAv4 m_scaleNone;
    MAv4 m_lightNULL;
    MAv4 m_lightAmbient;
    alignas(8) unsigned char m_UnlitInstance[88] = {}; // a LitInstanceData, held and never read
    BOOL m_bRendererPrepared = 0;
    float m_vectLights[16] = {};
    float m_rgbaLights[16] = {};
};

DWORD GetGlobalLighting();
DWORD SetGlobalLighting(DWORD dwStyle);
// "" for the styles past the named ones (the suns select styles 16-20).
const char* GetGlobalLightingName();
void SetSunDirection(_SUN_DIRECTION sun);
_SUN_DIRECTION GetSunID();
void GetSunDirection(MAv3& vectDirection);
void GetSunDirection(MAv4* pDirection);

// The front end's calls that start-up and the main loop make (FrontEnd.h has the rest).
void setRenderingGame(bool on);
bool isRenderingGame();
int startFrame_renderer();
