// Tyre marks behind one wheel, of one mark material. Consecutive ground samples become quads of
// a long-lived strip whose vertex store is a ring of 350 segments (the oldest marks are
// overwritten). The marks go into two models in turn, one per drawn frame, each through a small
// queue of its own, so the model rewritten in a frame is never the one the frame before queued
// for drawing (the renderer sends one frame while the game builds the next).
#pragma once

#include "Sfx/SfxSnapshot.h"
#include "system/Maths.h"
#include "system/Types.h"

struct SCompiledTsdHeader;
struct RendererModel;
class ModifiableModel;

// The mark materials of the skid-mark texture set.
enum { SKIDMARK_TARMAC = 0, SKIDMARK_GRASS = 1, SKIDMARK_SNOW = 2 };

struct tCSkidmarkQueueElement {
    Vector3_32 Position[2]; // start, end
    Vector3_32 Axis[2];     // across the tyre at start and end
};

struct tCSkidmarkQueue {
    tCSkidmarkQueueElement Elements[10]; // oldest first
    u32 NumberOfElements;
};

class CSkidmark : public CSfxSnapshot {
public:
    static constexpr u32 kVertices = 1470;  // 35 batches of 42
    static constexpr u32 kRingSize = 1400;  // 350 segments of 4 vertices
    static constexpr u32 kQueueSize = 10;

    CSkidmark(SCompiledTsdHeader* tsc, unsigned int material);
    ~CSkidmark() override;

    static RendererModel* CreateNewRenderModel(unsigned int numEntries, unsigned int material, SCompiledTsdHeader* tsc);

    int StartMarking() {
        m_bDrawing = true;
        return 1;
    }
    void StopMarking() { m_bDrawing = false; }
    void SetMarkWidth(unsigned int w) { m_uiMarkWidth = w; }

    // One sample per wheel update: the contact point and the across-tyre direction, in model
    // units (thousandths of a world unit), and whether the tyre touches the ground.
    void Update(const Vector3_32& position, const Vector3_32& axis, bool onGround);
    // Writes the current model's queued segments and queues it for drawing; the next Render
    // works on the other model.
    void Render();
    void Reset() {}
    // One segment into model m_uiDrawBuffer.
    void AddSkidMark(const Vector3_32& p0, const Vector3_32& a0, const Vector3_32& p1, const Vector3_32& a1);

    // Vertex i of model b (0 or 1).
    Vector3_32 position(u32 b, u32 i) const;
    u8 adc(u32 b, u32 i) const;
    void st(u32 b, u32 i, u16* out) const;
    // Ring position b advanced by one segment, mapped to the segment's first vertex.
    u32 GetNewVertex(u32 b);
    static u32 VertexOfRingPosition(u32 v) { return (v / 40) * 42 + v % 40; }

    SCompiledTsdHeader* m_pTsc = nullptr;
    RendererModel* m_pRendererModel[2] = {nullptr, nullptr};
    ModifiableModel* m_pModifiableModel[2] = {nullptr, nullptr};
    u32 m_uiCurrentVertex[2] = {0, 0};
    tCSkidmarkQueue m_Queue[2] = {};
    u32 m_uiDrawBuffer = 0;
    u32 m_uiMarkWidth = 300;
    Vector3_32 m_vLastPosition{0.0f, 0.0f, 0.0f};
    Vector3_32 m_vLastAxis{0.0f, 0.0f, 0.0f};
    bool m_bLastPositionIsOnTheGround = false;
    bool m_bDrawing = false;
    // For the developer's effects log: the kind of mark, and whether the last sample laid one.
    const char* m_pszLogName = "skidmark";
    bool m_bMarking = false;

private:
    unsigned char* BatchOf(u32 b, u32 i) const;
};
