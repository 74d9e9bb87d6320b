// Blob shadows: a pool of flat textured quads laid on the ground under pedestrians and cars.
// Two pedestrian pools are filled on alternate frames (a pedestrian adds its quad each time it
// is drawn) and one car pool holds one reserved slot per car, rewritten each frame the car shows
// its shadow. The driver draws the pools once per frame (Sfx/SfxDriver.h).
#pragma once

#include "Sfx/SfxSnapshot.h"
#include "system/Maths.h"
#include "system/Types.h"

struct SCompiledTsdHeader;
struct RendererModel;
class ModifiableModel;

class CSfxPedShadow : public CSfxSnapshot {
public:
    // A pool of maxNumber quads drawn with material uiMaterial of the shadow texture set.
    CSfxPedShadow(SCompiledTsdHeader* pTsc, unsigned int uiMaterial, int maxNumber);
    ~CSfxPedShadow() override;

    static RendererModel* CreateNewRenderModel(unsigned int uiNumberOfVertices, unsigned int uiMaterial,
                                               SCompiledTsdHeader* pTsc);

    // The first free slot, reserved; -1 when every slot is taken.
    int requestIndex();
    // Hides the slot's quad and frees it; -1 is ignored.
    void freeIndex(int i);
    // The slot's quad from its corners: back left, back right, far left, far right (one
    // four-vertex strip); show false hides it. -1 is ignored.
    void SetShadow(int pedIndex, const MAv3& v_a, const MAv3& v_b, const MAv3& v_c, const MAv3& v_d, bool show);
    // The slot's quad cast from position by a light along lightDirection onto the ground plane.
    void SetShadow(int pedIndex, const MAv3& position, const MAv3& groundNormal, float height, float width,
                   const MAv3& lightDirection, bool show);
    // One quad for this frame in the next slot; dropped once the pool is full.
    void AddShadow(const MAv3& position, const MAv3& groundNormal, float height, float width,
                   const MAv3& lightDirection);
    // Hides the slots this frame's AddShadow calls did not reach.
    void FinishAdding();
    void ResetShadowCounter() { shadowCounter = 0; }
    // Hides the slots not written with show true since the last Render and queues the pool.
    void Render();
    void Update() {}
    void Reset() {}

    // What the model holds for a slot: corner k (0-3) in world units, and whether the quad
    // draws (its closing vertices complete triangles).
    MAv3 GetCorner(int slot, int k) const;
    bool IsDrawn(int slot) const;

    int shadowCounter = 0;
    int maxNumberShadows = 0;
    SCompiledTsdHeader* m_pTsc = nullptr;
    RendererModel* m_pRendererModel = nullptr;
    ModifiableModel* m_pModifiableModel = nullptr;
    s32* allocatedIndices = nullptr; // stored bools are 32-bit words
    s32* usedThisFrame = nullptr;

private:
    void Hide(int slot);
    unsigned char* Vertex(int slot, int k, unsigned char** ppBatch) const;
};

// How far the quad reaches back behind its centre, as a fraction of its length.
extern float pedShadowOverlap_g;
// When false, no pool is drawn.
extern bool enablePedShadows_g;

// Owned by the driver; null before InitSfx and after TerminateSfx.
extern CSfxPedShadow* gSfxPedShadow[2];
extern CSfxPedShadow* gSfxCarShadow;
// The pedestrian pool filled during the current frame (0 or 1).
extern int currentPedShadow;
